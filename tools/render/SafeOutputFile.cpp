#include "SafeOutputFile.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace vuskrender
{
namespace
{
/** The real path of the folder plus the file name, for files that do not exist yet. */
juce::String canonicalPath (const juce::File& file)
{
    char resolved[PATH_MAX];
    const auto folder = file.getParentDirectory().getFullPathName();

    if (realpath (folder.toRawUTF8(), resolved) != nullptr)
        return juce::String::fromUTF8 (resolved) + "/" + file.getFileName();

    return file.getFullPathName();
}
} // namespace

bool refersToSameFile (const juce::File& a, const juce::File& b)
{
    struct stat statA {}, statB {};
    const bool aExists = stat (a.getFullPathName().toRawUTF8(), &statA) == 0;
    const bool bExists = stat (b.getFullPathName().toRawUTF8(), &statB) == 0;

    if (aExists && bExists)
        return statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;

    if (aExists != bExists)
        return false;

    return canonicalPath (a) == canonicalPath (b);
}

SafeOutputFile::SafeOutputFile (const juce::File& targetFile)
    : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
}

juce::String SafeOutputFile::check (bool force, const juce::Array<juce::File>& protectedFiles)
{
    const auto path = target.getFullPathName();

    for (const auto& file : protectedFiles)
        if (refersToSameFile (target, file))
            return path + " is the same file as " + file.getFullPathName() + "; refusing to overwrite it";

    if (target.isDirectory())
        return path + " is a folder";

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return "cannot write " + path + ": folder " + folder.getFullPathName() + " does not exist";

    if (target.exists() && ! force)
        return path + " already exists; use --force to replace it";

    // Permissions alone do not tell (root passes every check, /proc refuses everyone):
    // only creating a file does, and it should fail now rather than after a long render.
    if (! folder.hasWriteAccess() || ! getTemporaryFile().create().wasOk())
        return "cannot write " + path + ": folder " + folder.getFullPathName() + " does not take new files";

    return {};
}

juce::String SafeOutputFile::writeData (const void* data, size_t numBytes) const
{
    const auto error = "cannot write " + target.getFullPathName() + " (through " + getTemporaryFile().getFileName() + ")";
    juce::FileOutputStream stream (getTemporaryFile());
    if (stream.failedToOpen() || ! stream.setPosition (0) || ! stream.truncate().wasOk()
        || ! stream.write (data, numBytes))
        return error;

    stream.flush();
    return stream.getStatus().wasOk() ? juce::String() : error;
}

juce::String SafeOutputFile::commit (bool force)
{
    if (! getTemporaryFile().existsAsFile())
        return "nothing was written for " + target.getFullPathName();

    // Someone may have created the target while we worked; the check above is not enough.
    if (target.exists() && ! force)
        return target.getFullPathName() + " appeared while rendering; use --force to replace it";

    // rename() replaces the target in one step: a reader sees the old file or the new one.
    if (std::rename (getTemporaryFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return "cannot move the finished file to " + target.getFullPathName();

    return {};
}

} // namespace vuskrender
