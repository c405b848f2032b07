#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

/** The system's answers in the words the render tool's messages use. */
namespace vuskcomp::render
{

/** The system's text for an error number, the last one (errno) unless given. */
inline juce::String systemErrorText (int error = errno)
{
    return juce::String::fromUTF8 (std::strerror (error));
}

/** What kind of file a mode describes, for a message that refuses it: "a folder", "a socket"... */
inline juce::String fileKindText (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a folder";
    if (S_ISCHR (mode))
        return "a character device";
    if (S_ISBLK (mode))
        return "a block device";
    if (S_ISFIFO (mode))
        return "a named pipe";
    if (S_ISSOCK (mode))
        return "a socket";
    return "not a regular file";
}

} // namespace vuskcomp::render
