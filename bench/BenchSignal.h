#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vuskbench
{

/** A second of stereo programme-like material: noise bursts at a few levels over a low
    sine, so the compressor attacks, holds and releases instead of sitting still. */
juce::AudioBuffer<float> makeProgramme (double sampleRate, int numSamples);

/** Counter value for "x real time": audio seconds processed per second of wall time. */
inline double realTimeFactorPerIteration (int blockSize, double sampleRate) { return blockSize / sampleRate; }

} // namespace vuskbench
