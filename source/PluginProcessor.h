#pragma once

#include "dsp/Compressor.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/SampleDelay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

/** The ratio choices, shared by the "ratio" parameter and the editor's ratio buttons. */
const juce::StringArray& ratioNames();

class VuskCompAudioProcessor final : public juce::AudioProcessor
{
public:
    VuskCompAudioProcessor();
    ~VuskCompAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    //==============================================================================
    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;

    /** Meter feeds: running maxima written by the audio thread, taken (exchanged with 0)
        by the editor. */
    std::atomic<float> grPeakDb { 0.0f };
    std::atomic<float> outPeakPower { 0.0f };

private:
    float readParameter (juce::StringRef paramID) const noexcept;
    void processStretch (juce::dsp::AudioBlock<float> stretch) noexcept;
    void publishMeters (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    vuskcomp::Compressor compressor;
    vuskcomp::HalfBandOversampler oversampler; // JUCE's 2x half-band FIR stage, computed faster
    std::vector<float*> stretchChannels;       // the channels of the stretch in hand, for the oversampler
    vuskcomp::SampleDelay dryDelay;            // the dry path's latency, a whole number of samples
    juce::AudioBuffer<float> delayedDry;       // its output for the stretch in hand
    juce::dsp::DryWetMixer<float> mixer;       // takes the dry samples already delayed
    int maxBlockSize = 512;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuskCompAudioProcessor)
};
