#include "WavLayout.h"

namespace vuskcomp::render
{

namespace
{
constexpr juce::uint32 unknownSize = 0xFFFFFFFFu;

// Far more than any real file has before its audio (5,000 is a hostile file's count).
constexpr int maxChunks = 1 << 16;

// Some pipe writers put the largest size a RIFF file may have (0x7FFFF000 or so) where they
// cannot know the real one; a file that short of such a size was never meant to hold it.
constexpr juce::uint32 largestSizeFloor = 0x7FFF0000u;

// The RIFF size sits at byte 4; the data size just before the data.
constexpr juce::int64 riffSizeOffset = 4;

constexpr juce::uint32 fourCC (const char (&id)[5]) noexcept
{
    return (juce::uint32) (juce::uint8) id[0] | ((juce::uint32) (juce::uint8) id[1] << 8) | ((juce::uint32) (juce::uint8) id[2] << 16) | ((juce::uint32) (juce::uint8) id[3] << 24);
}

bool readUint32 (const ReadAt& readAt, juce::int64 position, juce::uint32& value)
{
    juce::uint8 bytes[4];
    if (readAt (position, bytes, 4) != 4)
        return false;
    value = juce::ByteOrder::littleEndianInt (bytes);
    return true;
}

void readFormatChunk (const ReadAt& readAt, juce::int64 position, juce::uint32 chunkSize, WavLayout& layout)
{
    juce::uint8 fmt[16] {};
    if (chunkSize >= sizeof (fmt) && readAt (position, fmt, sizeof (fmt)) == (juce::int64) sizeof (fmt))
        layout.blockAlign = juce::ByteOrder::littleEndianShort (fmt + 12);
}
} // namespace

bool WavLayout::isLengthUnknown() const noexcept
{
    if (dataStart < 0)
        return false;

    if (dataSize == unknownSize)
        return true;

    if (dataSize >= largestSizeFloor && dataStart + (juce::int64) dataSize > fileSize)
        return true;

    // A data size of 0 is real when the RIFF size shows more chunks after it; pipe writers
    // leave both at 0 (or the RIFF size at "unknown").
    const auto riffEnd = (juce::int64) riffSize + 8;
    return dataSize == 0 && dataStart < fileSize && (riffSize == 0 || riffSize == unknownSize || riffEnd <= dataStart);
}

std::optional<juce::int64> WavLayout::getPromisedFrames() const noexcept
{
    if (dataStart < 0 || blockAlign <= 0 || isLengthUnknown())
        return std::nullopt;
    return (juce::int64) dataSize / blockAlign;
}

std::vector<WavLayout::Patch> WavLayout::getUnknownSizePatches() const
{
    // Both say "unknown": a RIFF size of 0 would end the chunk list before it begins.
    std::vector<Patch> patches { { riffSizeOffset, unknownSize } };
    if (dataStart >= 8)
        patches.push_back ({ dataStart - 4, unknownSize });
    return patches;
}

std::optional<WavLayout> readWavLayout (const ReadAt& readAt, juce::int64 fileSize)
{
    WavLayout layout;
    layout.fileSize = fileSize;
    juce::uint32 riffId = 0, waveId = 0;

    if (! readUint32 (readAt, 0, riffId) || ! readUint32 (readAt, 4, layout.riffSize) || ! readUint32 (readAt, 8, waveId) || riffId != fourCC ("RIFF") || waveId != fourCC ("WAVE"))
        return std::nullopt;

    juce::int64 position = 12;
    for (int chunk = 0; chunk < maxChunks && position + 8 <= fileSize; ++chunk)
    {
        juce::uint32 id = 0, size = 0;
        if (! readUint32 (readAt, position, id) || ! readUint32 (readAt, position + 4, size))
            break;

        if (id == fourCC ("fmt "))
            readFormatChunk (readAt, position + 8, size, layout);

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

} // namespace vuskcomp::render
