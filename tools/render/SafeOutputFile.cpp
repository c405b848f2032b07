/*
 * Output is gathered in a hidden temporary file and takes the destination's place only at the end.
 * check() has to run first: it stores the destination that resolve() finds and creates the empty
 * temporary, which writeData() then fills, or a writer that opens the path from
 * getTemporaryFile(). commit() resolves the target again, compares it with the stored answer and
 * renames the temporary, or copies its bytes when the target is standard output. The temporary's
 * path and its cleanup entry are set and cleared together, so the destructor removes what was not
 * committed.
 */
#include "SafeOutputFile.h"

#include "CheckedFileStream.h"
#include "StandardStreams.h"
#include "SystemText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace vuskcomp::render
{

namespace
{
/** The real path of the folder plus the file name, for files that do not exist yet. */
juce::String canonicalPath (const juce::File& file)
{
    char resolved[PATH_MAX];
    const auto folder = file.getParentDirectory().getFullPathName();

    // realpath() fails when the last part of a path is missing, so only the folder is resolved:
    // with /a linked to /b, /a/x.wav becomes /b/x.wav.
    if (realpath (folder.toRawUTF8(), resolved) != nullptr)
        return juce::String::fromUTF8 (resolved) + "/" + file.getFileName();

    return file.getFullPathName();
}

// Parallel jobs name temporaries at once; juce::Random's shared instance is not for that.
unsigned int randomNumbers()
{
    std::random_device device;
    return device();
}

juce::String linkText (const juce::File& link)
{
    char text[PATH_MAX];
    // readlink() adds no terminating zero, so the text is bounded by the returned length.
    const auto length = readlink (link.getFullPathName().toRawUTF8(), text, sizeof (text) - 1);
    return length > 0 ? juce::String::fromUTF8 (text, (int) length) : juce::String ("?");
}
} // namespace

bool refersToSameFile (const juce::File& a, const juce::File& b)
{
    struct stat statA
    {
    }, statB {};
    // stat() follows links, so a link and the file it leads to compare as equal.
    const bool aExists = stat (a.getFullPathName().toRawUTF8(), &statA) == 0;
    const bool bExists = stat (b.getFullPathName().toRawUTF8(), &statB) == 0;

    // Inode numbers repeat across file systems; only together with the device do they identify a
    // file.
    if (aExists && bExists)
        return statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;

    if (aExists != bExists)
        return false;

    // Neither has an inode to compare, so what counts is where each would be created.
    return canonicalPath (a) == canonicalPath (b);
}

SafeOutputFile::SafeOutputFile (const juce::File& targetFile) : target (targetFile) {}

SafeOutputFile::~SafeOutputFile()
{
    removeTemporary();
}

// Fills result only on success. An empty keptMode means that the name is still free, which check()
// and commit() both rely on. No member is changed, so commit() can compare a new answer with the
// stored one.
juce::String SafeOutputFile::resolve (Destination& result) const
{
    const auto path = target.getFullPathName();
    struct stat info
    {};

    // lstat() looks at the link itself; stat() would report a link that leads nowhere as a free
    // name.
    if (lstat (path.toRawUTF8(), &info) != 0)
    {
        // Only ENOENT proves that nothing is there. After an error such as EACCES, the name may
        // well be taken.
        if (errno != ENOENT)
            return "cannot write " + path + ": " + systemErrorText();

        result = { target, std::nullopt };
        return {};
    }

    if (S_ISLNK (info.st_mode))
    {
        // A link that leads nowhere is refused rather than followed or replaced: following
        // it would create a file where the user never named one, replacing it would
        // silently undo a link someone made on purpose.
        char resolved[PATH_MAX];
        // The whole chain of links is followed, so the later rename replaces the final file and
        // leaves the links in place.
        if (realpath (path.toRawUTF8(), resolved) == nullptr)
            return path + " is a symbolic link to " + linkText (target) + ", which does not exist; "
                                                                          "refusing to write through it or replace it";

        struct stat linked
        {};
        if (stat (resolved, &linked) != 0 || ! S_ISREG (linked.st_mode))
            return path + " is a symbolic link to " + fileKindText (linked.st_mode) + " (" + juce::String::fromUTF8 (resolved) + "); refusing to replace it";

        // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644.
        result = { juce::File (juce::String::fromUTF8 (resolved)), (mode_t) (linked.st_mode & 07777) };
        return {};
    }

    if (S_ISDIR (info.st_mode))
        return path + " is a folder";

    if (! S_ISREG (info.st_mode))
        return path + " is " + fileKindText (info.st_mode) + ", not a regular file; refusing to replace it";

    result = { target, (mode_t) (info.st_mode & 07777) };
    return {};
}

bool SafeOutputFile::isStandardOutput() const noexcept
{
    return target == standardOutput();
}

juce::String SafeOutputFile::checkStandardOutput (const juce::Array<juce::File>& protectedFiles)
{
    if (isatty (STDOUT_FILENO) != 0)
        return "standard output is a terminal; redirect it to a file or a pipe";

    // Redirected into one of the inputs ("> in.wav" is too late to save, ">> in.wav" is not).
    for (const auto& file : protectedFiles)
        if (refersToSameFile (target, file))
            return "standard output is the same file as " + displayName (file) + "; refusing to overwrite it";

    // An unset, empty or relative TMPDIR falls back to /tmp.
    const auto* folder = std::getenv ("TMPDIR");
    // No file of this name is created. It is the pattern from which createTemporary() derives a
    // hidden sibling.
    destination = { juce::File (folder != nullptr && *folder == '/' ? juce::String::fromUTF8 (folder) : juce::String ("/tmp")).getChildFile ("vuskcomp-render-output"), std::nullopt };
    if (auto error = createTemporary(); error.isNotEmpty())
        return "cannot keep the output for standard output in " + destination.file.getParentDirectory().getFullPathName() + ": " + error;

    return {};
}

// Keeps the first error and still closes and removes the temporary. If the temporary cannot even
// be opened, its removal is left to the destructor.
juce::String SafeOutputFile::copyToStandardOutput()
{
    const auto fd = open (temporary.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "cannot read back the output for standard output: " + systemErrorText();

    juce::String error;
    char buffer[1 << 16];
    for (;;)
    {
        auto numRead = read (fd, buffer, sizeof (buffer));
        // A signal arrived before anything was read, so the same read is tried again.
        if (numRead < 0 && errno == EINTR)
            continue;
        if (numRead < 0)
            error = "cannot read back the output for standard output: " + systemErrorText();
        if (numRead <= 0)
            break;

        for (const char* at = buffer; numRead > 0 && error.isEmpty();)
        {
            // A pipe may take less than offered: if 4096 of 65536 bytes go through, the next turn
            // offers the remaining 61440.
            const auto written = write (STDOUT_FILENO, at, (size_t) numRead);
            if (written < 0 && errno == EINTR)
                continue;
            // Zero counts as a failure too, since retrying without progress could loop forever.
            if (written <= 0)
                error = "cannot write to standard output: " + systemErrorText();
            else
            {
                at += written;
                numRead -= written;
            }
        }

        if (error.isNotEmpty())
            break;
    }

    close (fd);
    removeTemporary();
    return error;
}

juce::String SafeOutputFile::check (bool force, const juce::Array<juce::File>& protectedFiles)
{
    if (isStandardOutput())
        return checkStandardOutput (protectedFiles);

    const auto path = target.getFullPathName();

    // Tested without regard to force, so --force cannot allow an input to be overwritten.
    for (const auto& file : protectedFiles)
        if (refersToSameFile (target, file))
            return path + " is the same file as " + file.getFullPathName() + "; refusing to overwrite it";

    if (auto error = resolve (destination); error.isNotEmpty())
        return error;

    // For a link this is the folder of the file it leads to, because the temporary is created
    // there.
    const auto folder = destination.file.getParentDirectory();
    if (! folder.isDirectory())
        return "cannot write " + path + ": folder " + folder.getFullPathName() + " does not exist";

    // Comes before createTemporary(), so a refusal here creates no file.
    if (destination.keptMode.has_value() && ! force)
        return path + " already exists; use --force to replace it";

    // Permissions alone do not tell (root passes every check, /proc refuses everyone):
    // only creating a file does, and it should fail now rather than after a long render.
    if (! folder.hasWriteAccess() || createTemporary().isNotEmpty())
        return "cannot write " + path + ": folder " + folder.getFullPathName() + " does not take new files";

    return {};
}

juce::String SafeOutputFile::createTemporary()
{
    const auto& file = destination.file;

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // For out.wav this gives a name like .out_temp1a2b3c4d.wav. Staying in the same folder
        // matters because rename() cannot move a file between file systems.
        const auto candidate = file.getSiblingFile ("." + file.getFileNameWithoutExtension() + "_temp" + juce::String::toHexString ((int) randomNumbers()) + file.getFileExtension());

        // Registered before it exists, so that no moment is left where an interruption
        // could leave it behind.
        InterruptCleanupEntry entry (candidate.getFullPathName().toRawUTF8());
        // O_EXCL makes the call fail if the name exists, even as a link, so a parallel job's
        // temporary is never opened by mistake.
        const auto fd = open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd >= 0)
        {
            close (fd);
            temporary = candidate;
            // The entry is local to this attempt; moving it into the member keeps the registration
            // until commit or removal.
            cleanup = std::move (entry);
            return {};
        }

        // Only a taken name is worth another attempt; other errors would repeat.
        if (errno != EEXIST)
            return systemErrorText();
    }

    return "no free temporary name";
}

