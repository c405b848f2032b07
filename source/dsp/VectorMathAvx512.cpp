// Compiled with AVX-512F; called only where the processor has it.
#include "VectorMathKernels.h"
#include "VectorMathLoop.h"

namespace vuskcomp::dsp::vectormath::avx512
{
namespace
{
// log10 as SLEEF's 3.5-ulp natural log times log10 (e): within 4.5 ulps, twice as fast as its
// 1.0-ulp log10, and far finer than the level in dB needs.
inline __m512d log10ViaLog (__m512d x) noexcept
{
    return _mm512_mul_pd (Sleef_logd8_u35avx512f (x), _mm512_set1_pd (log10OfE));
}
} // namespace

// SLEEF's 1.0-ulp exp, eight doubles at a time. tanh is its 3.5-ulp version: 2.7 times as
// fast as the 1.0-ulp one, and still some eight decimal digits finer than the float samples
// it feeds.
VUSKCOMP_ARRAY_FUNCTION (log10, log10ViaLog, 8, _mm512_loadu_pd, _mm512_storeu_pd)
VUSKCOMP_ARRAY_FUNCTION (exp, Sleef_expd8_u10avx512f, 8, _mm512_loadu_pd, _mm512_storeu_pd)
VUSKCOMP_ARRAY_FUNCTION (tanh, Sleef_tanhd8_u35avx512f, 8, _mm512_loadu_pd, _mm512_storeu_pd)
} // namespace vuskcomp::dsp::vectormath::avx512
