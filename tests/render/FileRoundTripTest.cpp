/*
 * Renders real files and reads the results back, to show what the path from reader through
 * processor to writer keeps. Lossless formats must return every sample at mix 0, lossy ones their
 * length and level. The remaining tests look at the edges: the header of a float WAV, full-scale
 * and over-range samples, NaN and infinity, bypass, and a sample rate the output format does not
 * take. Most tests follow one pattern: write an input into a scratch folder, run the tool there,
 * assert exit code 0, then read the output, which would not be there after a failed run.
 */
#include "RenderTestHelpers.h"

#include <functional>
#include <limits>

namespace
{
// One input file and what its render must look like. The tool is told only the two names, so the
// output's extension alone chooses the format.
struct RoundTrip
{
    const char* inputName;
    int inputBits; // 32 in a WAV means float
    const char* outputName;
    // The name the reader reports for the file, which shows that the contents, and not just the
    // extension, are of this format.
    const char* expectedFormat;
    int expectedBits;
    // Kept apart from the bit count because 32 bits can be integer or float.
    bool expectedFloat;
    int channels;
    double sampleRate;
};

// Prints a row as, for example, "in.wav/24 -> out.flac, 2 ch, 48000".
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
    // With blocks of 512, for example, 19 full blocks leave a last one of 279 samples, so a
    // mishandled short block shows up.
    const auto numSamples = 10007; // not a multiple of any block size
    // The noise is made at the input's own bit depth, and its 0.4 level stays well clear of full
    // scale, so clipping plays no part.
    const auto sound = rendertest::quantisedNoise (trip.channels, numSamples, trip.inputBits, 0.4f);
    rendertest::writeAudioFile (folder (trip.inputName), sound, trip.sampleRate, trip.inputBits);

