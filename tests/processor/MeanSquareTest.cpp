#include "common/MeanSquare.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

// The output meter's power: the same as JUCE's RMS squared, which the meter used before,
// whatever the length (the eight sums and the tail that does not fill them) and the level.
namespace
{
TEST (MeanSquare, MatchesJucesRmsSquared)
{
    juce::Random random (5);

    for (const int length : { 1, 7, 8, 9, 64, 511, 4096 })
    {
        for (const float amplitude : { 1.0f, 1.0e-3f })
        {
            juce::AudioBuffer<float> buffer (1, length);

            for (int i = 0; i < length; ++i)
                buffer.setSample (0, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

            // One loud sample last, in the tail when the length is not a multiple of eight.
            buffer.setSample (0, length - 1, 0.9f);

            const auto rms = buffer.getRMSLevel (0, 0, length);
            const auto expected = rms * rms;
            EXPECT_NEAR (vuskcomp::common::meanSquare (buffer.getReadPointer (0), length), expected, 4.0e-5f * expected)
                << "length " << length << ", amplitude " << amplitude;
        }
    }
}

TEST (MeanSquare, IsZeroForSilenceAndForNoSamples)
{
    const float silence[13] {};
    EXPECT_EQ (vuskcomp::common::meanSquare (silence, 13), 0.0f);
    EXPECT_EQ (vuskcomp::common::meanSquare (silence, 0), 0.0f);
}
} // namespace
