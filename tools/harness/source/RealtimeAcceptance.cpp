#include "RealtimeAcceptance.h"

#include "StackDescription.h"

namespace vuskcomp::harness
{

namespace
{
// The direct caller, and the frame after it (a call through the dynamic loader's TLS code
// has the loader's own malloc shim in between).
constexpr int framesMatched = 2;
constexpr int framesSearchedForOurCode = 24;

/** True when the demangled symbol is the function called name, whatever the return type
    or template arguments around it ("void a::b<float>(int)" names "a::b"). */
bool namesFunction (const juce::String& symbol, const juce::String& name)
{
    const auto at = symbol.indexOf (name);

    if (at < 0 || (at > 0 && symbol[at - 1] != ' '))
        return false;

    const auto next = symbol[at + name.length()];
    return next == 0 || next == '(' || next == '<';
}

bool passesThroughOurCode (const juce::StringArray& symbols)
{
    // The harness shares the product's root namespace; its own frames are not the plug-in's.
    for (const auto& symbol : symbols)
        if (const auto pluginPart = symbol.replace ("vuskcomp::harness::", "");
            pluginPart.contains ("VuskCompAudioProcessor") || pluginPart.contains ("vuskcomp::"))
            return true;

    return false;
}
} // namespace

RealtimeAcceptance RealtimeAcceptance::fromFile (const juce::File& file)
{
    RealtimeAcceptance acceptance;

    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
    {
        if (line.trim().isEmpty() || line.trim().startsWithChar ('#'))
            continue;

        const auto fields = juce::StringArray::fromTokens (line, "|", "");

        if (fields.size() >= 3)
            acceptance.entries.push_back ({ fields[0].trim(), fields[1].trim(), fields[2].trim() });
    }

    return acceptance;
}

juce::String RealtimeAcceptance::findReason (const realtimetrap::Violation& violation) const
{
    if (entries.empty())
        return {};

    const auto symbols = stackdescription::symbols (violation, framesSearchedForOurCode);

    if (passesThroughOurCode (symbols))
        return {};

    // The direct caller decides; the frame after it only when no entry names the caller.
    for (int i = 0; i < juce::jmin (framesMatched, symbols.size()); ++i)
        for (const auto& entry : entries)
            if (entry.function == violation.function && namesFunction (symbols[i], entry.callerName))
                return entry.reason;

    return {};
}

} // namespace vuskcomp::harness
