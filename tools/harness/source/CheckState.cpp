#include "BlockProcessing.h"
#include "Checks.h"
#include "ExpectedPlugin.h"
#include "HostedParameters.h"
#include "Signals.h"
#include "StateEnvelope.h"

namespace vuskcomp::harness
{

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct PlainSetting
{
    const char* id;
    float value;
};

// Away from every default, each on its parameter's step.
constexpr PlainSetting customSettings[] = {
    { ID::input, 37.5f },
    { ID::output, -6.3f },
    { ID::attack, 123.0f },
    { ID::release, 777.0f },
    { ID::ratio, 3.0f },
    { ID::mix, 0.37f },
    { ID::trim, 0.0f },
    { ID::active, 0.0f },
};

/** A few blocks, then the message loop: how parameter and state changes settle in a host. */
void settle (juce::AudioPluginInstance& instance)
{
    auto signal = signals::noise (2, 4 * blockSize, 0.2f, 1);
    BlockProcessor (instance, blockSize).process (signal, blockSize);
    pumpMessages (60);
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

std::vector<float> normalisedValues (const HostedParameters& parameters)
{
    std::vector<float> values;

    for (const auto& p : expected::parameters)
        values.push_back (parameters.find (p.id)->getValue());

    return values;
}

/** The plug-in's blob as the format carries it: JUCE's binary XML wrapper around one line
    of XML whose root is "VUSKCOMP", with the values that were set. */
void checkPluginBlob (CheckContext& ctx, const juce::MemoryBlock& blob)
{
    auto& outcome = ctx.outcome;
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    const auto size = blob.getSize();

    if (! outcome.expect (size > 9, "the plug-in's blob inside the " + ctx.host.getFormatName() + " state has " + juce::String ((int) size) + " bytes"))
        return;

    outcome.expect (bytes[0] == 0x56 && bytes[1] == 0x43 && bytes[2] == 0x32 && bytes[3] == 0x21,
                    "blob does not start with 56 43 32 21");
    outcome.expect (juce::ByteOrder::littleEndianInt (bytes + 4) == (juce::uint32) (size - 9),
                    "blob length field is " + juce::String ((int) juce::ByteOrder::littleEndianInt (bytes + 4)) + ", expected " + juce::String ((int) size - 9));
    outcome.expect (bytes[size - 1] == 0, "blob does not end with a zero byte");

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) size - 9);
    outcome.expect (! text.containsAnyOf ("\r\n"), "blob text has a line break");

    const auto xml = juce::parseXML (text);

    if (! outcome.expect (xml != nullptr && xml->hasTagName ("VUSKCOMP"), "blob text is not a VUSKCOMP document"))
        return;

    for (const auto& setting : customSettings)
    {
        const auto* child = xml->getChildByAttribute ("id", setting.id);
        const auto stored = child != nullptr ? (float) child->getDoubleAttribute ("value", -1000.0) : -1000.0f;
        outcome.expect (std::abs (stored - setting.value) < 1.0e-3f,
                        juce::String ("blob holds ") + setting.id + " = " + juce::String (stored) + ", set " + juce::String (setting.value));
    }
}

juce::String firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto common = juce::jmin (a.getSize(), b.getSize());

    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return "first difference at byte " + juce::String ((int) i);

    return "sizes " + juce::String ((int) a.getSize()) + " and " + juce::String ((int) b.getSize());
}

