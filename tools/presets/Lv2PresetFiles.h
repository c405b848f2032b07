#pragma once

#include "PluginProcessor.h"

namespace vuskcomp::presets
{

/** Writes the factory presets into an LV2 bundle as hosts read them: presets.ttl, one
    pset:Preset per preset with its label, purpose and the value of each control port, and an
    entry for each in manifest.ttl, so that lilv hosts list them without loading the rest.
    The manifest's earlier preset entries, if any, are replaced. False, with the reason in
    error, when a file cannot be written. */
bool writeLv2Presets (const juce::File& bundle, const juce::String& pluginUri, juce::String& error);
} // namespace vuskcomp::presets
