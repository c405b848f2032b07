#pragma once

#include "CommandLine.h"
#include "PluginProcessor.h"
#include "state/StateXml.h"

namespace vuskcomp::render
{

/** The largest state file: the text limit, the blob's 8-byte header (magic and length) and
    the text's closing zero. */
inline constexpr size_t maxStateFileBytes = vuskcomp::state::maxTextBytes + 8 + 1;

/** Reads a saved state from a regular file, never more than maxStateFileBytes plus one
    byte. Returns an error message, empty on success. */
juce::String readStateFile (const juce::File& file, juce::MemoryBlock& blob);

/** Loads a saved state (when stateFile is not empty), then applies the typed settings on
    top of it. Returns an error message, empty on success. */
juce::String configureProcessor (VuskCompAudioProcessor& processor, const juce::File& stateFile,
                                 const std::vector<ParameterSetting>& settings);

/** Gives the processor a mono or stereo layout and prepares it the way a host would.
    Returns an error message, empty on success. */
juce::String prepareProcessor (VuskCompAudioProcessor& processor, int numChannels, double sampleRate, int blockSize);

/** The eight settings as the plug-in shows them: "Input 28.0 dB, Output 0.0 dB, ...". */
juce::String describeSettings (VuskCompAudioProcessor& processor);

/** Writes the processor's state blob, as a host would save it in a session. */
juce::MemoryBlock saveState (VuskCompAudioProcessor& processor);

} // namespace vuskcomp::render
