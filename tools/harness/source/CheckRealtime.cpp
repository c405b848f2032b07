/*
 * Runs the plug-in with a trap armed for blocking calls, such as locks and allocations, and fails
 * when one comes from the plug-in's own binary. A canary module first shows that the trap sees
 * such calls; only then do the scenarios run, one after another. Each phase starts from a cleared
 * trap, processes audio, then lets judge sort the recorded call sites into failing, accepted and
 * host-only and clear the trap again. All phases share that one table, so they must not overlap.
 */
#include "AudioThread.h"
#include "BlockProcessing.h"
#include "CanaryProcessor.h"
#include "Checks.h"
#include "HostedParameters.h"
#include "RealtimeAcceptance.h"
#include "support/RealtimeTrap.h"
#include "Signals.h"
#include "StackDescription.h"

#include <map>
#include <set>

namespace vuskcomp::harness
{

#ifndef VUSKCOMP_HARNESS_CANARY
    // Fallback for a build that does not define the canary's path. checkCanary turns the value
    // into a file and reports a failure if that module does not load.
    #define VUSKCOMP_HARNESS_CANARY ""
#endif

namespace
{
constexpr double sampleRate = 48000.0;
// Shared by both stack listings in judge, so failing and accepted sites are printed to the same
// depth.
constexpr int framesShown = 14;

/** What the trap caught since it was last cleared, by call site, split by where the call
    came from. */
struct Findings
{
    // Counts calls, while the lists below hold call sites: one site hit 200 times adds 200 here
    // and a single index there.
    std::size_t caught = 0;
    std::vector<std::size_t> inModule, elsewhere; // indices of stored call sites
};

// Sorts the stored sites by whether their stack involves modulePrefix. The result holds indices
// into the trap's table, not copies, so it must be used up before the next realtimetrap::clear().
Findings collect (const juce::String& modulePrefix)
{
    Findings findings;
    findings.caught = realtimetrap::getNumCaught();

    // Once the table is full the total keeps rising, but later sites end up in neither list.
    for (std::size_t i = 0; i < realtimetrap::getNumStored(); ++i)
    {
        if (stackdescription::involvesModule (realtimetrap::getStored (i), modulePrefix))
            findings.inModule.push_back (i);
        else
            findings.elsewhere.push_back (i);
    }

    return findings;
}

// Adds up the hits of the given sites: two sites with counts 3 and 5 make 8 calls.
int countCalls (const std::vector<std::size_t>& sites)
{
    int calls = 0;

    for (const auto index : sites)
        calls += realtimetrap::getStored (index).count;

    return calls;
}

/** "pthread_mutex_lock from juce::Something, 200 calls" */
juce::String oneLine (const realtimetrap::Violation& site)
{
    const auto callers = stackdescription::symbols (site, 2);
    auto caller = callers[0].isNotEmpty() ? callers[0] : juce::String ("??");

    // A malloc frame does not tell who wanted the memory, so the next caller out is named instead,
    // if there is one.
    if (caller.contains ("malloc") && callers.size() > 1)
        caller = callers[1];

    return juce::String (site.function) + " from " + caller + ", " + juce::String (site.count) + (site.count == 1 ? " call" : " calls");
}

/** The trap must catch every kind of call from a dlopen'ed binary, or its silence about
    the plug-in would mean nothing. */
bool checkCanary (CheckContext& ctx)
{
    const juce::File module (VUSKCOMP_HARNESS_CANARY);
    CanaryProcessor canary (module);

    if (! ctx.outcome.expect (canary.isLoaded(), "the canary module " + module.getFullPathName() + " did not load"))
        return false;

    canary.prepareToPlay (sampleRate, 64);
    BlockProcessor processor (canary, 64);
    processor.setArmed (true);

    // Drops whatever loading and preparing the canary left in the table, so that the counts below
    // belong to its four blocks.
    realtimetrap::clear();
    auto signal = signals::noise (2, 4 * 64, 0.5f, 1);
    processor.process (signal, 64);
    const auto findings = collect (module.getFullPathName());

    std::set<realtimetrap::Kind> kinds;

    for (std::size_t i = 0; i < realtimetrap::getNumStored(); ++i)
        kinds.insert (realtimetrap::getStored (i).kind);

    // The set drops duplicates, so its size is the number of distinct kinds. A kind added to the
    // trap needs a call in the canary and a new number here and in the message.
    const auto allKinds = kinds.size() == 5;
    ctx.outcome.expect (allKinds && ! findings.inModule.empty() && ! findings.elsewhere.empty(),
                        "the trap missed the canary's calls: caught " + juce::String ((int) findings.caught) + ", " + juce::String ((int) kinds.size()) + " of 5 kinds, " + juce::String ((int) findings.inModule.size()) + " call sites in the canary module");
    ctx.outcome.note ("canary: the trap caught " + juce::String ((int) findings.caught) + " calls of " + juce::String ((int) kinds.size()) + " kinds from " + juce::String ((int) realtimetrap::getNumStored()) + " call sites, " + juce::String ((int) findings.inModule.size()) + " of them in the dlopen'ed canary module");
    realtimetrap::clear();
    return allKinds && ! findings.inModule.empty();
}

/** Judges what the trap caught during one phase of one scenario. Calls from the plug-in's
    binary fail the check unless the reviewed list accepts their call site (JUCE code, never
    ours); accepted sites and calls made only by the harness's own hosting code are
    reported, one line per site. */
void judge (CheckContext& ctx, const RealtimeAcceptance& acceptance, const juce::String& what)
{
    // Kept across calls, so a site's full stack appears once per run and later phases print only
    // its one-line summary. The key is the site's two nearest symbols.
    static std::set<juce::String> printedStacks;

    // The trailing slash keeps the prefix to files inside the bundle directory: "/x/A.vst3/" does
    // not cover "/x/A.vst3.old/".
    const auto findings = collect (ctx.host.getBundle().getFullPathName() + "/");
    std::vector<std::size_t> failing, accepted;

    // An empty reason means that the list does not accept the site, so a reason is what keeps a
    // site from failing.
    for (const auto index : findings.inModule)
        (acceptance.findReason (realtimetrap::getStored (index)).isEmpty() ? failing : accepted).push_back (index);

    if (! failing.empty())
    {
        // One failure per phase, however many sites are involved; the stacks follow as notes.
        ctx.outcome.fail (what + ": " + juce::String (countCalls (failing)) + " blocking call(s) from the plug-in binary");

        for (const auto& line : stackdescription::describeCallSites (failing, 4, framesShown))
            ctx.outcome.note (line);
    }

    for (const auto index : accepted)
    {
        const auto& site = realtimetrap::getStored (index);
        ctx.outcome.note (what + ": accepted " + oneLine (site) + " (" + acceptance.findReason (site) + ")");

        // The whole stack the first time a site shows up in the run.
        if (printedStacks.insert (stackdescription::symbols (site, 2).joinIntoString (" < ")).second)
            for (const auto& line : stackdescription::describeCallSites ({ index }, 1, framesShown))
                ctx.outcome.note (line);
    }

    // Merges sites with the same function and nearest caller: two paths through one wrapper
    // function, with 3 and 4 calls, give one line with 7.
    std::map<juce::String, int> hostOnly;

    for (const auto index : findings.elsewhere)
    {
        const auto& site = realtimetrap::getStored (index);
        hostOnly[juce::String (site.function) + " from " + stackdescription::symbols (site, 1)[0]] += site.count;
    }

    for (const auto& [caller, calls] : hostOnly)
        ctx.outcome.note (what + ": in the harness's hosting code, not the plug-in: " + caller + ", " + juce::String (calls) + (calls == 1 ? " call" : " calls"));

    // This number has to match the capacity of the trap's table, or the warning no longer tells
    // when sites were left out.
    if (realtimetrap::getNumStored() == 256)
        ctx.outcome.note (what + ": the table of call sites is full; later sites were counted but not examined");

    // Makes every index gathered above stale, so it has to stay the last step. The next phase then
    // starts from an empty table.
    realtimetrap::clear();
}

struct Scenario
{
    const char* name;
    int blockSize;
    int numBlocks;
    // Applied once, after the instance is prepared and before the first judged block.
    std::function<void (HostedParameters&)> settings;
    bool automateEveryBlock;
};

// Smaller blocks come in larger numbers, yet still cover less audio: 200 blocks of 512 are 102400
// samples per channel, 3000 blocks of 1 are just 3000.
std::vector<Scenario> scenarios()
{
    const auto defaults = [] (HostedParameters&) {};

    return {
        { "defaults, blocks of 512", 512, 200, defaults, false },
        { "extreme settings, blocks of 64", 64, 400,
          [] (HostedParameters& p) {
              p.setPlain (ID::input, 60.0f);
              p.setPlain (ID::ratio, 4.0f);
              p.setPlain (ID::attack, 20.0f);
              p.setPlain (ID::release, 50.0f);
          },
          false },
        { "mix 0.5, blocks of 17", 17, 600, [] (HostedParameters& p) { p.setPlain (ID::mix, 0.5f); }, false },
        { "switched out, blocks of 1", 1, 3000, [] (HostedParameters& p) { p.setPlain (ID::active, 0.0f); }, false },
        { "automation before every block of 128", 128, 400, defaults, true },
    };
}

void runScenario (CheckContext& ctx, const RealtimeAcceptance& acceptance, const Scenario& s)
{
    auto instance = ctx.createPrepared (sampleRate, s.blockSize);

    if (instance == nullptr)
        return;

    HostedParameters parameters (*instance, ctx.host.getFormat());
    s.settings (parameters);

    BlockProcessor processor (*instance, s.blockSize);
    // The fixed seeds, here and in the noise, give every run the same automation values and the
    // same input.
    juce::Random random (3);
    auto block = signals::noise (2, s.blockSize, 0.5f, 2);

    // The first block after prepareToPlay is judged on its own: lazy set-up in a wrapper
    // would show here.
    realtimetrap::clear();
    processor.processBlock (block, true);
    judge (ctx, acceptance, juce::String (s.name) + ", first block after prepareToPlay");

    // The signal is processed in place, so the scan at the end of this function looks at the
    // plug-in's output.
    auto signal = signals::noise (2, s.blockSize * s.numBlocks, 0.5f, 4);
    processor.setArmed (true);
    processor.process (signal, s.blockSize,
                       [&] (int) {
                           if (s.automateEveryBlock)
                               for (auto* parameter : instance->getParameters())
                                   parameter->setValue (random.nextFloat());
                       });
    // Disarmed before judging, because judge allocates strings and containers itself and those
    // must not count as findings.
    processor.setArmed (false);
    judge (ctx, acceptance, juce::String (s.name) + ", " + juce::String (s.numBlocks) + " blocks");

    const auto result = signals::scan (signal);
    ctx.outcome.expect (result.isClean(), juce::String (s.name) + ": " + signals::describe (result));
}

/** The message thread moves every parameter while the armed audio thread processes. */
void runConcurrentScenario (CheckContext& ctx, const RealtimeAcceptance& acceptance)
{
    auto instance = ctx.createPrepared (sampleRate, 256);

    if (instance == nullptr)
        return;

    HostedParameters parameters (*instance, ctx.host.getFormat());
    constexpr int numBlocks = 400;
    AudioThread audio (*instance, { 256, numBlocks, true, 0 });
    juce::Random random (8);

    realtimetrap::clear();
    audio.start();

    // Keeps the parameters moving until the last block is done, so that the changes overlap the
    // whole run. Pumping in between lets message-thread work set off by the changes run as well.
    while (audio.getBlocksProcessed() < numBlocks)
    {
        for (auto* parameter : instance->getParameters())
            parameter->setValue (random.nextFloat());

        pumpMessages (1);
    }

    // The audio thread has to be finished before judge reads and clears the table that its calls
    // are recorded in.
    ctx.outcome.expect (audio.waitUntilDone (30000), "the audio thread did not finish");
    judge (ctx, acceptance, "parameters changed from the message thread during " + juce::String (numBlocks) + " blocks");
    ctx.outcome.expect (audio.getDirtyBlocks() == 0, "concurrent changes: " + juce::String (audio.getDirtyBlocks()) + " blocks with non-finite or subnormal output");
}

/** A second prepareToPlay on a running instance, then the first block after it. */
void runReprepareScenario (CheckContext& ctx, const RealtimeAcceptance& acceptance)
{
    auto instance = ctx.createPrepared (sampleRate, 512);

    if (instance == nullptr)
        return;

    BlockProcessor processor (*instance, 512);
    auto warmUp = signals::noise (2, 8 * 512, 0.5f, 5);
    processor.process (warmUp, 512);

    // The processor made for blocks of 512 is kept and gets a smaller block of 256 from here on.
    prepare (*instance, 96000.0, 256);

    auto block = signals::noise (2, 256, 0.5f, 6);
    // Drops anything that the warm-up and the second prepare left behind, so that only the next
    // block is judged.
    realtimetrap::clear();
    processor.processBlock (block, true);
    judge (ctx, acceptance, "first block after a second prepareToPlay (96 kHz / 256)");
}
} // namespace

void checkRealtime (CheckContext& ctx)
{
    // Reported as skipped rather than passed, since nothing would be tested without the trap.
    if (! realtimetrap::isAvailable())
    {
        ctx.outcome.skip ("the trap is compiled out in sanitizer builds");
        return;
    }

    // checkCanary has recorded its own failure by now, so returning is enough.
    if (! checkCanary (ctx))
        return;

    // A default-constructed File means that no list was given; the acceptance then stays empty.
    const auto acceptance = ctx.realtimeAccepted == juce::File() ? RealtimeAcceptance()
                                                                 : RealtimeAcceptance::fromFile (ctx.realtimeAccepted);
    ctx.outcome.note (acceptance.size() == 0 ? juce::String ("strict: every call from the plug-in binary fails")
                                             : juce::String (acceptance.size()) + " JUCE call sites accepted, from " + ctx.realtimeAccepted.getFullPathName());

    for (const auto& s : scenarios())
        runScenario (ctx, acceptance, s);

    runConcurrentScenario (ctx, acceptance);
    runReprepareScenario (ctx, acceptance);
}

} // namespace vuskcomp::harness
