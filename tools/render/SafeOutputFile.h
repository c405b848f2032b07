#pragma once

#include <juce_core/juce_core.h>

namespace vuskrender
{

/** True when both name the same file on disk, whatever path leads there (symbolic links,
    hard links, "..", a different spelling of the folder). */
bool refersToSameFile (const juce::File& a, const juce::File& b);

/** A file the tool writes without ever losing anything: the data goes to a hidden
    temporary file beside the target, which replaces the target only on commit(). If the
    tool fails or stops before that, the target is untouched and the temporary is removed. */
class SafeOutputFile final
{
public:
    explicit SafeOutputFile (const juce::File& target);

    /** Checks, before any work, that the target may be written: not one of the protected
        files (the input, the other outputs), not an existing file unless force is set,
        and in a folder that exists and takes new files, which it proves by creating the
        (still empty) temporary file. Returns an error message or "". */
    juce::String check (bool force, const juce::Array<juce::File>& protectedFiles);

    const juce::File& getTarget() const noexcept { return target; }
    const juce::File& getTemporaryFile() const noexcept { return temporary.getFile(); }

    /** Writes all of the data to the temporary file. Returns an error message or "". */
    juce::String writeData (const void* data, size_t numBytes) const;

    /** Moves the finished temporary file over the target. Returns an error message or "". */
    juce::String commit (bool force);

private:
    juce::File target;
    juce::TemporaryFile temporary;
};

} // namespace vuskrender
