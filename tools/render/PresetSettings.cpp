/*
 * Expresses factory presets as command-line option settings, and builds the two texts that present
 * them to a user. settingsOf is the one place that maps a preset's fields to option names,
 * parameter IDs and value texts. The preset list is built from that mapping, while the names text
 * needs only the preset names and does its own line wrapping.
 */
#include "PresetSettings.h"

#include "Parameters.h"

namespace vuskcomp::render
{

namespace
{
// Whole values print without decimals and others with two: 16.0f gives "16", 0.5f gives "0.50".
juce::String number (float value) { return juce::String (value, juce::exactlyEqual (value, std::floor (value)) ? 0 : 2); }

juce::String onOff (bool on) { return on ? "on" : "off"; }
} // namespace

std::vector<ParameterSetting> settingsOf (const presets::FactoryPreset& preset)
{
    return {
        { "--input", ID::input, number (preset.inputDb) },
        { "--output", ID::output, number (preset.outputDb) },
        { "--attack", ID::attack, number (preset.attackUs) },
        { "--release", ID::release, number (preset.releaseMs) },
        { "--ratio", ID::ratio, ratioNames()[preset.ratioIndex] },
        { "--mix", ID::mix, number (preset.mixPercent) },
        { "--trim", ID::trim, onOff (preset.trim) },
        { "--in", ID::active, onOff (preset.active) },
    };
}

juce::String presetNamesText()
{
    juce::String text = "factory presets (--preset NAME; --list-presets shows their settings):\n";
    juce::String line = " ";
    const auto presets = presets::factoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        // The comma is part of the measured text, so it can neither overflow a line nor start one.
        const auto name = " " + juce::String (presets[i].name) + (i + 1 < presets.size() ? "," : "");
        // A line of 70 characters still takes 8 more, but not 9.
        if (line.length() + name.length() > 78)
        {
            text << line << "\n";
            line = " ";
        }
        line << name;
    }
    return text + line + "\n";
}

juce::String presetListText()
{
    juce::String text;
    for (const auto& preset : presets::factoryPresets())
    {
        juce::StringArray options;
        for (const auto& setting : settingsOf (preset))
            options.add (setting.optionName + " " + setting.text);

        text << preset.name << "\n    " << options.joinIntoString (" ") << "\n    " << preset.purpose << "\n";
    }
    return text;
}
} // namespace vuskcomp::render
