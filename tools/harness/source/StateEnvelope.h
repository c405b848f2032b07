#pragma once

#include "PluginHost.h"

/** Where the plug-in's own state blob sits inside the session data that a JUCE host keeps
    for each format, so that the harness can read it and can hand the plug-in any bytes it
    likes through the format's real restore path.

    VST3: JUCE's host keeps an XML document whose "IComponent" child holds the component
    state; JUCE's VST3 wrapper writes the plug-in's blob there, followed by its own trailer.
    LV2: JUCE's host keeps the plug-in's LV2 state as Turtle; JUCE's LV2 wrapper stores the
    plug-in's blob as one string property, "...#StateString". Both wrap the blob in JUCE's
    base64 form. */
namespace vuskcomp::harness::stateenvelope
{
/** The plug-in's blob inside a host state; empty when it cannot be found. */
juce::MemoryBlock unwrap (PluginHost::Format format, const juce::MemoryBlock& hostState);

/** hostState with the plug-in's blob replaced by pluginBlob; empty when hostState has no
    blob to replace. */
juce::MemoryBlock rewrap (PluginHost::Format format, const juce::MemoryBlock& hostState,
                          const juce::MemoryBlock& pluginBlob);
} // namespace vuskcomp::harness::stateenvelope
