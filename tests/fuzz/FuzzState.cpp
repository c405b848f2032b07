// Feeds arbitrary bytes to setStateInformation, as a host restoring a damaged or foreign
// session would, and checks that the instance stays usable and self-consistent.
#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

juce::MemoryBlock save (VuskCompAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void requireSaneParameters (VuskCompAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto normalised = parameter->getValue();
        require (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f);
    }
}

void requireFiniteAudio (VuskCompAudioProcessor& processor)
{
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            require (std::isfinite (buffer.getSample (ch, i)));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Kept alive until the process ends: libFuzzer leaves through exit(), and tearing JUCE
    // down from a static destructor would run after JUCE's own statics are gone.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;

    VuskCompAudioProcessor processor;
    processor.setStateInformation (data, (int) size);
    requireSaneParameters (processor);
    requireFiniteAudio (processor);

    // Whatever was accepted must survive a save/restore cycle unchanged.
    const auto first = save (processor);
    VuskCompAudioProcessor copy;
    copy.setStateInformation (first.getData(), (int) first.getSize());
    require (save (copy) == first);
    return 0;
}