/** Save, restore into a fresh instance, compare values, save again and compare bytes. */
juce::MemoryBlock checkRoundTrip (CheckContext& ctx)
{
    auto original = ctx.createPrepared (sampleRate, blockSize);

    if (original == nullptr)
        return {};

    HostedParameters originalParameters (*original, ctx.host.getFormat());

    for (const auto& setting : customSettings)
        originalParameters.setPlain (setting.id, setting.value);

    settle (*original);
    const auto saved = saveState (*original);
    checkPluginBlob (ctx, stateenvelope::unwrap (ctx.host.getFormat(), saved));

    auto restored = ctx.createPrepared (sampleRate, blockSize);

    if (restored == nullptr)
        return {};

    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    settle (*restored);

    HostedParameters restoredParameters (*restored, ctx.host.getFormat());
    const auto before = normalisedValues (originalParameters);
    const auto after = normalisedValues (restoredParameters);

    for (size_t i = 0; i < before.size(); ++i)
        ctx.outcome.expect (std::abs (before[i] - after[i]) <= 1.0e-6f,
                            juce::String (expected::parameters[i].id) + " restored as " + juce::String (after[i], 7) + " (normalised), saved " + juce::String (before[i], 7));

    const auto savedAgain = saveState (*restored);
    ctx.outcome.expect (savedAgain == saved, "saving the restored instance gives different bytes: " + firstDifference (saved, savedAgain));
    return saved;
}

/** Host states that carry garbage to the plug-in itself, through the format's restore path. */
std::vector<std::pair<juce::String, juce::MemoryBlock>> makeGarbage (const juce::MemoryBlock& validPluginBlob)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> blobs;
    juce::Random random (99);

    const auto randomBlock = [&random] (size_t size) {
        juce::MemoryBlock block (size);
        random.fillBitsRandomly (block.getData(), size);
        return block;
    };

    blobs.push_back ({ "empty", {} });
    blobs.push_back ({ "one zero byte", juce::MemoryBlock (1, true) });

    juce::MemoryBlock header (8, true);
    const juce::uint8 magic[] = { 0x56, 0x43, 0x32, 0x21 };
    header.copyFrom (magic, 0, 4);
    blobs.push_back ({ "magic and a zero length", header });

    auto hugeLength = header;
    const juce::uint8 huge[] = { 0xff, 0xff, 0xff, 0x7f };
    hugeLength.copyFrom (huge, 4, 4);
    hugeLength.append ("<VUSKCOMP", 9);
    blobs.push_back ({ "magic, a huge length and a cut tag", hugeLength });

    // The valid blob cut short everywhere inside its text (the last cut still lacks the
    // closing tag), and the text without its binary wrapper.
    const auto textEnd = validPluginBlob.getSize() - 1;

    for (size_t cut = 0; cut + 12 < textEnd; cut += juce::jmax ((size_t) 1, textEnd / 40))
        blobs.push_back ({ "cut at " + juce::String ((int) cut), juce::MemoryBlock (validPluginBlob.getData(), cut) });

    blobs.push_back ({ "text without wrapper",
                       juce::MemoryBlock (static_cast<const char*> (validPluginBlob.getData()) + 8, textEnd - 8) });

    for (int i = 0; i < 200; ++i)
    {
        auto block = randomBlock ((size_t) random.nextInt ({ 1, 4096 }));

        // Half of them start like a real blob, so that they get past the magic test.
        if (i % 2 == 0 && block.getSize() >= 8)
            block.copyFrom (magic, 0, 4);

        blobs.push_back ({ "random #" + juce::String (i) + " (" + juce::String ((int) block.getSize()) + " bytes)", block });
    }

    blobs.push_back ({ "1 MiB random", randomBlock (1 << 20) });

    // A blob behind a trailer such as JUCE's VST3 wrapper appends (8 zero bytes, private
    // data, its size, "JUCEPrivateData") whose size lies: nothing may be read outside the
    // state for it. The blob's magic is broken, so no format restores it.
    auto unreadable = validPluginBlob;
    unreadable[0] = 0;
    for (const auto claimed : { (juce::int64) validPluginBlob.getSize() + 100, ((juce::int64) 1 << 40) + 16, (juce::int64) -1 })
    {
        juce::MemoryOutputStream withTrailer;
        withTrailer.write (unreadable.getData(), unreadable.getSize());
        withTrailer.writeInt64 (0);
        withTrailer.writeInt64 (claimed);
        withTrailer << "JUCEPrivateData";
        blobs.push_back ({ "a trailer claiming " + juce::String (claimed) + " bytes of private data", withTrailer.getMemoryBlock() });
    }

    return blobs;
}

