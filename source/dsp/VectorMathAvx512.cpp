// Compiled with AVX-512F; called only where the processor has it.
#include "VectorMathKernels.h"
#include "VectorMathLoop.h"

namespace vuskcomp::dsp::vectormath::avx512
{

// SLEEF's 1.0-ulp log10 and exp, eight doubles at a time. tanh is its 3.5-ulp version:
// 2.7 times as fast as the 1.0-ulp one, and still some eight decimal digits finer than the
// float samples it feeds.
VUSKCOMP_ARRAY_FUNCTION (log10, Sleef_log10d8_u10avx512f, 8, _mm512_loadu_pd, _mm512_storeu_pd)
VUSKCOMP_ARRAY_FUNCTION (exp, Sleef_expd8_u10avx512f, 8, _mm512_loadu_pd, _mm512_storeu_pd)
VUSKCOMP_ARRAY_FUNCTION (tanh, Sleef_tanhd8_u35avx512f, 8, _mm512_loadu_pd, _mm512_storeu_pd)
} // namespace vuskcomp::dsp::vectormath::avx512
