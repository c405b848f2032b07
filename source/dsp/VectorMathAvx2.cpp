// Compiled with AVX2 and FMA; called only where the processor has them.
#include "VectorMathKernels.h"
#include "VectorMathLoop.h"

namespace vuskcomp::dsp::vectormath::avx2
{

// SLEEF's 1.0-ulp log10 and exp, four doubles at a time; tanh is its faster 3.5-ulp version
// (see the AVX-512 file).
VUSKCOMP_ARRAY_FUNCTION (log10, Sleef_log10d4_u10avx2, 4, _mm256_loadu_pd, _mm256_storeu_pd)
VUSKCOMP_ARRAY_FUNCTION (exp, Sleef_expd4_u10avx2, 4, _mm256_loadu_pd, _mm256_storeu_pd)
VUSKCOMP_ARRAY_FUNCTION (tanh, Sleef_tanhd4_u35avx2, 4, _mm256_loadu_pd, _mm256_storeu_pd)
} // namespace vuskcomp::dsp::vectormath::avx2
