#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vuskcomp::bench
{

/** A second of stereo programme-like material: noise bursts at a few levels over a low
    sine, so the compressor attacks, holds and releases instead of sitting still. */
juce::AudioBuffer<float> makeProgramme (double sampleRate, int numSamples);

/** Copies the programme's next block (as long as block, wrapping to the start when the
    programme runs out) into block, and moves position past it. */
inline void copyNextBlock (const juce::AudioBuffer<float>& programme, juce::AudioBuffer<float>& block, int& position)
{
    const auto blockSize = block.getNumSamples();
    if (position + blockSize > programme.getNumSamples())
        position = 0;

    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        block.copyFrom (ch, 0, programme, ch, position, blockSize);

    position += blockSize;
}

/** Counter value for "x real time": audio seconds processed per second of wall time. */
inline double realTimeFactorPerIteration (int blockSize, double sampleRate) { return blockSize / sampleRate; }

} // namespace vuskcomp::bench
