#include "CanaryProcessor.h"

namespace vuskcomp::harness
{

CanaryProcessor::CanaryProcessor (const juce::File& module)
    : juce::AudioPluginInstance (BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      modulePath (module)
{
    if (library.open (module.getFullPathName()))
        canary = reinterpret_cast<CanaryFunction> (library.getFunction ("vuskcompHarnessCanaryProcess"));
}

void CanaryProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // An allocation in the harness's own code...
    juce::HeapBlock<float> scratch ((size_t) buffer.getNumSamples());

    // ...and everything else in a dlopen'ed binary, where a plug-in's calls come from.
    if (canary != nullptr)
        lastSum = canary (buffer.getReadPointer (0), buffer.getNumSamples());
}

} // namespace vuskcomp::harness