    const auto result = rendertest::runTool ({ trip.inputName, trip.outputName, "--mix", "0" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // The input is read back from disk too, so two files are compared, and anything that writing
    // the noise did to it affects both sides alike.
    const auto in = rendertest::readAudioFile (folder (trip.inputName));
    const auto out = rendertest::readAudioFile (folder (trip.outputName));

    EXPECT_EQ (out.formatName, trip.expectedFormat);
    EXPECT_EQ (out.bitsPerSample, trip.expectedBits);
    EXPECT_EQ (out.isFloat, trip.expectedFloat);
    EXPECT_EQ (out.sampleRate, trip.sampleRate);
    // These two are ASSERTs because the loop below indexes both buffers with the expected channel
    // and sample counts.
    ASSERT_EQ (out.samples.getNumChannels(), trip.channels);
    // The processor delays its signal, so an equal length means that the delay was removed at the
    // start without losing the end.
    ASSERT_EQ (out.samples.getNumSamples(), numSamples);

    // Mismatches are counted, so a bad render gives one failure with a number in it instead of
    // thousands of lines.
    int mismatches = 0;
    for (int ch = 0; ch < trip.channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            mismatches += juce::exactlyEqual (in.samples.getSample (ch, i), out.samples.getSample (ch, i)) ? 0 : 1;

    EXPECT_EQ (mismatches, 0);
}

// The first eight rows stay within a format and the last four cross from one to another. Together
// they cover 8 to 32 bits, mono and stereo, and rates from 22050 to 96000 Hz.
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
                     RoundTrip { "in.wav", 8, "out.flac", "FLAC file", 8, false, 1, 44100.0 },
                     RoundTrip { "in.wav", 32, "out.aiff", "AIFF file", 32, true, 2, 48000.0 }));

// Like RoundTrip, but with formats given as libsndfile codes: a container and a sample type joined
// by a bitwise or.
struct ContainerTrip
{
    const char* outputName;
    int inputFormat;    // libsndfile's, for the input file in.wav
    int expectedFormat; // what the output is written as
};

// Hexadecimal keeps the two parts of the code readable: WAV with 24-bit samples prints as 0x10003,
// container in front and sample type at the end.
void PrintTo (const ContainerTrip& c, std::ostream* os) { *os << c.outputName << " from 0x" << std::hex << c.inputFormat; }

class ContainerRoundTripTest : public testing::TestWithParam<ContainerTrip>
{
protected:
    rendertest::ScratchFolder folder;
};

// The containers libsndfile brings (the large-file ones among them) are written at the
// input's depth, and their audio comes back bit for bit at mix 0.
TEST_P (ContainerRoundTripTest, MixZeroGivesTheInputBackSampleForSample)
{
    const auto& trip = GetParam();
    // The mask removes the container bits and leaves the sample type.
    const auto isFloat = (trip.inputFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    // Whatever is neither float nor 24-bit counts as 16-bit here, so a row with another sample
    // type needs its own case.
    const auto bits = isFloat ? 32 : (trip.inputFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24 ? 24
                                                                                                : 16;
    // The input is called in.wav even in the row that writes a W64 file, so the tool must
    // recognise it by its contents.
    rendertest::writeSoundFile (folder ("in.wav"), rendertest::quantisedNoise (2, 3001, bits, 0.4f), 48000.0, trip.inputFormat);

    const auto result = rendertest::runTool ({ "in.wav", trip.outputName, "--mix", "0" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto in = rendertest::readSoundFile (folder ("in.wav"));
    const auto out = rendertest::readSoundFile (folder (trip.outputName));
    // For files read through libsndfile, formatName holds the format code in hexadecimal, so one
    // comparison covers both container and sample type.
    EXPECT_EQ (out.formatName, juce::String::toHexString (trip.expectedFormat));
    ASSERT_EQ (out.samples.getNumSamples(), in.samples.getNumSamples());

    int mismatches = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < in.samples.getNumSamples(); ++i)
            mismatches += juce::exactlyEqual (in.samples.getSample (ch, i), out.samples.getSample (ch, i)) ? 0 : 1;
    EXPECT_EQ (mismatches, 0);
}

// The last row is not symmetrical: a plain float WAV goes in and the extensible variant (WAVEX)
// comes out, the header that the next test takes apart. A 24-bit WAV keeps the plain code.
INSTANTIATE_TEST_SUITE_P (
    Formats, ContainerRoundTripTest,
    testing::Values (ContainerTrip { "out.caf", SF_FORMAT_WAV | SF_FORMAT_PCM_24, SF_FORMAT_CAF | SF_FORMAT_PCM_24 },
                     ContainerTrip { "out.w64", SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_W64 | SF_FORMAT_PCM_16 },
                     ContainerTrip { "out.rf64", SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_RF64 | SF_FORMAT_FLOAT },
                     ContainerTrip { "out.caf", SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_CAF | SF_FORMAT_FLOAT },
                     ContainerTrip { "out.wav", SF_FORMAT_W64 | SF_FORMAT_PCM_24, SF_FORMAT_WAV | SF_FORMAT_PCM_24 },
                     ContainerTrip { "out.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT }));

// Walks the chunks of the written file by hand, because a reader that accepts the file would not
// reveal which header it had.
TEST (FileRoundTrip, AFloatWavHasTheExtensibleHeaderAndAFactChunk)
{
    // Programs that check float WAVs closely want a format chunk with its extension (here
    // WAVE_FORMAT_EXTENSIBLE, sub-format IEEE float) and a fact chunk with the frame count.
    rendertest::ScratchFolder folder;
    rendertest::writeAudioFile (folder ("in.wav"), rendertest::quantisedNoise (1, 1000, 32, 0.4f), 48000.0, 32);
    ASSERT_EQ (rendertest::runTool ({ "in.wav", "out.wav" }, folder.get()).exitCode, 0);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (folder ("out.wav").loadFileAsData (bytes));
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    bool sawFormat = false, sawFact = false;
    // The first 12 bytes are "RIFF", the file size and "WAVE". After them each chunk has a
    // four-letter name and a four-byte size, hence the need for 8 more bytes.
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const auto size = juce::ByteOrder::littleEndianInt (data + at + 4);
        if (std::memcmp (data + at, "fmt ", 4) == 0)
        {
            sawFormat = true;
            // 16 bytes of basic format, 2 for the extension's size and 22 for the extension
            // itself.
            EXPECT_EQ (size, 40u);
            // The 8 skips the chunk's name and size, and what is added to it below is an offset
            // within the format data.
            EXPECT_EQ (juce::ByteOrder::littleEndianShort (data + at + 8), 0xFFFE);  // extensible
            EXPECT_EQ (juce::ByteOrder::littleEndianShort (data + at + 8 + 16), 22); // its extension's size
            // Offset 24 is where the sub-format identifier begins: 18 bytes up to the end of the
            // size field, then 2 for valid bits and 4 for the channel mask. Its first two bytes
            // carry the format code.
            EXPECT_EQ (juce::ByteOrder::littleEndianShort (data + at + 8 + 24), 3);  // IEEE float
            EXPECT_EQ (juce::ByteOrder::littleEndianShort (data + at + 8 + 14), 32); // bits
        }
        if (std::memcmp (data + at, "fact", 4) == 0)
        {
            sawFact = true;
            EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + at + 8), 1000u);
        }
        // Chunks start at even offsets, so one of odd size has a padding byte that its size does
        // not count. A size of 3 moves on by 12, and the format chunk's 40 by 48.
        at += 8 + size + (size & 1);
    }
    // Without these two flags a file that lacks the chunks would pass, as the checks inside the
    // loop would never run.
    EXPECT_TRUE (sawFormat);
    EXPECT_TRUE (sawFact);
}

// An output name for a lossy format and the libsndfile code its file must have.
struct LossyTrip
{
    const char* outputName;
    int expectedFormat;
};

void PrintTo (const LossyTrip& c, std::ostream* os) { *os << c.outputName; }

class LossyOutputTest : public testing::TestWithParam<LossyTrip>
{
};

// Lossy formats cannot come back sample for sample; their length and level can.
TEST_P (LossyOutputTest, KeepsTheLengthAndLevel)
{
    const auto& trip = GetParam();
    rendertest::ScratchFolder folder;
    // A steady tone has an RMS level that is easy to predict: 0.25 / sqrt (2), about 0.177.
    const auto sine = rendertest::sine (2, 48000, 48000.0, 440.0, 0.25f);
    rendertest::writeAudioFile (folder ("in.wav"), sine, 48000.0, 24);

    const auto result = rendertest::runTool ({ "in.wav", trip.outputName, "--mix", "0" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto out = rendertest::readSoundFile (folder (trip.outputName));
    EXPECT_EQ (out.formatName, juce::String::toHexString (trip.expectedFormat));
    // Encoders work in frames and may pad the ends, so 5 % is allowed, from 45600 to 50400
    // samples.
    EXPECT_NEAR (out.samples.getNumSamples(), 48000, 48000 * 0.05);
    // The level is taken over at most 48000 samples, or fewer if the file came back shorter, so
    // the read stays inside the buffer.
    EXPECT_NEAR (out.samples.getRMSLevel (0, 0, juce::jmin (out.samples.getNumSamples(), 48000)), 0.25f / std::sqrt (2.0f), 0.02f);
}

INSTANTIATE_TEST_SUITE_P (Formats, LossyOutputTest,
                          testing::Values (LossyTrip { "out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS },
                                           LossyTrip { "out.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS },
                                           LossyTrip { "out.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III }));

TEST (FileRoundTrip, LoudSamplesSurviveAnIntegerFileUnchanged)
{
    // Full-scale values are where a float-to-int scale of 2^31-1 rounds one step low.
    rendertest::ScratchFolder folder;
    juce::AudioBuffer<float> loud (1, 6);
    // Each value is a whole number of 16-bit steps, so the input file holds it exactly: 32767,
    // -32768, 24576, -24576, 16385 and 0. The first two are the ends of the range.
    const float values[] { 32767.0f / 32768.0f, -1.0f, 0.75f, -0.75f, 16385.0f / 32768.0f, 0.0f };
    for (int i = 0; i < 6; ++i)
        loud.setSample (0, i, values[i]);
    rendertest::writeAudioFile (folder ("loud.wav"), loud, 48000.0, 16);

    // With IN off the processor is bypassed, so a changed sample points to the conversions on the
    // way in or out.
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
    const auto sine = rendertest::sine (1, 48000, 48000.0, 440.0, 0.5f);
    rendertest::writeAudioFile (folder ("sine.wav"), sine, 48000.0, 32);

    const auto result = rendertest::runTool ({ "sine.wav", "out.wav", "--output", "12", "--input", "0" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (result.err.empty()) << result.err; // no clipping warning for a float file

    const auto out = rendertest::readAudioFile (folder ("out.wav"));
    // 0.5 raised by 12 dB, about four times, is 2.0, twice full scale. An integer file would have
    // stopped at 1.0.
    EXPECT_NEAR (out.samples.getMagnitude (0, 0, out.samples.getNumSamples()), 2.0f, 0.1f);
}

TEST (FileRoundTrip, ClippingInAnIntegerFileIsCountedAndExplained)
{
    // The same samples as 16-bit and as float: the float render shows what the 16-bit
    // file cannot hold.
    rendertest::ScratchFolder folder;
    // Both files hold the same 16-bit values, so the two renders start from identical samples and
    // differ only in how the output is stored.
    const auto noise = rendertest::quantisedNoise (1, 4800, 16, 0.5f);
    rendertest::writeAudioFile (folder ("in.wav"), noise, 48000.0, 16);
    rendertest::writeAudioFile (folder ("float.wav"), noise, 48000.0, 32);
    const juce::StringArray hot { "--trim", "off", "--input", "40", "--output", "12" };

    // The float render goes first because it supplies the expected count and peak for the warning
    // of the 16-bit one.
    juce::StringArray floatArguments { "float.wav", "float-out.wav" };
    floatArguments.addArray (hot);
    const auto floatResult = rendertest::runTool (floatArguments, folder.get());
    ASSERT_EQ (floatResult.exitCode, 0) << floatResult.err;
    EXPECT_TRUE (floatResult.err.empty()) << floatResult.err; // a float file keeps every peak

    const auto reference = rendertest::readAudioFile (folder ("float-out.wav")).samples;
    int overRange = 0;
    for (int i = 0; i < reference.getNumSamples(); ++i)
    {
        // Counts in 16-bit steps after rounding, as the range is not symmetrical: 1.0 becomes
        // 32768 and is over, -1.0 becomes -32768 and still fits.
        const auto scaled = std::round ((double) reference.getSample (0, i) * 32768.0);
        overRange += scaled > 32767.0 || scaled < -32768.0 ? 1 : 0;
    }
    // If nothing were over range there would be no warning to check, so settings too mild for the
    // test are caught here.
    ASSERT_GT (overRange, 0);
    const auto peakDb = 20.0 * std::log10 ((double) reference.getMagnitude (0, 0, reference.getNumSamples()));

    juce::StringArray arguments { "in.wav", "out.wav" };
    arguments.addArray (hot);
    const auto result = rendertest::runTool (arguments, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // The count and the peak must match the float render exactly. The match stops before the
    // suggested number of decibels, which is not checked.
    EXPECT_EQ (result.err.rfind ("vuskcomp-render: warning: output samples past full scale, clipped in the 16-bit WAV file: " + std::to_string (overRange) + " (peak " + juce::String (peakDb, 1).toStdString() + " dBFS); lower --output by ",
                                 0),
               0u)
        << result.err;
    EXPECT_NE (result.err.find ("or render a 32-bit float WAV"), std::string::npos) << result.err;
}

// A way to damage a clean sine, and what the tool must then report about it.
struct NonFiniteCase
{
    const char* name;
    // Changes the buffer in place before it is written as the input file.
    std::function<void (juce::AudioBuffer<float>&)> spoil;
    // The middle of the warning: how many samples, then where the first one is. Channels are
    // counted from 1 here, samples from 0.
    const char* warning;
    const char* inputLine;
};

void PrintTo (const NonFiniteCase& c, std::ostream* os) { *os << c.name; }

class NonFiniteTest : public testing::TestWithParam<NonFiniteCase>
{
};

// Expects a render with bad input samples to succeed, with one exact warning, level figures taken
// from the good samples only, and an output that is finite throughout.
TEST_P (NonFiniteTest, IsCountedPlacedAndKeptOutOfTheSummary)
{
    const auto& c = GetParam();
    rendertest::ScratchFolder folder;
    // 600 Hz at 48 kHz is 80 samples a cycle, so 4800 samples hold 60 whole cycles. The figures
    // follow from the 0.5 amplitude: peak -6.0 dBFS and RMS -9.0 dBFS, which one missing sample
    // does not shift in the first decimal.
    auto sound = rendertest::sine (2, 4800, 48000.0, 600.0, 0.5f);
    c.spoil (sound);
    // Written as float, since an integer file cannot hold NaN or infinity.
    rendertest::writeAudioFile (folder ("in.wav"), sound, 48000.0, 32);

    const auto result = rendertest::runTool ({ "in.wav", "out.wav" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "vuskcomp-render: warning: input samples that are not numbers (NaN or infinity): " + std::string (c.warning) + "; rendered as silence and left out of the input figures\n");
    EXPECT_NE (result.out.find (c.inputLine), std::string::npos) << result.out;

    const auto out = rendertest::readAudioFile (folder ("out.wav")).samples;
    int nonFinite = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            nonFinite += std::isfinite (out.getSample (ch, i)) ? 0 : 1;
    EXPECT_EQ (nonFinite, 0);
}

// At namespace scope these can be used in the table's lambdas without being captured.
const auto nan = std::numeric_limits<float>::quiet_NaN();
const auto inf = std::numeric_limits<float>::infinity();

// The first case spoils 2 x 4800 = 9600 samples and leaves nothing to measure, hence -inf. In the
// second, 2400 / 48000 gives 0.050 s. In the third, "first" means earliest in time: sample 99 of
// channel 2 comes before sample 100 of channel 1.
INSTANTIATE_TEST_SUITE_P (
    FileRoundTrip, NonFiniteTest,
    testing::Values (
        NonFiniteCase { "all NaN", [] (auto& b) { for (int ch = 0; ch < 2; ++ch) juce::FloatVectorOperations::fill (b.getWritePointer (ch), nan, b.getNumSamples()); },
                        "9600, the first at sample 0 (0.000 s) in channel 1",
                        "input:          peak -inf dBFS, RMS -inf dBFS" },
        NonFiniteCase { "one NaN", [] (auto& b) { b.setSample (1, 2400, nan); },
                        "1, the first at sample 2400 (0.050 s) in channel 2",
                        "input:          peak -6.0 dBFS, RMS -9.0 dBFS" },
        NonFiniteCase { "infinities", [] (auto& b) { b.setSample (0, 100, inf); b.setSample (1, 99, -inf); },
                        "2, the first at sample 99 (0.002 s) in channel 2",
                        "input:          peak -6.0 dBFS, RMS -9.0 dBFS" }));

TEST (FileRoundTrip, BypassedRendersReportNoReduction)
{
    rendertest::ScratchFolder folder;
    // Loud noise, and with --input 50 as well, so that "none" in the report comes from the bypass
    // and not from a signal too quiet to be reduced.
    rendertest::writeAudioFile (folder ("in.wav"), rendertest::quantisedNoise (2, 9600, 16, 0.9f), 48000.0, 16);

    const auto file = rendertest::runTool ({ "in.wav", "out.wav", "--input", "50", "--in", "off" }, folder.get());
    ASSERT_EQ (file.exitCode, 0) << file.err;
    // The line breaks at both ends make this match the complete line.
    EXPECT_NE (file.out.find ("\ngain reduction: none (bypassed: IN is off)\n"), std::string::npos) << file.out;

    const auto demo = rendertest::runTool ({ "--demo", "--in", "off" }, folder.get());
    ASSERT_EQ (demo.exitCode, 0) << demo.err;
    // The latency is still reported as 49 samples when bypassed.
    EXPECT_NE (demo.out.find (", peak gain reduction none (bypassed), latency 49 samples"), std::string::npos) << demo.out;
}
} // namespace

namespace
{
// Opus takes only a few sample rates and 44100 Hz is not one of them. The tool must pass on the
// library's explanation, not resample in silence, and leave no file behind.
TEST (FileRoundTrip, ARateTheOutputFormatCannotStoreIsRefusedWithTheLibrarysReason)
{
    rendertest::ScratchFolder folder;
    rendertest::writeAudioFile (folder ("in.wav"), rendertest::quantisedNoise (2, 4410, 16, 0.3f), 44100.0, 16);

    const auto result = rendertest::runTool ({ "in.wav", "out.opus" }, folder.get());
    EXPECT_EQ (result.exitCode, 1);
    // Part of this text is the library's own, so a library that words it differently fails here
    // although the refusal still works.
    EXPECT_EQ (result.err.rfind ("vuskcomp-render: cannot write Ogg Opus at 44100 Hz, stereo: opus only supports sample rates of 8000, 12000, 16000, 24000", 0), 0u) << result.err;
    EXPECT_EQ (folder.listing(), juce::StringArray { "in.wav" });
}
} // namespace
