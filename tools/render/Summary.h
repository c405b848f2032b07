#pragma once

#include "RenderStats.h"

#include <juce_core/juce_core.h>

namespace vuskcomp::render
{

/** The report printed after a render: levels in and out, gain reduction, time and speed. */
juce::String formatSummary (const RenderStats& stats, bool latencyCompensated);

/** The demo's single line: input and output RMS, peak gain reduction, reported latency. */
juce::String formatDemoLine (const RenderStats& stats);

/** One line for one file of many: length, peaks in and out, gain reduction, speed. */
juce::String formatFileLine (const juce::String& name, const RenderStats& stats);

/** What the listener should know about a finished render, one sentence each: input that
    was not numbers, output clipped by an integer file (outputFormat as "16-bit WAV";
    floatOutput when the file keeps levels above full scale). */
juce::StringArray formatWarnings (const RenderStats& stats, const juce::String& outputFormat, bool floatOutput);

} // namespace vuskcomp::render
