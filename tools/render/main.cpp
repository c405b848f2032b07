#include "RenderTool.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <iostream>

int main (int argc, char** argv)
{
    // The processor and the picture drawing expect JUCE's singletons to be alive.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto result = vuskrender::runRenderTool (arguments, juce::File::getCurrentWorkingDirectory(), std::cout,
                                                   std::cerr, isatty (STDERR_FILENO) != 0);
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
