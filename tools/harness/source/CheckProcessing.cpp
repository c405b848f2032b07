/*
 * Runs noise, silence, square waves and bursts of non-finite samples through the plug-in at a grid
 * of sample rates and block sizes, and checks that the output stays clean. A combination gets a
 * fresh instance, which takes the signals at its default settings first and then harsher ones at
 * extreme settings, without being prepared again in between. State left by one signal therefore
 * meets the next. After a burst the output may be non-finite for a limited stretch, then it must
 * be clean and audible again. A shared tally feeds the closing note.
 */
#include "BlockProcessing.h"
#include "Checks.h"
#include "ExpectedPlugin.h"
#include "HostedParameters.h"
#include "Signals.h"

namespace vuskcomp::harness
{

namespace
{
constexpr double sampleRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
constexpr int blockSizes[] = { 1, 17, 64, 512, 1024, 4096 };

// Anything derived from a non-finite input sample may still be inside the oversampling
// filters (about 100 samples at the host rate) and the 49-sample delay; after that the
// plug-in has one block to recover.
constexpr int filterSettleSamples = expected::latencySamples + 128;

// A burstStart of -1 marks a signal without a burst, and checkSignal chooses its checks by that.
struct SignalCase
{
    const char* name;
    juce::AudioBuffer<float> signal;
    int burstStart = -1, burstLength = 0;
};

// Long enough to leave output to judge after the recovery stretch of a burst. With a latency of
// 49, filterSettleSamples is 177, so at 44.1 kHz and blocks of 4096 the length is 4 * 4096 + 4 *
// 177 = 17092, not the 8820 samples of 0.2 s. The burst then ends at 5713, checking resumes at
// 9986, and 7106 samples remain.
int signalLength (double sampleRate, int blockSize)
{
    return juce::jmax (4 * blockSize + 4 * filterSettleSamples, (int) (0.2 * sampleRate));
}

// The burst covers 16 samples starting a third of the way in, which leaves ordinary noise before
// it for a baseline and about twice as much after it for the recovery.
SignalCase makeBurst (const char* name, int length, float amplitude, juce::int64 seed)
{
    SignalCase burst { name, signals::noise (2, length, amplitude, seed), length / 3, 16 };
    signals::addNonFiniteBurst (burst.signal, burst.burstStart, burst.burstLength);
    return burst;
}

std::vector<SignalCase> makeSignals (double sampleRate, int blockSize)
{
    const auto length = signalLength (sampleRate, blockSize);
    std::vector<SignalCase> cases;

    cases.push_back ({ "noise", signals::noise (2, length, 0.5f, 1) });
    cases.push_back ({ "silence", signals::silence (2, length) });
    cases.push_back ({ "square 50 Hz", signals::square (2, length, sampleRate, 50.0, 1.0f) });
    cases.push_back ({ "square 5 kHz", signals::square (2, length, sampleRate, 5000.0, 1.0f) });
    // Last in the list, so the signals at extreme settings run on an instance that has already
    // been through a burst.
    cases.push_back (makeBurst ("NaN/Inf burst", length, 0.5f, 2));
    return cases;
}

/** The same at the harshest settings: full drive and output, all-buttons mode, fastest
    attack and release, half mix. */
std::vector<SignalCase> makeHarshSignals (double sampleRate, int blockSize)
{
    const auto length = signalLength (sampleRate, blockSize);
    std::vector<SignalCase> cases;

    cases.push_back ({ "square 50 Hz, extreme settings", signals::square (2, length, sampleRate, 50.0, 1.0f) });
    cases.push_back (makeBurst ("NaN/Inf burst, extreme settings", length, 1.0f, 3));
    return cases;
}

juce::String where (double sampleRate, int blockSize, const char* signalName)
{
    // Gives labels such as "44.1 kHz / 17 / silence".
    return juce::String (sampleRate / 1000.0, 1) + " kHz / " + juce::String (blockSize) + " / " + signalName;
}

/** What a run of the check saw, for its summary. */
struct Tally
{
    int signalsRun = 0;
    juce::int64 samples = 0;
    int longestNonFiniteTail = 0; // samples of non-finite output after a burst ended
};

void checkSignal (CheckContext& ctx, BlockProcessor& processor, SignalCase& c, double sampleRate, int blockSize,
                  Tally& tally)
{
    // Processing overwrites its buffer, so it gets a copy and the case keeps its input.
    auto output = c.signal;
    processor.process (output, blockSize);
    ++tally.signalsRun;
    tally.samples += output.getNumSamples();

    const auto label = where (sampleRate, blockSize, c.name);

    if (c.burstStart < 0)
    {
        const auto result = signals::scan (output);
        ctx.outcome.expect (result.isClean(), label + ": " + signals::describe (result));

        // Clean output alone would also be met by a plug-in that puts out nothing, so signals
        // other than silence must reach a minimum level too.
        if (juce::String (c.name) != "silence")
            ctx.outcome.expect (result.rms > 1.0e-3, label + ": output is silent, " + signals::describe (result));

        return;
    }

    // Before the burst everything must be clean; from one block (plus the filters' reach)
    // after it, everything again.
    const auto before = signals::scan (output, 0, c.burstStart);
    const auto burstEnd = c.burstStart + c.burstLength;
    const auto fromBurst = signals::scan (output, burstEnd, output.getNumSamples() - burstEnd);
    // Counts from the end of the burst: a last bad sample at burstEnd + 9 gives a tail of 10. The
    // figure is only reported; passing or failing is decided by the two scans around it.
    tally.longestNonFiniteTail = juce::jmax (tally.longestNonFiniteTail, fromBurst.lastNonFinite + 1 - burstEnd);

    // At 48 kHz with blocks of 512 the signal has 9600 samples, the burst ends at 3216, and
    // checking resumes at 3216 + 177 + 512 = 3905.
    const auto recoveredFrom = burstEnd + filterSettleSamples + blockSize;
    const auto after = signals::scan (output, recoveredFrom, output.getNumSamples() - recoveredFrom);

    ctx.outcome.expect (before.isClean(), label + ": before the burst " + signals::describe (before));
    // The level is checked as well, so a plug-in that stays mute after a burst fails.
    ctx.outcome.expect (after.isClean() && after.rms > 1.0e-3,
                        label + ": from sample " + juce::String (recoveredFrom) + " on " + signals::describe (after));
}

void setExtremeSettings (HostedParameters& parameters)
{
    // Plain values, not normalised ones. Trim and active are left as they are, and the half mix
    // keeps both the dry and the processed path in the output.
    parameters.setPlain (ID::input, 60.0f);
    parameters.setPlain (ID::output, 24.0f);
    parameters.setPlain (ID::attack, 20.0f);
    parameters.setPlain (ID::release, 50.0f);
    parameters.setPlain (ID::ratio, 4.0f);
    parameters.setPlain (ID::mix, 0.5f);
}
} // namespace

void checkProcessing (CheckContext& ctx)
{
    Tally tally;

    for (const auto sampleRate : sampleRates)
    {
        for (const auto blockSize : blockSizes)
        {
            auto instance = ctx.createPrepared (sampleRate, blockSize);

            // Ends the whole check, so the summary note is not written either.
            if (instance == nullptr)
                return;

            // Kept for all seven signals of this combination, the five at default settings and the
            // two at extreme ones.
            BlockProcessor processor (*instance, blockSize);

            for (auto& c : makeSignals (sampleRate, blockSize))
                checkSignal (ctx, processor, c, sampleRate, blockSize, tally);

            HostedParameters parameters (*instance, ctx.host.getFormat());
            // Has to come after the first group of signals, which is meant to run at the defaults.
            setExtremeSettings (parameters);

            for (auto& c : makeHarshSignals (sampleRate, blockSize))
                checkSignal (ctx, processor, c, sampleRate, blockSize, tally);
        }
    }

    // A complete run counts 5 rates x 6 block sizes x 7 signals = 210 signals.
    ctx.outcome.note (juce::String (tally.signalsRun) + " signals over " + juce::String (std::size (sampleRates)) + " rates x " + juce::String (std::size (blockSizes)) + " block sizes, " + juce::String (tally.samples) + " samples per channel; non-finite output lasted at most " + juce::String (tally.longestNonFiniteTail) + " samples after a burst");
}

} // namespace vuskcomp::harness
