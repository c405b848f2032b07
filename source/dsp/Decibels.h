#pragma once

#include <cmath>

namespace vuskcomp::dsp
{

/** ln (10) / 20: exp (dB * this) is 10^(dB / 20). */
inline constexpr double dbToGainExponent = 0.11512925464970229;

inline double decibelsToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }

} // namespace vuskcomp::dsp
