#pragma once

namespace vuskcomp::dsp::vectormath
{

/** Ways the element-wise math can run. scalar is the C library, on every processor. sse2,
    the x86-64 baseline, takes SLEEF's two-lane exp and keeps the C library's log10 and tanh
    (SLEEF's SSE2 versions of those measured slower). avx2 (with FMA) and avx512 (AVX-512F)
    take an exp and a tanh of our own, where the processor has them, and a natural log:
    SLEEF's four-lane one on avx2, our own eight-lane one on avx512; the compressor then also
    runs its loops built for that instruction set. */
enum class Path
{
    scalar,
    sse2,
    avx2,
    avx512
};

/** out[i] = f(in[i]) for i in 0..n-1, in double precision: exp within 1 ulp, as accurate as
    the C library's; log10 within 4.5 ulps (a natural log times log10 (e) on the wide
    paths); tanh within 6. in and out may be the same array. Every element goes through the
    same code whatever n is, so a result never depends on where a pass starts or ends. */
using ArrayFunction = void (*) (const double* in, double* out, int n) noexcept;

struct Kernels final
{
    Path path;
    ArrayFunction log10;
    ArrayFunction exp;
    ArrayFunction tanh;
};

/** The fastest kernels this build and this processor support, chosen on first use. */
const Kernels& fastest() noexcept;

/** The kernels of one path, or nullptr when this build or this processor lacks it. */
const Kernels* kernelsFor (Path path) noexcept;

} // namespace vuskcomp::dsp::vectormath
