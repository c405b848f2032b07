#pragma once

#include "LevelHistory.h"
#include "PluginProcessor.h"
#include "RenderStats.h"
#include "SampleStreams.h"

#include <functional>

namespace vuskrender
{

/** Runs audio through the plug-in's processor offline, block by block, as a host would. */
class Renderer final
{
public:
    struct Config
    {
        int blockSize = 512;

        /** Trims the processor's reported latency from the start and flushes the tail, so
            the output lines up with the input sample for sample and is exactly as long. */
        bool compensateLatency = true;
    };

    using ProgressCallback = std::function<void (double proportionDone)>;

    Renderer (VuskCompAudioProcessor& processorToUse, Config configToUse);

    /** Prepares the processor for the source's channels and sample rate, then renders the
        whole source into the sink. Parameters must be set before. Returns an error or "". */
    juce::String render (SampleSource& source, SampleSink& sink, RenderStats& stats,
                         LevelHistory* history = nullptr, const ProgressCallback& progress = {});

private:
    void preRoll (juce::AudioBuffer<float>& buffer, double sampleRate);

    VuskCompAudioProcessor& processor;
    Config config;
    juce::MidiBuffer midi;
};

} // namespace vuskrender
