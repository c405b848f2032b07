#pragma once

#include <juce_core/juce_core.h>

/** Opens a web address in the user's browser without any shell seeing it. */
namespace vuskcomp::update::browserlauncher
{

/** Starts the browser on the address; false if nothing could be started. On Linux this runs
    xdg-open directly, with the address as its one argument. */
bool open (const juce::String& address);
} // namespace vuskcomp::update::browserlauncher
