#pragma once

namespace vuskcomp
{

/** The fixed character of the unit. The last four fields are the defaults of the
    corresponding parameters, so the knobs start where the voicing sounds right. */
struct Voicing final
{
    const char* name;
    float thresholdDb;        // dBFS; also part of the input gain
    float inputOffsetDb;      // subtracted from the input gain
    float kneeDb;             // soft-knee width (normal mode)
    float ratioCurve;         // growth of the ratio with overshoot
    float programThresholdDb; // threshold drop at full program memory
    float releaseBase;        // release-time factor at empty program memory
    float releaseProgram;     // added release-time factor at full program memory
    float driveAmount;        // saturation drive
    float asymmetry;          // saturation bias
    float allSlope;           // ratio - 1 in ALL mode
    float defaultInputDb;
    float defaultOutputDb;
    float defaultAttackUs;
    float defaultReleaseMs;
};

inline constexpr Voicing rivov {
    "DEVAZ", // name
    -18.0f,  // thresholdDb
    6.0f,    // inputOffsetDb
    10.0f,   // kneeDb
    0.15f,   // ratioCurve
    1.2f,    // programThresholdDb
    0.6f,    // releaseBase
    0.8f,    // releaseProgram
    1.1f,    // driveAmount
    0.07f,   // asymmetry
    30.0f,   // allSlope
    28.0f,   // defaultInputDb
    0.0f,    // defaultOutputDb
    450.0f,  // defaultAttackUs
    450.0f,  // defaultReleaseMs
};

} // namespace vuskcomp
