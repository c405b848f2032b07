// Feeds arbitrary bytes to setStateInformation, as a host restoring a damaged or foreign
// session would, and checks that the instance stays usable and self-consistent.
//
// Two instances live for the whole run: building and preparing one (the oversampler designs
// its filters) costs far more than a restore, so each input only restores, plays one short
// block and saves.
#include "FuzzEntryPoints.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
constexpr int blockSize = 32;

void require (bool condition)
{
    if (! condition)
        std::abort();
}

juce::MemoryBlock save (vuskcomp::VuskCompAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (vuskcomp::VuskCompAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

struct Instances
{
    Instances()
    {
        for (auto* processor : { &restored, &copy })
            processor->prepareToPlay (48000.0, blockSize);
        defaults = save (restored);
    }

    vuskcomp::VuskCompAudioProcessor restored, copy;
    juce::MemoryBlock defaults;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

Instances* instances = nullptr;

void requireSaneParameters (vuskcomp::VuskCompAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto normalised = parameter->getValue();
        require (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f);
    }
    require (processor.getMeterMode() == 0 || processor.getMeterMode() == 1);
}

void requireFiniteAudio (Instances& in)
{
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            in.buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    in.restored.processBlock (in.buffer, in.midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            require (std::isfinite (in.buffer.getSample (ch, i)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Kept alive until the process ends: libFuzzer leaves through exit(), and tearing JUCE
    // down from a static destructor would run after JUCE's own statics are gone.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);
    instances = new Instances();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;

    auto& in = *instances;
    // Every input starts from the defaults, so that it behaves the same whatever ran before.
    restore (in.restored, in.defaults);
    in.restored.setStateInformation (data, (int) size);
    requireSaneParameters (in.restored);
    requireFiniteAudio (in);

    // Whatever was accepted must survive a save/restore cycle unchanged. A refused input
    // left the defaults, whose cycle the first input already checked.
    const auto first = save (in.restored);
    if (first == in.defaults)
        return 0;

    restore (in.copy, first);
    require (save (in.copy) == first);
    return 0;
}
