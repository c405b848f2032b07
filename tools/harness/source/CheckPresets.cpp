/*
 * Checks that the VST3 preset files load through the host and bring the parameters to the values
 * of the factory table, and that damaged files leave the parameters alone. Preset bytes pass
 * through JUCE's VST3 client visitor, and the results are read back through the hosted parameters.
 * Before a load the parameters are moved away from the preset, so that a load without effect shows
 * up. One instance serves the whole run, and the first preset file that can be read is the source
 * of the damaged ones. Under LV2 the check is skipped.
 */
#include "Checks.h"
#include "HostedParameters.h"
#include "presets/FactoryPresets.h"

#include <functional>

namespace vuskcomp::harness
{

namespace
{
/** Runs f with the instance's VST3 side; false when it has none. JUCE hands the visitor a
    temporary, so all work happens inside the call. */
bool withVst3Client (juce::AudioPluginInstance& instance, const std::function<void (const juce::ExtensionsVisitor::VST3Client&)>& f)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        explicit Visitor (const std::function<void (const VST3Client&)>& fn) : f (fn) {}
        void visitVST3Client (const VST3Client& client) override
        {
            f (client);
            visited = true;
        }
        // A reference is enough: the visitor lives only until withVst3Client returns, and the
        // caller's function outlives that.
        const std::function<void (const VST3Client&)>& f;
        bool visited = false;
    } visitor { f };

    instance.getExtensions (visitor);
    return visitor.visited;
}

// A missing VST3 side reads as a failed load, because loaded stays false when the visitor is never
// called. The messages are pumped before returning, so callers read the parameters only after
// that.
bool loadPreset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& data)
{
    bool loaded = false;
    withVst3Client (instance, [&] (const auto& client) { loaded = client.setPreset (data); });
    pumpMessages (30);
    return loaded;
}

/** The half step each value is stored to: what separates two values the table can hold. */
float toleranceFor (const char* id)
{
    const juce::String name (id);
    if (name == ID::mix)
        return 0.0005f;
    if (name == ID::attack || name == ID::release)
        return 0.5f;
    // An ID not named here gets 0, and since the caller compares with <=, its value must then come
    // back exactly.
    return name == ID::input || name == ID::output ? 0.05f : 0.0f;
}

/** Every parameter away from the preset's value, so that a preset that is not applied shows. */
void setAwayFrom (HostedParameters& parameters, const presets::FactoryPreset& preset)
{
    for (const auto& [id, value] : presets::plainValuesOf (preset))
    {
        const auto* p = parameters.find (id);
        // Goes to the far end of the range, at least half the normalised range away: 0.3 moves to
        // 1, while 0.5 and above move to 0. Choosing by the normalised value makes this work for
        // any range or unit.
        const auto normalised = p != nullptr ? parameters.toHostNormalised (id, value) : 0.0f;
        parameters.setPlain (id, parameters.toPlain (id, normalised < 0.5f ? 1.0f : 0.0f));
    }
    pumpMessages (30);
}

std::vector<float> plainValues (const HostedParameters& parameters)
{
    std::vector<float> values;
    // The first factory preset supplies only the IDs and their order; its values are ignored. The
    // fixed order lets two results be compared element by element.
    for (const auto& [id, value] : presets::plainValuesOf (presets::factoryPresets()[0]))
        values.push_back (parameters.getPlain (id));
    return values;
}

