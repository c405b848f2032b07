// Compiled with AVX2 and FMA; called only where the processor has them. The same algorithms
// as the AVX-512 file, written out again in AVX2's intrinsics: the two differ where it counts
// (the table lookup, the powers of two, overflow and underflow) and share only the reduction's
// and the polynomial's arithmetic, which a common version would have to reach through a
// wrapper for every intrinsic.
#include "VectorMathKernels.h"
#include "VectorMathLoop.h"

namespace vuskcomp::dsp::vectormath::avx2
{
namespace
{
// log10 as SLEEF's 3.5-ulp natural log times log10 (e): within 4.5 ulps, twice as fast as its
// 1.0-ulp log10. AVX2 has no masked loads, so this one has none of the trap that made the
// AVX-512 path take a log of our own (see that file).
inline __m256d log10ViaLog (__m256d x) noexcept
{
    return _mm256_mul_pd (Sleef_logd4_u35avx2 (x), _mm256_set1_pd (log10OfE));
}

// exp and tanh of our own, as on the AVX-512 path (VectorMathConstants.h), with what AVX2
// has instead of AVX-512's permute and scalef: the table of 2^(j/8) in two registers, and
// powers of two built in the exponent field. (A gather from the table measured slower than
// SLEEF's functions here.)
struct Reduced final
{
    __m256d twoToJOver8;
    __m256d m; // a whole number
    __m256d r; // |r| <= ln2 / 16
};

/** 2^(j/8) for j, the lowest three bits of each 64-bit lane (the others are ignored): a double
    is two floats, so a permute of floats picks it from the four of its half of the table, and
    bit 2 of j picks the half. */
inline __m256d twoToJOver8Of (__m256i j) noexcept
{
    const __m256 low = _mm256_castpd_ps (_mm256_loadu_pd (twoToJOver8));
    const __m256 high = _mm256_castpd_ps (_mm256_loadu_pd (twoToJOver8 + 4));
    const __m256i firstFloat = _mm256_slli_epi64 (_mm256_and_si256 (j, _mm256_set1_epi64x (3)), 1);
    const __m256i floats = _mm256_or_si256 (firstFloat, _mm256_slli_epi64 (_mm256_add_epi64 (firstFloat, _mm256_set1_epi64x (1)), 32));
    const __m256d fromLow = _mm256_castps_pd (_mm256_permutevar8x32_ps (low, floats));
    const __m256d fromHigh = _mm256_castps_pd (_mm256_permutevar8x32_ps (high, floats));
    return _mm256_blendv_pd (fromLow, fromHigh, _mm256_castsi256_pd (_mm256_slli_epi64 (j, 61)));
}

/** y = (8m + j) ln2 / 8 + r, for |y| <= 1000 or NaN. */
inline Reduced reduce (__m256d y) noexcept
{
    const __m256d shifter = _mm256_set1_pd (roundingShifter);
    const __m256d kShifted = _mm256_add_pd (_mm256_mul_pd (y, _mm256_set1_pd (eightOverLn2)), shifter);
    const __m256d k = _mm256_sub_pd (kShifted, shifter);
    const __m256d r = _mm256_fnmadd_pd (k, _mm256_set1_pd (ln2Over8Low), _mm256_fnmadd_pd (k, _mm256_set1_pd (ln2Over8High), y));
    // The table reads the lowest three bits of k, j = k mod 8; m = floor (k / 8) is
    // k / 8 - 7 / 16 rounded.
    const __m256i j = _mm256_castpd_si256 (kShifted);
    const __m256d kOver8 = _mm256_fmadd_pd (k, _mm256_set1_pd (0.125), _mm256_set1_pd (-0.4375));
    const __m256d m = _mm256_sub_pd (_mm256_add_pd (kOver8, shifter), shifter);
    return { twoToJOver8Of (j), m, r };
}

/** 2^m for a whole m from -1022 to 1023 (any bits for NaN): m + 1023 in the exponent field. */
inline __m256d powerOfTwo (__m256d m) noexcept
{
    const __m256d biased = _mm256_add_pd (m, _mm256_set1_pd (roundingShifter + 1023.0));
    return _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_castpd_si256 (biased), 52));
}

