/*
 * Entry point of the harness: parses the command line, then lists the checks, runs them or runs
 * the benchmark. Checks and benchmarks run inside a JUCE application, which picks up the parsed
 * options from a variable shared in this namespace. Their result becomes the application's return
 * value and so the exit code of the process. Bad usage and listing return earlier, before a
 * private home is made or JUCE is started.
 */
#include "Checks.h"
#include "HarnessOptions.h"
#include "HostedBench.h"
#include "InstanceMemory.h"
#include "PrivateHome.h"
#include "support/RealtimeTrap.h"

#include <algorithm>
#include <iostream>

namespace vuskcomp::harness
{

namespace
{
enum ExitCode
{
    allPassed = 0,
    someFailed = 1,
    badUsage = 2,
    // Nothing failed but something could not run; ctest maps this to "skipped".
    someSkipped = 77
};

void print (const juce::String& line) { std::cout << line << std::endl; }

/** Prints the check's details, then its one result line; returns the outcome. */
Outcome runCheck (const CheckInfo& check, PluginHost& host, const HarnessOptions& options)
{
    Outcome outcome;
    CheckContext context { host, outcome, options.realtimeAccepted, options.presets };
    check.run (context);

    // Detail lines are indented, so a reader that looks for PASS, FAIL or SKIP at the start of a
    // line finds just the result line.
    for (const auto& note : outcome.getNotes())
        print ("  " + juce::String (check.name) + ": " + note);

    for (const auto& failure : outcome.getFailures())
        print ("  " + juce::String (check.name) + ": FAIL " + failure);

    const auto& failures = outcome.getFailures();

    // Failure is tested first, so a check that both failed and asked to be skipped counts as
    // failed. With three failures the line shows the first and "(and 2 more)".
    if (outcome.hasFailed())
        print ("FAIL " + juce::String (check.name) + ": " + failures[0] + (failures.size() > 1 ? " (and " + juce::String (failures.size() - 1) + " more)" : juce::String()));
    else if (outcome.wasSkipped())
        print ("SKIP " + juce::String (check.name) + ": " + outcome.getSkipReason());
    else
        print ("PASS " + juce::String (check.name));

    return outcome;
}

int runChecks (const HarnessOptions& options)
{
    PluginHost host (options.format, options.plugin);
    juce::String error;

    // The scan must succeed before any check runs, because it fills the description that instances
    // are created from.
    if (! host.scan (error))
    {
        print ("FAIL load: " + error);
        return someFailed;
    }

    print ("  loading " + host.getFormatName() + " " + host.getDescription().name + " from " + options.plugin.getFullPathName());

    int failed = 0, skipped = 0;

    for (const auto& check : getAllChecks())
    {
        const auto named = options.checks.contains (check.name);

        // With no names given, every check runs except those marked runsOnlyWhenNamed; with names
        // given, just the named ones run.
        if ((! options.checks.isEmpty() && ! named) || (check.runsOnlyWhenNamed && ! named))
            continue;

        const auto outcome = runCheck (check, host, options);
        failed += outcome.hasFailed() ? 1 : 0;
        skipped += outcome.wasSkipped() ? 1 : 0;
    }

    // A failure outranks a skip, so 77 is returned when something was skipped and nothing failed.
    return failed > 0 ? someFailed : (skipped > 0 ? someSkipped : allPassed);
}

int runBench (const HarnessOptions& options)
{
    const auto subjects = makeBenchSubjects (options.benchVst3, options.benchLv2, options.benchEarlierVst3);

    // This is the child's side of the memory measurement: it handles one subject, matched by its
    // exact name, and returns without running the speed benchmark. It searches the full list, so
    // benchOnly has no effect here.
    if (options.benchMemorySubject.isNotEmpty())
    {
        for (const auto& subject : subjects)
            if (subject.name == options.benchMemorySubject)
                return printInstanceMemory (subject, options.benchInstances);

        return badUsage;
    }

    // Leaving plug-ins out, for a profile of one.
    auto selected = subjects;

    if (! options.benchOnly.isEmpty())
    {
        // Keeps a subject when its name contains at least one of the given parts, ignoring case.
        const auto isKept = [&options] (const BenchSubject& s) {
            for (const auto& part : options.benchOnly)
                if (s.name.containsIgnoreCase (part))
                    return true;
            return false;
        };
        selected.erase (std::remove_if (selected.begin(), selected.end(), [&] (const BenchSubject& s) { return ! isKept (s); }),
                        selected.end());
    }

    BenchSettings settings;
    settings.rounds = options.benchRounds;
    settings.audioSeconds = options.benchSeconds;
    settings.memoryInstances = options.benchInstances;
    settings.tracks = options.benchTracks;

    // Given rows replace the default ones instead of adding to them. "96000/64" becomes a sample
    // rate of 96000.0 and a block size of 64.
    if (! options.benchRows.isEmpty())
    {
        settings.rows.clear();

        for (const auto& row : options.benchRows)
            settings.rows.push_back ({ row.upToFirstOccurrenceOf ("/", false, false).getDoubleValue(),
                                       row.fromFirstOccurrenceOf ("/", false, false).getIntValue() });
    }

    return runHostedBench (selected, settings, options.getBenchSubjectArguments());
}

// Held at namespace scope because JUCE creates the application through a function without
// arguments. runHarness must fill it before JUCE starts, since initialise dereferences it
// unchecked.
std::optional<HarnessOptions> parsedOptions;

/** The harness runs as a JUCE application, like a JUCE-based host: JUCE then sets up X for
    several threads and installs its X error handlers, which plug-in windows rely on. */
class HarnessApplication final : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "vuskcomp-harness"; }
    const juce::String getApplicationVersion() override { return VUSKCOMP_HARNESS_VERSION; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    // Straight from initialise, not from a posted message: the checks pump the message
    // loop themselves, and JUCE's Linux run loop cannot be re-entered from inside one of its
    // own callbacks.
    void initialise (const juce::String&) override
    {
        const auto& options = *parsedOptions;
        // JUCEApplicationBase::main returns this value, which is how the exit code gets back to
        // runHarness. Naming a memory subject selects the benchmark path even without the bench
        // option.
        setApplicationReturnValue (options.bench || options.benchMemorySubject.isNotEmpty() ? runBench (options) : runChecks (options));
        quit();
    }

    void shutdown() override {}
};

juce::JUCEApplicationBase* createHarnessApplication() { return new HarnessApplication(); }
} // namespace

int runHarness (int argc, char** argv)
{
    juce::StringArray args;

    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    parsedOptions = HarnessOptions::parse (args, error);

    if (! parsedOptions.has_value())
    {
        std::cerr << error << "\n\n"
                  << HarnessOptions::usage();
        return badUsage;
    }

    if (parsedOptions->listOnly)
    {
        // Lists the checks that a run without names would perform.
        for (const auto& check : getAllChecks())
            if (! check.runsOnlyWhenNamed)
                print (check.name);

        return allPassed;
    }

    realtimetrap::initialise();
    // Must exist before JUCE starts and plug-ins load, so that they see the new HOME. As a local
    // it outlives the application and removes its folder when runHarness returns.
    PrivateHome home;

    // JUCE calls this function from main to build the application, so it has to be set first.
    juce::JUCEApplicationBase::createInstance = &createHarnessApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}

} // namespace vuskcomp::harness

int main (int argc, char** argv)
{
    return vuskcomp::harness::runHarness (argc, argv);
}
