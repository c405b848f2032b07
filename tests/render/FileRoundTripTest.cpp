#include "RenderTestHelpers.h"

namespace
{
struct RoundTrip
{
    const char* inputName;
    int inputBits; // 32 in a WAV means float
    const char* outputName;
    const char* expectedFormat;
    int expectedBits;
    bool expectedFloat;
    int channels;
    double sampleRate;
};

void PrintTo (const RoundTrip& c, std::ostream* os)
{
    *os << c.inputName << "/" << c.inputBits << " -> " << c.outputName << ", " << c.channels << " ch, " << c.sampleRate;
}

class FileRoundTripTest : public testing::TestWithParam<RoundTrip>
{
protected:
    rendertest::ScratchFolder folder;
};

// At mix 0 the processor passes its latency-compensated dry path, so a file must come
// back with the same rate, channels, length and (where the depth allows) the very same
// samples: any loss, shift or truncation in reading, rendering or writing shows here.
TEST_P (FileRoundTripTest, MixZeroGivesTheInputBackSampleForSample)
{
    const auto& trip = GetParam();
    const auto numSamples = 10007; // not a multiple of any block size
    const auto sound = rendertest::quantisedNoise (trip.channels, numSamples, trip.inputBits, 0.4f);
    rendertest::writeAudioFile (folder (trip.inputName), sound, trip.sampleRate, trip.inputBits);

    const auto result = rendertest::runTool ({ trip.inputName, trip.outputName, "--mix", "0" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto in = rendertest::readAudioFile (folder (trip.inputName));
    const auto out = rendertest::readAudioFile (folder (trip.outputName));

    EXPECT_EQ (out.formatName, trip.expectedFormat);
    EXPECT_EQ (out.bitsPerSample, trip.expectedBits);
    EXPECT_EQ (out.isFloat, trip.expectedFloat);
    EXPECT_EQ (out.sampleRate, trip.sampleRate);
    ASSERT_EQ (out.samples.getNumChannels(), trip.channels);
    ASSERT_EQ (out.samples.getNumSamples(), numSamples);

    int mismatches = 0;
    for (int ch = 0; ch < trip.channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            mismatches += in.samples.getSample (ch, i) != out.samples.getSample (ch, i) ? 1 : 0;

    EXPECT_EQ (mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P (
    Formats, FileRoundTripTest,
    testing::Values (RoundTrip { "in.wav", 16, "out.wav", "WAV file", 16, false, 1, 44100.0 },
                     RoundTrip { "in.wav", 24, "out.wav", "WAV file", 24, false, 2, 48000.0 },
                     RoundTrip { "in.wav", 32, "out.wav", "WAV file", 32, true, 2, 96000.0 },
                     RoundTrip { "in.wav", 8, "out.wav", "WAV file", 8, false, 1, 22050.0 },
                     RoundTrip { "in.aiff", 16, "out.aiff", "AIFF file", 16, false, 2, 44100.0 },
                     RoundTrip { "in.aif", 24, "out.aif", "AIFF file", 24, false, 1, 88200.0 },
                     RoundTrip { "in.flac", 16, "out.flac", "FLAC file", 16, false, 2, 48000.0 },
                     RoundTrip { "in.flac", 24, "out.flac", "FLAC file", 24, false, 1, 96000.0 },
                     // Across formats the depth is kept, or widened where the format has no such depth.
                     RoundTrip { "in.wav", 24, "out.flac", "FLAC file", 24, false, 2, 48000.0 },
                     RoundTrip { "in.flac", 16, "out.aiff", "AIFF file", 16, false, 2, 44100.0 },
                     RoundTrip { "in.wav", 8, "out.flac", "FLAC file", 16, false, 1, 44100.0 }));

TEST (FileRoundTrip, LoudSamplesSurviveAnIntegerFileUnchanged)
{
    // Full-scale values are where a float-to-int scale of 2^31-1 rounds one step low.
    rendertest::ScratchFolder folder;
    juce::AudioBuffer<float> loud (1, 6);
    const float values[] { 32767.0f / 32768.0f, -1.0f, 0.75f, -0.75f, 16385.0f / 32768.0f, 0.0f };
    for (int i = 0; i < 6; ++i)
        loud.setSample (0, i, values[i]);
    rendertest::writeAudioFile (folder ("loud.wav"), loud, 48000.0, 16);

    ASSERT_EQ (rendertest::runTool ({ "loud.wav", "out.wav", "--in", "off" }, folder.get()).exitCode, 0);

    const auto in = rendertest::readAudioFile (folder ("loud.wav"));
    const auto out = rendertest::readAudioFile (folder ("out.wav"));
    ASSERT_EQ (out.samples.getNumSamples(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (out.samples.getSample (0, i), in.samples.getSample (0, i)) << "sample " << i;
}

TEST (FileRoundTrip, FloatOutputKeepsLevelsAboveFullScale)
{
    // Input 0 dB keeps the sine far below the threshold; with the trim's +24 dB and the
    // output's +12 dB the -6 dBFS sine leaves at +6 dBFS, which only a float file can hold.
    rendertest::ScratchFolder folder;
    juce::AudioBuffer<float> sine (1, 48000);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
    rendertest::writeAudioFile (folder ("sine.wav"), sine, 48000.0, 32);

    const auto result = rendertest::runTool ({ "sine.wav", "out.wav", "--output", "12", "--input", "0" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (result.err.empty()) << result.err; // no clipping warning for a float file

    const auto out = rendertest::readAudioFile (folder ("out.wav"));
    EXPECT_NEAR (out.samples.getMagnitude (0, 0, out.samples.getNumSamples()), 2.0f, 0.1f);
}

TEST (FileRoundTrip, ClippingInAnIntegerFileIsReported)
{
    rendertest::ScratchFolder folder;
    rendertest::writeAudioFile (folder ("in.wav"), rendertest::quantisedNoise (1, 4800, 16, 0.5f), 48000.0, 16);

    const auto result = rendertest::runTool ({ "in.wav", "out.wav", "--output", "24", "--input", "0" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.err.find ("clipped in the 16-bit file"), std::string::npos) << result.err;
}
} // namespace
