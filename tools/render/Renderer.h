#pragma once

#include "LevelHistory.h"
#include "PluginProcessor.h"
#include "RenderStats.h"
#include "SampleStreams.h"

#include <functional>

namespace vuskcomp::render
{

/** Gain reduction is read from the processor at this fixed resolution, whatever the block
    size, so that its figures describe the audio and not how it was cut up. */
inline constexpr double gainReductionResolutionSeconds = 0.005;

/** Runs audio through the plug-in's processor offline, block by block, as a host would. */
class Renderer final
{
public:
    struct Config
    {
        /** The longest block handed to the processor at once. Blocks also end at every
            gain-reduction reading (see above); the audio does not depend on either. */
        int blockSize = 512;

        /** Trims the processor's reported latency from the start and flushes the tail, so
            the output lines up with the input sample for sample and is exactly as long.
            Without it the output keeps the delay and is longer by the latency: nothing of
            the input is lost at the end. */
        bool compensateLatency = true;
    };

    using ProgressCallback = std::function<void (double proportionDone)>;

    Renderer (VuskCompAudioProcessor& processorToUse, Config configToUse);

    /** Prepares the processor for the source's channels and sample rate, then renders the
        whole source into the sink. Parameters must be set before. NaN and infinite input
        samples are counted in the stats and rendered as silence. Returns an error or "". */
    juce::String render (SampleSource& source, SampleSink& sink, RenderStats& stats,
                         LevelHistory* history = nullptr, const ProgressCallback& progress = {});

private:
    void preRoll (juce::AudioBuffer<float>& buffer, double sampleRate);

    VuskCompAudioProcessor& processor;
    Config config;
    juce::MidiBuffer midi;
};

} // namespace vuskcomp::render
