#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace vuskcomp::render
{

/** Where a RIFF WAVE file keeps its audio, from its chunk list. The audio itself is read by
    libsndfile; this only knows two things libsndfile does not say: whether the sizes are
    placeholders that a program writing to a pipe could not fill in (0xFFFFFFFF or 0), and
    how many frames the header promised, for a file cut off part-way. */
struct WavLayout final
{
    juce::uint32 riffSize = 0, dataSize = 0;
    juce::int64 dataStart = -1; // first byte of the audio, -1 when no data chunk was found
    juce::int64 fileSize = 0;
    int blockAlign = 0; // bytes per frame, from the format chunk

    /** The sizes are placeholders (0xFFFFFFFF, 0, or the largest a RIFF file may hold in a
        file far shorter): the data runs to the end of the file. */
    bool isLengthUnknown() const noexcept;

    /** The frames the data chunk's size promises, when that size is real and the frame
        size known; otherwise empty. */
    std::optional<juce::int64> getPromisedFrames() const noexcept;

    /** A 32-bit word to lay over the file's bytes at a position. */
    struct Patch
    {
        juce::int64 position;
        juce::uint32 value;
    };

    /** The words that make a reader see "unknown" (0xFFFFFFFF) for the RIFF and data sizes,
        which libsndfile reads to the end of the file; it takes a data size of 0 literally. */
    std::vector<Patch> getUnknownSizePatches() const;
};

/** Reads the bytes at a position; returns how many it read. */
using ReadAt = std::function<juce::int64 (juce::int64 position, void* dest, juce::int64 numBytes)>;

/** Reads the chunk list of a RIFF WAVE file (not RF64 or Wave64). Empty for anything else.
    Walks a bounded number of chunks, so a hostile header cannot keep it busy; past that it
    knows no data chunk and claims nothing. */
std::optional<WavLayout> readWavLayout (const ReadAt& readAt, juce::int64 fileSize);

} // namespace vuskcomp::render
