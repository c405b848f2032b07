/*
 * Builds a prepared processor for tests, feeds it generated signals and measures the result. A
 * typical test calls makePrepared, adjusts parameters with setPlain, runs a sine or noise buffer
 * through processInBlocks and compares levels with rms. The processor rewrites the buffer in
 * place, so a test that needs the dry signal must copy it first.
 */
#pragma once

#include "PluginProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

namespace testhelpers
{
namespace ID = vuskcomp::ID;

inline constexpr double pi = 3.14159265358979323846;

/** A processor prepared the way a host prepares it: layout first, then prepareToPlay. */
inline std::unique_ptr<vuskcomp::VuskCompAudioProcessor> makePrepared (double sampleRate = 48000.0, int blockSize = 512, int channels = 2)
{
    auto processor = std::make_unique<vuskcomp::VuskCompAudioProcessor>();
    // Any channel count other than 1 gives a stereo layout, on both input and output.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);
    // Stores the rate and block size in the base class first, so they can already be queried
    // during prepareToPlay.
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

/** Sets a parameter to a plain (real-world) value, as host automation would. */
inline void setPlain (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
{
    // An unknown id gives a null pointer here, while a processor of another type makes the
    // reference cast throw std::bad_cast.
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (
        dynamic_cast<vuskcomp::VuskCompAudioProcessor&> (processor).apvts.getParameter (id));
    jassert (parameter != nullptr);
    // The host-facing setter takes a normalised value, hence the conversion from the plain one.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float rawValue (vuskcomp::VuskCompAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

/** Runs a whole signal through the processor in blocks of the given size. */
inline void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and 488.
        const auto length = juce::jmin (blockSize, signal.getNumSamples() - start);
        // The view refers to the signal's own samples, so no copy back is needed.
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        processor.processBlock (view, midi);
    }
}

inline juce::AudioBuffer<float> sine (int channels, int numSamples, double sampleRate, double frequency, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // At 48000 Hz, a 1000 Hz sine repeats every 48 samples and peaks first at sample 12.
        const auto v = amplitude * (float) std::sin (2.0 * pi * frequency * i / sampleRate);
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, v);
    }
    return buffer;
}

inline juce::AudioBuffer<float> noise (int channels, int numSamples, float amplitude, juce::int64 seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

// Length must be positive and the range must lie inside the buffer; a sine of amplitude 0.5 over
// whole periods gives about 0.354.
inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return std::sqrt (sum / length);
}
} // namespace testhelpers
