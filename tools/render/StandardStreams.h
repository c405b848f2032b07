#pragma once

#include <juce_core/juce_core.h>

namespace vuskcomp::render
{

/** "-" on the command line. The paths are real, so that a check for "the same file as the
    input" still sees through a redirection, but the tool never opens them by name. */
inline const juce::File& standardInput()
{
    static const juce::File file ("/dev/stdin");
    return file;
}

inline const juce::File& standardOutput()
{
    static const juce::File file ("/dev/stdout");
    return file;
}

/** The name a message gives a file: its full path, or "standard input" / "standard output". */
inline juce::String displayName (const juce::File& file)
{
    if (file == standardInput())
        return "standard input";
    if (file == standardOutput())
        return "standard output";
    return file.getFullPathName();
}

} // namespace vuskcomp::render
