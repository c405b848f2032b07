#pragma once

#include "CheckedFileStream.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <memory>
#include <vector>

namespace vuskcomp::render
{

/** An audio file written through libsndfile into a CheckedFileStream, so that a failed
    write, or one while the header is finished on close, keeps the system's reason. */
class SoundFileWriter final
{
public:
    /** Null, with a message in error, when the file cannot be created in that format.
        streamError receives the system's reason for any write failure, including those
        while finish() completes the file; it must outlive the writer. */
    static std::unique_ptr<SoundFileWriter> create (const juce::File& file, int format, double sampleRate, int numChannels,
                                                    juce::String& error, juce::String& streamError);

    ~SoundFileWriter();
    SoundFileWriter (const SoundFileWriter&) = delete;
    SoundFileWriter& operator= (const SoundFileWriter&) = delete;

    int getFormat() const noexcept { return format; }

    /** Writes numFrames from startFrame of source. Integer files get samples scaled by
        2^(bits-1), the scale libsndfile reads them with, so audio that passes unchanged
        comes back bit for bit (its own float-to-int path scales by 2^(bits-1)-1), rounded
        and clipped to the depth's range, with the clipped ones counted. */
    bool write (const juce::AudioBuffer<float>& source, int startFrame, int numFrames);

    juce::int64 getNumClipped() const noexcept { return numClipped; }

    /** Completes the header and closes the file. False when that failed. */
    bool finish();

    /** One sample as the left-aligned 32-bit integer libsndfile takes for a file of the
        given depth: rounded, clipped to the depth's range; NaN becomes 0. Sets clipped when
        the sample did not fit. */
    static int toLeftAlignedInt (float sample, int bitsPerSample, bool& clipped) noexcept;

private:
    SoundFileWriter (const juce::File& file, int formatToUse, juce::String& streamError);

    static sf_count_t getLength (void* user);
    static sf_count_t seek (sf_count_t offset, int whence, void* user);
    static sf_count_t readBytes (void* destination, sf_count_t count, void* user);
    static sf_count_t writeBytes (const void* source, sf_count_t count, void* user);
    static sf_count_t tell (void* user);

    CheckedFileStream stream;
    juce::int64 length = 0; // the end of what has been written
    int format = 0;
    SF_VIRTUAL_IO io {};
    SNDFILE* file = nullptr;
    std::vector<float> floats;
    std::vector<int> ints;
    juce::int64 numClipped = 0;
};

} // namespace vuskcomp::render
