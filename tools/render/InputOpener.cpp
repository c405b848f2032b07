/*
 * Turns a path or standard input into a descriptor that can be read at any position. openInputFile
 * opens first and then asks fstat what it got, so the decision is about the very file that will be
 * read. A regular file is handed over directly, while a pipe goes through spoolToTemporaryFile,
 * because a pipe cannot seek. The helpers above them create the nameless copy and write to it,
 * leaving the reason for a failure in errno for the caller's message.
 */
#include "InputOpener.h"

#include "StandardStreams.h"
#include "SystemText.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vuskcomp::render
{

namespace
{
juce::String temporaryFolder()
{
    // An empty TMPDIR counts as unset; otherwise the paths built from it would start at the root
    // folder.
    const auto* fromEnvironment = std::getenv ("TMPDIR");
    return fromEnvironment != nullptr && *fromEnvironment != 0 ? juce::String::fromUTF8 (fromEnvironment) : juce::String ("/tmp");
}

/** A file without a name: it goes away with its last descriptor, whatever ends the run. */
FileDescriptor createAnonymousFile (const juce::String& folder)
{
    const auto path = folder.toStdString();
    FileDescriptor fd (open (path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd.isOpen())
        return fd;

    // File systems without O_TMPFILE: a named file, unlinked at once.
    auto pattern = path + "/.vuskcomp-render-XXXXXX";
    // mkostemp writes the chosen name over the X's, so the pattern has to be a writable buffer,
    // and afterwards it holds the name to unlink.
    fd = FileDescriptor (mkostemp (pattern.data(), O_CLOEXEC));
    if (fd.isOpen())
        unlink (pattern.c_str());
    return fd;
}

// write() may take less than it is given: if 40000 of 65536 bytes go out, the loop comes round
// with the remaining 25536. On false, errno holds the reason.
bool writeAll (int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A write of 0 bytes sets no errno, and the caller's message would show a stale one.
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        numBytes -= (size_t) written;
    }
    return true;
}

juce::String describeKind (mode_t mode)
{
    return S_ISDIR (mode) ? juce::String ("a folder, not an audio file") : fileKindText (mode);
}
} // namespace

// The copy's file offset is left at the end of the data, so a reader must seek or read by
// position.
OpenedInput spoolToTemporaryFile (int sourceFd, const juce::String& name)
{
    const auto folder = temporaryFolder();
    OpenedInput result { createAnonymousFile (folder), {} };
    if (! result.fd.isOpen())
        return { {}, name + ": cannot keep a copy of its data in " + folder + ": " + systemErrorText() };

    std::vector<char> buffer (1 << 16);
    for (;;)
    {
        const auto numRead = ::read (sourceFd, buffer.data(), buffer.size());
        // End of the stream. A named pipe without a writer gets here on the first read and gives
        // an empty copy.
        if (numRead == 0)
            break;

        if (numRead < 0)
        {
            if (errno == EINTR)
                continue;

            // A pipe opened without blocking: wait until its writer sends more or goes away.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
            {
                // The result of poll needs no check: whether data came, the writer left or a
                // signal interrupted the wait, the next read finds out.
                pollfd waitFor { sourceFd, POLLIN, 0 };
                poll (&waitFor, 1, -1);
                continue;
            }

            return { {}, name + ": cannot be read: " + systemErrorText() };
        }

        if (! writeAll (result.fd.get(), buffer.data(), (size_t) numRead))
            return { {}, name + ": cannot keep a copy of its data in " + folder + ": " + systemErrorText() };
    }

    return result;
}

OpenedInput openInputFile (const juce::File& file)
{
    const auto name = displayName (file);

    if (file == standardInput())
    {
        struct stat info
        {};
        if (fstat (STDIN_FILENO, &info) != 0)
            return { {}, "standard input cannot be read: " + systemErrorText() };

        // A duplicate, so that closing the result leaves descriptor 0 open. Both share one file
        // offset.
        if (S_ISREG (info.st_mode))
            return { FileDescriptor (fcntl (STDIN_FILENO, F_DUPFD_CLOEXEC, 0)), {} };

        if (S_ISFIFO (info.st_mode) || S_ISSOCK (info.st_mode))
            return spoolToTemporaryFile (STDIN_FILENO, name);

        // Refused with a hint, as reading a terminal would sit waiting for the keyboard.
        if (isatty (STDIN_FILENO) != 0)
            return { {}, "standard input is a terminal; pipe or redirect an audio file into it" };

        return { {}, "standard input is " + describeKind (info.st_mode) + ", not a file or a pipe" };
    }

    // Without O_NONBLOCK, opening a named pipe waits for a writer, possibly for ever.
    const auto path = file.getFullPathName().toStdString();
    FileDescriptor fd (open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (! fd.isOpen())
    {
        // Kept at once, since building the message strings may change errno.
        const auto error = errno;
        if (error == ENOENT)
            return { {}, name + ": no such file" };
        // What open() reports for a socket's path, or for a device node with no device behind it.
        if (error == ENXIO)
            return { {}, name + ": not a regular file or a pipe; refusing to read it" };
        return { {}, name + ": cannot be opened: " + systemErrorText (error) };
    }

    struct stat info
    {};
    if (fstat (fd.get(), &info) != 0)
        return { {}, name + ": cannot be read: " + systemErrorText() };

    if (S_ISREG (info.st_mode))
        return { std::move (fd), {} };

    if (S_ISFIFO (info.st_mode))
        return spoolToTemporaryFile (fd.get(), name);

    if (S_ISDIR (info.st_mode))
        return { {}, name + ": " + describeKind (info.st_mode) };

    return { {}, name + ": " + describeKind (info.st_mode) + ", not a regular file or a pipe; refusing to read it" };
}

} // namespace vuskcomp::render
