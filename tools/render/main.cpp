#include "InterruptCleanup.h"
#include "RenderTool.h"

#include <juce_events/juce_events.h>

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

namespace
{
/** The terminal's width when standard error is one, else 0: no progress bar in logs and pipes. */
int progressColumns()
{
    if (isatty (STDERR_FILENO) == 0)
        return 0;

    winsize size {};
    return ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? (int) size.ws_col : 80;
}
} // namespace

int main (int argc, char** argv)
{
    vuskcomp::render::interruptcleanup::install();

    // A reader at the other end of standard output that goes away makes a write fail with
    // EPIPE, reported and cleaned up like any failed write, instead of ending the process.
    signal (SIGPIPE, SIG_IGN);

    // The processor and the picture drawing expect JUCE's singletons to be alive.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto result = vuskcomp::render::runRenderTool (arguments, juce::File::getCurrentWorkingDirectory(), std::cout,
                                                         std::cerr, progressColumns());
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
