#include "LevelHistory.h"
#include "ParameterText.h"
#include "ProgressBar.h"
#include "RenderTestHelpers.h"
#include "Renderer.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

struct Rendered
{
    juce::AudioBuffer<float> output;
    vuskrender::RenderStats stats;
};

Rendered render (const juce::AudioBuffer<float>& input, std::vector<vuskrender::ParameterSetting> settings,
                 vuskrender::Renderer::Config config = {}, vuskrender::LevelHistory* history = nullptr)
{
    VuskCompAudioProcessor processor;
    const auto error = vuskrender::applySettings (processor.apvts, settings);
    EXPECT_TRUE (error.isEmpty()) << error;

    vuskrender::BufferSource source (input, rate);
    vuskrender::BufferSink sink;
    Rendered result;
    const auto renderError = vuskrender::Renderer (processor, config).render (source, sink, result.stats, history);
    EXPECT_TRUE (renderError.isEmpty()) << renderError;
    result.output = sink.takeBuffer();
    return result;
}

int loudestIndex (const juce::AudioBuffer<float>& buffer, int channel)
{
    int best = 0;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
            best = i;
    return best;
}

// A quiet signal goes through the wet path at unity gain: input 24 dB is unity drive, trim
// on undoes it, and nothing reaches the threshold.
const std::vector<vuskrender::ParameterSetting> unityWet { { "--input", "input", "24" } };

class BlockSizeTest : public testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P (BlockSizeTest, MixZeroIsTheInputExactlyAndAsLong)
{
    const auto [blockSize, channels] = GetParam();
    const auto input = rendertest::quantisedNoise (channels, 4801, 24, 0.5f);

    const auto result = render (input, { { "--mix", "mix", "0" } }, { blockSize, true });

    ASSERT_EQ (result.output.getNumChannels(), channels);
    ASSERT_EQ (result.output.getNumSamples(), input.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (result.output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Renderer, BlockSizeTest,
                          testing::Combine (testing::Values (1, 48, 49, 50, 512, 4096), testing::Values (1, 2)));

TEST (Renderer, AnImpulseThroughTheCompressorComesOutAtTheSameIndex)
{
    juce::AudioBuffer<float> impulse (2, 6000);
    impulse.clear();
    impulse.setSample (0, 3000, 0.01f);
    impulse.setSample (1, 4321, -0.01f);

    const auto aligned = render (impulse, unityWet);
    EXPECT_EQ (loudestIndex (aligned.output, 0), 3000);
    EXPECT_EQ (loudestIndex (aligned.output, 1), 4321);
    EXPECT_NEAR (aligned.output.getSample (0, 3000), 0.01f, 0.002f);

    const auto delayed = render (impulse, unityWet, { 512, false });
    EXPECT_EQ (delayed.output.getNumSamples(), 6000);
    EXPECT_EQ (loudestIndex (delayed.output, 0), 3000 + delayed.stats.latencySamples);
    EXPECT_EQ (delayed.stats.latencySamples, 49);
}

TEST (Renderer, AQuietSineAtFullMixLinesUpWithTheInput)
{
    // A one-sample shift of a 1 kHz sine leaves a residual of -18 dB; aligned, only the
    // filters' ripple and the DC blocker's phase remain.
    juce::AudioBuffer<float> sine (1, 24000);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, 0.01f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));

    const auto result = render (sine, unityWet);

    double residual = 0.0, signal = 0.0;
    for (int i = 2400; i < sine.getNumSamples(); ++i)
    {
        const double difference = result.output.getSample (0, i) - sine.getSample (0, i);
        residual += difference * difference;
        signal += (double) sine.getSample (0, i) * sine.getSample (0, i);
    }

    EXPECT_LT (10.0 * std::log10 (residual / signal), -30.0);
}

