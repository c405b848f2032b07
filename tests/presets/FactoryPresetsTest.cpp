/*
 * Checks the table of factory presets against the processor that has to hold its values, and the
 * lookup of a preset by name. Values are applied through the processor's parameter tree and read
 * back, so a value that a parameter would clamp or round shows as a difference.
 */
#include "presets/FactoryPresets.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <set>

using namespace testhelpers;

TEST (FactoryPresets, EachHasAUniqueNameAPurposeAndValuesTheParametersHoldExactly)
{
    std::set<juce::String> keys;
    for (const auto& preset : vuskcomp::presets::factoryPresets())
    {
        // Names that differ only in case, spaces, hyphens or underscores count as the same, since
        // insert() reports false for a key already in the set.
        EXPECT_TRUE (keys.insert (juce::String (preset.name).toLowerCase().removeCharacters (" -_")).second) << preset.name << " twice";
        EXPECT_GT (juce::String (preset.purpose).length(), 20) << preset.name;

        // Applied to a processor, every value is one its parameter holds as it stands: in
        // range and on the step, so a preset shows exactly what the table says.
        vuskcomp::VuskCompAudioProcessor processor;
        vuskcomp::presets::apply (preset, processor.apvts);
        // The tolerance grows with the value: 1e-6 up to 1, but 4.5e-4 for 450.
        for (const auto& [id, value] : vuskcomp::presets::plainValuesOf (preset))
            EXPECT_NEAR (rawValue (processor, id), value, 1.0e-6f * std::max (1.0f, std::abs (value))) << preset.name << ": " << id;
    }
    EXPECT_GE (keys.size(), 10u);
}

TEST (FactoryPresets, TheFirstIsTheDefaults)
{
    const auto& first = vuskcomp::presets::factoryPresets()[0];
    // Nothing is applied to this processor, so it still holds its parameters' defaults.
    vuskcomp::VuskCompAudioProcessor fresh;
    for (const auto& [id, value] : vuskcomp::presets::plainValuesOf (first))
        EXPECT_FLOAT_EQ (rawValue (fresh, id), value) << id;
}

// The whole name must match: "Vocal" finds nothing although a name begins with it, and neither
// does text made of separators alone.
TEST (FactoryPresets, FoundByNameInAnySpelling)
{
    const struct
    {
        const char* asked;
        const char* found; // null: none
    } cases[] = {
        { "Vocal Leveller", "Vocal Leveller" },
        { "vocal-leveller", "Vocal Leveller" },
        { "VOCAL_LEVELLER", "Vocal Leveller" },
        { "peaklimiter", "Peak Limiter" },
        { "Vocal", nullptr },
        { "", nullptr },
        { "---", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto* preset = vuskcomp::presets::findFactoryPreset (c.asked);
        if (c.found == nullptr)
            EXPECT_EQ (preset, nullptr) << c.asked;
        else
            EXPECT_TRUE (preset != nullptr && juce::String (preset->name) == c.found) << c.asked;
    }
}
