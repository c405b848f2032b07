#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vuskcomp::render
{

/** Peak and RMS over all channels of the finite samples added; NaN and infinity are
    counted apart, so that one of them cannot turn every figure into nonsense. */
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
    juce::int64 getNumNonFinite() const noexcept { return numNonFinite; }

    /** Silence reads as -inf dBFS in text; here it is floored so that sums stay finite. */
    static double toDecibels (double gain) noexcept;

private:
    double sumOfSquares = 0.0;
    juce::int64 numValues = 0;
    juce::int64 numOverFullScale = 0;
    juce::int64 numNonFinite = 0;
    float peak = 0.0f;
};

/** Gain reduction, one reading per stretch of fixed length, weighted by its length. */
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

/** Where the input had NaN or infinite samples; they are rendered as silence. */
struct NonFiniteInput final
{
    juce::int64 count = 0;
    juce::int64 firstSample = -1; // per channel, from the start of the input
    int firstChannel = -1;
};

struct RenderStats final
{
    SignalStats input, output;
    GainReductionStats gainReduction;
    NonFiniteInput nonFinite;
    bool bypassed = false;         // IN off: no gain reduction reaches the output
    juce::int64 numClipped = 0;    // output samples an integer file could not hold
    juce::int64 numSamples = 0;    // per channel, as written
    juce::int64 inputEndedAt = -1; // where the input ended before the length it promised
    double sampleRate = 0.0;
    int latencySamples = 0;
    double elapsedSeconds = 0.0;

    double getAudioSeconds() const noexcept { return sampleRate > 0.0 ? (double) numSamples / sampleRate : 0.0; }
    double getSpeed() const noexcept { return elapsedSeconds > 0.0 ? getAudioSeconds() / elapsedSeconds : 0.0; }
};

} // namespace vuskcomp::render
