#include "BlockProcessing.h"
#include "Checks.h"
#include "ExpectedPlugin.h"
#include "HostedParameters.h"
#include "Signals.h"
#include "presets/FactoryPresets.h"

namespace vuskcomp::harness
{

namespace
{
void checkLoadedFromBundle (CheckContext& ctx)
{
    const auto inBundle = ctx.host.getMappedBinariesInBundle();
    ctx.outcome.expect (! inBundle.isEmpty(), "no binary from inside " + ctx.host.getBundle().getFullPathName() + " is mapped into the process");

    for (const auto& path : inBundle)
        ctx.outcome.note ("mapped " + path);

    for (const auto& other : ctx.host.getMappedLookalikesOutsideBundle())
        ctx.outcome.fail ("a copy from outside the bundle is mapped too: " + other);
}

void checkHostFacts (CheckContext& ctx, juce::AudioPluginInstance& instance)
{
    auto& outcome = ctx.outcome;
    outcome.expect (instance.getName() == expected::productName, "name is '" + instance.getName() + "'");
    outcome.expect (! instance.acceptsMidi(), "accepts MIDI");
    outcome.expect (! instance.producesMidi(), "produces MIDI");
    outcome.expect (! instance.isMidiEffect(), "is a MIDI effect");
    outcome.expect (! ctx.host.getDescription().isInstrument, "is described as an instrument");

    // The processor's single program reaches a VST3 host as one program of the product's name
    // (or none: the format has no list of one). An LV2 host lists the bundle's presets, which
    // are the factory presets, as its programs: exactly those, and no dead one for the single
    // program.
    const auto numPrograms = instance.getNumPrograms();
    juce::StringArray programNames;
    for (int i = 0; i < numPrograms; ++i)
        programNames.add (instance.getProgramName (i));

    if (ctx.isVst3())
    {
        outcome.expect (numPrograms <= 1, juce::String (numPrograms) + " programs");
        for (const auto& name : programNames)
            outcome.expect (name == expected::productName, "a program is named '" + name + "'");
    }
    else
    {
        juce::StringArray presetNames;
        for (const auto& preset : presets::factoryPresets())
            presetNames.add (preset.name);
        programNames.sort (false);
        presetNames.sort (false);
        outcome.expect (programNames == presetNames, "the programs are [" + programNames.joinIntoString (", ") + "], the factory presets [" + presetNames.joinIntoString (", ") + "]");
    }

    outcome.note (juce::String (numPrograms) + " program(s), name '" + instance.getName() + "', manufacturer '" + ctx.host.getDescription().manufacturerName + "'");
}

/** LV2 has no value-to-text function: the host shows the port's number (mix in percent), or
    the label of a scale point for the ratio ("4:1") and of the toggles. */
bool defaultTextMatches (bool isVst3, const expected::Parameter& p, const juce::String& text)
{
    if (isVst3)
        return text == juce::String::fromUTF8 (p.defaultText);

    const juce::String id (p.id);

    if (id == ID::ratio)
        return text == juce::String::fromUTF8 (p.defaultText) + ":1";

    if (id == ID::trim || id == ID::active)
        return text == juce::String::fromUTF8 (p.defaultText);

    const auto portDefault = id == ID::mix ? p.defaultValue * 100.0f : p.defaultValue;
    return text.containsOnly ("-0123456789.e") && std::abs (text.getFloatValue() - portDefault) < 1.0e-3f;
}

void checkParameters (CheckContext& ctx, juce::AudioPluginInstance& instance)
{
    auto& outcome = ctx.outcome;
    const auto& all = instance.getParameters();
    const HostedParameters hosted (instance, ctx.host.getFormat());

    if (! outcome.expect (hosted.getMissing().isEmpty(), "missing parameters: " + hosted.getMissing().joinIntoString (", ")))
        return;

    // VST3 keeps the plug-in's order: the eight come first. An LV2 plug-in's parameters are
    // an unordered set of properties, which JUCE's host lists by URI. Either format may add
    // a host bypass of its own.
    for (int i = 0; i < all.size(); ++i)
    {
        auto* parameter = all[i];
        const auto name = parameter->getName (256);

        if (ctx.isVst3() && i < expected::numParameters)
        {
            outcome.expect (name == expected::parameters[(size_t) i].name,
                            "parameter " + juce::String (i) + " is '" + name + "', expected '" + expected::parameters[(size_t) i].name + "'");
            continue;
        }

        if (parameter == instance.getBypassParameter())
        {
            outcome.note ("the format adds its own bypass parameter '" + name + "' at index " + juce::String (i));
            continue;
        }

        outcome.expect (! ctx.isVst3() && hosted.isOneOfTheEight (parameter),
                        "unexpected extra parameter " + juce::String (i) + " '" + name + "'");
    }

    if (! ctx.isVst3())
        outcome.note ("LV2 parameters are an unordered set; this host lists them by URI");

    for (const auto& p : expected::parameters)
    {
        auto* parameter = hosted.find (p.id);
        const auto expectedDefault = hosted.toHostNormalised (p.id, p.defaultValue);
        const auto defaultValue = parameter->getDefaultValue();
        const auto defaultText = parameter->getText (defaultValue, 256);

        outcome.expect (std::abs (defaultValue - expectedDefault) < 1.0e-4f,
                        juce::String (p.id) + " default is " + juce::String (defaultValue, 6) + " (normalised), expected " + juce::String (expectedDefault, 6));
        outcome.expect (std::abs (parameter->getValue() - expectedDefault) < 1.0e-4f,
                        juce::String (p.id) + " starts at " + juce::String (parameter->getValue(), 6) + " (normalised), expected its default " + juce::String (expectedDefault, 6));
        outcome.expect (defaultTextMatches (ctx.isVst3(), p, defaultText),
                        juce::String (p.id) + " default text is '" + defaultText + "', expected '" + juce::String::fromUTF8 (p.defaultText) + "'");
        outcome.expect (parameter->isAutomatable(), juce::String (p.id) + " is not automatable");

        // LV2 names each parameter by a URI made from its ID; VST3 uses a number.
        if (! ctx.isVst3())
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                outcome.expect (withId->getParameterID().endsWith (juce::String (":") + p.id),
                                juce::String (p.id) + " has the LV2 URI " + withId->getParameterID());
    }
}

/** VST3 reports the latency from prepareToPlay on. An LV2 plug-in reports it through its
    latency output port, which it writes in run(): the host knows it after the first block. */
void checkReportedLatency (CheckContext& ctx, juce::AudioPluginInstance& instance)
{
    if (ctx.isVst3())
    {
        ctx.outcome.expect (instance.getLatencySamples() == expected::latencySamples,
                            "latency after prepareToPlay is " + juce::String (instance.getLatencySamples()) + ", expected " + juce::String (expected::latencySamples));
        return;
    }

    const auto beforeRun = instance.getLatencySamples();
    auto block = signals::silence (2, 512);
    BlockProcessor (instance, 512).process (block, 512);

    ctx.outcome.expect (instance.getLatencySamples() == expected::latencySamples,
                        "latency after prepareToPlay and one block is " + juce::String (instance.getLatencySamples()) + ", expected " + juce::String (expected::latencySamples));
    ctx.outcome.note ("LV2 latency port: " + juce::String (beforeRun) + " after prepareToPlay, " + juce::String (instance.getLatencySamples()) + " after the first run()");
}
} // namespace

void checkIdentity (CheckContext& ctx)
{
    auto instance = ctx.createPrepared (48000.0, 512);

    if (instance == nullptr)
        return;

    checkLoadedFromBundle (ctx);
    checkHostFacts (ctx, *instance);
    checkParameters (ctx, *instance);
    checkReportedLatency (ctx, *instance);
    ctx.outcome.expect (juce::exactlyEqual (instance->getTailLengthSeconds(), 0.0),
                        "tail is " + juce::String (instance->getTailLengthSeconds()) + " s");
}

} // namespace vuskcomp::harness
