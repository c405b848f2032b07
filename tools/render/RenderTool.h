#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace vuskcomp::render
{

enum ExitCode
{
    exitSuccess = 0,
    exitFailure = 1,  // a file could not be read or written, or was refused
    exitBadUsage = 2, // the command line itself is wrong
};

inline const char* const toolName = "vuskcomp-render";

/** The whole command-line tool, minus the process: reads the arguments (without the
    program name), does the work and reports on the given streams. Errors are one line on
    err. A progress bar is drawn on err, fitted to progressColumns, when that is not 0. */
int runRenderTool (const juce::StringArray& arguments, const juce::File& workingDirectory, std::ostream& out,
                   std::ostream& err, int progressColumns);

} // namespace vuskcomp::render
