#include "AudioFiles.h"
#include "RenderTestHelpers.h"

// WAV files as other programs leave them: sizes a pipe writer could not fill in, files
// cut off part-way, encodings other than PCM. Each fixture is a small generated WAV with
// a few header bytes changed.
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
        HeaderCase { "cut off", {}, {}, 1000 * bytesPerFrame, false, false, numFrames - 1000, "is cut short: its header promises 4800 frames, the file holds 3800; rendering those" },
        HeaderCase { "cut off in a frame", {}, {}, lastFrameAndAHalf, false, false, numFrames - 2, "promises 4800 frames, the file holds 4798" },
        HeaderCase { "a real empty data chunk before another chunk", {}, {}, 0, true, true, 0, "" }));

struct EncodingCase
{
    juce::uint16 formatTag;
    bool extensible; // named in the sub-format of a WAVE_FORMAT_EXTENSIBLE header
    const char* name;
};

void PrintTo (const EncodingCase& c, std::ostream* os) { *os << c.name << (c.extensible ? " (extensible)" : ""); }

class WavEncodingTest : public testing::TestWithParam<EncodingCase>
{
};

/** A small stereo WAV whose header names the given encoding, plainly or in the
    sub-format of a WAVE_FORMAT_EXTENSIBLE header; the data is left as zeros. */
juce::MemoryBlock encodedWav (juce::uint16 formatTag, bool extensible)
{
    juce::MemoryOutputStream out;
    const auto write16 = [&out] (int v) { out.writeShort ((short) v); };
    const juce::uint32 dataBytes = 400, formatBytes = extensible ? 40 : 16;

    out.write ("RIFF", 4);
    out.writeInt ((int) (4 + 8 + formatBytes + 8 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt ((int) formatBytes);
    write16 (extensible ? 0xFFFE : formatTag);
    write16 (2);          // channels
    out.writeInt (8000);  // rate
    out.writeInt (16000); // bytes per second
    write16 (2);          // block align
    write16 (8);          // bits
    if (extensible)
    {
        write16 (22);                                                                            // extension size
        write16 (8);                                                                             // valid bits
        out.writeInt (3);                                                                        // front left and right
        write16 (formatTag);                                                                     // the sub-format GUID starts with the format tag...
        const juce::uint8 rest[] { 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71 }; // ...of the usual base GUID
        out.write (rest, sizeof (rest));
    }
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.writeRepeatedByte (0, dataBytes);
    return out.getMemoryBlock();
}

TEST_P (WavEncodingTest, AnEncodedWavIsNamedByItsEncoding)
{
    const auto& c = GetParam();
    rendertest::ScratchFolder folder;
    const auto bytes = encodedWav (c.formatTag, c.extensible);
    folder ("speech.wav").replaceWithData (bytes.getData(), bytes.getSize());

    const auto result = rendertest::runTool ({ "speech.wav", "out.wav" }, folder.get());
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_NE (result.err.find ("speech.wav is a WAV file encoded as " + std::string (c.name) + "; only PCM and floating-point WAV can be read"),
               std::string::npos)
        << result.err;
    EXPECT_FALSE (folder ("out.wav").exists());

    // The same header saying PCM is read (as silence): only the encoding was in the way.
    const auto pcm = encodedWav (1, c.extensible);
    folder ("pcm.wav").replaceWithData (pcm.getData(), pcm.getSize());
    EXPECT_EQ (rendertest::runTool ({ "pcm.wav", "out.wav" }, folder.get()).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P (WavInput, WavEncodingTest,
                          testing::Values (EncodingCase { 0x0006, false, "A-law" }, EncodingCase { 0x0007, false, "mu-law" },
                                           EncodingCase { 0x0002, false, "Microsoft ADPCM" },
                                           EncodingCase { 0x0011, false, "IMA ADPCM" }, EncodingCase { 0x0031, false, "GSM 6.10" },
                                           EncodingCase { 0x0007, true, "mu-law" }, EncodingCase { 0x1234, false, "format 0x1234" }));

TEST (WavInput, RatesPrintAsWholeNumbers)
{
    for (const auto& [rate, text] : { std::pair { 2822400.0, "2822400 Hz" }, std::pair { 44100.0, "44100 Hz" },
                                      std::pair { 11025.5, "11025.5 Hz" } })
        EXPECT_EQ (vuskcomp::render::AudioFiles::describeRate (rate), text);

    // And end to end, at a rate that juce::String would print with an exponent.
    rendertest::ScratchFolder folder;
    rendertest::writeAudioFile (folder ("dsd.wav"), rendertest::quantisedNoise (1, 2000, 24, 0.1f), 2822400.0, 24);
    const auto result = rendertest::runTool ({ "dsd.wav", "out.wav" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("(24-bit WAV, 2822400 Hz, mono)"), std::string::npos) << result.out;
}
} // namespace
