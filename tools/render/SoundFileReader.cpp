/*
 * Decodes an audio file into separate float channels, with libsndfile fetching its bytes through
 * callbacks instead of opening a path. open() checks the descriptor, inspects a WAV's header,
 * opens the decoder and then refuses what cannot be rendered. The bytes libsndfile reads come from
 * readBytes() and so from readAt(), which overlays the patches; these must therefore be in place
 * before the decoder opens. Two positions are kept apart: position counts bytes for the callbacks,
 * framePosition counts decoded frames for read().
 */
#include "SoundFileReader.h"

#include "AudioFormats.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vuskcomp::render
{

SoundFileReader::SoundFileReader (FileDescriptor fdToUse, juce::int64 fileSizeToUse)
    : fd (std::move (fdToUse)), fileSize (fileSizeToUse)
{
    io.get_filelen = &SoundFileReader::getLength;
    io.seek = &SoundFileReader::seek;
    io.read = &SoundFileReader::readBytes;
    io.write = &SoundFileReader::writeBytes;
    io.tell = &SoundFileReader::tell;
}

SoundFileReader::~SoundFileReader()
{
    // Still null if open() gave up before the decoder existed. Closing here, in the destructor's
    // body, means that io and fd are still alive.
    if (file != nullptr)
        sf_close (file);
}

SoundFileReader::Opened SoundFileReader::open (FileDescriptor fd, const juce::String& name)
{
    struct stat status
    {};
    // A regular file has a size known in advance and can be read at any offset; a pipe offers
    // neither.
    if (! fd.isOpen() || fstat (fd.get(), &status) != 0 || ! S_ISREG (status.st_mode))
        return { nullptr, name + ": cannot be read: not a regular file", {} };

    // libsndfile keeps this object's address for its callbacks, so the object lives on the heap
    // and only the pointer moves. Each early return below destroys it.
    std::unique_ptr<SoundFileReader> reader (new SoundFileReader (std::move (fd), (juce::int64) status.st_size));
    auto& self = *reader;

    if (self.fileSize == 0)
        return { nullptr, name + ": empty, not an audio file", {} };

    // A WAV's own chunk list, for what libsndfile does not tell.
    const auto layout = readWavLayout ([&self] (juce::int64 at, void* dest, juce::int64 n) { return self.readAt (at, dest, n); }, self.fileSize);
    if (layout.has_value() && layout->isLengthUnknown())
        self.patches = layout->getUnknownSizePatches();

    {
        // The lock also covers sf_strerror (nullptr), which reports an error shared by the whole
        // process; another thread's opening could replace it.
        const std::lock_guard<std::mutex> lock (audioformats::openingLock());
        self.file = sf_open_virtual (&self.io, SFM_READ, &self.info, &self);
        if (self.file == nullptr)
            return { nullptr, name + ": not an audio file this tool can read (" + audioformats::asClause (sf_strerror (nullptr)) + ")", {} };
    }

    const auto& info = self.info;
    if (info.channels != 1 && info.channels != 2)
        return { nullptr, name + ": " + juce::String (info.channels) + " channels; only mono and stereo files can be rendered", {} };

    if (info.samplerate < minSampleRateHz || info.samplerate > maxSampleRateHz)
        return { nullptr, name + ": a sample rate of " + audioformats::describeRate (info.samplerate) + " is outside the " + audioformats::describeRate (minSampleRateHz) + " to " + audioformats::describeRate (maxSampleRateHz) + " the processor runs at", {} };

    // SF_COUNT_MAX is libsndfile's mark for an unknown length.
    if (info.frames < 0 || info.frames == SF_COUNT_MAX)
        return { nullptr, name + ": its length cannot be known before reading it all", {} };

    juce::String warning;
    // Warns only when fewer frames are found than promised: 1000 promised and 900 found gives a
    // warning, and 900 is the length used.
    if (const auto promised = layout.has_value() && audioformats::hasFixedFrameSize (info.format) ? layout->getPromisedFrames() : std::nullopt;
        promised.has_value() && *promised > info.frames)
        warning = name + " is cut short: its header promises " + juce::String (*promised) + " frames, the file holds " + juce::String (info.frames) + "; rendering those";

    return { std::move (reader), {}, warning };
}

juce::String SoundFileReader::describe() const
{
    return audioformats::describe (info.format) + ", " + audioformats::describeRate (getSampleRate()) + ", " + audioformats::describeChannels (info.channels);
}

int SoundFileReader::read (juce::AudioBuffer<float>& dest, juce::int64 startFrame, int numFrames)
{
    if (numFrames <= 0)
        return 0;

    // Reading straight on needs no seek: after 512 frames from 0, framePosition is 512, where the
    // next block starts.
    if (startFrame != framePosition)
    {
        if (sf_seek (file, startFrame, SEEK_SET) != startFrame)
            return -1; // never while rendering, which reads straight through
        framePosition = startFrame;
    }

    const auto channels = info.channels;
    interleaved.resize ((size_t) numFrames * (size_t) channels);
    // A negative count is treated as nothing read, so framePosition never moves back.
    const auto numRead = (int) juce::jmax ((sf_count_t) 0, sf_readf_float (file, interleaved.data(), numFrames));
    framePosition += numRead;

    // Short, with or without a decoder's complaint, is where the audio ends: a download
    // cut off mid-frame loses the decoder's sync there.

    for (int ch = 0; ch < juce::jmin (channels, dest.getNumChannels()); ++ch)
    {
        // Samples lie frame by frame, so in stereo the right sample of frame 3 is at 3 * 2 + 1 =
        // 7. What lies beyond numRead in dest is left untouched.
        auto* out = dest.getWritePointer (ch);
        for (int i = 0; i < numRead; ++i)
            out[i] = interleaved[(size_t) (i * channels + ch)];
    }

    return numRead;
}

juce::String SoundFileReader::describeError() const
{
    return sf_error (file) == SF_ERR_NO_ERROR ? juce::String() : audioformats::asClause (sf_strerror (file));
}

juce::int64 SoundFileReader::readAt (juce::int64 at, void* destination, juce::int64 numBytes) const
{
    if (at < 0 || numBytes <= 0 || at >= fileSize)
        return 0;

    // The limit is the size taken at opening, even if the file grows meanwhile.
    numBytes = juce::jmin (numBytes, fileSize - at);
    auto* bytes = static_cast<juce::uint8*> (destination);
    juce::int64 done = 0;

    while (done < numBytes)
    {
        // pread() may return less than asked, hence the loop, and it leaves the descriptor's own
        // offset alone.
        const auto got = pread (fd.get(), bytes + done, (size_t) (numBytes - done), (off_t) (at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }

    // Overlaid header words (see WavLayout::getUnknownSizePatches).
    for (const auto& patch : patches)
        for (int i = 0; i < 4; ++i)
            if (const auto offset = patch.position + i - at; offset >= 0 && offset < done)
                bytes[offset] = (juce::uint8) (patch.value >> (8 * i));

    // Only patch bytes inside the range read were replaced, lowest byte first: with a patch at 40
    // and a read from 42, bytes 0 and 1 receive the value's third and fourth bytes.
    return done;
}

sf_count_t SoundFileReader::getLength (void* user)
{
    return static_cast<SoundFileReader*> (user)->fileSize;
}

sf_count_t SoundFileReader::seek (sf_count_t offset, int whence, void* user)
{
    auto& self = *static_cast<SoundFileReader*> (user);
    const auto base = whence == SEEK_CUR ? self.position : whence == SEEK_END ? self.fileSize
                                                                              : 0;
    // Compared by subtraction, because the sum itself could overflow.
    if (offset > 0 && base > std::numeric_limits<sf_count_t>::max() - offset)
        return -1;

    const auto target = base + offset;
    if (target < 0)
        return -1;

    // A position past the end is accepted; readAt() then returns 0 bytes, which means end of file.
    self.position = target;
    return target;
}

sf_count_t SoundFileReader::readBytes (void* destination, sf_count_t count, void* user)
{
    auto& self = *static_cast<SoundFileReader*> (user);
    const auto numRead = self.readAt (self.position, destination, count);
    self.position += numRead;
    return numRead;
}

sf_count_t SoundFileReader::writeBytes (const void*, sf_count_t, void*)
{
    return 0; // opened for reading only
}

sf_count_t SoundFileReader::tell (void* user)
{
    return static_cast<SoundFileReader*> (user)->position;
}

} // namespace vuskcomp::render
