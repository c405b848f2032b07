#include "BenchSignal.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

// The 2x oversampler alone, built exactly as the processor builds it: up, then down.
namespace
{
void oversamplerThroughput (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    juce::dsp::Oversampling<float> oversampling (2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    oversampling.initProcessing ((size_t) blockSize);

    const auto programme = vuskbench::makeProgramme (sampleRate, (int) sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > programme.getNumSamples())
            position = 0;

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, programme, ch, position, blockSize);

        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampling.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampling.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position += blockSize;
    }

    state.counters["xRealTime"] = benchmark::Counter (vuskbench::realTimeFactorPerIteration (blockSize, sampleRate),
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (oversamplerThroughput)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 512 })
    ->Unit (benchmark::kMicrosecond);
