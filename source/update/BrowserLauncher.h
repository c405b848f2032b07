#pragma once

#include <juce_core/juce_core.h>

/** Opens a web address in the user's browser without any shell seeing it. */
namespace vuskcomp::update::browserlauncher
{

/** Starts the browser on the address; false if nothing could be started. On Linux this runs
    the xdg-open found on PATH directly, with the address as its one argument, as a process
    the host never has to reap and with none of the host's descriptors beyond 0, 1 and 2;
    false when there is no xdg-open or it could not be run. */
bool open (const juce::String& address);
} // namespace vuskcomp::update::browserlauncher
