#pragma once

#include "CommandLine.h"

#include "presets/FactoryPresets.h"

namespace vuskcomp::render
{

/** A factory preset as the settings a user would type for it (--input 16, --ratio ALL, --mix 40,
    --trim on, ...), so that a preset renders exactly as the same values given by hand. */
std::vector<ParameterSetting> settingsOf (const presets::FactoryPreset&);

/** The factory presets' names for --help: a heading and the names, wrapped to 80 columns. */
juce::String presetNamesText();

/** The factory presets, one block each: the name, its values as options, its purpose. */
juce::String presetListText();
} // namespace vuskcomp::render