void checkGarbage (CheckContext& ctx, const juce::MemoryBlock& validHostState)
{
    auto instance = ctx.createPrepared (sampleRate, blockSize);

    if (instance == nullptr)
        return;

    const auto format = ctx.host.getFormat();
    HostedParameters parameters (*instance, format);
    auto valuesBefore = normalisedValues (parameters);
    BlockProcessor processor (*instance, blockSize);
    int restores = 0, dirty = 0, changed = 0;

    const auto restoreAndProcess = [&] (const juce::String& name, const juce::MemoryBlock& hostState, bool mustChangeNothing) {
        instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
        ++restores;

        auto signal = signals::noise (2, blockSize, 0.3f, restores);
        processor.process (signal, blockSize);

        if (! signals::scan (signal).isClean() && ++dirty <= 3)
            ctx.outcome.fail ("after restoring '" + name + "' the output is " + signals::describe (signals::scan (signal)));

        if (! mustChangeNothing)
            return;

        // Garbage must change nothing; name the first blobs that did.
        const auto now = normalisedValues (parameters);

        for (size_t i = 0; i < now.size(); ++i)
        {
            if (std::abs (now[i] - valuesBefore[i]) > 1.0e-6f)
            {
                if (++changed <= 3)
                    ctx.outcome.fail ("restoring '" + name + "' changed " + expected::parameters[i].id + " from " + juce::String (valuesBefore[i], 7) + " to " + juce::String (now[i], 7) + " (normalised)");

                for (const auto& p : expected::parameters)
                    parameters.setPlain (p.id, p.defaultValue);

                processor.process (signal, blockSize);
                break;
            }
        }
    };

    // Garbage straight at the host. The host's wrapper must survive it; it may still find a
    // whole plug-in state in a host document cut after its payload (JUCE's XML reader
    // accepts a document cut inside its closing tags), so values may change here.
    for (const auto& [name, blob] : makeGarbage (validHostState))
        restoreAndProcess ("host-level " + name, blob, false);

    // Garbage inside a well-formed host state: it reaches the plug-in's own restore, which
    // must ignore all of it. The host state around it is one saved at the values in place, as
    // an LV2 host state carries the control port values beside the plug-in's blob.
    for (const auto& p : expected::parameters)
        parameters.setPlain (p.id, p.defaultValue);

    settle (*instance);
    valuesBefore = normalisedValues (parameters);
    const auto validPluginBlob = stateenvelope::unwrap (format, validHostState);
    const auto hostStateAtDefaults = saveState (*instance);

    for (const auto& [name, blob] : makeGarbage (validPluginBlob))
    {
        const auto hostState = stateenvelope::rewrap (format, hostStateAtDefaults, blob);

        if (! ctx.outcome.expect (! hostState.isEmpty(), "could not wrap a blob into a " + ctx.host.getFormatName() + " state"))
            return;

        restoreAndProcess (name, hostState, true);
    }

    settle (*instance);

    // Whatever the host-level garbage did, the plug-in-level garbage changed nothing (checked
    // above); the instance still works.
    auto signal = signals::noise (2, 8 * blockSize, 0.3f, 77);
    processor.process (signal, blockSize);
    const auto result = signals::scan (signal);
    ctx.outcome.expect (result.isClean() && result.rms > 1.0e-3, "after all garbage: " + signals::describe (result));

    // And a real state still restores afterwards.
    instance->setStateInformation (validHostState.getData(), (int) validHostState.getSize());
    settle (*instance);
    ctx.outcome.expect (std::abs (parameters.getPlain (ID::input) - 37.5f) < 0.05f,
                        "a valid state after the garbage restores input as " + juce::String (parameters.getPlain (ID::input)));

    ctx.outcome.note (juce::String (restores) + " garbage restores");
}
} // namespace

void checkState (CheckContext& ctx)
{
    const auto saved = checkRoundTrip (ctx);

    if (! saved.isEmpty())
        checkGarbage (ctx, saved);
}

} // namespace vuskcomp::harness
