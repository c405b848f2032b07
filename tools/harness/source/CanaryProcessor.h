#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vuskcomp::harness
{

/** A tiny processor that does everything an audio thread must not: its processBlock
    allocates, and calls into the canary module (dlopen'ed like a plug-in binary), which
    allocates, locks, sleeps and yields. Run through the same trap as the plug-in, it proves
    that the trap fires, and that it fires for code in a dlopen'ed binary too. */
class CanaryProcessor final : public juce::AudioPluginInstance
{
public:
    /** The canary module; isLoaded() tells whether it could be opened. */
    explicit CanaryProcessor (const juce::File& module);

    bool isLoaded() const noexcept { return canary != nullptr; }
    const juce::File& getModule() const noexcept { return modulePath; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    using juce::AudioPluginInstance::processBlock;

    const juce::String getName() const override { return "canary"; }
    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = getName(); }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    using CanaryFunction = float (*) (const float*, int);

    juce::File modulePath;
    juce::DynamicLibrary library;
    CanaryFunction canary = nullptr;
    float lastSum = 0.0f;
};

} // namespace vuskcomp::harness
