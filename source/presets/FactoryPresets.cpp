/*
 * Looks presets up in a compiled-in table and turns a chosen one into parameter changes. Names are
 * compared by a reduced key, and the pointer returned leads into the static table, so nobody frees
 * it. Applying a preset walks its ID and value pairs and sets one parameter after another.
 */
#include "FactoryPresets.h"

#include "Parameters.h"

namespace vuskcomp::presets
{

namespace
{
constexpr FactoryPreset table[] = {
#include "FactoryPresetTable.inc"
};

/** Lower case letters and digits only: what a name means, whatever its spelling. */
juce::String keyOf (const juce::String& name)
{
    return name.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789");
}
} // namespace

juce::Span<const FactoryPreset> factoryPresets() noexcept { return table; }

const FactoryPreset* findFactoryPreset (const juce::String& name)
{
    const auto key = keyOf (name);
    // A name such as "--" reduces to an empty key and matches nothing.
    if (key.isEmpty())
        return nullptr;

    for (const auto& preset : table)
        if (keyOf (preset.name) == key)
            return &preset;

    return nullptr;
}

std::array<std::pair<const char*, float>, 8> plainValuesOf (const FactoryPreset& preset) noexcept
{
    return { {
        { ID::input, preset.inputDb },
        { ID::output, preset.outputDb },
        { ID::attack, preset.attackUs },
        { ID::release, preset.releaseMs },
        { ID::ratio, (float) preset.ratioIndex },
        { ID::mix, preset.mixPercent / 100.0f },
        { ID::trim, preset.trim ? 1.0f : 0.0f },
        { ID::active, preset.active ? 1.0f : 0.0f },
    } };
}

void apply (const FactoryPreset& preset, juce::AudioProcessorValueTreeState& apvts)
{
    for (const auto& [id, value] : plainValuesOf (preset))
    {
        // An ID the tree does not know is skipped; the remaining values are still set.
        if (auto* parameter = apvts.getParameter (id))
        {
            parameter->beginChangeGesture();
            // The setter expects a normalised value, so the plain one passes through the
            // parameter's own range first.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            parameter->endChangeGesture();
        }
    }
}
} // namespace vuskcomp::presets
