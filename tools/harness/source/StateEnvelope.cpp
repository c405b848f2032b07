/*
 * Finds the plug-in's blob in a saved host state, to read it or to swap it for other bytes. Both
 * public functions branch on the format: VST3 is parsed as XML, and any other format is treated as
 * LV2 text. Each looks for the place anew in the hostState it is given and leaves that block
 * unchanged. A state without a recognisable blob yields an empty block, which the caller has to
 * check for.
 */
#include "StateEnvelope.h"

namespace
{
const juce::String vst3ComponentTag { "IComponent" };
const juce::String vst3TrailerMagic { "JUCEPrivateData" };
const juce::String lv2StateProperty { "StateString" };

/** JUCE's VST3 wrapper appends: 8 zero bytes, its private data, that data's size as an
    int64, then the magic text. */
juce::MemoryBlock withoutVst3Trailer (const juce::MemoryBlock& component)
{
    const auto magicSize = (size_t) vst3TrailerMagic.length();
    const auto size = component.getSize();

    // The size test comes first because the pointer arithmetic needs it: the magic text is 15
    // bytes, so a trailer takes at least 31. A component that does not end in the text is returned
    // whole.
    if (size < magicSize + 16 || juce::String::fromUTF8 (static_cast<const char*> (component.getData()) + size - magicSize, (int) magicSize) != vst3TrailerMagic)
        return component;

    juce::int64 privateSize = 0;
    // The number can lie at any alignment, so it is copied out instead of read through a cast
    // pointer.
    std::memcpy (&privateSize, static_cast<const char*> (component.getData()) + size - magicSize - 8, 8);

    // With 1 byte of private data the trailer is 15 + 8 + 1 + 8 = 32 bytes, so a component of 100
    // bytes leaves a blob of 68.
    const auto trailerSize = magicSize + 8 + (size_t) privateSize + 8;

    // A size that is negative or reaches past the start of the block cannot belong to a trailer,
    // so nothing is cut off.
    if (privateSize < 0 || trailerSize > size)
        return component;

    return { component.getData(), size - trailerSize };
}

/** The start and end (exclusive) of the string literal that holds the blob in an LV2 state. */
juce::Range<int> findLv2Literal (const juce::String& text)
{
    const auto property = text.indexOf (lv2StateProperty);

    if (property < 0)
        return {};

    const auto open = text.indexOfChar (property, '"');
    // JUCE's base64 form contains no quotes, so the next one ends the literal. Quotes at 40 and 52
    // give the range 41 to 52; an empty literal gives an empty range, which both callers take as
    // not found.
    const auto close = open >= 0 ? text.indexOfChar (open + 1, '"') : -1;

    return close > open ? juce::Range<int> (open + 1, close) : juce::Range<int>();
}

juce::String lv2Text (const juce::MemoryBlock& hostState)
{
    return juce::String::fromUTF8 (static_cast<const char*> (hostState.getData()), (int) hostState.getSize());
}
} // namespace

namespace vuskcomp::harness::stateenvelope
{
juce::MemoryBlock unwrap (PluginHost::Format format, const juce::MemoryBlock& hostState)
{
    if (format == PluginHost::Format::vst3)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        const auto* component = xml != nullptr ? xml->getChildByName (vst3ComponentTag) : nullptr;

        if (component == nullptr)
            return {};

        juce::MemoryBlock data;
        data.fromBase64Encoding (component->getAllSubText());
        return withoutVst3Trailer (data);
    }

    const auto text = lv2Text (hostState);
    const auto literal = findLv2Literal (text);

    if (literal.isEmpty())
        return {};

    juce::MemoryBlock data;
    data.fromBase64Encoding (text.substring (literal.getStart(), literal.getEnd()));
    return data;
}

juce::MemoryBlock rewrap (PluginHost::Format format, const juce::MemoryBlock& hostState,
                          const juce::MemoryBlock& pluginBlob)
{
    if (format == PluginHost::Format::vst3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = xml != nullptr ? xml->getChildByName (vst3ComponentTag) : nullptr;

        if (component == nullptr)
            return {};

        // The old text has to go first, because unwrap joins all the text below this element. The
        // new blob gets no trailer, and withoutVst3Trailer accepts that.
        component->deleteAllChildElements();
        component->addTextElement (pluginBlob.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    const auto text = lv2Text (hostState);
    const auto literal = findLv2Literal (text);

    if (literal.isEmpty())
        return {};

    const auto replaced = text.replaceSection (literal.getStart(), literal.getLength(), pluginBlob.toBase64Encoding());
    // The byte count leaves out the terminating null, so the state ends with the last character of
    // the text.
    return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
}
} // namespace vuskcomp::harness::stateenvelope
