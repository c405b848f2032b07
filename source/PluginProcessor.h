#pragma once

#include "Parameters.h"
#include "dsp/Compressor.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/SampleDelay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_processors/utilities/juce_LV2ClientExtensions.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vuskcomp
{

class VuskCompAudioProcessor final : public juce::AudioProcessor,
                                     public juce::LV2ClientExtensions
{
public:
    VuskCompAudioProcessor();
    ~VuskCompAudioProcessor() override;

    /** The parameters the host sees, in host order; the parameter tree is built from it. */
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
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;

    /** The parameters of apvts, typed, for code that names them (the tools and benchmarks). */
    const Parameters& getTypedParameters() const noexcept { return parameters; }

    /** Meter feeds: running maxima written by the audio thread, taken (exchanged with 0)
        by the editor. */
    std::atomic<float> grPeakDb { 0.0f };
    std::atomic<float> outPeakPower { 0.0f };

    /** The last block's gain reduction (dB) and largest per-channel mean square, for readers
        that must not take the editor's feeds: the LV2 meter ports and inline display. */
    std::atomic<float> lastBlockGrDb { 0.0f };
    std::atomic<float> lastBlockPower { 0.0f };

    //==============================================================================
    // What LV2 hosts show beyond the parameter API (source/lv2).
    ControlPort describeControlPort (const juce::AudioProcessorParameter&) const override;
    int getNumOutputPorts() const override;
    OutputPort describeOutputPort (int index) const override;
    float getOutputPortValue (int index) const noexcept override;
    bool hasInlineDisplay() const override { return true; }
    int renderInlineDisplay (uint32_t* pixels, int width, int maxHeight, int strideInPixels) noexcept override;

    /** The meter mode the editor shows (0 gain reduction, 1 output level), kept here so that
        it travels with the state; the editor sets it and follows it. Any other value is
        stored as 0. Safe from any thread. */
    int getMeterMode() const noexcept;
    void setMeterMode (int mode) noexcept;

private:
    /** The settings for the compressor and the mixer, as read on the audio thread. */
    Params compressorParams() const noexcept;
    float wetProportion() const noexcept;

    void process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    void processStretch (juce::dsp::AudioBlock<float> stretch) noexcept;
    void publishMeters (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    /** Below this the host's rate is no audio rate, and the processor stays silent. */
    static constexpr double minimumSampleRate = 1000.0;

    const Parameters parameters;
    Compressor compressor;
    dsp::HalfBandOversampler oversampler; // JUCE's 2x half-band FIR stage, computed faster
    std::vector<float*> stretchChannels;  // the channels of the stretch in hand, for the oversampler
    dsp::SampleDelay dryDelay;            // the dry path's latency, a whole number of samples
    juce::AudioBuffer<float> delayedDry;  // its output for the stretch in hand
    juce::dsp::DryWetMixer<float> mixer;  // takes the dry samples already delayed
    int maxBlockSize = 512;
    bool rateIsUsable = false;

    /** noMeterMode until an editor or a restored state sets it: a state saved before then
        has no "meterMode". */
    static constexpr int noMeterMode = -1;
    std::atomic<int> meterMode { noMeterMode };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuskCompAudioProcessor)
};

} // namespace vuskcomp
