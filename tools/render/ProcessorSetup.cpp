#include "ProcessorSetup.h"

#include "ParameterText.h"

#include "state/StateCodec.h"
#include "state/StateXml.h"

namespace vuskcomp::render
{

juce::String configureProcessor (VuskCompAudioProcessor& processor, const juce::File& stateFile,
                                 const std::vector<ParameterSetting>& settings)
{
    if (stateFile != juce::File())
    {
        // A state never needs more than its text limit plus the blob's header; a larger
        // file is not read into memory at all.
        constexpr juce::int64 maxStateFileBytes = (juce::int64) vuskcomp::state::maxTextBytes + 16;
        juce::MemoryBlock blob;
        if (! stateFile.existsAsFile())
            return "cannot read state file " + stateFile.getFullPathName();
        if (stateFile.getSize() > maxStateFileBytes)
            return stateFile.getFullPathName() + " is not a saved " JucePlugin_Name " state (larger than any state)";
        if (! stateFile.loadFileAsData (blob))
            return "cannot read state file " + stateFile.getFullPathName();

        // The processor ignores a bad blob without a word, as a plug-in must; here the user
        // asked for this file, so say so instead of rendering at default settings. The
        // processor's own reader checks size and nesting before anything parses the text.
        if (! vuskcomp::state::read (blob.getData(), (int) blob.getSize(), processor.apvts).has_value())
            return stateFile.getFullPathName() + " is not a saved " JucePlugin_Name " state";

        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    return applySettings (processor.apvts, settings);
}

juce::String prepareProcessor (VuskCompAudioProcessor& processor, int numChannels, double sampleRate, int blockSize)
{
    if (numChannels != 1 && numChannels != 2)
        return "only mono and stereo are supported, not " + juce::String (numChannels) + " channels";

    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! processor.setBusesLayout (layout))
        return "the processor refused a " + set.getDescription() + " layout";

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return {};
}

juce::String describeSettings (VuskCompAudioProcessor& processor)
{
    juce::StringArray parts;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parts.add (ranged->getName (32) + " " + ranged->getCurrentValueAsText());

    return parts.joinIntoString (", ");
}

juce::MemoryBlock saveState (VuskCompAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

} // namespace vuskcomp::render
