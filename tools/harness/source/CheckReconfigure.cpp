#include "BlockProcessing.h"
#include "Checks.h"
#include "ExpectedPlugin.h"
#include "IsolatedRun.h"
#include "support/RealtimeTrap.h"
#include "Signals.h"
#include "StackDescription.h"

namespace vuskcomp::harness
{

namespace
{
struct Setting
{
    double sampleRate;
    int blockSize;
};

// Every step changes the rate, the block size or both; no releaseResources in between.
constexpr Setting sequence[] = {
    { 44100.0, 512 },
    { 96000.0, 64 },
    { 48000.0, 4096 },
    { 192000.0, 17 },
    { 88200.0, 1 },
    { 44100.0, 1024 },
    { 48000.0, 512 },
    { 48000.0, 64 },
};

juce::String label (const Setting& s)
{
    return juce::String (s.sampleRate / 1000.0, 1) + " kHz / " + juce::String (s.blockSize);
}

juce::AudioBuffer<float> testSignal (double sampleRate)
{
    return signals::noise (2, (int) (0.1 * sampleRate), 0.5f, 5);
}

/** Every step follows loud noise, then prepares without releaseResources. Re-preparing
    must leave no audio behind (silence in gives exactly silence out, as after the first
    prepare), and the instance must work at the new settings. */
void checkSequence (CheckContext& ctx)
{
    // Created at settings that no step uses, so that every step is a real change.
    auto previousBlockSize = 256;
    auto instance = ctx.createPrepared (32000.0, previousBlockSize);

    if (instance == nullptr)
        return;

    for (const auto& s : sequence)
    {
        auto loud = signals::noise (2, 8192, 1.0f, 3);
        BlockProcessor (*instance, previousBlockSize).process (loud, previousBlockSize);

        prepare (*instance, s.sampleRate, s.blockSize);
        previousBlockSize = s.blockSize;
        BlockProcessor processor (*instance, s.blockSize);

        auto quiet = signals::silence (2, juce::jmax (4 * s.blockSize, 2048));
        processor.process (quiet, s.blockSize);
        const auto leftover = signals::scan (quiet);
        ctx.outcome.expect (leftover.numNonFinite == 0 && juce::exactlyEqual (leftover.peak, 0.0f),
                            label (s) + ": silence after re-preparing gives " + signals::describe (leftover));

        // LV2 reports its latency through a port written during processing, so this comes
        // after the first blocks.
        ctx.outcome.expect (instance->getLatencySamples() == expected::latencySamples,
                            label (s) + ": latency " + juce::String (instance->getLatencySamples()));

        auto signal = testSignal (s.sampleRate);
        processor.process (signal, s.blockSize);
        const auto result = signals::scan (signal);
        ctx.outcome.expect (result.isClean() && result.rms > 1.0e-3, label (s) + ": " + signals::describe (result));
    }
}

/** The oversized blocks run in a child process, where a crash cannot take the run down.
    LV2 hosts may hand over more than they announced and the plug-in must cope. A VST3 host
    must never exceed maxSamplesPerBlock, so there the outcome is reported, not judged. */
void checkOversizedInChild (CheckContext& ctx)
{
    const auto child = IsolatedRun::run (ctx.host, "oversized", 300000);
    const auto result = child.findResultLine ("oversized");
    const auto passed = result.startsWith ("PASS");

    juce::String summary = result.isNotEmpty() ? result
                                               : "the child process ended without a result, exit status " + juce::String (child.exitStatus) + (child.exitStatus > 128 ? " (signal " + juce::String (child.exitStatus - 128) + ")" : juce::String());

    if (! child.finished)
        summary = "the child process did not finish within 300 s";

    for (const auto& line : child.output)
        if (line.startsWith ("  oversized: "))
            ctx.outcome.note ("oversized: " + line.fromFirstOccurrenceOf ("  oversized: ", false, false));

    if (ctx.isVst3())
        ctx.outcome.note ("blocks larger than maxSamplesPerBlock (outside the VST3 contract, not judged): " + summary);
    else
        ctx.outcome.expect (passed, "blocks larger than announced: " + summary);
}
} // namespace

void checkReconfigure (CheckContext& ctx)
{
    checkSequence (ctx);
    checkOversizedInChild (ctx);
}

/** A host that hands over more samples than it announced. The plug-in must cope; what the
    format's wrapper does on the audio thread meanwhile is reported: the host broke the
    contract first. */
void checkOversized (CheckContext& ctx)
{
    constexpr int announced = 256;
    auto instance = ctx.createPrepared (48000.0, announced);

    if (instance == nullptr)
        return;

    for (const auto blockSize : { 1024, 4096, 8192 })
    {
        auto signal = signals::noise (2, 4 * blockSize, 0.5f, 9);
        BlockProcessor processor (*instance, blockSize);
        processor.setArmed (realtimetrap::isAvailable());

        realtimetrap::clear();
        processor.process (signal, blockSize);
        const auto caught = realtimetrap::getNumCaught();

        const auto label = "blocks of " + juce::String (blockSize) + " after announcing " + juce::String (announced);
        const auto result = signals::scan (signal);
        ctx.outcome.expect (result.isClean() && result.rms > 1.0e-3, label + ": " + signals::describe (result));

        if (caught == 0)
            continue;

        std::vector<std::size_t> inPlugin, inHost;

        for (std::size_t i = 0; i < realtimetrap::getNumStored(); ++i)
            (stackdescription::involvesModule (realtimetrap::getStored (i), ctx.host.getBundle().getFullPathName() + "/")
                 ? inPlugin
                 : inHost)
                .push_back (i);

        ctx.outcome.note (label + ": " + juce::String ((int) caught) + " blocking call(s) on the audio thread, " + juce::String ((int) inPlugin.size()) + " from the plug-in binary, " + juce::String ((int) inHost.size()) + " from the host's wrapper only");

        for (const auto& line : stackdescription::describeCallSites (inPlugin, 3, 6))
            ctx.outcome.note (line);

        for (const auto& line : stackdescription::describeCallSites (inHost, 2, 2))
            ctx.outcome.note (line);
    }
}

} // namespace vuskcomp::harness
