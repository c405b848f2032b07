#include "AudioFormats.h"
#include "RenderTestHelpers.h"

// WAV files as other programs leave them, or as anyone can craft them: sizes a pipe writer
// could not fill in, files cut off part-way, odd sample widths, hostile chunk sizes and
// rates, encodings other than PCM. Each fixture is a small WAV made here.
namespace
{
constexpr int numFrames = 4800;
constexpr int bytesPerFrame = 4; // 16-bit stereo

juce::MemoryBlock wavBytes()
{
    rendertest::ScratchFolder folder;
    rendertest::writeAudioFile (folder ("x.wav"), rendertest::quantisedNoise (2, numFrames, 16, 0.3f), 48000.0, 16);
    juce::MemoryBlock bytes;
    folder ("x.wav").loadFileAsData (bytes);
    return bytes;
}

/** Where a chunk's size sits (its content follows), found the way a reader finds it. */
size_t chunkSizeOffset (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t offset = 12; offset + 8 <= bytes.getSize();)
    {
        const auto size = juce::ByteOrder::littleEndianInt (data + offset + 4);
        if (std::memcmp (data + offset, id, 4) == 0)
            return offset + 4;
        offset += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no " << id << " chunk";
    return 0;
}

void putUint32 (juce::MemoryBlock& bytes, size_t offset, juce::uint32 value)
{
    auto* at = static_cast<juce::uint8*> (bytes.getData()) + offset;
    for (int i = 0; i < 4; ++i)
        at[i] = (juce::uint8) (value >> (8 * i));
}

struct HeaderCase
{
    const char* name;
    std::optional<juce::uint32> riffSize, dataSize; // empty: as written
    int bytesCutFromEnd;
    bool noAudio;       // the data chunk holds nothing
    bool trailingChunk; // a LIST chunk after the data, counted in the RIFF size
    int expectedFrames;
    const char* expectedWarning; // "" for none
};

void PrintTo (const HeaderCase& c, std::ostream* os) { *os << c.name; }

class WavHeaderTest : public testing::TestWithParam<HeaderCase>
{
protected:
    rendertest::ScratchFolder folder;
};

// Rendered at mix 0, the output is the input: its length and samples show what was read.
TEST_P (WavHeaderTest, ReadsTheAudioThatIsThereAndSaysWhenSomeIsMissing)
{
    const auto& c = GetParam();
    auto bytes = wavBytes();
    const auto sizeAt = chunkSizeOffset (bytes, "data");

    if (c.noAudio)
    {
        bytes.setSize (sizeAt + 4);
        putUint32 (bytes, sizeAt, 0);
    }

    if (c.trailingChunk)
    {
        const char list[] = "LIST\x04\x00\x00\x00INFO";
        bytes.append (list, 12);
        putUint32 (bytes, 4, (juce::uint32) bytes.getSize() - 8);
    }

    if (c.riffSize.has_value())
        putUint32 (bytes, 4, *c.riffSize);
    if (c.dataSize.has_value())
        putUint32 (bytes, sizeAt, *c.dataSize);
    bytes.setSize (bytes.getSize() - (size_t) c.bytesCutFromEnd);
    folder ("in.wav").replaceWithData (bytes.getData(), bytes.getSize());

    const auto result = rendertest::runTool ({ "in.wav", "out.wav", "--mix", "0" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto out = rendertest::readAudioFile (folder ("out.wav"));
    ASSERT_EQ (out.samples.getNumSamples(), c.expectedFrames);

    const auto* pcm = static_cast<const char*> (bytes.getData()) + sizeAt + 4;
    for (int i = 0; i < c.expectedFrames; ++i)
        ASSERT_EQ (out.samples.getSample (1, i), (float) (juce::int16) juce::ByteOrder::littleEndianShort (pcm + i * bytesPerFrame + 2) / 32768.0f)
            << "frame " << i;

    if (*c.expectedWarning == 0)
        EXPECT_TRUE (result.err.empty()) << result.err;
    else
        EXPECT_NE (result.err.find (c.expectedWarning), std::string::npos) << result.err;
}

constexpr juce::uint32 unknown = 0xFFFFFFFF;
constexpr int lastFrameAndAHalf = bytesPerFrame + 2;

INSTANTIATE_TEST_SUITE_P (
    WavInput, WavHeaderTest,
    testing::Values (
        HeaderCase { "complete", {}, {}, 0, false, false, numFrames, "" },
        HeaderCase { "complete with a chunk after the data", {}, {}, 0, false, true, numFrames, "" },
        HeaderCase { "piped, both sizes unknown", unknown, unknown, 0, false, false, numFrames, "" },
        HeaderCase { "piped, both sizes 0", 0u, 0u, 0, false, false, numFrames, "" },
        HeaderCase { "piped, RIFF unknown and data 0", unknown, 0u, 0, false, false, numFrames, "" },
        HeaderCase { "piped and ending in half a frame", unknown, unknown, lastFrameAndAHalf, false, false, numFrames - 2, "" },
        HeaderCase { "piped, sizes set to the largest a RIFF file holds", 0x7FFFF024u, 0x7FFFF000u, 0, false, false, numFrames, "" },
        HeaderCase { "cut off", {}, {}, 1000 * bytesPerFrame, false, false, numFrames - 1000, "is cut short: its header promises 4800 frames, the file holds 3800; rendering those" },
        HeaderCase { "cut off in a frame", {}, {}, lastFrameAndAHalf, false, false, numFrames - 2, "promises 4800 frames, the file holds 4798" },
        HeaderCase { "a real empty data chunk before another chunk", {}, {}, 0, true, true, 0, "in.wav holds no audio (0 frames); the output is empty" }));

/** A stereo WAV built byte by byte: a 1 kHz sine at half scale of validBits samples in
    containers of containerBytes each, with the given chunks between "fmt " and "data". */
struct CraftedWav
{
    int validBits = 16, containerBytes = 2;
    juce::uint32 sampleRate = 48000;
    int frameCount = numFrames;
    juce::MemoryBlock chunksBeforeData {};
    bool silent = false;

    /** Sample i as the file holds it, as a float where full scale is 1. */
    float expectedSample (int i) const
    {
        const auto steps = (double) (1 << (validBits - 1));
        const auto value = silent ? 0.0 : std::round (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0) * (steps - 1.0));
        return (float) (value / steps);
    }

    juce::MemoryBlock bytes() const
    {
        juce::MemoryOutputStream data;
        for (int i = 0; i < frameCount; ++i)
        {
            const auto sample = (juce::int64) std::llround ((double) expectedSample (i) * std::pow (2.0, validBits - 1)) * ((juce::int64) 1 << (containerBytes * 8 - validBits));
            for (int ch = 0; ch < 2; ++ch)
                for (int b = 0; b < containerBytes; ++b)
                    data.writeByte ((char) (sample >> (8 * b)));
        }

        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt ((int) (4 + 24 + chunksBeforeData.getSize() + 8 + data.getDataSize()));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1); // PCM
        out.writeShort (2);
        out.writeInt ((int) sampleRate);
        out.writeInt ((int) (sampleRate * 2u * (juce::uint32) containerBytes)); // wraps for a hostile rate, as it would in the file
        out.writeShort ((short) (2 * containerBytes));
        out.writeShort ((short) validBits);
        out.write (chunksBeforeData.getData(), chunksBeforeData.getSize());
        out.write ("data", 4);
        out.writeInt ((int) data.getDataSize());
        out.write (data.getData(), data.getDataSize());
        return out.getMemoryBlock();
    }
};

juce::MemoryBlock chunk (const char* id, juce::uint32 declaredSize, int actualBytes)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    out.writeInt ((int) declaredSize);
    out.writeRepeatedByte (0, (size_t) actualBytes);
    return out.getMemoryBlock();
}

