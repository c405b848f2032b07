/*
 * Lays out a preset in memory in one pass and derives the class ID for its header. The offsets
 * count from the start of the file, so the order of the writes and headerBytes must change
 * together.
 */
#include "VstPresetFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vuskcomp::presets
{

juce::MemoryBlock makeVstPreset (const juce::String& classId, const juce::MemoryBlock& componentState)
{
    jassert (classId.length() == 32);
    // This is 48, where the state begins; a state of 100 bytes puts the chunk list at 148.
    constexpr juce::int64 headerBytes = 4 + 4 + 32 + 8;

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (headerBytes + (juce::int64) componentState.getSize());
    out.write (componentState.getData(), componentState.getSize());

    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerBytes);
    out.writeInt64 ((juce::int64) componentState.getSize());
    return out.getMemoryBlock();
}

juce::String componentClassId()
{
    // The ID's 16 bytes, printed without grouping, give the 32 digits makeVstPreset asserts.
    const auto id = juce::VST3ClientExtensions::convertJucePluginId (JucePlugin_ManufacturerCode, JucePlugin_PluginCode,
                                                                     juce::VST3ClientExtensions::InterfaceType::component);
    return juce::String::toHexString (id.data(), (int) id.size(), 0).toUpperCase();
}
} // namespace vuskcomp::presets
