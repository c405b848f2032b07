/*
 * Checks the tool's presets by comparing rendered files byte for byte. Noise goes through the tool
 * once with --preset and once with the same values written out as options, and both outputs must
 * match. Further tests cover explicit options overriding a preset and the text printed by
 * --list-presets.
 */
#include "PresetSettings.h"
#include "RenderTestHelpers.h"

namespace
{
using rendertest::runTool;

/** The output file's bytes after rendering in.wav with the given options. */
juce::MemoryBlock render (const rendertest::ScratchFolder& folder, const juce::StringArray& options)
{
    // Each test renders several times into the same out.wav, hence --force.
    juce::StringArray arguments { "in.wav", "out.wav", "--force" };
    arguments.addArray (options);
    const auto result = runTool (arguments, folder.get());
    // An ASSERT would not compile here, as it returns without a value.
    EXPECT_EQ (result.exitCode, 0) << result.err;
    juce::MemoryBlock bytes;
    folder ("out.wav").loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (PresetOption, APresetRendersExactlyAsItsValuesGivenByHand)
{
    rendertest::ScratchFolder folder;
    rendertest::writeAudioFile (folder ("in.wav"), rendertest::quantisedNoise (2, 9600, 24, 0.3f), 48000.0, 24);
    // The baseline without options: "Default" must equal it, and each other preset must differ
    // from it.
    const auto defaults = render (folder, {});

    for (const auto& preset : vuskcomp::presets::factoryPresets())
    {
        juce::StringArray byHand;
        // Flattens the preset into option and text pairs, the form the command line takes.
        for (const auto& setting : vuskcomp::render::settingsOf (preset))
            byHand.addArray ({ setting.optionName, setting.text });

        const auto withPreset = render (folder, { "--preset", preset.name });
        EXPECT_EQ (withPreset, render (folder, byHand)) << preset.name;
        if (juce::String (preset.name) == "Default")
            EXPECT_EQ (withPreset, defaults);
        else
            EXPECT_NE (withPreset, defaults) << preset.name << " changes nothing";
    }
}

TEST (PresetOption, ValuesGivenWithAPresetWinWhereverTheyStand)
{
    rendertest::ScratchFolder folder;
    rendertest::writeAudioFile (folder ("in.wav"), rendertest::quantisedNoise (2, 9600, 24, 0.3f), 48000.0, 24);

    // The preset's own values with only the mix replaced by 50, which is what preset plus --mix 50
    // should give.
    juce::StringArray byHand;
    for (const auto& setting : vuskcomp::render::settingsOf (*vuskcomp::presets::findFactoryPreset ("Peak Limiter")))
        byHand.addArray ({ setting.optionName, setting.optionName == "--mix" ? juce::String ("50") : setting.text });

    const auto expected = render (folder, byHand);
    // Covers two things at once: the option may stand before or after the preset, and the name may
    // be spelled "peak-limiter" or "Peak Limiter".
    EXPECT_EQ (render (folder, { "--preset", "peak-limiter", "--mix", "50" }), expected);
    EXPECT_EQ (render (folder, { "--mix", "50", "--preset", "Peak Limiter" }), expected);
}

TEST (PresetOption, ListNamesEveryPresetWithItsValuesAndPurpose)
{
    rendertest::ScratchFolder folder;
    const auto result = runTool ({ "--list-presets" }, folder.get());
    EXPECT_EQ (result.exitCode, 0);
    for (const auto& preset : vuskcomp::presets::factoryPresets())
    {
        // The name must end its line and the values must follow on the next, indented by four
        // spaces and starting with --input.
        EXPECT_NE (result.out.find (std::string (preset.name) + "\n    --input "), std::string::npos) << preset.name;
        EXPECT_NE (result.out.find (preset.purpose), std::string::npos) << preset.name;
    }
}
