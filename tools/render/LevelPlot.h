#pragma once

#include "LevelHistory.h"

#include <juce_graphics/juce_graphics.h>

namespace vuskcomp::render
{

/** Input and output peak level (dBFS) over time above the gain reduction (dB) over time. */
juce::Image drawLevelPlot (const LevelHistory& history, const juce::String& title, const juce::String& subtitle);

} // namespace vuskcomp::render