juce::MemoryBlock repeatedChunks (int count)
{
    juce::MemoryBlock all;
    for (int i = 0; i < count; ++i)
        all.append (chunk ("junk", 2, 2).getData(), 10);
    return all;
}

struct HostileCase
{
    const char* name;
    CraftedWav wav;
    int expectedFrames;  // -1: refused
    const char* message; // a warning when rendered, the error when refused; "" for none
};

void PrintTo (const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileWavTest : public testing::TestWithParam<HostileCase>
{
protected:
    rendertest::ScratchFolder folder;
};

// Every file ends with the audio it holds, or with one line that names it and says why,
// exit 1 and nothing left behind. Silence where the header promises sound never goes by
// without a word.
TEST_P (HostileWavTest, RendersTheRightAudioOrRefusesWithTheReason)
{
    const auto& c = GetParam();
    const auto bytes = c.wav.bytes();
    folder ("in.wav").replaceWithData (bytes.getData(), bytes.getSize());

    const auto result = rendertest::runTool ({ "in.wav", "out.wav", "--mix", "0" }, folder.get());

    if (c.expectedFrames < 0)
    {
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_EQ (result.err.rfind ("vuskcomp-render: " + folder ("in.wav").getFullPathName().toStdString() + ": ", 0), 0u) << result.err;
        EXPECT_NE (result.err.find (c.message), std::string::npos) << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ (folder.listing(), juce::StringArray { "in.wav" });
        return;
    }

    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto out = rendertest::readAudioFile (folder ("out.wav"));
    ASSERT_EQ (out.samples.getNumSamples(), c.expectedFrames);
    for (int i = 0; i < c.expectedFrames; ++i)
        ASSERT_EQ (out.samples.getSample (1, i), c.wav.expectedSample (i)) << "frame " << i;

    if (*c.message == 0)
        EXPECT_TRUE (result.err.empty()) << result.err;
    else
        EXPECT_NE (result.err.find (c.message), std::string::npos) << result.err;
    EXPECT_EQ (folder.listing(), (juce::StringArray { "in.wav", "out.wav" }));
}

CraftedWav withChunks (juce::MemoryBlock chunks)
{
    CraftedWav wav;
    wav.chunksBeforeData = std::move (chunks);
    return wav;
}

CraftedWav shortAt (juce::uint32 rate)
{
    CraftedWav wav;
    wav.sampleRate = rate;
    wav.frameCount = 100;
    return wav;
}

const CraftedWav bext = [] {
    // A 468-byte file whose bext chunk claims nearly 2 GB: no data chunk can be reached.
    auto wav = withChunks (chunk ("bext", 0x7FFFFFF0, 0));
    wav.frameCount = 104;
    return wav;
}();

INSTANTIATE_TEST_SUITE_P (
    WavInput, HostileWavTest,
    testing::Values (
        HostileCase { "20-bit samples in 24-bit containers", CraftedWav { 20, 3 }, numFrames, "" },
        HostileCase { "12-bit samples in 16-bit containers", CraftedWav { 12, 2 }, numFrames, "" },
        HostileCase { "a zero-size junk chunk before the data", withChunks (chunk ("junk", 0, 0)), numFrames, "" },
        HostileCase { "5,000 small chunks before the data", withChunks (repeatedChunks (5000)), numFrames, "" },
        HostileCase { "a bext chunk that declares 0x7FFFFFF0 bytes", bext, -1, "not an audio file this tool can read" },
        HostileCase { "2147483647 Hz", shortAt (2147483647u), -1, "a sample rate of 2147483647 Hz is outside the 1000 Hz to 768000 Hz the processor runs at" },
        HostileCase { "1 Hz", shortAt (1), -1, "a sample rate of 1 Hz is outside the 1000 Hz to 768000 Hz" },
        HostileCase { "999 Hz", shortAt (999), -1, "a sample rate of 999 Hz is outside" },
        HostileCase { "1000 Hz, the lowest rate", shortAt (1000), 100, "" },
        HostileCase { "768000 Hz, the highest rate", shortAt (768000), 100, "" },
        HostileCase { "all samples 0", CraftedWav { 16, 2, 48000, numFrames, {}, true }, numFrames, "in.wav: all 4800 frames are silent (every sample is 0)" }));

struct EncodingCase
{
    int format; // libsndfile's container | encoding
    const char* description;
    float tolerance; // RMS error of the decoded sound against the original, at full scale 1
};

void PrintTo (const EncodingCase& c, std::ostream* os) { *os << c.description; }

class EncodedWavTest : public testing::TestWithParam<EncodingCase>
{
};

// Encodings other than PCM are decoded, no longer refused: the output is the decoded
// sound, as 16-bit PCM (what each of them decodes to), sample for sample at mix 0.
TEST_P (EncodedWavTest, IsDecodedIntoA16BitOutput)
{
    const auto& c = GetParam();
    rendertest::ScratchFolder folder;
    const auto sine = rendertest::sine (1, 8000, 8000.0, 440.0, 0.5f);
    rendertest::writeSoundFile (folder ("speech.wav"), sine, 8000.0, c.format);

    const auto result = rendertest::runTool ({ "speech.wav", "out.wav", "--mix", "0" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find (std::string ("(") + c.description + ", 8000 Hz, mono)"), std::string::npos) << result.out;
    EXPECT_NE (result.out.find ("(16-bit WAV, 8000 Hz, mono)"), std::string::npos) << result.out;

    const auto decoded = rendertest::readSoundFile (folder ("speech.wav")).samples;
    const auto out = rendertest::readAudioFile (folder ("out.wav")).samples;
    ASSERT_EQ (out.getNumSamples(), decoded.getNumSamples());
    float worst = 0.0f;
    double squaredError = 0.0;
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        worst = juce::jmax (worst, std::abs (out.getSample (0, i) - decoded.getSample (0, i)));
        if (i < sine.getNumSamples())
            squaredError += std::pow (out.getSample (0, i) - sine.getSample (0, i), 2.0);
    }
    EXPECT_LE (worst, 1.0f / 32768.0f); // what a 16-bit file can hold of the decoder's output

    // And the decoded sound is the sine, within what the encoding loses: not silence, not noise.
    EXPECT_LT (std::sqrt (squaredError / sine.getNumSamples()), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P (WavInput, EncodedWavTest,
                          testing::Values (EncodingCase { SF_FORMAT_WAV | SF_FORMAT_ALAW, "WAV A-law", 0.01f },
                                           EncodingCase { SF_FORMAT_WAV | SF_FORMAT_ULAW, "WAV mu-law", 0.01f },
                                           EncodingCase { SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, "WAV IMA ADPCM", 0.05f },
                                           EncodingCase { SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, "WAV Microsoft ADPCM", 0.05f },
                                           EncodingCase { SF_FORMAT_WAV | SF_FORMAT_GSM610, "WAV GSM 6.10", 0.2f }));

TEST (WavInput, AnUnknownEncodingIsRefusedWithTheLibrarysReason)
{
    rendertest::ScratchFolder folder;
    auto bytes = CraftedWav().bytes();
    static_cast<char*> (bytes.getData())[20] = 0x34; // format tag 0x1234
    static_cast<char*> (bytes.getData())[21] = 0x12;
    folder ("odd.wav").replaceWithData (bytes.getData(), bytes.getSize());

    const auto result = rendertest::runTool ({ "odd.wav", "out.wav" }, folder.get());
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_EQ (result.err.rfind ("vuskcomp-render: " + folder ("odd.wav").getFullPathName().toStdString() + ": not an audio file this tool can read (", 0), 0u) << result.err;
    EXPECT_EQ (folder.listing(), juce::StringArray { "odd.wav" });
}

TEST (WavInput, RatesPrintAsWholeNumbers)
{
    for (const auto& [rate, text] : { std::pair { 2822400.0, "2822400 Hz" }, std::pair { 44100.0, "44100 Hz" },
                                      std::pair { 11025.5, "11025.5 Hz" } })
        EXPECT_EQ (vuskcomp::render::audioformats::describeRate (rate), text);

    // And end to end, at the highest rate the processor takes.
    rendertest::ScratchFolder folder;
    rendertest::writeAudioFile (folder ("fast.wav"), rendertest::quantisedNoise (1, 2000, 24, 0.1f), 705600.0, 24);
    const auto result = rendertest::runTool ({ "fast.wav", "out.wav" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("(24-bit WAV, 705600 Hz, mono)"), std::string::npos) << result.out;
}
} // namespace

namespace
{
/** The frame count in a FLAC file's STREAMINFO, which follows "fLaC" and a block header. */
void setFlacTotalFrames (juce::MemoryBlock& bytes, juce::uint64 frames)
{
    auto* info = static_cast<juce::uint8*> (bytes.getData()) + 8;
    info[13] = (juce::uint8) ((info[13] & 0xF0) | ((frames >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i)
        info[14 + i] = (juce::uint8) (frames >> (8 * (3 - i)));
}

struct OverPromiseCase
{
    const char* name;
    bool cutInHalf;
    juce::uint64 claimedFrames; // 0: as written
};

void PrintTo (const OverPromiseCase& c, std::ostream* os) { *os << c.name; }

class OverPromiseTest : public testing::TestWithParam<OverPromiseCase>
{
};

// A file whose audio ends before the length its header gives (a download cut short, or a
// header claiming hours) renders what is there, with the warning a cut WAV gets; a plot
// of it is as long as the audio, and nothing is set aside for the promised hours.
TEST_P (OverPromiseTest, RendersWhatIsThereWithAWarning)
{
    const auto& c = GetParam();
    rendertest::ScratchFolder folder;
    const auto sound = rendertest::quantisedNoise (2, 48000, 16, 0.3f);
    rendertest::writeAudioFile (folder ("whole.flac"), sound, 48000.0, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (folder ("whole.flac").loadFileAsData (bytes));
    if (c.cutInHalf)
        bytes.setSize (bytes.getSize() / 2);
    if (c.claimedFrames > 0)
        setFlacTotalFrames (bytes, c.claimedFrames);
    folder ("in.flac").replaceWithData (bytes.getData(), bytes.getSize());

    const auto result = rendertest::runTool ({ "in.flac", "out.flac", "--mix", "0", "--plot", "p.png" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto out = rendertest::readAudioFile (folder ("out.flac")).samples;
    ASSERT_GT (out.getNumSamples(), 0);
    ASSERT_LE (out.getNumSamples(), 48000);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), sound.getSample (0, i)) << "frame " << i;

    const auto promised = c.claimedFrames > 0 ? (juce::int64) c.claimedFrames : (juce::int64) 48000;
    const auto reason = c.cutInHalf ? std::string (" (flac decoder lost sync)") : std::string();
    EXPECT_EQ (result.err, "vuskcomp-render: warning: " + folder ("in.flac").getFullPathName().toStdString() + " is cut short: its header promises " + std::to_string (promised) + " frames, the file holds " + std::to_string (out.getNumSamples()) + reason + "; rendering those\n");
    EXPECT_NE (result.out.find ("time:           " + juce::String (out.getNumSamples() / 48000.0, 2).toStdString() + " s of audio"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P (Input, OverPromiseTest,
                          testing::Values (OverPromiseCase { "a FLAC cut in half", true, 0 },
                                           OverPromiseCase { "a FLAC claiming 2^35 frames", false, 1ull << 35 },
                                           OverPromiseCase { "a FLAC cut in half claiming 2^35 frames", true, 1ull << 35 }));
} // namespace
