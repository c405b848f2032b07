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

/** Applies the settings in order; stops at the first error and returns it. */
juce::String applySettings (juce::AudioProcessorValueTreeState& tree, const std::vector<ParameterSetting>& settings);

} // namespace vuskcomp::render
