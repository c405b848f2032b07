/*
 * Turns the command line into a HarnessOptions in one pass from left to right, and writes the
 * usage text and the arguments handed on to a child process. The limits of a single value are
 * checked where it is read; rules that involve several arguments wait until the loop has seen them
 * all. The first problem ends the parse with a message and a null result. The usage text and the
 * check on names both read getAllChecks, so a check added there is listed and accepted without a
 * change here.
 */
#include "HarnessOptions.h"

#include "Checks.h"

namespace vuskcomp::harness
{

juce::String HarnessOptions::usage()
{
    juce::String text;
    text << "usage: vuskcomp-harness --format VST3|LV2 --plugin BUNDLE [--check NAME]...\n"
         << "                        [--realtime-accepted FILE | --strict-realtime] [--presets DIR]\n"
         << "       vuskcomp-harness --list\n"
         << "       vuskcomp-harness --bench [--vst3 BUNDLE] [--lv2 BUNDLE] [--rounds N] [--seconds S] [--instances N]\n"
         << "                        [--earlier-vst3 BUNDLE] [--only NAME]... [--row RATE/BLOCK]... [--tracks N]\n\n"
         << "Loads the plug-in bundle through JUCE's plug-in hosting and runs host-side checks,\n"
         << "one result line per check. Exit code 0 only when every check passes.\n"
         << "--bench runs ours and the Debian LV2 compressors alternately and prints x real time,\n"
         << "the ratios and the memory per instance; a peer that is not installed is skipped.\n\nChecks:\n";

    // Names are padded to 12 columns so that the summaries line up. Checks with runsOnlyWhenNamed
    // are listed too, since --check accepts them.
    for (const auto& check : getAllChecks())
        text << "  " << juce::String (check.name).paddedRight (' ', 12) << check.summary << "\n";

    return text;
}

// A repeated single-value option overwrites the earlier one, while --check, --row and --only add
// to their lists. On success error is left as it was.
std::optional<HarnessOptions> HarnessOptions::parse (const juce::StringArray& args, juce::String& error)
{
    HarnessOptions options;
    // The format field starts out as VST3, so it can't tell whether --format was given; this flag
    // can.
    bool formatGiven = false;

    // Sets the message and yields the empty optional in one expression, so that a branch can fail
    // with a single return.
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
        // Guards each args[++i] below. An option that needs a value but stands last matches no
        // branch and ends up in the final else as an unexpected argument.
        const auto hasValue = i + 1 < args.size();
        // The next argument as a path, relative to the working folder.
        const auto takeFile = [&] { return juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]); };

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
            // takeFile also moves i past the value. An absolute path comes through getChildFile
            // unchanged.
            options.plugin = takeFile();
        }
        else if (arg == "--realtime-accepted" && hasValue)
        {
            options.realtimeAccepted = takeFile();
        }
        else if (arg == "--presets" && hasValue)
        {
            options.presets = takeFile();
        }
        else if (arg == "--strict-realtime")
        {
            // The empty file replaces the built-in default list. Of this option and
            // --realtime-accepted, the later one wins.
            options.realtimeAccepted = juce::File();
        }
        else if (arg == "--check" && hasValue)
        {
            const auto name = args[++i];

            if (! isKnownCheck (name))
                return reject ("unknown check '" + name + "'");

            options.checks.add (name);
        }
        else if (arg == "--bench")
        {
            options.bench = true;
        }
        else if (arg == "--vst3" && hasValue)
        {
            options.benchVst3 = takeFile();
        }
        else if (arg == "--earlier-vst3" && hasValue)
        {
            options.benchEarlierVst3 = takeFile();
        }
        else if (arg == "--lv2" && hasValue)
        {
            options.benchLv2 = takeFile();
        }
        else if (arg == "--rounds" && hasValue)
        {
            options.benchRounds = args[++i].getIntValue();

            // Text without a leading number reads as 0, so it is rejected here as well.
            if (options.benchRounds < 1 || options.benchRounds > 100)
                return reject ("--rounds takes 1 to 100");
        }
        else if (arg == "--seconds" && hasValue)
        {
            options.benchSeconds = args[++i].getDoubleValue();

            // Written as a negated range so that NaN, which fails every comparison, is rejected
            // too.
            if (! (options.benchSeconds >= 0.1 && options.benchSeconds <= 3600.0))
                return reject ("--seconds takes 0.1 to 3600");
        }
        else if (arg == "--instances" && hasValue)
        {
            options.benchInstances = args[++i].getIntValue();

            if (options.benchInstances < 0 || options.benchInstances > 256)
                return reject ("--instances takes 0 to 256");
        }
        else if (arg == "--tracks" && hasValue)
        {
            options.benchTracks = args[++i].getIntValue();

            if (options.benchTracks < 1 || options.benchTracks > 64)
                return reject ("--tracks takes 1 to 64");
        }
        else if (arg == "--row" && hasValue)
        {
            const auto row = args[++i];
            const auto rate = row.upToFirstOccurrenceOf ("/", false, false).getDoubleValue();
            const auto block = row.fromFirstOccurrenceOf ("/", false, false).getIntValue();

            // "48000/512" splits into 48000 and 512. Without a slash the block part is empty and
            // reads as 0, which the lower limit rejects.
            if (! (rate >= 8000.0 && rate <= 384000.0) || block < 1 || block > 8192)
                return reject ("--row takes RATE/BLOCK, 8000 to 384000 Hz and 1 to 8192 samples");

            // The text itself is kept; the two numbers above serve only to check it.
            options.benchRows.add (row);
        }
        else if (arg == "--only" && hasValue)
        {
            options.benchOnly.add (args[++i]);
        }
        else if (arg == "--bench-memory" && hasValue)
        {
            // Left out of the usage text, because the benchmark passes it to its own child
            // process.
            options.benchMemorySubject = args[++i];
        }
        else
        {
            return reject ("unexpected argument '" + arg + "'");
        }
    }

    // Checked after the loop because --instances may follow --bench-memory. The cost of each
    // further instance needs at least one beyond the first.
    if (options.benchMemorySubject.isNotEmpty() && options.benchInstances < 2)
        return reject ("--bench-memory needs at least 2 instances");

    // Listing, the benchmark and its memory child do without --format and --plugin; a run of the
    // checks needs both.
    if (! options.listOnly && ! options.bench && options.benchMemorySubject.isEmpty() && (! formatGiven || options.plugin == juce::File()))
        return reject ("--format and --plugin are required");

    return options;
}

// Paths are written in full, so they don't depend on the child's working folder. Rounds, rows and
// the other settings are not passed on.
juce::StringArray HarnessOptions::getBenchSubjectArguments() const
{
    juce::StringArray arguments;

    if (benchVst3 != juce::File())
        arguments.addArray ({ "--vst3", benchVst3.getFullPathName() });

    if (benchLv2 != juce::File())
        arguments.addArray ({ "--lv2", benchLv2.getFullPathName() });

    if (benchEarlierVst3 != juce::File())
        arguments.addArray ({ "--earlier-vst3", benchEarlierVst3.getFullPathName() });

    return arguments;
}

} // namespace vuskcomp::harness
