#include "AudioThread.h"
#include "BlockProcessing.h"
#include "Checks.h"
#include "ExpectedPlugin.h"
#include "HostedParameters.h"
#include "Signals.h"

namespace vuskcomp::harness
{

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int automationStep = 32;

/** A new value for every parameter: mostly random, now and then an end of the range. */
void automateAll (const HostedParameters& parameters, juce::Random& random)
{
    for (const auto& p : expected::parameters)
    {
        const auto pick = random.nextInt (10);
        const auto value = pick == 0 ? 0.0f : (pick == 1 ? 1.0f : random.nextFloat());
        parameters.find (p.id)->setValue (value);
    }
}

void setDefaults (HostedParameters& parameters)
{
    for (const auto& p : expected::parameters)
        parameters.setPlain (p.id, p.defaultValue);
}

/** The output level in dB over the second half of seconds of steady noise. */
double steadyRmsDb (BlockProcessor& processor, double seconds)
{
    auto signal = signals::noise (2, (int) (seconds * sampleRate), 0.05f, 21);
    processor.process (signal, automationStep);
    const auto tail = signals::scan (signal, signal.getNumSamples() / 2, signal.getNumSamples() / 2);
    return juce::Decibels::gainToDecibels (tail.rms, -200.0);
}

/** Every parameter moves every 32 samples for two seconds; the output stays clean, and
    the last settings demonstrably reach the audio. */
void checkSampleBlockAutomation (CheckContext& ctx)
{
    auto instance = ctx.createPrepared (sampleRate, 512);

    if (instance == nullptr)
        return;

    HostedParameters parameters (*instance, ctx.host.getFormat());

    if (! ctx.outcome.expect (parameters.getMissing().isEmpty(), "parameters missing"))
        return;

    BlockProcessor processor (*instance, 512);
    juce::Random random (42);
    auto signal = signals::noise (2, (int) (2 * sampleRate), 0.5f, 17);
    processor.process (signal, automationStep, [&] (int) { automateAll (parameters, random); });

    const auto result = signals::scan (signal);
    ctx.outcome.expect (result.isClean(), "output under automation: " + signals::describe (result));

    // Output gain is the last stage, after the detector: -24 dB on it must show as -24 dB at
    // the output. The compressor remembers how hard it worked (a 2 s program memory), so it
    // first settles at the new settings.
    setDefaults (parameters);
    const auto unityDb = steadyRmsDb (processor, 16.0);
    parameters.setPlain (ID::output, -24.0f);
    const auto loweredDb = steadyRmsDb (processor, 1.0);
    ctx.outcome.expect (std::abs ((loweredDb - unityDb) + 24.0) < 0.5,
                        "output -24 dB changed the level by " + juce::String (loweredDb - unityDb, 2) + " dB");

    // Switched out, the plug-in passes its input through, delayed by its latency.
    setDefaults (parameters);
    parameters.setPlain (ID::active, 0.0f);
    auto input = signals::noise (2, (int) (0.5 * sampleRate), 0.5f, 23);
    auto output = input;
    processor.process (output, automationStep);

    float largestDifference = 0.0f;

    for (int i = (int) (0.1 * sampleRate); i < output.getNumSamples(); ++i)
        largestDifference = juce::jmax (largestDifference,
                                        std::abs (output.getSample (0, i) - input.getSample (0, i - expected::latencySamples)));

    ctx.outcome.expect (largestDifference < 1.0e-4f, "with \"active\" automated off the output differs from the delayed "
                                                     "input by up to " +
                                                         juce::String (largestDifference, 6));
}

/** The message thread changes and reads parameters while the audio thread processes. */
void checkConcurrentChanges (CheckContext& ctx)
{
    auto instance = ctx.createPrepared (sampleRate, 256);

    if (instance == nullptr)
        return;

    HostedParameters parameters (*instance, ctx.host.getFormat());
    constexpr int numBlocks = 800;
    AudioThread audio (*instance, { 256, numBlocks, false, 0 });
    juce::Random random (7);
    int rounds = 0;

    audio.start();

    while (audio.getBlocksProcessed() < numBlocks && rounds < 100000)
    {
        automateAll (parameters, random);

        for (auto* parameter : instance->getParameters())
            juce::ignoreUnused (parameter->getCurrentValueAsText());

        if (++rounds % 16 == 0)
            pumpMessages (1);
    }

    const auto finished = audio.waitUntilDone (30000);
    ctx.outcome.expect (finished, "the audio thread did not finish its blocks");
    ctx.outcome.expect (audio.getBlocksProcessed() == numBlocks,
                        "the audio thread processed " + juce::String (audio.getBlocksProcessed()) + " of " + juce::String (numBlocks) + " blocks");
    ctx.outcome.expect (audio.getDirtyBlocks() == 0,
                        juce::String (audio.getDirtyBlocks()) + " blocks with non-finite or subnormal output");
    ctx.outcome.note (juce::String (rounds) + " rounds of changes to all parameters during " + juce::String (numBlocks) + " blocks");

    // The last values set from the message thread are the ones the host reads back.
    setDefaults (parameters);
    parameters.setPlain (ID::input, 40.0f);
    parameters.setPlain (ID::ratio, 2.0f);
    BlockProcessor processor (*instance, 256);
    auto signal = signals::noise (2, 2048, 0.3f, 3);
    processor.process (signal, 256);
    pumpMessages (50);

    ctx.outcome.expect (std::abs (parameters.getPlain (ID::input) - 40.0f) < 0.05f,
                        "input reads back as " + juce::String (parameters.getPlain (ID::input)));
    ctx.outcome.expect (std::abs (parameters.getPlain (ID::ratio) - 2.0f) < 0.01f,
                        "ratio reads back as " + juce::String (parameters.getPlain (ID::ratio)));
}
} // namespace

void checkAutomation (CheckContext& ctx)
{
    checkSampleBlockAutomation (ctx);
    checkConcurrentChanges (ctx);
}

} // namespace vuskcomp::harness
