#include "BlockProcessing.h"
#include "Checks.h"
#include "ExpectedPlugin.h"
#include "HostedParameters.h"
#include "Signals.h"

namespace vuskcomp::harness
{

namespace
{
constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
constexpr float mixes[] = { 0.0f, 0.5f, 1.0f };
constexpr int blockSize = 512;
constexpr float impulseAmplitude = 0.25f;

struct Measurement
{
    int peakPosition = -1;
    float peak = 0.0f;
    float largestElsewhere = 0.0f; // beyond a few samples from the peak
};

Measurement measure (const juce::AudioBuffer<float>& output, int from)
{
    Measurement m;
    const auto* data = output.getReadPointer (0);

    for (int i = from; i < output.getNumSamples(); ++i)
    {
        if (std::abs (data[i]) > m.peak)
        {
            m.peak = std::abs (data[i]);
            m.peakPosition = i;
        }
    }

    for (int i = from; i < output.getNumSamples(); ++i)
        if (std::abs (i - m.peakPosition) > 2)
            m.largestElsewhere = juce::jmax (m.largestElsewhere, std::abs (data[i]));

    return m;
}

void measureCase (CheckContext& ctx, double sampleRate, float mix, bool active, bool hostBypass = false)
{
    const auto label = juce::String (sampleRate / 1000.0, 1) + " kHz, mix " + juce::String (mix, 1) + ", active " + (active ? "on" : "off") + (hostBypass ? ", host bypass on" : "");

    auto instance = ctx.createPrepared (sampleRate, blockSize);

    if (instance == nullptr)
        return;

    HostedParameters parameters (*instance, ctx.host.getFormat());
    parameters.setPlain (ID::mix, mix);
    parameters.setPlain (ID::active, active ? 1.0f : 0.0f);

    // Long enough silence for the mixer's 0.05 s ramps to finish, then the impulse, placed
    // off any block boundary.
    const auto impulseAt = (int) (0.3 * sampleRate) + 37;
    auto signal = signals::impulse (2, impulseAt + (int) (0.1 * sampleRate), impulseAt, impulseAmplitude);
    BlockProcessor processor (*instance, blockSize);
    processor.setHostBypass (hostBypass);
    processor.process (signal, blockSize);

    // Read after processing: an LV2 plug-in reports its latency through a port it writes
    // while it runs.
    const auto reported = instance->getLatencySamples();
    ctx.outcome.expect (reported == expected::latencySamples, label + ": reports " + juce::String (reported));

    const auto m = measure (signal, impulseAt - 2 * blockSize);
    const auto delay = m.peakPosition - impulseAt;

    ctx.outcome.expect (delay == reported,
                        label + ": the impulse comes out " + juce::String (delay) + " samples later, reported " + juce::String (reported));

    // Unprocessed (switched out, bypassed by the host, or mix 0) the output is the input,
    // exactly delayed: a bypass that skipped the delay would arrive early.
    if (! active || juce::exactlyEqual (mix, 0.0f) || hostBypass)
        ctx.outcome.expect (std::abs (m.peak - impulseAmplitude) < 1.0e-4f && m.largestElsewhere < 1.0e-5f,
                            label + ": the dry impulse arrives as " + juce::String (m.peak, 6) + " with " + juce::String (m.largestElsewhere, 6) + " elsewhere");
}
} // namespace

void checkLatency (CheckContext& ctx)
{
    for (const auto sampleRate : sampleRates)
        for (const auto mix : mixes)
            for (const auto active : { true, false })
                measureCase (ctx, sampleRate, mix, active);

    for (const auto sampleRate : sampleRates)
        measureCase (ctx, sampleRate, 1.0f, true, true);
}

} // namespace vuskcomp::harness
