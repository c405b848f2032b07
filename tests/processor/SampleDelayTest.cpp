/*
 * Runs two JUCE mixers side by side on the same random audio: one delays its dry signal by 49
 * samples itself, the other has no latency set and receives dry samples already delayed by
 * SampleDelay. Both keep state between blocks, so they must see the same block sizes and mix
 * values in the same order. The wet buffers, mixed in place, then have to match exactly.
 */
#include "dsp/SampleDelay.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

// The processor delays its dry path with SampleDelay and hands the mixer samples already
// delayed; the mix must equal that of JUCE's mixer delaying them itself by the wet latency.
namespace
{
TEST (SampleDelay, MixesLikeJucesMixerWithItsOwnDelayLine)
{
    constexpr int latency = 49, maxBlockSize = 512, channels = 2;
    const juce::dsp::ProcessSpec spec { 48000.0, (juce::uint32) maxBlockSize, (juce::uint32) channels };

    // 256 is the capacity of the mixer's own delay line, so it must be at least the 49 samples set
    // below.
    juce::dsp::DryWetMixer<float> reference (256);
    reference.prepare (spec);
    reference.setWetLatency ((float) latency);
    reference.reset();

    juce::dsp::DryWetMixer<float> mixer;
    mixer.prepare (spec);
    mixer.reset();
    vuskcomp::dsp::SampleDelay delay;
    delay.prepare (channels, latency, maxBlockSize);
    juce::AudioBuffer<float> delayed (channels, maxBlockSize), dry (channels, maxBlockSize);
    juce::AudioBuffer<float> wetExpected (channels, maxBlockSize), wetActual (channels, maxBlockSize);

    juce::Random random (11);
    // 48, 49 and 50 lie around the delay length, 1 and 7 replace just a small part of the delayed
    // samples, and 512 fills the prepared maximum.
    const int sizes[] { 512, 1, 48, 49, 50, 7, 300, 512 };
    int mismatches = 0, position = 0;

    for (int round = 0; round < 6; ++round)
    {
        for (const auto n : sizes)
        {
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    // Loud noise, with stretches of silence so that the delayed tail shows.
                    dry.setSample (ch, i, (position + i) % 2000 < 1500 ? 2.0f * random.nextFloat() - 1.0f : 0.0f);
                    wetExpected.setSample (ch, i, 0.5f * random.nextFloat());
                }
            for (int ch = 0; ch < channels; ++ch)
                wetActual.copyFrom (ch, 0, wetExpected, ch, 0, n);

            // Rounds 0 and 3 are fully wet; otherwise the proportion changes with the block, drawn
            // once so that both mixers get the same value.
            const auto mix = round % 3 == 0 ? 1.0f : random.nextFloat();
            reference.setWetMixProportion (mix);
            mixer.setWetMixProportion (mix);

            reference.pushDrySamples (juce::dsp::AudioBlock<const float> (dry).getSubBlock (0, (size_t) n));
            reference.mixWetSamples (juce::dsp::AudioBlock<float> (wetExpected).getSubBlock (0, (size_t) n));

            delay.process (dry.getArrayOfReadPointers(), delayed.getArrayOfWritePointers(), channels, n);
            mixer.pushDrySamples (juce::dsp::AudioBlock<const float> (delayed.getArrayOfReadPointers(), (size_t) channels, (size_t) n));
            mixer.mixWetSamples (juce::dsp::AudioBlock<float> (wetActual).getSubBlock (0, (size_t) n));

            // Every mismatch is counted but only the first five are printed, which keeps a broken
            // delay from flooding the log.
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    if (! juce::exactlyEqual (wetActual.getSample (ch, i), wetExpected.getSample (ch, i)) && mismatches++ < 5)
                        ADD_FAILURE() << "channel " << ch << ", sample " << position + i << ": "
                                      << wetActual.getSample (ch, i) << " vs " << wetExpected.getSample (ch, i);
            position += n;
        }
    }

    EXPECT_EQ (mismatches, 0);
}
} // namespace