TEST (Renderer, EveryLengthComesBackExactlyAsLong)
{
    for (const auto length : { 0, 1, 48, 49, 50, 511, 513, 10000 })
    {
        const auto input = rendertest::quantisedNoise (2, length, 16, 0.3f);
        EXPECT_EQ (render (input, {}).output.getNumSamples(), length) << length;
        EXPECT_EQ (render (input, {}, { 512, false }).output.getNumSamples(), length) << length;
    }
}

TEST (Renderer, StatsDescribeTheSignals)
{
    // Full-scale sine: peak 0 dBFS, RMS -3.01 dBFS; IN off passes it, delayed, unchanged.
    juce::AudioBuffer<float> sine (2, 48000);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            sine.setSample (ch, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * 750.0 * i / rate));

    const auto bypassed = render (sine, { { "--in", "active", "off" } });
    EXPECT_NEAR (bypassed.stats.input.getPeakDb(), 0.0, 0.01);
    EXPECT_NEAR (bypassed.stats.input.getRmsDb(), -3.01, 0.01);
    EXPECT_NEAR (bypassed.stats.output.getRmsDb(), -3.01, 0.01);

    const auto compressed = render (sine, { { "--input", "input", "50" } });
    EXPECT_GT (compressed.stats.gainReduction.getPeakDb(), 20.0f);
    EXPECT_GT (compressed.stats.gainReduction.getAverageDb(), 20.0);
    EXPECT_LE (compressed.stats.gainReduction.getAverageDb(), compressed.stats.gainReduction.getPeakDb());
    EXPECT_EQ (compressed.stats.numSamples, 48000);
    EXPECT_EQ (compressed.stats.getAudioSeconds(), 1.0);
}

TEST (Renderer, TheHistoryPutsABurstWhereItHappened)
{
    // Silence, a loud burst from 1.000 s to 1.100 s, silence.
    juce::AudioBuffer<float> input (1, 96000);
    input.clear();
    for (int i = 48000; i < 52800; ++i)
        input.setSample (0, i, 0.9f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * i / rate));

    vuskrender::LevelHistory history (rate, input.getNumSamples());
    render (input, {}, {}, &history);

    const auto& windows = history.getWindows();
    ASSERT_EQ (windows.size(), 400u); // 5 ms each
    const auto firstWhere = [&windows] (auto predicate)
    {
        for (size_t w = 0; w < windows.size(); ++w)
            if (predicate (windows[w]))
                return (int) w;
        return -1;
    };

    EXPECT_EQ (firstWhere ([] (const auto& w) { return w.inputPeak > 0.0f; }), 200);
    EXPECT_EQ (firstWhere ([] (const auto& w) { return w.outputPeak > 0.01f; }), 200);
    const auto grStart = firstWhere ([] (const auto& w) { return w.gainReductionDb > 1.0f; });
    EXPECT_GE (grStart, 198); // readings are per 512-sample block, about two windows
    EXPECT_LE (grStart, 201);
    EXPECT_EQ (windows[199].inputPeak, 0.0f);
    EXPECT_GT (windows[219].inputPeak, 0.5f);
    EXPECT_EQ (windows[221].inputPeak, 0.0f);
}

TEST (ProgressBar, DrawsOnlyWhenEnabledAndCleansUp)
{
    std::ostringstream quiet, shown;
    {
        vuskrender::ProgressBar off (quiet, false), on (shown, true);
        for (const auto done : { 0.0, 0.004, 0.5, 1.0 })
        {
            off.update (done);
            on.update (done);
        }
    }

    EXPECT_TRUE (quiet.str().empty());
    const auto text = shown.str();
    EXPECT_NE (text.find ("] 50 %"), std::string::npos);
    EXPECT_NE (text.find ("] 100 %"), std::string::npos);
    EXPECT_EQ (std::count (text.begin(), text.end(), '\r'), 5); // 0 %, 50 %, 100 %, then a wipe between two
    EXPECT_EQ (text.back(), '\r');
}
} // namespace
