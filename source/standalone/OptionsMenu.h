#pragma once

#include "StandaloneIncludes.h"

namespace vuskcomp::standalone
{

/** The Options button's menu: JUCE's own items (audio settings, saving and loading a state,
    the reset), and a submenu of the factory presets. */
juce::PopupMenu makeOptionsMenu();

/** Applies the factory preset the user chose to the processor; false when the result is
    another item (one of JUCE's, which its window carries out). */
bool applyPresetResult (int result, juce::AudioProcessor& processor);
} // namespace vuskcomp::standalone
