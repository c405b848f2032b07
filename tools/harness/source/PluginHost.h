#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vuskcomp::harness
{

/** Finds the plug-in in a built bundle through JUCE's plug-in hosting and creates
    instances of it, the way a DAW's plug-in scanner and loader do. */
class PluginHost final
{
public:
    enum class Format
    {
        vst3,
        lv2
    };

    PluginHost (Format format, const juce::File& bundle);

    /** Scans the bundle; false (with a reason) when it holds no plug-in of the format. */
    bool scan (juce::String& error);

    /** A new instance, created on the message thread with the format's own loader. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize, juce::String& error);

    /** Like createInstance, with the layout set and prepareToPlay called; null on failure,
        with the reason in error. */
    std::unique_ptr<juce::AudioPluginInstance> createPrepared (double sampleRate, int blockSize, int numChannels,
                                                               juce::String& error);

    Format getFormat() const noexcept { return format; }
    juce::String getFormatName() const { return format == Format::vst3 ? "VST3" : "LV2"; }
    const juce::File& getBundle() const noexcept { return bundle; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    /** The shared objects of the process that live inside the bundle, and those elsewhere
        with the same file name, from /proc/self/maps. */
    juce::StringArray getMappedBinariesInBundle() const;
    juce::StringArray getMappedLookalikesOutsideBundle() const;

private:
    Format format;
    juce::File bundle;
    juce::AudioPluginFormatManager formatManager;
    juce::PluginDescription description;
};

/** prepareToPlay as a host calls it when it (re)starts audio, without releaseResources. */
void prepare (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

/** Sets mono or stereo on the main buses; false when the instance refuses it. */
bool setMainLayout (juce::AudioPluginInstance& instance, int numChannels);

/** The layout with the given channel sets on the main input and output bus. */
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);

} // namespace vuskcomp::harness
