// Compiled with AVX2 and FMA; called only where the processor has them.
#include "VectorMathKernels.h"
#include "VectorMathLoop.h"

namespace vuskcomp::dsp::vectormath::avx2
{
namespace
{
// log10 as SLEEF's 3.5-ulp natural log times log10 (e) (see the AVX-512 file).
inline __m256d log10ViaLog (__m256d x) noexcept
{
    return _mm256_mul_pd (Sleef_logd4_u35avx2 (x), _mm256_set1_pd (log10OfE));
}
} // namespace

// SLEEF's 1.0-ulp exp, four doubles at a time; tanh is its faster 3.5-ulp version, still some
// eight decimal digits finer than the float samples it feeds.
VUSKCOMP_ARRAY_FUNCTION (log10, log10ViaLog, 4, _mm256_loadu_pd, _mm256_storeu_pd)
VUSKCOMP_ARRAY_FUNCTION (exp, Sleef_expd4_u10avx2, 4, _mm256_loadu_pd, _mm256_storeu_pd)
VUSKCOMP_ARRAY_FUNCTION (tanh, Sleef_tanhd4_u35avx2, 4, _mm256_loadu_pd, _mm256_storeu_pd)
} // namespace vuskcomp::dsp::vectormath::avx2
