#pragma once

#include "Voicing.h"

namespace vuskcomp::dsp
{

/** The choices of the ratio parameter, in its order; allButtons is the ALL setting, all
    four ratio buttons pressed at once. */
enum RatioChoice : int
{
    ratio4To1,
    ratio8To1,
    ratio12To1,
    ratio20To1,
    allButtons
};

} // namespace vuskcomp::dsp

namespace vuskcomp
{

/** Settings handed to the compressor once per block. The defaults are the parameters'. */
struct Params final
{
    float inputDb = rivov.defaultInputDb;
    float outputDb = rivov.defaultOutputDb;
    float attackUs = rivov.defaultAttackUs;
    float releaseMs = rivov.defaultReleaseMs;
    int ratioIndex = dsp::ratio4To1; // a RatioChoice; outside 0..4 it is clamped to the nearest ratio
    bool autoTrim = true;
};

} // namespace vuskcomp
