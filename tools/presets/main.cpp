// vuskcomp-presets: writes the factory presets in the forms hosts read.
//   vuskcomp-presets --vst3 DIR          one NAME.vstpreset per preset, for VST3 hosts
//   vuskcomp-presets --lv2 BUNDLE URI    presets.ttl and manifest entries in the LV2 bundle
#include "Lv2PresetFiles.h"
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

    const auto directory = [&argv] { return juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]); };

    if (argc == 3 && juce::String (argv[1]) == "--vst3")
        return writeVst3Presets (directory()) ? 0 : 1;

    if (argc == 4 && juce::String (argv[1]) == "--lv2")
    {
        juce::String error;
        if (vuskcomp::presets::writeLv2Presets (directory(), argv[3], error))
            return 0;
        std::cerr << "vuskcomp-presets: " << error << '\n';
        return 1;
    }

    std::cerr << "usage: vuskcomp-presets --vst3 DIR | --lv2 BUNDLE URI\n";
    return 2;
}
