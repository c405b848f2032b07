// Compiled with AVX2 and FMA enabled: include nothing here that other files could also
// instantiate (no standard library templates), so no AVX2 code can stand in for theirs.
#include <immintrin.h>
#include <sleef.h>

namespace vuskcomp::vectormath::avx2
{

// SLEEF's 1.0-ulp functions, four doubles at a time. A tail shorter than four goes through
// the same function in a padded vector, so no element takes another route.
#define VUSKCOMP_AVX2_ARRAY_FUNCTION(name, function)                          \
    void name (const double* in, double* out, int n) noexcept                \
    {                                                                         \
        int i = 0;                                                            \
        for (; i + 4 <= n; i += 4)                                            \
            _mm256_storeu_pd (out + i, function (_mm256_loadu_pd (in + i)));  \
        if (i < n)                                                            \
        {                                                                     \
            alignas (32) double lanes[4] = { in[i], in[i], in[i], in[i] };    \
            for (int k = 1; i + k < n; ++k)                                   \
                lanes[k] = in[i + k];                                         \
            _mm256_store_pd (lanes, function (_mm256_load_pd (lanes)));       \
            for (int k = 0; i + k < n; ++k)                                   \
                out[i + k] = lanes[k];                                        \
        }                                                                     \
    }

VUSKCOMP_AVX2_ARRAY_FUNCTION (log10, Sleef_log10d4_u10avx2)
VUSKCOMP_AVX2_ARRAY_FUNCTION (exp, Sleef_expd4_u10avx2)
VUSKCOMP_AVX2_ARRAY_FUNCTION (tanh, Sleef_tanhd4_u10avx2)

} // namespace vuskcomp::vectormath::avx2
