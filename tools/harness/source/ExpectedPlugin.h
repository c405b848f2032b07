#pragma once

#include "Parameters.h"

#include <juce_core/juce_core.h>

#include <array>

/** What the host must see of the plug-in, whatever the format. */
namespace vuskcomp::harness::expected
{
// The name and maker the plug-in target of this build gives (tools/harness/CMakeLists.txt).
inline const juce::String productName { juce::CharPointer_UTF8 (VUSKCOMP_PLUGIN_NAME) };
inline const juce::String companyName { juce::CharPointer_UTF8 (VUSKCOMP_PLUGIN_COMPANY) };
inline constexpr int latencySamples = 49;
inline constexpr int numParameters = 8;

struct Parameter
{
    const char* id;
    const char* name;
    float start, end, skew;
    float defaultValue;      // real-world value
    const char* defaultText; // as the plug-in writes it
};

// Host order. Bools and the choice use index ranges: 0..1 and 0..4.
inline const std::array<Parameter, numParameters> parameters { {
    { ID::input, "Input", 0.0f, 60.0f, 1.0f, 28.0f, "28.0 dB" },
    { ID::output, "Output", -24.0f, 24.0f, 1.0f, 0.0f, "0.0 dB" },
    { ID::attack, "Attack", 20.0f, 800.0f, 0.5f, 450.0f, "450 \xc2\xb5s" },
    { ID::release, "Release", 50.0f, 1100.0f, 0.5f, 450.0f, "450 ms" },
    { ID::ratio, "Ratio", 0.0f, 4.0f, 1.0f, 0.0f, "4" },
    { ID::mix, "Mix", 0.0f, 1.0f, 1.0f, 1.0f, "100 %" },
    { ID::trim, "Auto Trim", 0.0f, 1.0f, 1.0f, 1.0f, "On" },
    { ID::active, "In", 0.0f, 1.0f, 1.0f, 1.0f, "On" },
} };

/** The normalised position of a real-world value, as the plug-in's ranges map it. */
inline float toNormalised (const Parameter& p, float value)
{
    const auto proportion = (value - p.start) / (p.end - p.start);
    return juce::exactlyEqual (p.skew, 1.0f) ? proportion : std::pow (proportion, p.skew);
}

inline float fromNormalised (const Parameter& p, float normalised)
{
    const auto proportion = juce::exactlyEqual (p.skew, 1.0f) ? normalised : std::pow (normalised, 1.0f / p.skew);
    return p.start + (p.end - p.start) * proportion;
}

inline int indexOf (const char* id)
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (juce::String (parameters[i].id) == id)
            return (int) i;

    jassertfalse;
    return -1;
}
} // namespace vuskcomp::harness::expected
