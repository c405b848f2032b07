#pragma once

#include <juce_core/juce_core.h>

namespace vuskcomp::presets
{

/** A .vstpreset file as VST3 hosts read it: the header ("VST3", format version 1, the
    component's class ID as 32 hexadecimal digits, the offset of the chunk list), the
    component state as the one data chunk ("Comp"), then the chunk list ("List", the number
    of entries, each entry's ID, offset and size). Integers are little-endian. */
juce::MemoryBlock makeVstPreset (const juce::String& classId, const juce::MemoryBlock& componentState);

/** The class ID JUCE's VST3 wrapper gives this plug-in's component, as a preset names it. */
juce::String componentClassId();
} // namespace vuskcomp::presets
