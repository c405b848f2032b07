#pragma once

#include "RenderStats.h"

#include <juce_core/juce_core.h>

namespace vuskrender
{

/** The report printed after a render: levels in and out, gain reduction, time and speed. */
juce::String formatSummary (const RenderStats& stats, bool latencyCompensated);

/** The demo's single line: input and output RMS, peak gain reduction, reported latency. */
juce::String formatDemoLine (const RenderStats& stats);

} // namespace vuskrender
