#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vuskcomp::render
{

/** Sets one parameter from the text typed for it. The text must be a readable value for
    that parameter (a number, optionally followed by the parameter's unit; a choice name;
    on or off) and lie inside its range: a value outside is refused, never clamped. The
    value itself is produced by the parameter's own text-to-value function, so the tool
    reads a text exactly as the plug-in's text entry does.
    Returns an error message naming the valid range, or an empty string on success. */
juce::String applySetting (juce::AudioProcessorValueTreeState& tree, const ParameterSetting& setting);

/** Settings that are valid but probably not what was meant, one warning each: a mix
    between 0 and 1, which reads as a fraction of a percent. */
juce::StringArray describeLikelyMistakes (const std::vector<ParameterSetting>& settings);

/** Applies the settings in order; stops at the first error and returns it. */
juce::String applySettings (juce::AudioProcessorValueTreeState& tree, const std::vector<ParameterSetting>& settings);

} // namespace vuskcomp::render
