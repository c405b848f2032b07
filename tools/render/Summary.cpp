#include "Summary.h"

namespace vuskrender
{
namespace
{
juce::String dbfs (double db)
{
    return db <= -200.0 ? juce::String ("-inf dBFS") : juce::String (db, 1) + " dBFS";
}

juce::String levels (const SignalStats& signal)
{
    return "peak " + dbfs (signal.getPeakDb()) + ", RMS " + dbfs (signal.getRmsDb());
}
} // namespace

juce::String formatSummary (const RenderStats& stats, bool latencyCompensated)
{
    juce::StringArray lines;
    lines.add ("input:          " + levels (stats.input));
    lines.add ("output:         " + levels (stats.output));
    lines.add ("gain reduction: peak " + juce::String (stats.gainReduction.getPeakDb(), 1) + " dB, average "
               + juce::String (stats.gainReduction.getAverageDb(), 1) + " dB");
    lines.add ("latency:        " + juce::String (stats.latencySamples) + " samples"
               + (latencyCompensated ? " (compensated)" : " (kept in the output)"));
    lines.add ("time:           " + juce::String (stats.getAudioSeconds(), 2) + " s of audio in "
               + juce::String (stats.elapsedSeconds, 2) + " s (" + juce::String (stats.getSpeed(), 1) + "x real time)");
    return lines.joinIntoString ("\n");
}

juce::String formatDemoLine (const RenderStats& stats)
{
    return "demo: input RMS " + dbfs (stats.input.getRmsDb()) + ", output RMS " + dbfs (stats.output.getRmsDb())
         + ", peak gain reduction " + juce::String (stats.gainReduction.getPeakDb(), 1) + " dB, latency "
         + juce::String (stats.latencySamples) + " samples";
}

} // namespace vuskrender
