#include "StateCodec.h"

#include "Parameters.h"
#include "StateXml.h"

#include <cmath>
#include <cstring>

namespace vuskcomp::state
{

namespace
{
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
const juce::Identifier meterModeProperty { "meterMode" };

/** True when a saved value's text is a plain decimal number of sane length: JUCE's number
    reader sums an exponent's digits in a signed int, which a long run overflows. */
bool isPlainNumberText (const juce::String& text)
{
    auto p = text.getCharPointer();
    const auto digits = [&p] (int maxCount) {
        int count = 0;
        while (p.isDigit() && count <= maxCount)
        {
            ++p;
            ++count;
        }
        return count;
    };

    if (*p == '-' || *p == '+')
        ++p;

    const auto wholeDigits = digits (40);
    auto fractionDigits = 0;
    if (*p == '.')
    {
        ++p;
        fractionDigits = digits (40);
    }

    if (wholeDigits + fractionDigits == 0 || wholeDigits > 40 || fractionDigits > 40)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        const auto exponentDigits = digits (4);
        if (exponentDigits == 0 || exponentDigits > 4)
            return false;
    }

    return p.isEmpty();
}

/** A saved value that is not a plain, finite number would reach the audio path as NaN, or
    trip JUCE's number reader; such a value is dropped, so the parameter takes its default
    exactly as if the value were missing. */
void dropUnreadableValues (juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        const auto& value = child.getProperty (valueProperty);
        if ((value.isString() && ! isPlainNumberText (value.toString())) || ! std::isfinite ((double) value))
            child.removeProperty (valueProperty, nullptr);
    }
}

/** The plain value a parameter is at, exactly (450, not the 450.00003 that a round trip
    through the skewed normalised range gives), read as the audio thread reads it: a NaN that
    a host handed in is saved as the default it acts as. */
float valueInEffect (const juce::RangedAudioParameter& parameter)
{
    if (auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return Parameters::plainValue (*floatParameter);
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return (float) Parameters::index (*choice);
    if (auto* toggle = dynamic_cast<const juce::AudioParameterBool*> (&parameter))
        return Parameters::isOn (*toggle) ? 1.0f : 0.0f;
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
void writeValuesInEffect (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& apvts)
{
    for (auto child : state)
        if (auto* parameter = apvts.getParameter (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, valueInEffect (*parameter), nullptr);
}

/** The meter mode a restored root holds, taken off the tree: it lives in the processor. */
std::optional<int> takeMeterMode (juce::ValueTree& tree)
{
    if (! tree.hasProperty (meterModeProperty))
        return std::nullopt;

    const auto mode = (int) tree.getProperty (meterModeProperty);
    tree.removeProperty (meterModeProperty, nullptr);
    return mode >= 0 && mode < meterModeCount ? mode : 0;
}

/** The XML text of a blob in the layout of AudioProcessor::copyXmlToBinary: magic, declared
    length, text, zero byte. JUCE reads the text as a C string, so it ends at the first zero
    byte, or where the data ends when the declared length runs past it. */
std::optional<std::pair<const char*, std::size_t>> textOf (const void* data, std::size_t sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return std::nullopt;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return std::nullopt;

    const auto* text = static_cast<const char*> (data) + 8;
    const auto length = std::min (sizeInBytes - 8, (std::size_t) declaredLength);
    const auto* end = static_cast<const char*> (std::memchr (text, 0, length));
    return std::pair { text, end != nullptr ? (std::size_t) (end - text) : length };
}

/** The tree a blob holds, or an invalid one when its text is refused. */
juce::ValueTree treeOf (const void* data, std::size_t sizeInBytes)
{
    const auto text = textOf (data, sizeInBytes);
    return text ? parseStateXml (text->first, text->second) : juce::ValueTree();
}

/** The state without whatever a foreign document brought along: the root and one child
    per parameter, holding the value in effect. */
juce::ValueTree parametersOnly (const juce::ValueTree& state, const juce::AudioProcessorValueTreeState& apvts)
{
    juce::ValueTree result (state.getType());
    for (const auto& child : state)
    {
        const auto id = child.getProperty (idProperty).toString();
        if (auto* parameter = apvts.getParameter (id); parameter != nullptr && ! result.getChildWithProperty (idProperty, id).isValid())
        {
            juce::ValueTree param (paramType);
            param.setProperty (idProperty, id, nullptr);
            param.setProperty (valueProperty, valueInEffect (*parameter), nullptr);
            result.appendChild (param, nullptr);
        }
    }
    return result;
}

/** The tree, with the meter mode when given, in the host blob's layout. */
void writeBlob (juce::ValueTree state, std::optional<int> meterMode, juce::MemoryBlock& destData)
{
    if (meterMode)
        state.setProperty (meterModeProperty, *meterMode, nullptr);

    destData.reset();
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

/** True when read would take the blob in. */
bool isReadable (const juce::MemoryBlock& blob)
{
    return treeOf (blob.getData(), blob.getSize()).isValid();
}
} // namespace

void write (juce::AudioProcessorValueTreeState& apvts, std::optional<int> meterMode, juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    writeValuesInEffect (state, apvts);
    writeBlob (state, meterMode, destData);

    // What a restore kept of a foreign document can outgrow the limits once written out
    // (each '<' in an attribute becomes "&lt;"). A blob the next restore refuses would lose
    // every setting, so such a state is saved as its parameters alone.
    if (! isReadable (destData))
        writeBlob (parametersOnly (state, apvts), meterMode, destData);
}

std::optional<Restored> read (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& apvts)
{
    if (sizeInBytes <= 0)
        return std::nullopt;

    auto tree = treeOf (data, (std::size_t) sizeInBytes);
    if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase (apvts.state.getType().toString()))
        return std::nullopt;

    dropUnreadableValues (tree);
    keepValuesOfMissingParameters (tree, apvts);
    const auto meterMode = takeMeterMode (tree);
    return Restored { tree, meterMode };
}
} // namespace vuskcomp::state
