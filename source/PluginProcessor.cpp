#include "PluginProcessor.h"

#include "HalfBandDesign.h"
#include "PluginEditor.h"
#include "common/Utf8.h"

#include <cmath>

namespace
{
const juce::String productName { "VUSK ZARA DEVAZ" };
const juce::Identifier treeType { "VUSKCOMP" };

/** The number a typed text starts with; text without one, or with "nan", reads as 0
    so that no text can put a NaN into a parameter. */
float leadingNumber (const juce::String& text)
{
    const auto value = text.getFloatValue();
    return std::isnan (value) ? 0.0f : value;
}

juce::AudioParameterFloatAttributes unitAttr (juce::String unit, int decimals)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([unit, decimals] (float value, int)
                                      { return juce::String ((double) value, decimals) + " " + unit; })
        .withValueFromStringFunction ([] (const juce::String& text) { return leadingNumber (text); });
}

juce::AudioParameterFloatAttributes percentAttr()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float value, int)
                                      { return juce::String (juce::roundToInt (value * 100.0f)) + " %"; })
        .withValueFromStringFunction ([] (const juce::String& text)
                                      { return juce::jlimit (0.0f, 1.0f, leadingNumber (text) * 0.01f); });
}

juce::AudioParameterFloatAttributes attackAttr()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float value, int)
                                      { return juce::String (juce::roundToInt (value)) + juce::String::fromUTF8 (" \xc2\xb5s"); })
        .withValueFromStringFunction ([] (const juce::String& text) { return leadingNumber (text); });
}

juce::NormalisableRange<float> range (float start, float end, float interval, float skew)
{
    return { start, end, interval, skew, false };
}

const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

/** An element may repeat an attribute. The tree then holds the name twice: reads see the
    first value while saving writes the last, so keep only the first, everywhere. */
void dropRepeatedProperties (juce::ValueTree& tree)
{
    juce::NamedValueSet unique;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        if (! unique.contains (name))
            unique.set (name, tree.getProperty (name));
    }

    if (unique.size() != tree.getNumProperties())
    {
        tree.removeAllProperties (nullptr);
        for (const auto& property : unique)
            tree.setProperty (property.name, property.value, nullptr);
    }

    for (auto child : tree)
        dropRepeatedProperties (child);
}

/** A saved value that is not a finite number would reach the audio path as NaN; such a
    value is dropped, so the parameter takes its default exactly as if the value were missing. */
void dropNonFiniteValues (juce::ValueTree& tree)
{
    for (auto child : tree)
        if (child.hasProperty (valueProperty) && ! std::isfinite ((double) child.getProperty (valueProperty)))
            child.removeProperty (valueProperty, nullptr);
}

/** The plain value a parameter is at, exactly (450, not the 450.00003 that a round trip
    through the skewed normalised range gives). */
float valueInEffect (const juce::RangedAudioParameter& parameter)
{
    if (auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return floatParameter->get();
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return (float) choice->getIndex();
    if (auto* toggle = dynamic_cast<const juce::AudioParameterBool*> (&parameter))
        return toggle->get() ? 1.0f : 0.0f;
    return parameter.convertFrom0to1 (parameter.getValue());
}

/** A parameter missing from a restored document keeps its current value: it gets a child
    holding that value, appended at the end, before the tree goes live. */
void keepValuesOfMissingParameters (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts)
{
    for (auto* parameter : apvts.processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (withId == nullptr || tree.getChildWithProperty (idProperty, withId->paramID).isValid())
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, withId->paramID, nullptr);
        child.setProperty (valueProperty, valueInEffect (*withId), nullptr);
        tree.appendChild (child, nullptr);
    }
}

/** A restored child may still hold the text it came with ("061.0", or 4.0 for a parameter
    that ends at 1): the saved state says what the parameters are at, so it is canonical. */
void writeValuesInEffect (juce::ValueTree& state, juce::AudioProcessorValueTreeState& apvts)
{
    for (auto child : state)
        if (auto* parameter = apvts.getParameter (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, valueInEffect (*parameter), nullptr);
}

/** Reads the XML of a state blob: magic 0x21324356, a 32-bit length, then the text (the
    layout of AudioProcessor::copyXmlToBinary). Unlike JUCE's reader it refuses text that
    is not well-formed UTF-8, on which JUCE's XML parser can read past the end. */
std::unique_ptr<juce::XmlElement> parseStateXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto length = juce::jmin (sizeInBytes - 8, declaredLength);
    if (! vuskutf8::isWellFormed (text, (std::size_t) length))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, length));
}

