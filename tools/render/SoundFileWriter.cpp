/*
 * Hands audio to libsndfile as interleaved samples and catches the encoded bytes in a checked
 * stream. create() opens the stream first and the encoder on top of it, write() converts a block
 * to the sample type the format takes, and finish() closes the encoder before it flushes the
 * stream. libsndfile reaches the stream through the static callbacks, which get the writer's own
 * address as their user pointer, so the writer has to stay alive while the handle is open.
 */
#include "SoundFileWriter.h"

#include "AudioFormats.h"

#include <cmath>

namespace vuskcomp::render
{

SoundFileWriter::SoundFileWriter (const juce::File& target, int formatToUse, juce::String& streamError)
    : stream (target, streamError), format (formatToUse)
{
    io.get_filelen = &SoundFileWriter::getLength;
    io.seek = &SoundFileWriter::seek;
    io.read = &SoundFileWriter::readBytes;
    io.write = &SoundFileWriter::writeBytes;
    io.tell = &SoundFileWriter::tell;
}

SoundFileWriter::~SoundFileWriter()
{
    // Covers a writer dropped without finish(), as on create()'s error paths; after an explicit
    // finish() the null handle makes this do nothing. The result is lost here, so a caller who
    // needs it calls finish() first.
    finish();
}

std::unique_ptr<SoundFileWriter> SoundFileWriter::create (const juce::File& target, int format, double sampleRate,
                                                          int numChannels, juce::String& error, juce::String& streamError)
{
    std::unique_ptr<SoundFileWriter> writer (new SoundFileWriter (target, format, streamError));

    if (! writer->stream.openedOk())
    {
        error = "cannot write " + target.getFullPathName() + ": " + streamError;
        return nullptr;
    }

    SF_INFO info {};
    info.format = format;
    info.channels = numChannels;
    info.samplerate = (int) sampleRate;
    // Held until create() returns, so it also covers sf_strerror (nullptr) below, which reads an
    // error kept for the whole process rather than for one handle.
    const std::lock_guard<std::mutex> lock (audioformats::openingLock());
    writer->file = sf_open_virtual (&writer->io, SFM_WRITE, &info, writer.get());

    if (writer->file == nullptr)
    {
        error = "cannot write " + audioformats::describe (format) + " at " + audioformats::describeRate (sampleRate) + ", " + audioformats::describeChannels (numChannels) + ": " + audioformats::asClause (sf_strerror (nullptr));
        return nullptr;
    }

    // A PEAK chunk would only repeat what the summary says; FLAC's middle setting, as its own tools default to.
    sf_command (writer->file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
    {
        double level = 0.5;
        sf_command (writer->file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof (level));
    }

    return writer;
}

// At 16 bits the scale is 32768: 0.5 becomes 16384 and is returned as 16384 * 65536 = 1073741824.
// -1.0 fits exactly as -32768, while 1.0 gives 32768, is limited to 32767 and counts as clipped.
int SoundFileWriter::toLeftAlignedInt (float sample, int bitsPerSample, bool& clipped) noexcept
{
    const auto scale = (double) (1LL << (bitsPerSample - 1));
    // NaN is replaced before the limit, so it is not counted as clipped; an infinity is limited to
    // the end of the range and is.
    const auto rounded = std::isnan (sample) ? 0.0 : std::round ((double) sample * scale);
    const auto value = juce::jlimit (-scale, scale - 1.0, rounded);
    clipped = ! juce::exactlyEqual (value, rounded);
    // Multiplied in 64 bits rather than shifted, because the value may be negative.
    return (int) ((juce::int64) value * (1LL << (32 - bitsPerSample)));
}

bool SoundFileWriter::write (const juce::AudioBuffer<float>& source, int startFrame, int numFrames)
{
    if (file == nullptr)
        return false;

    // The count comes from the buffer, but libsndfile reads numFrames times the file's channel
    // count from the array, so the buffer needs the channels that create() was given.
    const auto channels = source.getNumChannels();
    const auto numValues = (size_t) numFrames * (size_t) channels;

    // PCM files take the exact integers; float files and lossy encoders floats.
    if (! audioformats::isPcm (format))
    {
        // Samples past full scale are neither limited nor counted on this path, so numClipped
        // stays 0 for these formats.
        floats.resize (numValues);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numFrames; ++i)
                floats[(size_t) (i * channels + ch)] = source.getSample (ch, startFrame + i);
        return sf_writef_float (file, floats.data(), numFrames) == numFrames;
    }

    const auto bits = audioformats::bitsPerSample (format);
    ints.resize (numValues);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numFrames; ++i)
        {
            bool clipped = false;
            ints[(size_t) (i * channels + ch)] = toLeftAlignedInt (source.getSample (ch, startFrame + i), bits, clipped);
            numClipped += clipped ? 1 : 0;
        }

    return sf_writef_int (file, ints.data(), numFrames) == numFrames;
}

bool SoundFileWriter::finish()
{
    if (file == nullptr)
        return true;

    // Closing can still write through the callbacks to complete the header, so it comes before the
    // flush. The handle is then cleared, and only the first call reports how closing went.
    const auto closed = sf_close (file) == 0;
    file = nullptr;
    stream.flush();
    return closed;
}

sf_count_t SoundFileWriter::getLength (void* user)
{
    return static_cast<SoundFileWriter*> (user)->length;
}

sf_count_t SoundFileWriter::seek (sf_count_t offset, int whence, void* user)
{
    auto& self = *static_cast<SoundFileWriter*> (user);
    // Any whence other than SEEK_CUR and SEEK_END counts from the start. With 1000 bytes written,
    // SEEK_END and -4 lead to 996.
    const auto base = whence == SEEK_CUR ? self.stream.getPosition() : whence == SEEK_END ? self.length
                                                                                          : 0;
    const auto target = base + offset;
    if (target < 0 || ! self.stream.setPosition (target))
        return -1;
    return target;
}

sf_count_t SoundFileWriter::readBytes (void*, sf_count_t, void*)
{
    return 0; // written only; no format the tool writes reads back while writing
}

sf_count_t SoundFileWriter::writeBytes (const void* source, sf_count_t count, void* user)
{
    auto& self = *static_cast<SoundFileWriter*> (user);
    if (count <= 0)
        return 0;

    // Taken before the write moves the position.
    const auto at = self.stream.getPosition();
    if (! self.stream.write (source, (size_t) count))
        return 0;

    // Rewriting bytes near the start must not shorten the file: 44 bytes written at 0 in a file of
    // 1000 leave the length at 1000.
    self.length = juce::jmax (self.length, at + count);
    return count;
}

sf_count_t SoundFileWriter::tell (void* user)
{
    return static_cast<SoundFileWriter*> (user)->stream.getPosition();
}

} // namespace vuskcomp::render
