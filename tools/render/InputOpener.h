#pragma once

#include "FileDescriptor.h"

#include <juce_core/juce_core.h>

namespace vuskcomp::render
{

/** An input ready for reading at any position: a regular file, or the whole of a pipe
    copied into an anonymous temporary file (which disappears with the descriptor, so even
    a killed run leaves nothing behind). */
struct OpenedInput final
{
    FileDescriptor fd;
    juce::String error; // "PATH: reason" when fd is not open
};

/** Opens a file named on the command line, or standard input (see StandardStreams.h).
    Never blocks on a named pipe that has no writer (it reads as empty), and refuses
    anything that is neither a regular file nor a pipe: a folder, a device, a socket. */
OpenedInput openInputFile (const juce::File& file);

/** Copies everything a pipe (or any stream) delivers until its end into an anonymous
    temporary file; reads that would block wait for data. */
OpenedInput spoolToTemporaryFile (int sourceFd, const juce::String& name);

} // namespace vuskcomp::render
