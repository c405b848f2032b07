#pragma once

#include "FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <utility>

/** The factory presets, compiled in from the one table in presets/factory-presets.json. A
    preset is only a set of values: the processor keeps its single program, and hosts see
    the presets as files and metadata (LV2 presets, .vstpreset files). */
namespace vuskcomp::presets
{

/** Every factory preset, in the table's order. */
juce::Span<const FactoryPreset> factoryPresets() noexcept;

/** The preset of that name, ignoring case and treating spaces, '-' and '_' alike
    ("vocal-leveller" finds "Vocal Leveller"); null when there is none. */
const FactoryPreset* findFactoryPreset (const juce::String& name);

/** The preset's eight values as the parameters hold them (mix 0 to 1, a choice's index,
    0 or 1 for a switch), by parameter ID, in host order. */
std::array<std::pair<const char*, float>, 8> plainValuesOf (const FactoryPreset&) noexcept;

/** Sets the parameters to the preset's values, as a user's gesture (hosts are told). */
void apply (const FactoryPreset&, juce::AudioProcessorValueTreeState&);
} // namespace vuskcomp::presets