/** e^r - 1 for |r| <= ln2 / 16, with r's own bits kept in full. */
inline __m256d expm1OfReduced (__m256d r) noexcept
{
    __m256d q = _mm256_set1_pd (expm1Coefficients[0]);

    for (int i = 1; i < 7; ++i)
        q = _mm256_fmadd_pd (q, r, _mm256_set1_pd (expm1Coefficients[i]));

    return _mm256_fmadd_pd (_mm256_mul_pd (q, r), r, r);
}

/** Within 1 ulp; overflow gives infinity, -infinity 0, NaN NaN. */
inline __m256d expOfVector (__m256d y) noexcept
{
    // Beyond these the result is 0 or infinity; m lies within -1078 and 1025, applied in two
    // halves that each stay within the exponent's range, so the last product overflows or
    // underflows as it should. NaN stays NaN: max and min return their second operand when
    // either is NaN.
    const __m256d clamped = _mm256_min_pd (_mm256_set1_pd (710.0), _mm256_max_pd (_mm256_set1_pd (-746.0), y));
    const Reduced reduced = reduce (clamped);
    const __m256d mantissa = _mm256_fmadd_pd (reduced.twoToJOver8, expm1OfReduced (reduced.r), reduced.twoToJOver8);

    const __m256d shifter = _mm256_set1_pd (roundingShifter);
    const __m256d firstHalf = _mm256_sub_pd (_mm256_add_pd (_mm256_fmadd_pd (reduced.m, _mm256_set1_pd (0.5), _mm256_set1_pd (-0.25)), shifter), shifter);
    const __m256d secondHalf = _mm256_sub_pd (reduced.m, firstHalf);
    return _mm256_mul_pd (_mm256_mul_pd (mantissa, powerOfTwo (firstHalf)), powerOfTwo (secondHalf));
}

/** tanh |x| = -(e^(-2|x|) - 1) / (1 + e^(-2|x|)), with e^y - 1 kept exact where y is small;
    within 6 ulps. |x| is taken at most 20, where tanh rounds to 1. */
inline __m256d tanhOfVector (__m256d x) noexcept
{
    const __m256d signBit = _mm256_set1_pd (-0.0);
    const __m256d one = _mm256_set1_pd (1.0);

    // NaN stays NaN: min returns its second operand when either is NaN.
    const __m256d magnitude = _mm256_min_pd (_mm256_set1_pd (20.0), _mm256_andnot_pd (signBit, x));
    const Reduced reduced = reduce (_mm256_mul_pd (magnitude, _mm256_set1_pd (-2.0)));
    const __m256d scale = _mm256_mul_pd (reduced.twoToJOver8, powerOfTwo (reduced.m));                     // m >= -58
    const __m256d expm1 = _mm256_fmadd_pd (scale, expm1OfReduced (reduced.r), _mm256_sub_pd (scale, one)); // in (-1, 0]

    // A division measured faster here than a reciprocal estimate with Newton steps.
    const __m256d numerator = _mm256_sub_pd (_mm256_setzero_pd(), expm1);
    const __m256d denominator = _mm256_add_pd (_mm256_set1_pd (2.0), expm1); // in (1, 2]
    const __m256d quotient = _mm256_div_pd (numerator, denominator);

    return _mm256_or_pd (quotient, _mm256_and_pd (signBit, x));
}
} // namespace

VUSKCOMP_ARRAY_FUNCTION (log10, log10ViaLog, 4, _mm256_loadu_pd, _mm256_storeu_pd)
VUSKCOMP_ARRAY_FUNCTION (exp, expOfVector, 4, _mm256_loadu_pd, _mm256_storeu_pd)
VUSKCOMP_ARRAY_FUNCTION (tanh, tanhOfVector, 4, _mm256_loadu_pd, _mm256_storeu_pd)
} // namespace vuskcomp::dsp::vectormath::avx2
