/*
 * Builds the options menu and later decodes the result it gives back. Both functions number
 * presets by their place in the same table, so the offset added here must be the one subtracted
 * there.
 */
#include "OptionsMenu.h"

#include "PluginProcessor.h"
#include "presets/FactoryPresets.h"

namespace vuskcomp::standalone
{

namespace
{
// JUCE's window handles results 1 to 4; the presets follow well after them.
constexpr int firstPresetResult = 100;
} // namespace

juce::PopupMenu makeOptionsMenu()
{
    juce::PopupMenu presetMenu;
    const auto presets = presets::factoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        presetMenu.addItem (firstPresetResult + (int) i, presets[i].name);

    juce::PopupMenu menu;
    // Results 1 to 4 are carried out by JUCE's window, so these numbers must keep matching its
    // own.
    menu.addItem (1, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addSubMenu (TRANS ("Factory presets"), presetMenu);
    menu.addItem (2, TRANS ("Save current state..."));
    menu.addItem (3, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (4, TRANS ("Reset to default state"));
    return menu;
}

bool applyPresetResult (int result, juce::AudioProcessor& processor)
{
    const auto presets = presets::factoryPresets();
    // A result of 102 gives index 2; 3 would wrap to a huge index, hence the lower bound test
    // below.
    const auto presetIndex = (size_t) (result - firstPresetResult);
    if (result < firstPresetResult || presetIndex >= presets.size())
        return false;

    if (auto* ours = dynamic_cast<VuskCompAudioProcessor*> (&processor))
        presets::apply (presets[presetIndex], ours->apvts);
    // True even for another processor type: the result was a preset's, so the caller must not pass
    // it on.
    return true;
}
} // namespace vuskcomp::standalone
