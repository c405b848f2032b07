/*
 * Renders in-memory buffers through the compressor offline and checks the samples, lengths,
 * statistics and per-window levels that come back, against worked figures or a reference run. The
 * renderer tests share one helper, which sets up a processor, runs the renderer from a source to a
 * sink and hands back the audio with its statistics. A config pairs a block size with a flag: true
 * trims the processor's delay from the output, false keeps it. The last two tests feed a progress
 * bar and inspect the text it wrote to a stream.
 */
#include "DemoSignal.h"
#include "LevelHistory.h"
#include "ParameterText.h"
#include "ProgressBar.h"
#include "RenderTestHelpers.h"
#include "Renderer.h"

#include <cmath>

namespace
{
// Sample positions and history windows are tied to this rate: 5 ms is 240 samples here.
constexpr double rate = 48000.0;

// Carries the results out of render(), whose processor and sink are gone once it returns.
struct Rendered
{
    juce::AudioBuffer<float> output;
    vuskcomp::render::RenderStats stats;
};

// Problems are reported with EXPECT, so a failed setting or render marks the test as failed but
// still returns whatever was produced. Without a config the delay is trimmed; without a history no
// windows are recorded.
Rendered render (const juce::AudioBuffer<float>& input, std::vector<vuskcomp::render::ParameterSetting> settings,
                 vuskcomp::render::Renderer::Config config = {}, vuskcomp::render::LevelHistory* history = nullptr)
{
    // A new processor for each call, so no filter or gain state from one render leaks into the
    // next; tests that compare two renders rely on this.
    vuskcomp::VuskCompAudioProcessor processor;
    const auto error = vuskcomp::render::applySettings (processor.apvts, settings);
    EXPECT_TRUE (error.isEmpty()) << error;

    vuskcomp::render::BufferSource source (input, rate);
    vuskcomp::render::BufferSink sink;
    Rendered result;
    const auto renderError = vuskcomp::render::Renderer (processor, config).render (source, sink, result.stats, history);
    EXPECT_TRUE (renderError.isEmpty()) << renderError;
    result.output = sink.takeBuffer();
    return result;
}

// Goes by magnitude, so a negative impulse is found too. Of equal peaks the earliest wins, and an
// empty or silent channel gives 0.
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
const std::vector<vuskcomp::render::ParameterSetting> unityWet { { "--input", vuskcomp::ID::input, "24" } };

// The parameters are the block size and the number of channels.
class BlockSizeTest : public testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P (BlockSizeTest, MixZeroIsTheInputExactlyAndAsLong)
{
    const auto [blockSize, channels] = GetParam();
    // 4801 samples leave a partial last block for every tested size except 1: 48 leaves 1 sample
    // over, 512 leaves 193. A 24-bit value fits a float exactly, so the comparison below needs no
    // tolerance.
    const auto input = rendertest::quantisedNoise (channels, 4801, 24, 0.5f);

    const auto result = render (input, { { "--mix", vuskcomp::ID::mix, "0" } }, { blockSize, true });

