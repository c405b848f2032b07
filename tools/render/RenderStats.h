#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vuskrender
{

/** Peak and RMS over all channels of everything added. */
class SignalStats final
{
public:
    void add (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    float getPeak() const noexcept { return peak; }
    double getRms() const noexcept;
    double getPeakDb() const noexcept { return toDecibels (peak); }
    double getRmsDb() const noexcept { return toDecibels (getRms()); }

    /** Samples beyond full scale, which an integer file cannot hold. */
    juce::int64 getNumOverFullScale() const noexcept { return numOverFullScale; }

    /** Silence reads as -inf dBFS in text; here it is floored so that sums stay finite. */
    static double toDecibels (double gain) noexcept;

private:
    double sumOfSquares = 0.0;
    juce::int64 numValues = 0;
    juce::int64 numOverFullScale = 0;
    float peak = 0.0f;
};

/** The processor's gain-reduction meter feed, one reading per block, weighted by block length. */
class GainReductionStats final
{
public:
    void add (float gainReductionDb, int numSamples) noexcept;

    float getPeakDb() const noexcept { return peakDb; }
    double getAverageDb() const noexcept { return numSamples > 0 ? weightedSum / (double) numSamples : 0.0; }

private:
    double weightedSum = 0.0;
    juce::int64 numSamples = 0;
    float peakDb = 0.0f;
};

struct RenderStats final
{
    SignalStats input, output;
    GainReductionStats gainReduction;
    juce::int64 numSamples = 0; // per channel, as written
    double sampleRate = 0.0;
    int latencySamples = 0;
    double elapsedSeconds = 0.0;

    double getAudioSeconds() const noexcept { return sampleRate > 0.0 ? (double) numSamples / sampleRate : 0.0; }
    double getSpeed() const noexcept { return elapsedSeconds > 0.0 ? getAudioSeconds() / elapsedSeconds : 0.0; }
};

} // namespace vuskrender
