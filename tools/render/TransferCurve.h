#pragma once

#include "PluginProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace vuskcomp::render
{

struct TransferCurve
{
    juce::String ratioName;
    std::vector<juce::Point<double>> points; // input level -> output level, dBFS (sine peak)
};

/** Sets up a fresh processor (state, typed settings); returns an error or "". */
using ProcessorConfigurer = std::function<juce::String (VuskCompAudioProcessor&)>;

/** The static transfer curve at each ratio setting, measured on the plug-in's own
    processor: a 1 kHz sine at each input level, held until the gain and the program
    memory have settled, then the output level is read from its RMS. The other settings
    come from the configurer. */
std::vector<TransferCurve> measureTransferCurves (const ProcessorConfigurer& configure, juce::String& error);

juce::Image drawTransferCurves (const std::vector<TransferCurve>& curves, const juce::String& title,
                                const juce::String& subtitle);

} // namespace vuskcomp::render
