// Compiled with AVX-512F; called only where the processor has it.
#include "VectorMathKernels.h"
#include "VectorMathLoop.h"

namespace vuskcomp::dsp::vectormath::avx512
{
namespace
{
// The natural log of our own, not SLEEF's: SLEEF 3.5's AVX-512 log reads a constant for its
// special cases with a masked load whose mask is all zero for every ordinary input. Where
// nothing else has touched that constant's page, such a load never maps it, and the
// processor takes a slow assist at every call (seen at 45 ticks per element instead of 0.75,
// from one process start to the next). Everything here is register arithmetic and unmasked
// loads.

/** ln x, within 1 ulp (0.81 measured); 0 gives -infinity, a negative number NaN, infinity
    infinity, NaN NaN. */
inline __m512d logOfVector (__m512d x) noexcept
{
    const __m512d one = _mm512_set1_pd (1.0);
    // x = 2^e f with f in [1, 2), then halved where it lies above sqrt (2): the halving
    // moves from f to e through `above`, 0 or 1, so the two always agree. A negative x has
    // a NaN mantissa, and the NaN goes through.
    const __m512d mantissa = _mm512_getmant_pd (x, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_nan);
    const __m512d above = _mm512_roundscale_pd (_mm512_mul_pd (mantissa, _mm512_set1_pd (inverseSqrt2)),
                                                _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d f = _mm512_scalef_pd (mantissa, _mm512_sub_pd (_mm512_setzero_pd(), above));
    const __m512d e = _mm512_add_pd (_mm512_getexp_pd (x), above);

    // With r = f - 1 (exact) and s = r / (2 + r), ln f = 2 atanh (s) = 2s + s R, R = z (2/3 +
    // z (2/5 + ...)), z = s^2; and 2s = r - r^2 / 2 + s r^2 / 2. So ln f = r - (r^2 / 2 -
    // s (r^2 / 2 + R)): the leading r is exact, the rest small.
    const __m512d r = _mm512_sub_pd (f, one);
    const __m512d s = _mm512_div_pd (r, _mm512_add_pd (_mm512_set1_pd (2.0), r));
    const __m512d z = _mm512_mul_pd (s, s);
    __m512d q = _mm512_set1_pd (atanhCoefficients[0]);

    for (int i = 1; i < 11; ++i)
        q = _mm512_fmadd_pd (q, z, _mm512_set1_pd (atanhCoefficients[i]));

    const __m512d halfRSquared = _mm512_mul_pd (_mm512_mul_pd (_mm512_set1_pd (0.5), r), r);
    const __m512d small = _mm512_fmadd_pd (s, _mm512_fmadd_pd (q, z, halfRSquared), _mm512_mul_pd (e, _mm512_set1_pd (ln2Low)));
    return _mm512_fmsub_pd (e, _mm512_set1_pd (ln2High), _mm512_sub_pd (_mm512_sub_pd (halfRSquared, small), r));
}

inline __m512d log10ViaLog (__m512d x) noexcept
{
    return _mm512_mul_pd (logOfVector (x), _mm512_set1_pd (log10OfE));
}

// exp and tanh of our own (VectorMathConstants.h), faster than SLEEF's here: the eight
// 2^(j/8) sit in one register, so the table costs one permute, and scalef applies 2^m with
// the right overflow to infinity and underflow to 0.
struct Reduced final
{
    __m512d twoToJOver8;
    __m512d m; // a whole number
    __m512d r; // |r| <= ln2 / 16
};

/** y = (8m + j) ln2 / 8 + r, for |y| <= 1000 or NaN. */
inline Reduced reduce (__m512d y) noexcept
{
    const __m512d shifter = _mm512_set1_pd (roundingShifter);
    const __m512d kShifted = _mm512_add_pd (_mm512_mul_pd (y, _mm512_set1_pd (eightOverLn2)), shifter);
    const __m512d k = _mm512_sub_pd (kShifted, shifter);
    const __m512d r = _mm512_fnmadd_pd (k, _mm512_set1_pd (ln2Over8Low), _mm512_fnmadd_pd (k, _mm512_set1_pd (ln2Over8High), y));
    // The permute reads the lowest three bits of k, j = k mod 8; m = floor (k / 8) is
    // k / 8 - 7 / 16 rounded.
    const __m512i j = _mm512_castpd_si512 (kShifted);
    const __m512d kOver8 = _mm512_fmadd_pd (k, _mm512_set1_pd (0.125), _mm512_set1_pd (-0.4375));
    const __m512d m = _mm512_sub_pd (_mm512_add_pd (kOver8, shifter), shifter);
    return { _mm512_permutexvar_pd (j, _mm512_loadu_pd (twoToJOver8)), m, r };
}

/** e^r - 1 for |r| <= ln2 / 16, with r's own bits kept in full. */
inline __m512d expm1OfReduced (__m512d r) noexcept
{
    __m512d q = _mm512_set1_pd (expm1Coefficients[0]);

    for (int i = 1; i < 7; ++i)
        q = _mm512_fmadd_pd (q, r, _mm512_set1_pd (expm1Coefficients[i]));

    return _mm512_fmadd_pd (_mm512_mul_pd (q, r), r, r);
}

/** Within 1 ulp; overflow gives infinity, -infinity 0, NaN NaN. */
inline __m512d expOfVector (__m512d y) noexcept
{
    // Far enough out that the result is 0 or infinity, near enough that k stays exact. NaN
    // stays NaN: max and min return their second operand when either is NaN.
    const __m512d limit = _mm512_set1_pd (1000.0);
    const __m512d clamped = _mm512_min_pd (limit, _mm512_max_pd (_mm512_sub_pd (_mm512_setzero_pd(), limit), y));
    const Reduced reduced = reduce (clamped);
    const __m512d mantissa = _mm512_fmadd_pd (reduced.twoToJOver8, expm1OfReduced (reduced.r), reduced.twoToJOver8);
    return _mm512_scalef_pd (mantissa, reduced.m);
}

/** tanh |x| = -(e^(-2|x|) - 1) / (1 + e^(-2|x|)), with e^y - 1 kept exact where y is small;
    within 6 ulps. |x| is taken at most 20, where tanh rounds to 1. */
inline __m512d tanhOfVector (__m512d x) noexcept
{
    const __m512i signBit = _mm512_set1_epi64 ((long long) 0x8000000000000000ULL);
    const __m512i bits = _mm512_castpd_si512 (x);
    const __m512d one = _mm512_set1_pd (1.0);

    // NaN stays NaN: min returns its second operand when either is NaN.
    const __m512d magnitude = _mm512_min_pd (_mm512_set1_pd (20.0), _mm512_castsi512_pd (_mm512_andnot_si512 (signBit, bits)));
    const Reduced reduced = reduce (_mm512_mul_pd (magnitude, _mm512_set1_pd (-2.0)));
    const __m512d scale = _mm512_scalef_pd (reduced.twoToJOver8, reduced.m);
    const __m512d expm1 = _mm512_fmadd_pd (scale, expm1OfReduced (reduced.r), _mm512_sub_pd (scale, one)); // in (-1, 0]

    // A division measured faster here than a reciprocal estimate with Newton steps.
    const __m512d numerator = _mm512_sub_pd (_mm512_setzero_pd(), expm1);
    const __m512d denominator = _mm512_add_pd (_mm512_set1_pd (2.0), expm1); // in (1, 2]
    const __m512d quotient = _mm512_div_pd (numerator, denominator);

    return _mm512_castsi512_pd (_mm512_or_si512 (_mm512_castpd_si512 (quotient), _mm512_and_si512 (signBit, bits)));
}
} // namespace

VUSKCOMP_ARRAY_FUNCTION (log10, log10ViaLog, 8, _mm512_loadu_pd, _mm512_storeu_pd)
VUSKCOMP_ARRAY_FUNCTION (exp, expOfVector, 8, _mm512_loadu_pd, _mm512_storeu_pd)
VUSKCOMP_ARRAY_FUNCTION (tanh, tanhOfVector, 8, _mm512_loadu_pd, _mm512_storeu_pd)
} // namespace vuskcomp::dsp::vectormath::avx512
