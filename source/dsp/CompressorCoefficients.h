#pragma once

#include "Decibels.h"
#include "Params.h"
#include "Voicing.h"

#include <algorithm>
#include <cmath>

namespace vuskcomp::dsp
{

/** How a mode bends the voicing: the threshold lowered by an offset, the ratio's curve, the
    saturation's drive and bias scaled by factors. */
struct ModeFactors final
{
    double thresholdOffsetDb;
    double curveFactor;
    double driveFactor;
    double biasFactor;
};

inline constexpr ModeFactors normalModeFactors { 0.0, 1.0, 1.0, 1.0 };
inline constexpr ModeFactors allModeFactors { 2.0, 2.0, 2.8, 1.6 };

/** ALL mode's own knee, attack limit and the weight of the program memory in the release. */
inline constexpr double allModeKneeDb = 1.0;
inline constexpr double allModeAttackLimitUs = 50.0;
inline constexpr double allModeReleaseProgramWeight = 1.5;

/** Ratio - 1 for the four ratio choices, 4:1 to 20:1. */
inline constexpr double ratioMinusOneFor[] { 3.0, 7.0, 11.0, 19.0 };

/** The saturation's drive meets the same curvature for a signal this far over the
    threshold, whatever the threshold. */
inline constexpr double driveReferenceOverDb = 6.0;
inline constexpr double driveScale = 0.075;

/** Time constants of the gain smoothers and of the program memory, seconds. */
inline constexpr double gainSmoothingS = 0.02;
inline constexpr double programRiseS = 0.5;
inline constexpr double programFallS = 2.0;

/** 2 pi times the DC blocker's 5 Hz corner, in radians per second. */
inline constexpr double dcBlockerCornerRadPerS = 31.4159265358979;

/** What one block's settings make of the voicing: the gain computer's and the saturation's
    constants, and the targets, in dB, of the input and output gain smoothers. */
struct CompressorCoefficients final
{
    bool allMode;
    double ratioMinusOne;
    double kneeDb;
    double thresholdDb; // dBFS, before the program memory lowers it
    double ratioCurve;  // growth of the ratio with overshoot
    double drive;
    double bias;
    double inGainDbTarget;
    double outGainDbTarget; // the trim included
};

inline bool isAllMode (int ratioIndex) noexcept { return ratioIndex == allButtons; }

/** The step from a block's settings to the compressor's constants; no state, no rate. */
inline CompressorCoefficients coefficientsFor (const Params& p, const Voicing& v) noexcept
{
    const bool allMode = isAllMode (p.ratioIndex);
    const ModeFactors& mode = allMode ? allModeFactors : normalModeFactors;

    CompressorCoefficients c {};
    c.allMode = allMode;
    c.ratioMinusOne = allMode ? (double) v.allSlope : ratioMinusOneFor[std::clamp (p.ratioIndex, 0, 3)];
    c.kneeDb = allMode ? allModeKneeDb : (double) v.kneeDb;

    // Both gains glide in dB with the same smoother, and the trim is part of the output
    // target: with trim on, input and output move in step and their sum stays put, so no
    // jump of the settings makes the product overshoot.
    c.inGainDbTarget = (double) p.inputDb + (double) v.thresholdDb - (double) v.inputOffsetDb;
    c.outGainDbTarget = (double) p.outputDb - (p.autoTrim ? c.inGainDbTarget : 0.0);

    c.thresholdDb = (double) v.thresholdDb - mode.thresholdOffsetDb;
    c.ratioCurve = mode.curveFactor * (double) v.ratioCurve;
    c.drive = mode.driveFactor * (double) v.driveAmount * driveScale / decibelsToGain (c.thresholdDb + driveReferenceOverDb);
    c.bias = mode.biasFactor * (double) v.asymmetry;
    return c;
}

/** The gain's one-pole coefficient while it falls. */
inline double attackCoefFor (double sampleRate, float attackUs, bool allMode) noexcept
{
    const double attackInForceUs = allMode ? std::min ((double) attackUs, allModeAttackLimitUs) : (double) attackUs;
    return std::exp (-1.0 / (sampleRate * attackInForceUs * 1.0e-6));
}

/** The gain's one-pole coefficient while it recovers: the release time stretches with the
    program memory (0 to 1). */
inline double releaseCoefFor (double sampleRate, float releaseMs, double program, bool allMode,
                              const Voicing& v) noexcept
{
    const double programWeight = allMode ? allModeReleaseProgramWeight : 1.0;
    const double releaseFactor = (double) v.releaseBase + (double) v.releaseProgram * program * programWeight;
    return std::exp (-1.0 / (sampleRate * (double) releaseMs * 0.001 * releaseFactor));
}

/** The one-pole coefficient of a time constant in seconds. */
inline double onePoleCoefFor (double sampleRate, double timeConstantS) noexcept
{
    return std::exp (-1.0 / (timeConstantS * sampleRate));
}

/** The pole of the DC blocker, 1 - 2 pi 5 / fs. Below about 31 Hz that form leaves [0, 1)
    and the filter would blow up, so it is held inside: 0 at the bottom, just under 1 at the top. */
inline double dcCoefFor (double sampleRate) noexcept
{
    const double pole = 1.0 - dcBlockerCornerRadPerS / sampleRate;
    constexpr double justBelowOne = 1.0 - 1.0 / 9007199254740992.0; // 1 - 2^-53
    return pole > 0.0 ? std::min (pole, justBelowOne) : 0.0;
}

} // namespace vuskcomp::dsp
