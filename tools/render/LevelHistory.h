#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vuskcomp::render
{

/** Input peak, output peak and gain reduction over time, in short windows, for the plot.
    Windows are a fixed 5 ms whatever the block size, so an hour of audio stays small. */
class LevelHistory final
{
public:
    struct Window
    {
        float inputPeak = 0.0f;       // linear, all channels
        float outputPeak = 0.0f;      // linear, all channels
        float gainReductionDb = 0.0f; // positive dB
    };

    LevelHistory (double sampleRate, juce::int64 lengthInSamples);

    void addInput (const juce::AudioBuffer<float>& buffer, int startInBuffer, juce::int64 position, int numSamples);
    void addOutput (const juce::AudioBuffer<float>& buffer, int startInBuffer, juce::int64 position, int numSamples);

    /** A reading that covers the samples from position on; parts outside the timeline are dropped. */
    void addGainReduction (juce::int64 position, int numSamples, float gainReductionDb);

    /** For an input that ended before the length it promised. */
    void shortenTo (juce::int64 newLengthInSamples);

    const std::vector<Window>& getWindows() const noexcept { return windows; }
    double getWindowSeconds() const noexcept { return (double) windowSamples / sampleRate; }
    double getLengthSeconds() const noexcept { return (double) lengthInSamples / sampleRate; }

private:
    template <typename Update>
    void forEachWindow (juce::int64 position, int numSamples, Update&& update);

    double sampleRate;
    juce::int64 lengthInSamples;
    int windowSamples;
    std::vector<Window> windows;
};

} // namespace vuskcomp::render
