#include "WavLayout.h"

#include <vector>

namespace vuskcomp::render
{

namespace
{
constexpr juce::uint32 unknownSize = 0xFFFFFFFFu;
constexpr int maxChunks = 4096;

constexpr juce::uint32 fourCC (const char (&id)[5]) noexcept
{
    return (juce::uint32) (juce::uint8) id[0] | ((juce::uint32) (juce::uint8) id[1] << 8) | ((juce::uint32) (juce::uint8) id[2] << 16) | ((juce::uint32) (juce::uint8) id[3] << 24);
}

bool readUint32 (juce::InputStream& stream, juce::uint32& value)
{
    juce::uint8 bytes[4];
    if (stream.read (bytes, 4) != 4)
        return false;
    value = juce::ByteOrder::littleEndianInt (bytes);
    return true;
}

/** The RIFF size sits at byte 4; the data size just before the data. */
constexpr juce::int64 riffSizeOffset = 4;

/** Overlays fixed little-endian words on a stream at given positions. */
class PatchedInputStream final : public juce::InputStream
{
public:
    struct Patch
    {
        juce::int64 position;
        juce::uint32 value;
    };

    PatchedInputStream (std::unique_ptr<juce::InputStream> sourceToUse, std::vector<Patch> patchesToApply)
        : source (std::move (sourceToUse)), patches (std::move (patchesToApply))
    {
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const auto start = source->getPosition();
        const auto numRead = source->read (destBuffer, maxBytesToRead);
        auto* dest = static_cast<juce::uint8*> (destBuffer);

        for (const auto& patch : patches)
            for (int i = 0; i < 4; ++i)
                if (const auto at = patch.position + i - start; at >= 0 && at < numRead)
                    dest[at] = (juce::uint8) (patch.value >> (8 * i));

        return numRead;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<Patch> patches;
};

void readFormatChunk (juce::InputStream& stream, juce::uint32 chunkSize, WavLayout& layout)
{
    juce::uint8 fmt[40] {};
    const auto wanted = (int) juce::jmin<juce::uint32> (chunkSize, sizeof (fmt));
    if (stream.read (fmt, wanted) != wanted || wanted < 16)
        return;

    layout.formatTag = juce::ByteOrder::littleEndianShort (fmt);

    // WAVE_FORMAT_EXTENSIBLE names the real encoding in the first bytes of its sub-format GUID.
    if (layout.formatTag == 0xFFFE && wanted >= 26)
        layout.formatTag = juce::ByteOrder::littleEndianShort (fmt + 24);
}
} // namespace

juce::int64 WavLayout::getFramesInFile (int bytesPerFrame) const noexcept
{
    return bytesPerFrame > 0 && dataStart >= 0 ? juce::jmax ((juce::int64) 0, fileSize - dataStart) / bytesPerFrame : 0;
}

bool WavLayout::isLengthUnknown() const noexcept
{
    if (dataSize == unknownSize)
        return true;

    // A data size of 0 is real when the RIFF size shows more chunks after it; pipe writers
    // leave both at 0 (or the RIFF size at "unknown").
    const auto riffEnd = (juce::int64) riffSize + 8;
    return dataSize == 0 && dataStart < fileSize && (riffSize == 0 || riffSize == unknownSize || riffEnd <= dataStart);
}

juce::String WavLayout::getEncodingName() const
{
    switch (formatTag)
    {
        case 0x0000: // no format chunk before the data: the reader decides
        case 0x0001:
        case 0x0003:
            return {};
        case 0x0002:
            return "Microsoft ADPCM";
        case 0x0006:
            return "A-law";
        case 0x0007:
            return "mu-law";
        case 0x0011:
            return "IMA ADPCM";
        case 0x0031:
            return "GSM 6.10";
        case 0x0050:
            return "MPEG";
        case 0x0055:
            return "MP3";
        case 0x674f:
        case 0x6750:
        case 0x6751:
        case 0x676f:
        case 0x6770:
        case 0x6771:
            return "Ogg Vorbis";
        default:
            return "format 0x" + juce::String::toHexString (formatTag).paddedLeft ('0', 4);
    }
}

std::optional<WavLayout> readWavLayout (juce::InputStream& stream)
{
    WavLayout layout;
    layout.fileSize = stream.getTotalLength();
    juce::uint32 riffId = 0, waveId = 0;

    if (! stream.setPosition (0) || ! readUint32 (stream, riffId) || ! readUint32 (stream, layout.riffSize) || ! readUint32 (stream, waveId) || riffId != fourCC ("RIFF") || waveId != fourCC ("WAVE"))
        return std::nullopt;

    juce::int64 position = 12;
    for (int chunk = 0; chunk < maxChunks && position + 8 <= layout.fileSize; ++chunk)
    {
        juce::uint32 id = 0, size = 0;
        if (! stream.setPosition (position) || ! readUint32 (stream, id) || ! readUint32 (stream, size))
            break;

        if (id == fourCC ("fmt "))
            readFormatChunk (stream, size, layout);

        if (id == fourCC ("data"))
        {
            // Whatever follows is reached only through a size that may be a placeholder.
            layout.dataSize = size;
            layout.dataStart = position + 8;
            break;
        }

        position += 8 + (juce::int64) size + (size & 1);
    }

    return layout;
}

std::unique_ptr<juce::InputStream> withUnknownSizes (std::unique_ptr<juce::InputStream> stream, const WavLayout& layout)
{
    // Both say "unknown": a RIFF size of 0 would end the chunk list before it begins, and a
    // data size of 0 would make the reader take the audio for further chunk headers.
    std::vector<PatchedInputStream::Patch> patches { { riffSizeOffset, unknownSize } };
    if (layout.dataStart >= 8)
        patches.push_back ({ layout.dataStart - 4, unknownSize });

    return std::make_unique<PatchedInputStream> (std::move (stream), std::move (patches));
}

} // namespace vuskcomp::render
