/*
 * Collects output in a 64 KiB buffer and hands it to a POSIX descriptor, putting the text of the
 * first system error into the caller's string. Failures while opening, flushing, seeking and
 * closing go through fail(), and once the string holds a reason write() refuses more data. The
 * destructor flushes and closes, so the string is final only after the stream is gone.
 */
#include "CheckedFileStream.h"
#include "SystemText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vuskcomp::render
{

namespace
{
constexpr size_t bufferSize = 1 << 16;
}

CheckedFileStream::CheckedFileStream (const juce::File& file, juce::String& firstErrorToSet)
    : firstError (firstErrorToSet), buffer (bufferSize)
{
    do
        fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
        fail();
}

CheckedFileStream::~CheckedFileStream()
{
    if (fd < 0)
        return;

    flushBuffer();

    // Some file systems report a failed write only here.
    if (close (fd) != 0)
        fail();
}

void CheckedFileStream::fail()
{
    // A later failure often follows from the first, so the first reason stays. Callers must not
    // disturb errno before this runs.
    if (firstError.isEmpty())
        firstError = systemErrorText();
}

bool CheckedFileStream::flushBuffer()
{
    size_t done = 0;
    while (done < numBuffered)
    {
        // The system may take less than asked: with 65536 bytes buffered and 4096 taken, the next
        // round starts at byte 4096.
        const auto written = ::write (fd, buffer.data() + done, numBuffered - done);
        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            // A short write is followed by one that fails with the reason; a write of 0 has none.
            if (written == 0)
                errno = EIO;
            fail();
            // Dropping the bytes keeps the destructor from trying the failed data again.
            numBuffered = 0;
            return false;
        }

        done += (size_t) written;
    }

    numBuffered = 0;
    return true;
}

void CheckedFileStream::flush()
{
    if (fd >= 0)
        flushBuffer();
}

juce::int64 CheckedFileStream::getPosition()
{
    if (fd < 0)
        return 0;
    // Buffered bytes count as written: 65536 in the file and 100 waiting give 65636.
    return (juce::int64) lseek (fd, 0, SEEK_CUR) + (juce::int64) numBuffered;
}

bool CheckedFileStream::setPosition (juce::int64 newPosition)
{
    // Waiting bytes belong at the old offset, so they go out before the seek.
    if (fd < 0 || ! flushBuffer())
        return false;

    if (lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
    {
        fail();
        return false;
    }

    return true;
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    if (fd < 0 || firstError.isNotEmpty())
        return false;

    if (numBuffered + numBytes > buffer.size() && ! flushBuffer())
        return false;

    // The buffer is empty here, because a block this large made the test above flush it.
    if (numBytes > buffer.size())
    {
        const auto* bytes = static_cast<const char*> (data);
        for (size_t done = 0; done < numBytes; done += buffer.size())
        {
            const auto part = juce::jmin (buffer.size(), numBytes - done);
            std::memcpy (buffer.data(), bytes + done, part);
            numBuffered = part;
            if (! flushBuffer())
                return false;
        }
        return true;
    }

    std::memcpy (buffer.data() + numBuffered, data, numBytes);
    numBuffered += numBytes;
    return true;
}

} // namespace vuskcomp::render
