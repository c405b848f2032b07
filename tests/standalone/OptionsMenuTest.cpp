// The Standalone's Options menu: JUCE's items and the factory presets, applied to the processor.

#include "PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "standalone/OptionsMenu.h"

#include <gtest/gtest.h>

// JUCE's include helper defines Component as a macro; this file names JUCE's types in full.
#undef Component

namespace
{
/** The texts and result IDs of a menu's items; a submenu's items follow its own, indented. */
std::vector<std::pair<juce::String, int>> itemsOf (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    std::vector<std::pair<juce::String, int>> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        items.emplace_back (indent + item.text, item.itemID);
        if (item.subMenu != nullptr)
            for (const auto& sub : itemsOf (*item.subMenu, indent + "  "))
                items.push_back (sub);
    }
    return items;
}
} // namespace

TEST (StandaloneOptionsMenu, OffersJucesItemsAndEveryFactoryPresetInTheTablesOrder)
{
    juce::StringArray texts;
    for (const auto& [text, id] : itemsOf (vuskcomp::standalone::makeOptionsMenu()))
        texts.add (text);

    juce::StringArray expected { "Audio/MIDI Settings...", "Factory presets" };
    for (const auto& preset : vuskcomp::presets::factoryPresets())
        expected.add (juce::String ("  ") + preset.name);
    expected.addArray ({ "Save current state...", "Load a saved state...", "Reset to default state" });
    EXPECT_EQ (texts, expected);
}

TEST (StandaloneOptionsMenu, ChoosingAPresetSetsItsValuesAndJucesItemsAreLeftToTheWindow)
{
    vuskcomp::VuskCompAudioProcessor processor;
    const auto* preset = vuskcomp::presets::findFactoryPreset ("Parallel Drums");
    ASSERT_NE (preset, nullptr);

    int resultId = 0;
    for (const auto& [text, id] : itemsOf (vuskcomp::standalone::makeOptionsMenu()))
    {
        if (text.trim() == preset->name)
        {
            resultId = id;
        }
        else if (! text.startsWith (" ") && text != "Factory presets")
        {
            EXPECT_FALSE (vuskcomp::standalone::applyPresetResult (id, processor)) << text;
        }
    }
    ASSERT_NE (resultId, 0);

    EXPECT_TRUE (vuskcomp::standalone::applyPresetResult (resultId, processor));
    for (const auto& [id, value] : vuskcomp::presets::plainValuesOf (*preset))
        EXPECT_NEAR (processor.apvts.getRawParameterValue (id)->load(), value, 1.0e-5f) << id;
}
