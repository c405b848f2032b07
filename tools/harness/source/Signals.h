#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Test signals, and a scan of what came out. */
namespace vuskcomp::harness::signals
{
juce::AudioBuffer<float> silence (int numChannels, int numSamples);

/** Uniform white noise in [-amplitude, amplitude], reproducible from the seed. */
juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, juce::int64 seed);

/** A square wave that jumps between +amplitude and -amplitude. */
juce::AudioBuffer<float> square (int numChannels, int numSamples, double sampleRate, double frequencyHz,
                                 float amplitude);

/** Silence with a single sample of the given amplitude on every channel at position. */
juce::AudioBuffer<float> impulse (int numChannels, int numSamples, int position, float amplitude);

/** Overwrites length samples from start with a cycle of NaN, +Inf and -Inf. */
void addNonFiniteBurst (juce::AudioBuffer<float>& buffer, int start, int length);

struct Scan
{
    int numNonFinite = 0;
    int numSubnormal = 0;
    int firstNonFinite = -1; // sample index, -1 when there is none
    int lastNonFinite = -1;
    float peak = 0.0f; // largest finite magnitude
    double rms = 0.0;  // over the finite samples of all channels

    bool isClean() const noexcept { return numNonFinite == 0 && numSubnormal == 0; }
};

/** Scans numSamples samples from start on every channel. */
Scan scan (const juce::AudioBuffer<float>& buffer, int start, int numSamples);
Scan scan (const juce::AudioBuffer<float>& buffer);

/** A one-line account of a scan, for failure messages. */
juce::String describe (const Scan& s);
} // namespace vuskcomp::harness::signals
