/*
 * Turns the figures of a finished render into text: a report of several lines, two one-line forms
 * and a list of warnings. The functions read RenderStats without changing it and return strings,
 * leaving the printing to the caller. Levels go through one shared helper, so silence and rounding
 * look the same wherever they appear.
 */
#include "Summary.h"

#include <cmath>

namespace vuskcomp::render
{

namespace
{
juce::String dbfs (double db)
{
    // -200 dB and below counts as silence; -199.9 is still printed as a number.
    return db <= -200.0 ? juce::String ("-inf dBFS") : juce::String (db, 1) + " dBFS";
}

juce::String levels (const SignalStats& signal)
{
    return "peak " + dbfs (signal.getPeakDb()) + ", RMS " + dbfs (signal.getRmsDb());
}

juce::String gainReduction (const RenderStats& stats)
{
    if (stats.bypassed)
        return "none (bypassed: IN is off)";

    return "peak " + juce::String (stats.gainReduction.getPeakDb(), 1) + " dB, average " + juce::String (stats.gainReduction.getAverageDb(), 1) + " dB";
}

juce::String seconds (double value)
{
    return juce::String (value, 3) + " s";
}
} // namespace

juce::String formatSummary (const RenderStats& stats, bool latencyCompensated)
{
    const auto latency = juce::String (stats.latencySamples) + " samples";
    // The labels are padded to 16 characters so that the values line up in a column.
    juce::StringArray lines;
    lines.add ("input:          " + levels (stats.input));
    lines.add ("output:         " + levels (stats.output));
    lines.add ("gain reduction: " + gainReduction (stats));
    // The latency text already carries its unit: 64 kept samples read "starts 64 samples late and
    // is 64 samples longer".
    lines.add ("latency:        " + latency + (latencyCompensated ? " (compensated)" : " (kept: the output starts " + latency + " late and is " + latency + " longer)"));
    lines.add ("time:           " + juce::String (stats.getAudioSeconds(), 2) + " s of audio in " + juce::String (stats.elapsedSeconds, 2) + " s (" + juce::String (stats.getSpeed(), 1) + "x real time)");
    // Newlines go between the lines only, so the text does not end with one.
    return lines.joinIntoString ("\n");
}

juce::String formatDemoLine (const RenderStats& stats)
{
    // Peak only, with a shorter bypass note than gainReduction() gives, to keep the demo on one
    // line.
    const auto reduction = stats.bypassed ? juce::String ("none (bypassed)")
                                          : juce::String (stats.gainReduction.getPeakDb(), 1) + " dB";
    return "demo: input RMS " + dbfs (stats.input.getRmsDb()) + ", output RMS " + dbfs (stats.output.getRmsDb()) + ", peak gain reduction " + reduction + ", latency " + juce::String (stats.latencySamples) + " samples";
}

juce::String formatFileLine (const juce::String& name, const RenderStats& stats)
{
    return name + ": " + juce::String (stats.getAudioSeconds(), 2) + " s, peak " + dbfs (stats.input.getPeakDb()) + " in, " + dbfs (stats.output.getPeakDb()) + " out, gain reduction " + gainReduction (stats) + ", " + juce::String (stats.getSpeed(), 1) + "x real time";
}

juce::StringArray formatWarnings (const RenderStats& stats, const juce::String& outputFormat, bool floatOutput)
{
    // Stays empty when there is nothing to report; otherwise bad input comes before clipped
    // output.
    juce::StringArray warnings;
    const auto& nonFinite = stats.nonFinite;

    // Channels are stored from 0 and shown from 1. Sample 96000 at 48000 Hz is shown as 2.000 s,
    // and a sample rate of 0 gives 0.000 s instead of a division by zero.
    if (nonFinite.count > 0)
        warnings.add ("input samples that are not numbers (NaN or infinity): " + juce::String (nonFinite.count) + ", the first at sample " + juce::String (nonFinite.firstSample) + " (" + seconds (stats.sampleRate > 0.0 ? (double) nonFinite.firstSample / stats.sampleRate : 0.0) + ") in channel " + juce::String (nonFinite.firstChannel + 1) + "; rendered as silence and left out of the input figures");

    if (stats.numClipped > 0 && ! floatOutput)
    {
        // Lowering the output by the peak brings it to full scale, which an integer file
        // still cannot hold on the positive side: a tenth of a dB more does.
        const auto lowerBy = std::ceil (stats.output.getPeakDb() * 10.0) / 10.0 + 0.1;
        // A peak of 1.23 dB is rounded up to 1.3 and becomes the advice 1.4. Rounding up first
        // means that the single printed decimal never falls short of what is needed.
        warnings.add ("output samples past full scale, clipped in the " + outputFormat + " file: " + juce::String (stats.numClipped) + " (peak " + dbfs (stats.output.getPeakDb()) + "); lower --output by " + juce::String (lowerBy, 1) + " dB or more, or render a 32-bit float WAV (its output is float and keeps such peaks)");
    }

    return warnings;
}

} // namespace vuskcomp::render