/** True when no sample of the first numChannels channels is NaN or infinite. */
bool isFinite (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    // x - x is 0 for every finite x and NaN otherwise; four sums keep the loop short.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        const auto n = buffer.getNumSamples();
        float sums[4] = {};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int k = 0; k < 4; ++k)
                sums[k] += samples[i + k] - samples[i + k];
        for (; i < n; ++i)
            sums[0] += samples[i] - samples[i];
        if (sums[0] + sums[1] + sums[2] + sums[3] != 0.0f)
            return false;
    }
    return true;
}
} // namespace

const juce::StringArray& ratioNames()
{
    static const juce::StringArray names { "4", "8", "12", "20", "ALL" };
    return names;
}

//==============================================================================
VuskCompAudioProcessor::VuskCompAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, treeType, createLayout())
{
}

VuskCompAudioProcessor::~VuskCompAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VuskCompAudioProcessor::createLayout()
{
    const auto& voicing = vuskcomp::rivov;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "input", 1 }, "Input",
                                                             range (0.0f, 60.0f, 0.1f, 1.0f),
                                                             voicing.defaultInputDb, unitAttr ("dB", 1)));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "output", 1 }, "Output",
                                                             range (-24.0f, 24.0f, 0.1f, 1.0f),
                                                             voicing.defaultOutputDb, unitAttr ("dB", 1)));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "attack", 1 }, "Attack",
                                                             range (20.0f, 800.0f, 1.0f, 0.5f),
                                                             voicing.defaultAttackUs, attackAttr()));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "release", 1 }, "Release",
                                                             range (50.0f, 1100.0f, 1.0f, 0.5f),
                                                             voicing.defaultReleaseMs, unitAttr ("ms", 0)));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "ratio", 1 }, "Ratio",
                                                              ratioNames(), 0));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix",
                                                             range (0.0f, 1.0f, 0.001f, 1.0f),
                                                             1.0f, percentAttr()));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "trim", 1 }, "Auto Trim", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "active", 1 }, "In", true));

    return layout;
}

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

    // The mixer gets the same stretch size as the oversampler: a host announcing a block
    // size of 0 would otherwise leave it no room for the one-sample stretches we hand it.
    mixer.prepare ({ sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) channels });
    mixer.reset();

    // The dry path waits as long as the wet one. The mixer's own delay line would do the
    // same, sample by sample; a whole-sample delay gives the same samples at a fraction of
    // the cost.
    dryDelay.prepare ((int) channels, juce::roundToInt (oversampler.getLatencyInSamples()), maxBlockSize);
    delayedDry.setSize ((int) channels, maxBlockSize);

    compressor.prepare (2.0 * sampleRate);
}

float VuskCompAudioProcessor::readParameter (juce::StringRef paramID) const noexcept
{
    if (auto* value = apvts.getRawParameterValue (paramID))
        return value->load (std::memory_order_relaxed);
    return 0.0f;
}

void VuskCompAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    for (auto ch = getTotalNumInputChannels(); ch < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, numSamples);

    auto numChannels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    if (numChannels <= 0 || numSamples <= 0 || oversampler.getNumChannels() == 0)
        return;

    // Never hand the oversampler or the mixer more channels than they were prepared for.
    numChannels = juce::jmin (numChannels, oversampler.getNumChannels());

    vuskcomp::Params params;
    params.inputDb = readParameter ("input");
    params.outputDb = readParameter ("output");
    params.attackUs = readParameter ("attack");
    params.releaseMs = readParameter ("release");
    params.ratioIndex = (int) readParameter ("ratio");
    params.autoTrim = readParameter ("trim") > 0.5f;
    compressor.setParams (params);

    mixer.setWetMixProportion (readParameter ("active") > 0.5f ? readParameter ("mix") : 0.0f);

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const auto length = juce::jmin (numSamples - start, maxBlockSize);
        processStretch (block.getSubBlock ((size_t) start, (size_t) length));
    }

    // A NaN or infinite input sample would stay in the filters and the dry delay line for
    // good (the compressor clears its own state); start them afresh so that the next block
    // is clean again.
    if (! isFinite (buffer, numChannels))
    {
        oversampler.reset();
        dryDelay.reset();
        mixer.reset();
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
}

void VuskCompAudioProcessor::publishMeters (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const auto blockGrDb = compressor.takePeakGrDb();
    grPeakDb.store (juce::jmax (grPeakDb.load(), blockGrDb));

    float power = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto rms = buffer.getRMSLevel (ch, 0, buffer.getNumSamples());
        power = juce::jmax (power, rms * rms);
    }
    outPeakPower.store (juce::jmax (power, outPeakPower.load()));
}

//==============================================================================
void VuskCompAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    writeValuesInEffect (state, apvts);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VuskCompAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateXml (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    dropRepeatedProperties (tree);
    dropNonFiniteValues (tree);
    keepValuesOfMissingParameters (tree, apvts);
    apvts.replaceState (tree);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VuskCompAudioProcessor();
}
