#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** The plug-in state blob: the parameter tree as XML inside JUCE's binary wrapper (magic
    0x21324356, a 32-bit length, the text, a zero byte), with the meter mode as the root
    property "meterMode". Reading it is where outside data enters: the text is bounded and
    read by a parser made for hostile input, never by juce::XmlDocument. */
namespace vuskcomp::state
{

/** What a blob restores: the tree to install, and the meter mode it holds, if any
    (0 or 1; an unknown mode reads as 0). */
struct Restored final
{
    juce::ValueTree tree;
    std::optional<int> meterMode;
};

/** Writes the parameter tree and, when given, the meter mode into a blob. */
void write (juce::AudioProcessorValueTreeState& apvts, std::optional<int> meterMode, juce::MemoryBlock& destData);

/** Reads a blob into a tree ready for replaceState, or nothing when the blob is not
    acceptable: too short, a wrong magic number, a length of 0 or less, text that
    parseStateXml refuses, or whose root is not the tree's type (in any case). Unknown
    content is kept up to maxKeptDepth levels below the root; deeper content is dropped. */
std::optional<Restored> read (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& apvts);

/** The values of the meter mode; anything else restores as the first. */
inline constexpr int meterModeCount = 2;
} // namespace vuskcomp::state
