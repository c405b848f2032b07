/*
 * Measures a 2x up-then-down pass over 512-sample blocks at 48 kHz, once with JUCE's Oversampling
 * and once with vuskcomp's HalfBandOversampler. Both timings loop over the same generated second
 * of programme and report speed relative to real time, so the figures can be set side by side. The
 * second benchmark also runs the two oversamplers in lockstep, outside its timed loop, to report
 * how far their samples differ.
 */
#include "BenchSignal.h"
#include "HalfBandDesign.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

// The 2x oversampler alone, built exactly as the processor builds it: up, then down.
namespace
{
void oversamplerThroughput (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    // One stage, since the factor is an exponent (2^1 = 2x); the two flags ask for maximum quality
    // and a whole-sample latency.
    juce::dsp::Oversampling<float> oversampling (2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    oversampling.initProcessing ((size_t) blockSize);

    const auto programme = vuskcomp::bench::makeProgramme (sampleRate, (int) sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        vuskcomp::bench::copyNextBlock (programme, buffer, position);

        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampling.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampling.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // A 512-sample block at 48 kHz is 10.67 ms of audio, so an iteration taking 10 microseconds
    // reports about 1067.
    state.counters["xRealTime"] = benchmark::Counter (vuskcomp::bench::realTimeFactorPerIteration (blockSize, sampleRate),
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (oversamplerThroughput)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 512 })
    ->Unit (benchmark::kMicrosecond);

// The processor's own oversampler: the same filters without JUCE's per-sample state shifting.
namespace
{
/** Largest difference between the two oversamplers' up-then-down output over a second of programme. */
float differenceFromJuce (double sampleRate, int blockSize)
{
    juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    reference.initProcessing ((size_t) blockSize);
    vuskcomp::dsp::HalfBandOversampler candidate;
    vuskcomp::prepareHalfBandOversampler (candidate, 2, blockSize);

    const auto programme = vuskcomp::bench::makeProgramme (sampleRate, (int) sampleRate);
    juce::AudioBuffer<float> expected, actual;
    expected.setSize (2, blockSize);
    actual.setSize (2, blockSize);
    float largest = 0.0f;

    // Whole blocks only, without wrapping: 48000 samples in blocks of 512 give 93 blocks and leave
    // the last 384 samples uncompared. Both oversamplers keep their filter history between blocks,
    // so the blocks must run in order.
    for (int position = 0; position + blockSize <= programme.getNumSamples(); position += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            expected.copyFrom (ch, 0, programme, ch, position, blockSize);
            actual.copyFrom (ch, 0, programme, ch, position, blockSize);
        }

        juce::dsp::AudioBlock<float> block (expected);
        auto upBlock = reference.processSamplesUp (block);
        const auto* const upExpected0 = upBlock.getChannelPointer (0);

        candidate.processUp (actual.getArrayOfReadPointers(), 2, blockSize);
        // Only channel 0 is compared at the doubled rate; the loop after the down pass covers both
        // channels.
        for (int i = 0; i < 2 * blockSize; ++i)
            largest = std::max (largest, std::abs (candidate.getOversampledChannel (0)[i] - upExpected0[i]));

        reference.processSamplesDown (block);
        // Takes no oversampled input: it works on what processUp left inside the object, so the
        // two calls must stay paired.
        candidate.processDown (actual.getArrayOfWritePointers(), 2, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                largest = std::max (largest, std::abs (actual.getSample (ch, i) - expected.getSample (ch, i)));
    }

    return largest;
}

void halfBandWithoutShifting (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    vuskcomp::dsp::HalfBandOversampler oversampler;
    vuskcomp::prepareHalfBandOversampler (oversampler, 2, blockSize);
    const auto programme = vuskcomp::bench::makeProgramme (sampleRate, (int) sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        vuskcomp::bench::copyNextBlock (programme, buffer, position);

        oversampler.processUp (buffer.getArrayOfReadPointers(), 2, blockSize);
        benchmark::DoNotOptimize (oversampler.getOversampledChannel (0));
        oversampler.processDown (buffer.getArrayOfWritePointers(), 2, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["xRealTime"] = benchmark::Counter (vuskcomp::bench::realTimeFactorPerIteration (blockSize, sampleRate),
                                                      benchmark::Counter::kIsIterationInvariantRate);
    // Runs after the timed loop on two fresh oversamplers, so neither its cost nor its filter
    // state touches the measurement. It is a plain counter, shown as the largest absolute sample
    // difference.
    state.counters["maxDiffVsJuce"] = differenceFromJuce (sampleRate, blockSize);
}
} // namespace

BENCHMARK (halfBandWithoutShifting)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 512 })
    ->Unit (benchmark::kMicrosecond);