void SafeOutputFile::removeTemporary()
{
    // An empty path means there is nothing to remove, which makes a second call harmless, such as
    // the destructor's after commit(). The file is unlinked before the entry is released, so an
    // interruption in between still finds it registered.
    if (temporary != juce::File())
        unlink (temporary.getFullPathName().toRawUTF8());

    cleanup.release();
    temporary = juce::File();
}

juce::String SafeOutputFile::writeData (const void* data, size_t numBytes) const
{
    juce::String reason;
    {
        CheckedFileStream stream (temporary, reason);
        stream.write (data, numBytes);
    }

    // Read only after the stream's destructor has run, so a failure it records while closing
    // counts as well.
    return reason.isEmpty() ? juce::String()
                            : "cannot write " + displayName (target) + " (through " + temporary.getFileName() + "): " + reason;
}

juce::String SafeOutputFile::commit (bool force)
{
    // Also catches a commit() without a successful check(), or a second one after success.
    if (temporary == juce::File() || ! temporary.existsAsFile())
        return "nothing was written for " + displayName (target);

    if (isStandardOutput())
        return copyToStandardOutput();

    // Someone may have created or changed the target while we worked; the check above is not enough.
    Destination now;
    if (auto error = resolve (now); error.isNotEmpty())
        return error;

    if (now.keptMode.has_value() && ! destination.keptMode.has_value() && ! force)
        return target.getFullPathName() + " appeared while rendering; use --force to replace it";

    // The temporary lies beside the old destination, and the checks were made for that one.
    if (now.file != destination.file)
        return target.getFullPathName() + " now leads somewhere else than when the render started; not replaced";

    // Done before the rename, so the new file never appears under its final name with other
    // permissions. The mode is the current one, so a change made during the render is kept.
    if (now.keptMode.has_value() && chmod (temporary.getFullPathName().toRawUTF8(), *now.keptMode) != 0)
        return "cannot keep the permissions of " + target.getFullPathName() + ": " + systemErrorText();

    // rename() replaces the file in one step: a reader sees the old file or the new one.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), destination.file.getFullPathName().toRawUTF8()) != 0)
        return "cannot move the finished file to " + destination.file.getFullPathName() + ": " + systemErrorText();

    // The rename has used up the temporary name, so it is forgotten without an unlink.
    cleanup.release();
    temporary = juce::File();
    return {};
}

} // namespace vuskcomp::render
