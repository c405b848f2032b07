#pragma once

#include "InterruptCleanup.h"

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <optional>

namespace vuskcomp::render
{

/** True when both name the same file on disk, whatever path leads there (symbolic links,
    hard links, "..", a different spelling of the folder). */
bool refersToSameFile (const juce::File& a, const juce::File& b);

/** A file the tool writes without ever losing anything: the data goes to a hidden
    temporary file beside the file it will replace, which takes its place only on
    commit(). If the tool fails, stops or is interrupted before that, the existing file is
    untouched and the temporary is removed.

    What may be replaced: a regular file, or a symbolic link to one, which is written
    through (the link stays, its target gets the new data). A replaced file keeps its
    permission bits; a new one gets 0666 less the umask, like any file a program creates.
    Anything else at the path (a device, a pipe, a socket, a folder, a link to any of
    those, or a link that leads nowhere) is refused, with or without force.

    Standard output (see StandardStreams.h) is written the same way: into a temporary file
    in the temporary folder, copied to standard output on commit(), so that a failed run
    sends nothing down the pipe. A terminal is refused. */
class SafeOutputFile final
{
public:
    explicit SafeOutputFile (const juce::File& target);
    ~SafeOutputFile();

    SafeOutputFile (const SafeOutputFile&) = delete;
    SafeOutputFile& operator= (const SafeOutputFile&) = delete;

    /** Checks, before any work, that the target may be written: not one of the protected
        files (the input, the other outputs), nothing but a regular file or a link to one,
        not an existing file unless force is set, and in a folder that takes new files,
        which it proves by creating the (still empty) temporary file. Returns an error
        message or "". */
    juce::String check (bool force, const juce::Array<juce::File>& protectedFiles);

    /** The path as given. */
    const juce::File& getTarget() const noexcept { return target; }

    bool isStandardOutput() const noexcept;

    /** Empty until check() succeeded. */
    const juce::File& getTemporaryFile() const noexcept { return temporary; }

    /** Writes all of the data to the temporary file. Returns an error message or "". */
    juce::String writeData (const void* data, size_t numBytes) const;

    /** Moves the finished temporary file over the target (through a link, over the link's
        target). Returns an error message or "". */
    juce::String commit (bool force);

private:
    struct Destination
    {
        juce::File file;                // where the data goes: the target, or what its link leads to
        std::optional<mode_t> keptMode; // the permission bits of the file it replaces
    };

    /** Where the target's data would go, or an error. */
    juce::String resolve (Destination& result) const;
    juce::String createTemporary();
    juce::String checkStandardOutput (const juce::Array<juce::File>& protectedFiles);
    juce::String copyToStandardOutput();
    void removeTemporary();

    juce::File target, temporary;
    Destination destination;
    InterruptCleanupEntry cleanup;
};

} // namespace vuskcomp::render
