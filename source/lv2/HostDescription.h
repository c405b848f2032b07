#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_processors/utilities/juce_LV2ClientExtensions.h>

/** What LV2 hosts show of the plug-in beyond the parameter API: units, the tooltip of each
    control, the ratio's labels, and the two meters as output ports. */
namespace vuskcomp::lv2
{

/** The metadata of the control port of the parameter with this ID (empty for an unknown one). */
juce::LV2ClientExtensions::ControlPort describeControlPort (const juce::String& parameterId);

/** The output control ports, in port order. */
enum class OutputPort
{
    gainReduction,
    outputLevel,
    count
};

juce::LV2ClientExtensions::OutputPort describeOutputPort (OutputPort);

/** The output level port's value for a block's largest per-channel mean square: dBFS, at
    least the port's minimum. */
float outputLevelDb (float meanSquare) noexcept;

/** A gain reduction in dB as the port carries it: within the port's range, 0 for NaN. */
float gainReductionDb (float grDb) noexcept;

} // namespace vuskcomp::lv2
