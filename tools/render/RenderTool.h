#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace vuskrender
{

enum ExitCode
{
    exitSuccess = 0,
    exitFailure = 1,  // a file could not be read or written, or was refused
    exitBadUsage = 2, // the command line itself is wrong
};

/** The whole command-line tool, minus the process: reads the arguments (without the
    program name), does the work and reports on the given streams. Errors are one line on
    err. The progress bar is drawn on err only when showProgress is set. */
int runRenderTool (const juce::StringArray& arguments, const juce::File& workingDirectory, std::ostream& out,
                   std::ostream& err, bool showProgress);

} // namespace vuskrender