    ASSERT_EQ (result.output.getNumChannels(), channels);
    ASSERT_EQ (result.output.getNumSamples(), input.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (result.output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

// 48, 49 and 50 sit just below, at and just above the 49-sample delay, where trimming across a
// block boundary is easiest to get wrong.
INSTANTIATE_TEST_SUITE_P (Renderer, BlockSizeTest,
                          testing::Combine (testing::Values (1, 48, 49, 50, 512, 4096), testing::Values (1, 2)));

TEST (Renderer, AnImpulseThroughTheCompressorComesOutAtTheSameIndex)
{
    // The channels get impulses at different places and of opposite sign, so swapped or mixed-up
    // channels would show.
    juce::AudioBuffer<float> impulse (2, 6000);
    impulse.clear();
    impulse.setSample (0, 3000, 0.01f);
    impulse.setSample (1, 4321, -0.01f);

    const auto aligned = render (impulse, unityWet);
    EXPECT_EQ (loudestIndex (aligned.output, 0), 3000);
    EXPECT_EQ (loudestIndex (aligned.output, 1), 4321);
    EXPECT_NEAR (aligned.output.getSample (0, 3000), 0.01f, 0.002f);

    // With the delay kept, the impulse from 3000 is expected at 3049 and the output grows to 6049
    // samples.
    const auto delayed = render (impulse, unityWet, { 512, false });
    EXPECT_EQ (delayed.output.getNumSamples(), 6000 + 49);
    EXPECT_EQ (loudestIndex (delayed.output, 0), 3000 + delayed.stats.latencySamples);
    EXPECT_EQ (delayed.stats.latencySamples, 49);
}

TEST (Renderer, AQuietSineAtFullMixLinesUpWithTheInput)
{
    // A one-sample shift of a 1 kHz sine leaves a residual of -18 dB; aligned, only the
    // filters' ripple and the DC blocker's phase remain.
    const auto sine = rendertest::sine (1, 24000, rate, 1000.0, 0.01f);

    const auto result = render (sine, unityWet);

    double residual = 0.0, signal = 0.0;
    // Skips the first 50 ms (2400 samples), so the filters' settling does not count as
    // misalignment.
    for (int i = 2400; i < sine.getNumSamples(); ++i)
    {
        const double difference = result.output.getSample (0, i) - sine.getSample (0, i);
        residual += difference * difference;
        signal += (double) sine.getSample (0, i) * sine.getSample (0, i);
    }

    // Both sums are of squares, hence 10 log10 and not 20. The limit lies between an aligned
    // result and a one-sample shift, whose residual is 2 sin (pi / 48) = 0.13 of the signal.
    EXPECT_LT (10.0 * std::log10 (residual / signal), -30.0);
}

TEST (Renderer, EveryLengthComesBackExactlyAsLongOrLongerByTheKeptDelay)
{
    // Covers an empty input, lengths around the 49-sample delay, and lengths on either side of a
    // 512-sample block. With the delay kept, even the empty input gives 49 samples.
    for (const auto length : { 0, 1, 48, 49, 50, 511, 513, 10000 })
    {
        const auto input = rendertest::quantisedNoise (2, length, 16, 0.3f);
        EXPECT_EQ (render (input, {}).output.getNumSamples(), length) << length;
        EXPECT_EQ (render (input, {}, { 512, false }).output.getNumSamples(), length + 49) << length;
    }
}

TEST (Renderer, KeepingTheDelayLosesNothingAtTheEnd)
{
    // The very last input sample comes out 49 samples later, as the file's last sample.
    juce::AudioBuffer<float> impulse (1, 3000);
    impulse.clear();
    impulse.setSample (0, 2999, 0.01f);

    const auto kept = render (impulse, unityWet, { 64, false });
    ASSERT_EQ (kept.output.getNumSamples(), 3049);
    EXPECT_EQ (loudestIndex (kept.output, 0), 3048);
    EXPECT_NEAR (kept.output.getSample (0, 3048), 0.01f, 0.002f);
    // The count is of samples written, the kept delay included, not of input samples.
    EXPECT_EQ (kept.stats.numSamples, 3049);
}

TEST (Renderer, GainReductionFiguresDoNotDependOnTheBlockSize)
{
    // A second of the demo's drums, driven hard: the reduction moves within every block.
    const auto drums = vuskcomp::render::makeDemoSignal (rate);
    juce::AudioBuffer<float> input (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom (ch, 0, drums, ch, 0, 48000);
    const std::vector<vuskcomp::render::ParameterSetting> hot { { "--input", vuskcomp::ID::input, "40" } };

    vuskcomp::render::LevelHistory referenceHistory (rate, input.getNumSamples());
    // One-sample blocks make the reference: there is no movement inside a block for a reading to
    // miss.
    const auto reference = render (input, hot, { 1, true }, &referenceHistory);
    // Without real reduction here, the comparisons below would pass on figures that are all near
    // 0.
    ASSERT_GT (reference.stats.gainReduction.getAverageDb(), 3.0);

    // The processor's vectorised paths round a little differently for different block
    // lengths, so "the same" means to within float rounding, far below anything audible or
    // printed (figures are shown to 0.1 dB).
    for (const auto blockSize : { 7, 48, 512, 4096, 65536 })
    {
        vuskcomp::render::LevelHistory history (rate, input.getNumSamples());
        const auto result = render (input, hot, { blockSize, true }, &history);

        EXPECT_NEAR (result.stats.gainReduction.getPeakDb(), reference.stats.gainReduction.getPeakDb(), 1.0e-3) << blockSize;
        EXPECT_NEAR (result.stats.gainReduction.getAverageDb(), reference.stats.gainReduction.getAverageDb(), 1.0e-3) << blockSize;

        float worstWindowDb = 0.0f;
        // Windows can be compared by index because both histories were made with the same rate and
        // length.
        for (size_t w = 0; w < history.getWindows().size(); ++w)
            worstWindowDb = juce::jmax (worstWindowDb, std::abs (history.getWindows()[w].gainReductionDb - referenceHistory.getWindows()[w].gainReductionDb));
        EXPECT_LT (worstWindowDb, 1.0e-3f) << blockSize;

        // ... and the audio stays what it was.
        float worstSample = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                worstSample = juce::jmax (worstSample, std::abs (result.output.getSample (ch, i) - reference.output.getSample (ch, i)));
        EXPECT_LT (worstSample, 1.0e-5f) << blockSize;
    }
}

TEST (Renderer, BypassedThereIsNoReductionToReport)
{
    const auto drums = vuskcomp::render::makeDemoSignal (rate);
    vuskcomp::render::LevelHistory history (rate, drums.getNumSamples());
    const auto bypassed = render (drums, { { "--input", vuskcomp::ID::input, "40" }, { "--in", vuskcomp::ID::active, "off" } }, {}, &history);

    EXPECT_TRUE (bypassed.stats.bypassed);
    EXPECT_EQ (bypassed.stats.gainReduction.getPeakDb(), 0.0f);
    for (const auto& window : history.getWindows())
        ASSERT_EQ (window.gainReductionDb, 0.0f);

    // The same drive with IN left at its default must not be flagged as bypassed.
    EXPECT_FALSE (render (drums, { { "--input", vuskcomp::ID::input, "40" } }).stats.bypassed);
}

TEST (Renderer, NonFiniteInputIsCountedSilencedAndLeftOutOfTheFigures)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // At 600 Hz a cycle is 80 samples, so 1200 and 3000 replace zero crossings and 1300 a single
    // peak. Losing them leaves the expected levels at 0.5, or -6.02 dB, peak and 3.01 dB less for
    // RMS.
    auto input = rendertest::sine (2, 4800, rate, 600.0, 0.5f);
    input.setSample (1, 1200, nan);
    input.setSample (0, 1300, inf);
    input.setSample (1, 3000, -inf);

    const auto result = render (input, unityWet, { 100, true });

    EXPECT_EQ (result.stats.nonFinite.count, 3);
    // First means earliest in time, not lowest channel: channel 1 at 1200 comes before channel 0
    // at 1300.
    EXPECT_EQ (result.stats.nonFinite.firstSample, 1200);
    EXPECT_EQ (result.stats.nonFinite.firstChannel, 1);
    EXPECT_EQ (result.stats.input.getNumNonFinite(), 3);
    EXPECT_NEAR (result.stats.input.getPeakDb(), -6.02, 0.01);
    EXPECT_NEAR (result.stats.input.getRmsDb(), -9.03, 0.01);
    EXPECT_GT (result.stats.output.getRmsDb(), -40.0); // the sine came through

    // Checks every sample, since a NaN that reached a recursive filter's state would spoil all
    // that follows it.
    int nonFiniteOut = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < result.output.getNumSamples(); ++i)
            nonFiniteOut += std::isfinite (result.output.getSample (ch, i)) ? 0 : 1;
    EXPECT_EQ (nonFiniteOut, 0);
}

TEST (Renderer, StatsDescribeTheSignals)
{
    // Full-scale sine: peak 0 dBFS, RMS -3.01 dBFS; IN off passes it, delayed, unchanged.
    const auto sine = rendertest::sine (2, 48000, rate, 750.0, 1.0f);

    const auto bypassed = render (sine, { { "--in", vuskcomp::ID::active, "off" } });
    EXPECT_NEAR (bypassed.stats.input.getPeakDb(), 0.0, 0.01);
    EXPECT_NEAR (bypassed.stats.input.getRmsDb(), -3.01, 0.01);
    EXPECT_NEAR (bypassed.stats.output.getRmsDb(), -3.01, 0.01);

    const auto compressed = render (sine, { { "--input", vuskcomp::ID::input, "50" } });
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

    vuskcomp::render::LevelHistory history (rate, input.getNumSamples());
    render (input, {}, {}, &history);

    const auto& windows = history.getWindows();
    ASSERT_EQ (windows.size(), 400u); // 5 ms each
    // Gives the index of the first window that matches, or -1 if none does, which fails each of
    // the checks below.
    const auto firstWhere = [&windows] (auto predicate) {
        for (size_t w = 0; w < windows.size(); ++w)
            if (predicate (windows[w]))
                return (int) w;
        return -1;
    };

    // Sample 48000 / 240 samples per window = window 200.
    EXPECT_EQ (firstWhere ([] (const auto& w) { return w.inputPeak > 0.0f; }), 200);
    EXPECT_EQ (firstWhere ([] (const auto& w) { return w.outputPeak > 0.01f; }), 200);
    const auto grStart = firstWhere ([] (const auto& w) { return w.gainReductionDb > 1.0f; });
    // Readings are per 5 ms, one per window, placed where the compressor saw the signal: half the
    // 49-sample delay after the input, less the whole delay trimmed from the output.
    EXPECT_GE (grStart, 199);
    // The compressor meets the burst at about 48000 + 24 - 49 = 47975, late in window 199, and the
    // reduction may pass 1 dB only in the next one.
    EXPECT_LE (grStart, 200);
    EXPECT_EQ (windows[199].inputPeak, 0.0f);
    // The burst ends at sample 52800, the start of window 220, so 219 is the last loud window.
    EXPECT_GT (windows[219].inputPeak, 0.5f);
    EXPECT_EQ (windows[221].inputPeak, 0.0f);
}

TEST (ProgressBar, DrawsOnlyWhenEnabledAndCleansUp)
{
    std::ostringstream quiet, shown;
    {
        // The inner scope destroys both bars before the text is read, because the final wipe is
        // written on destruction.
        vuskcomp::render::ProgressBar off (quiet, 0), on (shown, 80);
        for (const auto done : { 0.0, 0.004, 0.5, 1.0 })
        {
            off.update (done);
            on.update (done);
        }
    }

    EXPECT_TRUE (quiet.str().empty());
    const auto text = shown.str();
    EXPECT_NE (text.find ("rendering [####################....................] 50 %"), std::string::npos) << text;
    EXPECT_NE (text.find ("] 100 %"), std::string::npos);
    // The update at 0.004 still shows as 0 %, so it draws nothing new: three draws and the wipe's
    // two returns make 5.
    EXPECT_EQ (std::count (text.begin(), text.end(), '\r'), 5); // 0 %, 50 %, 100 %, then a wipe between two
    EXPECT_EQ (text.back(), '\r');
}

TEST (ProgressBar, FitsTheTerminal)
{
    // A line as wide as the terminal wraps, and every redraw then scrolls.
    for (const auto columns : { 6, 12, 20, 30, 50, 200 })
    {
        std::ostringstream stream;
        {
            vuskcomp::render::ProgressBar bar (stream, columns);
            for (const auto done : { 0.0, 0.5, 1.0 })
                bar.update (done, "12/345 files");
        }

        // Each carriage return starts a new draw, so every piece between them is one line as the
        // terminal shows it.
        for (const auto& part : juce::StringArray::fromTokens (juce::String (stream.str()), "\r", {}))
            EXPECT_LT (part.length(), columns) << columns << ": '" << part << "'";

        // Even at 6 columns the figure must survive: "100 %" takes 5 characters, the most that
        // width allows.
        EXPECT_NE (stream.str().find ("100 %"), std::string::npos) << columns;
    }
}
} // namespace
