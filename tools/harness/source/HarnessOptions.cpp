#include "HarnessOptions.h"

#include "Checks.h"

namespace vuskcomp::harness
{

juce::String HarnessOptions::usage()
{
    juce::String text;
    text << "usage: vuskcomp-harness --format VST3|LV2 --plugin BUNDLE [--check NAME]...\n"
         << "                        [--realtime-accepted FILE | --strict-realtime] [--presets DIR]\n"
         << "       vuskcomp-harness --list\n\n"
         << "Loads the plug-in bundle through JUCE's plug-in hosting and runs host-side checks,\n"
         << "one result line per check. Exit code 0 only when every check passes.\n\nChecks:\n";

    for (const auto& check : getAllChecks())
        text << "  " << juce::String (check.name).paddedRight (' ', 12) << check.summary << "\n";

    return text;
}

std::optional<HarnessOptions> HarnessOptions::parse (const juce::StringArray& args, juce::String& error)
{
    HarnessOptions options;
    bool formatGiven = false;

    const auto reject = [&error] (const juce::String& problem) {
        error = problem;
        return std::optional<HarnessOptions>();
    };

    const auto isKnownCheck = [] (const juce::String& name) {
        for (const auto& check : getAllChecks())
            if (name == check.name)
                return true;
        return false;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto hasValue = i + 1 < args.size();

        if (arg == "--list")
        {
            options.listOnly = true;
        }
        else if (arg == "--format" && hasValue)
        {
            const auto value = args[++i];

            if (value.equalsIgnoreCase ("VST3"))
                options.format = PluginHost::Format::vst3;
            else if (value.equalsIgnoreCase ("LV2"))
                options.format = PluginHost::Format::lv2;
            else
                return reject ("unknown format '" + value + "'");

            formatGiven = true;
        }
        else if (arg == "--plugin" && hasValue)
        {
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        }
        else if (arg == "--realtime-accepted" && hasValue)
        {
            options.realtimeAccepted = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        }
        else if (arg == "--presets" && hasValue)
        {
            options.presets = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        }
        else if (arg == "--strict-realtime")
        {
            options.realtimeAccepted = juce::File();
        }
        else if (arg == "--check" && hasValue)
        {
            const auto name = args[++i];

            if (! isKnownCheck (name))
                return reject ("unknown check '" + name + "'");

            options.checks.add (name);
        }
        else
        {
            return reject ("unexpected argument '" + arg + "'");
        }
    }

    if (! options.listOnly && (! formatGiven || options.plugin == juce::File()))
        return reject ("--format and --plugin are required");

    return options;
}

} // namespace vuskcomp::harness
