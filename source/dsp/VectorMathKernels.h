// The kernels for one instruction set each, defined in VectorMathAvx2.cpp and
// VectorMathAvx512.cpp, which are compiled for that set. Declarations only, so that the
// files built for a wider instruction set still include no code anyone else could use.
#pragma once

namespace vuskcomp::dsp::vectormath
{
namespace avx2
{
void log10 (const double* in, double* out, int n) noexcept;
void exp (const double* in, double* out, int n) noexcept;
void tanh (const double* in, double* out, int n) noexcept;
} // namespace avx2

namespace avx512
{
void log10 (const double* in, double* out, int n) noexcept;
void exp (const double* in, double* out, int n) noexcept;
void tanh (const double* in, double* out, int n) noexcept;
} // namespace avx512
} // namespace vuskcomp::dsp::vectormath
