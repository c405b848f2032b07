#pragma once

#include "StandaloneIncludes.h"

namespace vuskcomp::standalone
{

/** The Options button's menu: JUCE's own items (audio settings, saving and loading a state,
    the reset), and a submenu of the factory presets. */
juce::PopupMenu makeOptionsMenu();

/** Carries out the item the user chose: the presets here, JUCE's items through the window. */
void handleOptionsMenuResult (int result, juce::StandaloneFilterWindow& window);
} // namespace vuskcomp::standalone
