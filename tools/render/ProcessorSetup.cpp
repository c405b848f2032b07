#include "ProcessorSetup.h"

#include "ParameterText.h"

namespace vuskrender
{

juce::String configureProcessor (VuskCompAudioProcessor& processor, const juce::File& stateFile,
                                 const std::vector<ParameterSetting>& settings)
{
    if (stateFile != juce::File())
    {
        juce::MemoryBlock blob;
        if (! stateFile.existsAsFile() || ! stateFile.loadFileAsData (blob))
            return "cannot read state file " + stateFile.getFullPathName();

        // The processor ignores a bad blob without a word, as a plug-in must; here the user
        // asked for this file, so say so instead of rendering at default settings.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        if (xml == nullptr || ! xml->hasTagName (processor.apvts.state.getType().toString()))
            return stateFile.getFullPathName() + " is not a saved VUSK ZARA DEVAZ state";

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

} // namespace vuskrender
