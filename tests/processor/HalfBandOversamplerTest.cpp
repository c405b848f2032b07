/*
 * Runs the processor's half-band oversampler beside JUCE's on the same signal, cut into the same
 * blocks, and compares the two after the way up and again after the way down. Between the two
 * steps both get the same distortion. The filters carry their state from one block to the next, so
 * the blocks must go through both in the same order, and a reset must reach both at the same
 * point. A case ends with the first block that differs.
 */
#include "HalfBandDesign.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The processor's oversampler must be indistinguishable from juce::dsp::Oversampling<float>
// built the way the processor used to build it: every sample, up and down, bit for bit.
namespace
{
enum class Material
{
    noise,
    squares,
    impulses,
    silenceAfterLoud
};

// The random materials take one number from the generator per call, so the signal depends on the
// order of the calls. The periodic ones use a different period for each channel, so mixed-up
// channels would show.
float sampleOf (Material material, int channel, int i, juce::Random& random)
{
    switch (material)
    {
        case Material::noise:
            return 2.0f * random.nextFloat() - 1.0f;
        case Material::squares:
            // On the first channel samples 0 to 18 are 1, samples 19 to 37 are -1, and so on.
            return (i / (channel == 0 ? 19 : 31)) % 2 == 0 ? 1.0f : -1.0f;
        case Material::impulses:
            // Both spacings are odd, so the impulses alternate in sign: on the first channel
            // sample 0 is 1, sample 301 is -1 and sample 602 is 1 again.
            return i % (channel == 0 ? 301 : 173) == 0 ? (i % 2 == 0 ? 1.0f : -1.0f) : 0.0f;
        case Material::silenceAfterLoud:
            // The exact zeros after the noise show how the filters run out once their input stops.
            return i < 3000 ? (2.0f * random.nextFloat() - 1.0f) : 0.0f;
    }
    return 0.0f;
}

juce::AudioBuffer<float> makeSignal (Material material, int channels, int numSamples)
{
    // The fixed seed gives the same signal in every run, so a failure can be repeated.
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, sampleOf (material, ch, i, random));
    return buffer;
}

/** What the compressor might do between up and down, applied alike to both oversamplers'
    buffers so that the decimators see more than a filtered signal: gain and a hard clip. */
void disturb (float* samples, int n)
{
    // With a gain of 1.7, whatever lies beyond about 0.59 is clipped.
    for (int i = 0; i < n; ++i)
        samples[i] = juce::jlimit (-1.0f, 1.0f, 1.7f * samples[i]);
}

/** First position where two runs of floats differ in any bit, or -1. */
int firstDifference (const float* expected, const float* actual, int n)
{
    // Compares bytes because == would accept 0.0 for -0.0 and would report two identical NaNs as
    // different.
    for (int i = 0; i < n; ++i)
        if (std::memcmp (expected + i, actual + i, sizeof (float)) != 0)
            return i;
    return -1;
}

struct Case
{
    const char* name;
    Material material;
    int channels;
    int maxBlockSize;
    std::vector<int> blockSizes; // used in turn, round and round; 0 draws a size from 1 to the maximum
    int numSamples;
    bool resetHalfWay;
};

