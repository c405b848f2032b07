#pragma once

#include "FileDescriptor.h"
#include "SampleRateRange.h"
#include "WavLayout.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <memory>
#include <vector>

namespace vuskcomp::render
{

/** One mono or stereo audio file read through libsndfile from an open descriptor of a
    regular file (see InputOpener.h), plus what libsndfile does not say of a WAV: sizes left
    as placeholders by a pipe writer are read as "to the end of the file", and a file cut
    short of the frames its header promises gets a warning. */
class SoundFileReader final
{
public:
    struct Opened
    {
        std::unique_ptr<SoundFileReader> reader;
        juce::String error;   // "NAME: reason" when reader is null
        juce::String warning; // the file is readable, but not all there
    };

    /** name is how messages call the file. */
    static Opened open (FileDescriptor fd, const juce::String& name);

    ~SoundFileReader();
    SoundFileReader (const SoundFileReader&) = delete;
    SoundFileReader& operator= (const SoundFileReader&) = delete;

    int getNumChannels() const noexcept { return info.channels; }
    double getSampleRate() const noexcept { return (double) info.samplerate; }
    juce::int64 getLengthInFrames() const noexcept { return info.frames; }

    /** libsndfile's format value: container and encoding. */
    int getFormat() const noexcept { return info.format; }

    /** "24-bit WAV, 48000 Hz, stereo" */
    juce::String describe() const;

    /** Fills the first numFrames of dest (as many channels as the file) from startFrame on,
        as floats where full scale is 1. Returns the frames read: fewer where the audio ends
        before the length its header promised, or stops decoding (describeError() then
        says why); -1 when it cannot move there. */
    int read (juce::AudioBuffer<float>& dest, juce::int64 startFrame, int numFrames);

    /** libsndfile's reason for the last failure; empty when there was none. */
    juce::String describeError() const;

private:
    SoundFileReader (FileDescriptor fdToUse, juce::int64 fileSizeToUse);

    static sf_count_t getLength (void* user);
    static sf_count_t seek (sf_count_t offset, int whence, void* user);
    static sf_count_t readBytes (void* destination, sf_count_t count, void* user);
    static sf_count_t writeBytes (const void* source, sf_count_t count, void* user);
    static sf_count_t tell (void* user);

    juce::int64 readAt (juce::int64 position, void* destination, juce::int64 numBytes) const;

    FileDescriptor fd;
    juce::int64 fileSize = 0, position = 0, framePosition = 0;
    std::vector<WavLayout::Patch> patches;
    SF_VIRTUAL_IO io {};
    SF_INFO info {};
    SNDFILE* file = nullptr;
    std::vector<float> interleaved;
};

} // namespace vuskcomp::render
