#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace vuskcomp::render
{

/** Where a RIFF WAVE file keeps its audio, read from its chunks without trusting the sizes
    that programs writing to a pipe cannot fill in (0xFFFFFFFF or 0), nor those of a file
    cut off part-way. */
struct WavLayout final
{
    int formatTag = 0; // 1 PCM, 3 float, 6 A-law, ...; the sub-format's for WAVE_FORMAT_EXTENSIBLE
    juce::uint32 riffSize = 0, dataSize = 0;
    juce::int64 dataStart = -1; // first byte of the audio, -1 when there is no data chunk
    juce::int64 fileSize = 0;

    /** Whole frames of the given size actually in the file from the data chunk's start. */
    juce::int64 getFramesInFile (int bytesPerFrame) const noexcept;

    /** The sizes are placeholders a pipe writer could not go back and fill in: the data
        then runs to the end of the file. */
    bool isLengthUnknown() const noexcept;

    /** The encoding's name when it is not plain PCM or float ("A-law", "IMA ADPCM", ...),
        otherwise empty. */
    juce::String getEncodingName() const;
};

/** Reads the chunk list of a RIFF WAVE file (not RF64 or Wave64). Empty for anything else.
    Reads at most a bounded number of chunks, so a hostile header cannot keep it busy. */
std::optional<WavLayout> readWavLayout (juce::InputStream& stream);

/** The stream with the header's RIFF and data sizes replaced by "unknown" (0xFFFFFFFF), so
    that a reader parses a file whose sizes are placeholders; the caller then sets the real
    length on the reader. Reads pass through unchanged everywhere else. */
std::unique_ptr<juce::InputStream> withUnknownSizes (std::unique_ptr<juce::InputStream> stream, const WavLayout& layout);

} // namespace vuskcomp::render