TEST (HalfBandOversampler, MatchesJuceOversamplingBitForBit)
{
    const Case cases[] = {
        { "noise, stereo, 512", Material::noise, 2, 512, { 512 }, 20000, false },
        { "noise, mono, single samples", Material::noise, 1, 1, { 1 }, 3000, false },
        { "squares, stereo, odd sizes", Material::squares, 2, 255, { 3, 17, 255, 1, 128 }, 12000, false },
        { "squares, mono, 4096", Material::squares, 1, 4096, { 4096 }, 16384, false },
        { "impulses, stereo, 1 to 64 in turn", Material::impulses, 2, 64, {}, 12000, false },
        { "silence after loud, stereo, random sizes", Material::silenceAfterLoud, 2, 4096, { 0 }, 30000, false },
        { "noise, stereo, changing sizes, reset half way", Material::noise, 2, 4096, { 1000, 37, 4096, 1, 2047 }, 24000, true },
        { "silence after loud, mono, reset half way", Material::silenceAfterLoud, 1, 333, { 333, 100, 7 }, 6000, true },
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.name);
        // An empty list in the table stands for the sizes 1 to 64. It is filled in here, which is
        // why the loop takes its case by value.
        if (c.blockSizes.empty())
            for (int size = 1; size <= 64; ++size)
                c.blockSizes.push_back (size);

        // The second argument is an exponent: 1 means a single stage and twice the sample rate.
        // The two flags ask for JUCE's maximum filter quality and a latency of whole samples.
        juce::dsp::Oversampling<float> reference ((size_t) c.channels, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
        reference.initProcessing ((size_t) c.maxBlockSize);
        vuskcomp::dsp::HalfBandOversampler candidate;
        vuskcomp::prepareHalfBandOversampler (candidate, c.channels, c.maxBlockSize);
        ASSERT_EQ (candidate.getLatencyInSamples(), (double) reference.getLatencyInSamples());

        const auto signal = makeSignal (c.material, c.channels, c.numSamples);
        juce::AudioBuffer<float> expected (c.channels, c.maxBlockSize), actual (c.channels, c.maxBlockSize);
        juce::Random sizes (3);
        bool wasReset = false;
        int mismatches = 0;

        for (int start = 0, turn = 0; start < c.numSamples && mismatches == 0; ++turn)
        {
            auto n = c.blockSizes[(size_t) turn % c.blockSizes.size()];
            if (n == 0)
                n = 1 + sizes.nextInt (c.maxBlockSize);
            // The last block takes what is left: 20000 samples in blocks of 512 end with one of
            // 32.
            n = juce::jmin (n, c.numSamples - start);

            // The reset falls on the first block boundary at or after the middle. In the last
            // case, blocks of 333, 100 and 7 put it at sample 3073 of 6000.
            if (c.resetHalfWay && ! wasReset && start >= c.numSamples / 2)
            {
                reference.reset();
                candidate.reset();
                wasReset = true;
            }

            for (int ch = 0; ch < c.channels; ++ch)
            {
                expected.copyFrom (ch, 0, signal, ch, start, n);
                actual.copyFrom (ch, 0, signal, ch, start, n);
            }

            // The block only refers to the memory of expected, so the way down writes its result
            // there, where the second comparison reads it.
            juce::dsp::AudioBlock<float> block (expected.getArrayOfWritePointers(), (size_t) c.channels, (size_t) n);
            auto upExpected = reference.processSamplesUp (block);
            candidate.processUp (actual.getArrayOfReadPointers(), c.channels, n);

            for (int ch = 0; ch < c.channels; ++ch)
            {
                const auto at = firstDifference (upExpected.getChannelPointer ((size_t) ch), candidate.getOversampledChannel (ch), 2 * n);
                // The counter goes up only for a channel that differs, and only the first
                // difference is reported. Its position is given in the whole signal, where each
                // input sample counts twice.
                if (at >= 0 && mismatches++ == 0)
                    ADD_FAILURE() << "up, channel " << ch << ", oversampled sample " << 2 * start + at;

                // Has to come after the comparison and before the way down: it changes in place
                // the samples that both decimators read next.
                disturb (upExpected.getChannelPointer ((size_t) ch), 2 * n);
                disturb (candidate.getOversampledChannel (ch), 2 * n);
            }

            reference.processSamplesDown (block);
            candidate.processDown (actual.getArrayOfWritePointers(), c.channels, n);

            for (int ch = 0; ch < c.channels; ++ch)
            {
                const auto at = firstDifference (expected.getReadPointer (ch), actual.getReadPointer (ch), n);
                if (at >= 0 && mismatches++ == 0)
                    ADD_FAILURE() << "down, channel " << ch << ", sample " << start + at;
            }

            start += n;
        }

        EXPECT_EQ (mismatches, 0);
        // Makes sure that a case which asks for a reset really got one.
        EXPECT_EQ (wasReset, c.resetHalfWay);
    }
}
} // namespace
