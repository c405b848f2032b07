// The constants of the element-wise math of our own, for the files compiled for one
// instruction set each (VectorMathAvx2.cpp, VectorMathAvx512.cpp). Plain numbers only.
//
// e^y = 2^m 2^(j/8) e^r with y = (8m + j) ln2 / 8 + r, |r| <= ln2 / 16; e^r - 1 is a Taylor
// polynomial of degree 8, whose first omitted term is below 1e-17 relative.
// ln x = e ln2 + ln f with x = 2^e f, f in [sqrt (1/2), sqrt (2)]; ln f = 2 atanh (s),
// s = (f - 1) / (f + 1), a Taylor series in s^2.
#pragma once

namespace vuskcomp::dsp::vectormath
{
/** log10 (e), for a log10 from a natural log. */
inline constexpr double log10OfE = 0.43429448190325182765;

inline constexpr double eightOverLn2 = 0x1.71547652b82fep+3;

/** ln2 / 8 in two parts; the first has 37 significant bits, so k times it is exact for every
    whole |k| below 2^16. */
inline constexpr double ln2Over8High = 0x1.62e42fefa0000p-4;
inline constexpr double ln2Over8Low = 0x1.cf79abc9e3b3ap-43;

/** Adding and taking away 1.5 * 2^52 rounds a double below 2^51 to a whole number (in the
    default rounding mode) and leaves it in the low bits of the sum. */
inline constexpr double roundingShifter = 0x1.8p52;

/** 2^(j/8), j = 0..7, each rounded to the nearest double. */
inline constexpr double twoToJOver8[8] { 1.0,
                                         0x1.172b83c7d517bp+0,
                                         0x1.306fe0a31b715p+0,
                                         0x1.4bfdad5362a27p+0,
                                         0x1.6a09e667f3bcdp+0,
                                         0x1.8ace5422aa0dbp+0,
                                         0x1.ae89f995ad3adp+0,
                                         0x1.d5818dcfba487p+0 };

/** ln2 in two parts, ln2Over8High and ln2Over8Low times 8: e times the first is exact for
    every exponent e of a double. */
inline constexpr double ln2High = 0x1.62e42fefa0000p-1;
inline constexpr double ln2Low = 0x1.cf79abc9e3b3ap-40;

/** 1 / sqrt (2), where a mantissa in [1, 2) is halved to keep it within [sqrt (1/2), sqrt (2)]. */
inline constexpr double inverseSqrt2 = 0x1.6a09e667f3bcdp-1;

/** 2 / 23, 2 / 21, ... 2 / 3: 2 atanh (s) = 2s + s z (2/3 + z (2/5 + ...)) with z = s^2. For
    |s| <= 3 - 2 sqrt (2) the first omitted term is below 1e-18 relative. */
inline constexpr double atanhCoefficients[11] { 2.0 / 23.0, 2.0 / 21.0, 2.0 / 19.0, 2.0 / 17.0, 2.0 / 15.0, 2.0 / 13.0,
                                                2.0 / 11.0, 2.0 / 9.0, 2.0 / 7.0, 2.0 / 5.0, 2.0 / 3.0 };

/** 1 / 8!, 1 / 7!, ... 1 / 2!: e^r - 1 = r + r^2 (1/2! + r (1/3! + ...)). */
inline constexpr double expm1Coefficients[7] { 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5 };
} // namespace vuskcomp::dsp::vectormath
