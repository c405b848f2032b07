#pragma once

#include "PluginHost.h"

#include <vector>

namespace vuskcomp::harness
{

/** One plug-in of the side-by-side benchmark: ours in either format, or a compressor from
    Debian's LV2 packages, found by its URI. */
struct BenchSubject
{
    juce::String name;
    PluginHost::Format format = PluginHost::Format::lv2;
    juce::String identifier; // a bundle path for ours, the plug-in URI for a peer
    juce::String package;    // the Debian package that ships a peer; empty for ours
    bool isOurs = false;
    bool isEarlierBuild = false; // ours from another build, to see a change against the peers
};

/** Ours (VST3, then LV2, then an earlier build's VST3, each when a bundle is given) followed
    by the four peers. */
std::vector<BenchSubject> makeBenchSubjects (const juce::File& ourVst3, const juce::File& ourLv2,
                                             const juce::File& earlierVst3 = {});

/** Both plug-in formats, as a DAW that hosts VST3 and LV2 has them. JUCE's LV2 hosting loads
    every bundle in the standard LV2 folders when it is created. */
class BenchFormats final
{
public:
    BenchFormats();

    /** The subject's description; false, with the reason, when it is not installed or does
        not load. */
    bool find (const BenchSubject& subject, juce::PluginDescription& description, juce::String& error);

    /** A stereo instance, prepared at the rate and block size; null with the reason. */
    std::unique_ptr<juce::AudioPluginInstance> createStereo (const juce::PluginDescription& description,
                                                             double sampleRate, int blockSize, juce::String& error);

private:
    juce::AudioPluginFormatManager manager;
};

} // namespace vuskcomp::harness
