/*
 * Generates the Turtle text for the factory presets and puts it into a bundle that already has a
 * manifest for the plug-in. The manifest is checked and extended first, then presets.ttl is
 * written whole. Both texts take their subjects from presetUri, which is what ties a manifest
 * entry to its full description. Running it again replaces the earlier output.
 */
#include "Lv2PresetFiles.h"

#include "presets/FactoryPresets.h"

namespace vuskcomp::presets
{

namespace
{
// writeLv2Presets cuts the manifest at this line, so everything after it counts as generated. If
// the wording changes, entries written under the old wording are no longer found and stay in the
// file.
const juce::String manifestMarker = "# The factory presets, written by vuskcomp-presets.";

juce::String quoted (const juce::String& text)
{
    // Backslashes must be doubled before quotes are escaped; the other way round, the backslash
    // added for a quote would itself be doubled and the quote would end the literal early.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

juce::String presetUri (const juce::String& pluginUri, const FactoryPreset& preset)
{
    // Spaces and underscores become hyphens and other characters outside the set are dropped: "Mix
    // & Glue" gives "mix--glue". Names must still differ after this, and renaming a preset changes
    // its URI.
    const auto slug = juce::String (preset.name).toLowerCase().replaceCharacters (" _", "--").retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789-");
    return pluginUri + ":preset:" + slug;
}

/** Each control port's value for the preset, as the port carries it (a percentage for mix);
    the processor describes the ports. */
juce::String portValues (const FactoryPreset& preset, VuskCompAudioProcessor& processor)
{
    juce::StringArray ports;
    for (const auto& [id, value] : plainValuesOf (preset))
    {
        // The pointer is used unchecked, so every id in a preset must be a parameter of the
        // processor.
        auto* parameter = processor.apvts.getParameter (id);
        // With a scale of 100, a plain value of 0.5 is written as 50.000000; the last argument
        // below keeps exponents out.
        const auto portValue = value * processor.describeControlPort (*parameter).scale;
        ports.add ("\t\tlv2:symbol \"" + juce::String (id) + "\" ;\n\t\tpset:value " + juce::String (portValue, 6, false) + "\n");
    }
    // The separator closes one port's brackets and opens the next, so the outer text supplies just
    // the first and the last.
    return "\tlv2:port [\n" + ports.joinIntoString ("\t] , [\n") + "\t] .\n";
}

juce::String presetsTurtle (const juce::String& pluginUri)
{
    juce::String text = "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
    // It only describes the ports, so one instance serves all presets and none is applied to it.
    VuskCompAudioProcessor processor;
    for (const auto& preset : factoryPresets())
        text << "\n<" << presetUri (pluginUri, preset) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << "\trdfs:label " << quoted (preset.name) << " ;\n"
             << "\trdfs:comment " << quoted (preset.purpose) << " ;\n"
             << portValues (preset, processor);
    return text;
}

juce::String manifestEntries (const juce::String& pluginUri)
{
    // The newline before the marker is part of what the next run cuts off, so blank lines do not
    // pile up.
    juce::String text = "\n" + manifestMarker + "\n";
    for (const auto& preset : factoryPresets())
        text << "\n<" << presetUri (pluginUri, preset) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << "\trdfs:label " << quoted (preset.name) << " ;\n"
             << "\trdfs:seeAlso <presets.ttl> .\n";
    return text;
}
} // namespace

bool writeLv2Presets (const juce::File& bundle, const juce::String& pluginUri, juce::String& error)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl");
    const auto existing = manifest.loadFileAsString();
    // A missing manifest loads as empty text and ends here too. The angle brackets keep a longer
    // URI with the same beginning from matching.
    if (! existing.contains ("<" + pluginUri + ">"))
    {
        error = manifest.getFullPathName() + " does not describe " + pluginUri;
        return false;
    }

    // The manifest's own prefixes name pset, lv2 and rdfs.
    const auto withoutOldEntries = existing.upToFirstOccurrenceOf ("\n" + manifestMarker, false, false);
    if (! manifest.replaceWithText (withoutOldEntries + manifestEntries (pluginUri), false, false, "\n"))
    {
        error = "cannot write " + manifest.getFullPathName();
        return false;
    }

    const auto presets = bundle.getChildFile ("presets.ttl");
    if (! presets.replaceWithText (presetsTurtle (pluginUri), false, false, "\n"))
    {
        error = "cannot write " + presets.getFullPathName();
        return false;
    }
    return true;
}
} // namespace vuskcomp::presets
