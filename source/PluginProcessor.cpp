#include "PluginProcessor.h"

#include "HalfBandDesign.h"
#include "PluginEditor.h"
#include "common/MeanSquare.h"
#include "common/RunningMax.h"
#include "lv2/HostDescription.h"
#include "lv2/InlineMeter.h"
#include "state/StateCodec.h"

#include <cmath>

namespace vuskcomp
{

namespace
{
const juce::String productName { juce::CharPointer_UTF8 (JucePlugin_Name) };
const juce::Identifier treeType { "VUSKCOMP" };

/** True when no sample of the block is NaN or infinite. */
bool isFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // x - x is 0 for every finite x and NaN otherwise; four sums keep the loop short.
    const auto n = (int) block.getNumSamples();
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto* samples = block.getChannelPointer (ch);
        float sums[4] = {};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int k = 0; k < 4; ++k)
                sums[k] += samples[i + k] - samples[i + k];
        for (; i < n; ++i)
            sums[0] += samples[i] - samples[i];
        if (! juce::exactlyEqual (sums[0] + sums[1] + sums[2] + sums[3], 0.0f))
            return false;
    }
    return true;
}
} // namespace

//==============================================================================
VuskCompAudioProcessor::VuskCompAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, treeType, createLayout()),
      parameters (Parameters::in (apvts))
{
}

juce::AudioProcessorValueTreeState::ParameterLayout VuskCompAudioProcessor::createLayout()
{
    return createParameterLayout();
}

VuskCompAudioProcessor::~VuskCompAudioProcessor() = default;

//==============================================================================
const juce::String VuskCompAudioProcessor::getName() const { return productName; }

const juce::String VuskCompAudioProcessor::getProgramName (int) { return productName; }

juce::AudioProcessorEditor* VuskCompAudioProcessor::createEditor()
{
    return new VuskCompAudioProcessorEditor (*this);
}

bool VuskCompAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

void VuskCompAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto channels = (size_t) juce::jmax (1, getTotalNumOutputChannels());

    maxBlockSize = juce::jmax (1, samplesPerBlock);
    prepareHalfBandOversampler (oversampler, (int) channels, maxBlockSize);
    stretchChannels.assign (channels, nullptr);

    setLatencySamples (juce::roundToInt (oversampler.getLatencyInSamples()));

    // No filter or ramp means anything at a rate like 0, 1 Hz, a negative one or NaN: such
    // a host gets silence until it prepares again with a real rate.
    rateIsUsable = std::isfinite (sampleRate) && sampleRate >= minimumSampleRate;
    if (! rateIsUsable)
        return;

    // The mixer gets the same stretch size as the oversampler: a host announcing a block
    // size of 0 would otherwise leave it no room for the one-sample stretches we hand it.
    mixer.prepare ({ sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) channels });

    // The dry path waits as long as the wet one. The mixer's own delay line would do the
    // same, sample by sample; a whole-sample delay gives the same samples at a fraction of
    // the cost.
    dryDelay.prepare ((int) channels, juce::roundToInt (oversampler.getLatencyInSamples()), maxBlockSize);
    delayedDry.setSize ((int) channels, maxBlockSize);

    // Every smoother starts at the current settings, not at those of the last run: a fresh
    // instance at a high input would otherwise glide in from unity, far too loud.
    mixer.setWetMixProportion (wetProportion());
    mixer.reset();
    compressor.setParams (compressorParams());
    compressor.prepare (2.0 * sampleRate);
}

Params VuskCompAudioProcessor::compressorParams() const noexcept
{
    Params params;
    params.inputDb = Parameters::plainValue (parameters.input);
    params.outputDb = Parameters::plainValue (parameters.output);
    params.attackUs = Parameters::plainValue (parameters.attack);
    params.releaseMs = Parameters::plainValue (parameters.release);
    params.ratioIndex = Parameters::index (parameters.ratio);
    params.autoTrim = Parameters::isOn (parameters.trim);
    return params;
}

float VuskCompAudioProcessor::wetProportion() const noexcept
{
    return Parameters::isOn (parameters.active) ? Parameters::plainValue (parameters.mix) : 0.0f;
}

void VuskCompAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The plug-in takes no MIDI and makes none: what came in must not go out.
    midi.clear();
    process (buffer, false);
}

void VuskCompAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    midi.clear();
    // The host's bypass sounds like IN off: the dry signal, delayed by the latency that the
    // host compensates, faded over the mixer's ramp. The compressor keeps running, so that
    // leaving the bypass fades into a wet path that is already up to date.
    process (buffer, true);
}

void VuskCompAudioProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    for (auto ch = getTotalNumInputChannels(); ch < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, numSamples);

    auto numChannels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    if (numChannels <= 0 || numSamples <= 0 || oversampler.getNumChannels() == 0)
        return;

    if (! rateIsUsable)
    {
        buffer.clear();
        return;
    }

    // Never hand the oversampler or the mixer more channels than they were prepared for.
    numChannels = juce::jmin (numChannels, oversampler.getNumChannels());

    compressor.setParams (compressorParams());
    mixer.setWetMixProportion (bypassed ? 0.0f : wetProportion());

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const auto length = juce::jmin (numSamples - start, maxBlockSize);
        processStretch (block.getSubBlock ((size_t) start, (size_t) length));
    }

    publishMeters (buffer, numChannels);
}

void VuskCompAudioProcessor::processStretch (juce::dsp::AudioBlock<float> stretch) noexcept
{
    const auto numChannels = (int) stretch.getNumChannels();
    const auto numSamples = (int) stretch.getNumSamples();
    for (int ch = 0; ch < numChannels; ++ch)
        stretchChannels[(size_t) ch] = stretch.getChannelPointer ((size_t) ch);

    dryDelay.process (stretchChannels.data(), delayedDry.getArrayOfWritePointers(), numChannels, numSamples);
    mixer.pushDrySamples (juce::dsp::AudioBlock<const float> (delayedDry.getArrayOfReadPointers(), (size_t) numChannels, (size_t) numSamples));

    oversampler.processUp (stretchChannels.data(), numChannels, numSamples);
    compressor.process (oversampler.getOversampledChannel (0),
                        numChannels > 1 ? oversampler.getOversampledChannel (1) : nullptr,
                        2 * numSamples);
    oversampler.processDown (stretchChannels.data(), numChannels, numSamples);

    mixer.mixWetSamples (stretch);

    // A NaN or infinite input sample spreads through the filters and the dry delay line and
    // would stay there for good (the compressor clears its own state). The stretch leaves
    // as silence rather than as NaN, and the filters start afresh for the next one.
    if (! isFinite (stretch))
    {
        stretch.clear();
        oversampler.reset();
        dryDelay.reset();
        mixer.reset();
    }
}

void VuskCompAudioProcessor::publishMeters (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const auto grDb = compressor.takePeakGrDb();
    common::raiseTo (grPeakDb, grDb);
    lastBlockGrDb.store (grDb, std::memory_order_relaxed);

    float power = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        power = juce::jmax (power, common::meanSquare (buffer.getReadPointer (ch), buffer.getNumSamples()));
    common::raiseTo (outPeakPower, power);
    lastBlockPower.store (power, std::memory_order_relaxed);
}

//==============================================================================
juce::LV2ClientExtensions::ControlPort VuskCompAudioProcessor::describeControlPort (const juce::AudioProcessorParameter& parameter) const
{
    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return lv2::describeControlPort (withId->paramID);
    return {};
}

int VuskCompAudioProcessor::getNumOutputPorts() const { return (int) lv2::OutputPort::count; }

juce::LV2ClientExtensions::OutputPort VuskCompAudioProcessor::describeOutputPort (int index) const
{
    return lv2::describeOutputPort ((lv2::OutputPort) juce::jlimit (0, getNumOutputPorts() - 1, index));
}

float VuskCompAudioProcessor::getOutputPortValue (int index) const noexcept
{
    if (index == (int) lv2::OutputPort::gainReduction)
        return lv2::gainReductionDb (lastBlockGrDb.load (std::memory_order_relaxed));
    return lv2::outputLevelDb (lastBlockPower.load (std::memory_order_relaxed));
}

int VuskCompAudioProcessor::renderInlineDisplay (uint32_t* pixels, int width, int maxHeight, int strideInPixels) noexcept
{
    return lv2::inlinemeter::render (pixels, width, maxHeight, strideInPixels, lastBlockGrDb.load (std::memory_order_relaxed));
}

//==============================================================================
void VuskCompAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto mode = meterMode.load();
    state::write (apvts, mode == noMeterMode ? std::nullopt : std::optional<int> (mode), destData);
}

void VuskCompAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto restored = state::read (data, sizeInBytes, apvts);
    if (! restored)
        return;

    meterMode.store (restored->meterMode.value_or (noMeterMode));
    apvts.replaceState (restored->tree);
}

int VuskCompAudioProcessor::getMeterMode() const noexcept
{
    return juce::jmax (0, meterMode.load());
}

void VuskCompAudioProcessor::setMeterMode (int mode) noexcept
{
    meterMode.store (mode >= 0 && mode < state::meterModeCount ? mode : 0);
}

} // namespace vuskcomp

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vuskcomp::VuskCompAudioProcessor();
}
