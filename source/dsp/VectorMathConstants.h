// The constants of the element-wise math of our own, for the files compiled for one
// instruction set each (VectorMathAvx2.cpp, VectorMathAvx512.cpp). Plain numbers only.
//
// e^y = 2^m 2^(j/8) e^r with y = (8m + j) ln2 / 8 + r, |r| <= ln2 / 16; e^r - 1 is a Taylor
// polynomial of degree 8, whose first omitted term is below 1e-17 relative.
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

/** 1 / 8!, 1 / 7!, ... 1 / 2!: e^r - 1 = r + r^2 (1/2! + r (1/3! + ...)). */
inline constexpr double expm1Coefficients[7] { 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5 };
} // namespace vuskcomp::dsp::vectormath