/** Damaged and foreign versions of a good preset file. */
std::vector<std::pair<juce::String, juce::MemoryBlock>> makeBadPresets (const juce::MemoryBlock& good)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> bad;
    // Works on a fresh copy per call, so each bad preset made with it carries a single damaged
    // field.
    const auto withInt64At = [&good] (size_t offset, juce::int64 value) {
        auto copy = good;
        copy.copyFrom (&value, (int) offset, sizeof (value));
        return copy;
    };

    bad.push_back ({ "empty", {} });
    // The cuts fall inside the header (4), just before its list offset (40), right after the full
    // header (48) and further into the data; the last one drops a single byte.
    for (size_t cut : { (size_t) 4, (size_t) 40, (size_t) 48, (size_t) 60, good.getSize() / 2, good.getSize() - 1 })
        bad.push_back ({ "cut to " + juce::String ((int) cut) + " bytes", juce::MemoryBlock (good.getData(), cut) });

    // Byte 8 is the first character of the class ID, after the 4-byte tag and the 4-byte version.
    // The choice between A and B makes sure it really changes.
    auto foreign = good;
    foreign[8] = foreign[8] == 'A' ? 'B' : 'A';
    bad.push_back ({ "another plug-in's class ID", foreign });

    // The header keeps the chunk list's position at byte 40. The list opens with a 4-byte tag and
    // a 4-byte count, so its first entry starts at +8: a 4-byte chunk ID, then the offset at +12
    // and the size at +20.
    const auto listOffset = (size_t) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (good.getData()) + 40);
    bad.push_back ({ "a list offset past the end", withInt64At (40, (juce::int64) 1 << 40) });
    bad.push_back ({ "a negative list offset", withInt64At (40, -8) });
    bad.push_back ({ "a chunk offset past the end", withInt64At (listOffset + 12, (juce::int64) 1 << 40) });
    bad.push_back ({ "a chunk size past the end", withInt64At (listOffset + 20, (juce::int64) 1 << 40) });
    bad.push_back ({ "a negative chunk size", withInt64At (listOffset + 20, -100) });

    auto damagedState = good;
    damagedState[48] = 0; // the state's magic number
    bad.push_back ({ "a state that is no state of ours", damagedState });

    // The fixed seed gives the same bytes in every run. Only the first 40 bytes are restored, so
    // the list offset behind them is already random.
    juce::MemoryBlock random (good.getSize());
    juce::Random (5).fillBitsRandomly (random.getData(), random.getSize());
    random.copyFrom (good.getData(), 0, 40);
    bad.push_back ({ "random bytes behind a good header", random });
    return bad;
}
} // namespace

void checkPresets (CheckContext& ctx)
{
    if (! ctx.isVst3())
    {
        ctx.outcome.skip ("the LV2 presets live in the bundle and are read by a lilv host");
        return;
    }

    auto instance = ctx.createPrepared (48000.0, 256);
    if (instance == nullptr)
        return;

    HostedParameters parameters (*instance, ctx.host.getFormat());
    juce::MemoryBlock hostPreset;
    withVst3Client (*instance, [&] (const auto& client) { hostPreset = client.getPreset(); });
    // The header comparison below reads 40 bytes from this block, so a shorter one must not get
    // past here.
    if (! ctx.outcome.expect (hostPreset.getSize() > 48, "the host wrote no preset of the plug-in"))
        return;

    juce::MemoryBlock firstPreset;
    for (const auto& preset : presets::factoryPresets())
    {
        const auto file = ctx.presets.getChildFile (juce::String (preset.name) + ".vstpreset");
        juce::MemoryBlock data;
        if (! ctx.outcome.expect (file.loadFileAsData (data) && data.getSize() > 48, "no preset file " + file.getFullPathName()))
            continue;
        if (firstPreset.isEmpty())
            firstPreset = data;

        // The comparison stops at byte 40 because the list offset that follows depends on how much
        // data the file holds.
        ctx.outcome.expect (std::memcmp (data.begin(), hostPreset.begin(), 40) == 0,
                            file.getFileName() + ": header and class ID differ from what the host writes");

        setAwayFrom (parameters, preset);
        if (! ctx.outcome.expect (loadPreset (*instance, data), "the host did not load " + file.getFileName()))
            continue;

        for (const auto& [id, value] : presets::plainValuesOf (preset))
            ctx.outcome.expect (std::abs (parameters.getPlain (id) - value) <= toleranceFor (id),
                                file.getFileName() + ": " + id + " is " + juce::String (parameters.getPlain (id)) + ", the table says " + juce::String (value));
    }

    // The damaged files are all derived from this one, so without it there is nothing more to
    // test.
    if (firstPreset.isEmpty())
        return;

    // Outside files are hostile: a damaged or foreign one changes nothing.
    const auto& reference = presets::factoryPresets()[0];
    for (const auto& [name, data] : makeBadPresets (firstPreset))
    {
        setAwayFrom (parameters, reference);
        // Taken after the move, through the same conversion as the later reading, so an exact
        // comparison of floats is sound here.
        const auto before = plainValues (parameters);
        // The result is ignored on purpose: whether the host reports success or failure, only a
        // changed parameter counts.
        loadPreset (*instance, data);
        ctx.outcome.expect (plainValues (parameters) == before, "loading a preset file with " + name + " changed the parameters");
    }

    // The same instance has taken all the damaged files by now, so this shows that it still
    // accepts a good one.
    setAwayFrom (parameters, reference);
    ctx.outcome.expect (loadPreset (*instance, firstPreset), "after the damaged files, a good preset no longer loads");
    ctx.outcome.note (juce::String ((int) presets::factoryPresets().size()) + " presets applied");
}

} // namespace vuskcomp::harness
