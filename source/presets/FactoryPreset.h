#pragma once

namespace vuskcomp::presets
{

/** One factory preset: a name, what it is for, and its values in the parameters' own units
    (the mix in percent). Plain C++, so that tools and tests can read the generated table
    without JUCE. */
struct FactoryPreset final
{
    const char* name;
    const char* purpose;
    float inputDb, outputDb, attackUs, releaseMs;
    int ratioIndex;
    float mixPercent;
    bool trim, active;
};
} // namespace vuskcomp::presets
