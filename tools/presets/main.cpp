// vuskcomp-presets: writes the factory presets in the forms hosts read.
//   vuskcomp-presets --vst3 DIR   one NAME.vstpreset per preset, for VST3 hosts
#include "PluginProcessor.h"
#include "VstPresetFile.h"
#include "presets/FactoryPresets.h"

#include <iostream>

namespace
{
bool writeVst3Presets (const juce::File& folder)
{
    if (! folder.createDirectory())
    {
        std::cerr << "vuskcomp-presets: cannot create " << folder.getFullPathName() << '\n';
        return false;
    }

    const auto classId = vuskcomp::presets::componentClassId();
    for (const auto& preset : vuskcomp::presets::factoryPresets())
    {
        // The state a host would save after the user chose the preset.
        vuskcomp::VuskCompAudioProcessor processor;
        vuskcomp::presets::apply (preset, processor.apvts);
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        const auto file = folder.getChildFile (juce::String (preset.name) + ".vstpreset");
        const auto data = vuskcomp::presets::makeVstPreset (classId, state);
        if (! file.replaceWithData (data.getData(), data.getSize()))
        {
            std::cerr << "vuskcomp-presets: cannot write " << file.getFullPathName() << '\n';
            return false;
        }
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    if (argc != 3 || juce::String (argv[1]) != "--vst3")
    {
        std::cerr << "usage: vuskcomp-presets --vst3 DIR\n";
        return 2;
    }

    return writeVst3Presets (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])) ? 0 : 1;
}
