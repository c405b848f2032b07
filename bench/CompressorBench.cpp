#include "BenchSignal.h"
#include "dsp/Compressor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

// The compressor core alone, on stretches of 1024 oversampled stereo samples (one 512-sample
// host block at 48 kHz), and the floor it is measured against: the math every oversampled
// sample must pay whatever the implementation, one log10, one exp and two tanh from the
// same library the core calls, with nothing else but the arithmetic that feeds them.
namespace
{
constexpr double oversampledRate = 96000.0;
constexpr int stretchLength = 1024;

struct Stretches
{
    Stretches() : programme (vuskcomp::bench::makeProgramme (oversampledRate, (int) oversampledRate)), work (2, stretchLength) {}

    /** Copies the next stretch of the programme into the work buffer. */
    void next()
    {
        if (position + stretchLength > programme.getNumSamples())
            position = 0;

        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, programme, ch, position, stretchLength);

        position += stretchLength;
    }

    juce::AudioBuffer<float> programme, work;
    int position = 0;
};

void reportPerSample (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * stretchLength);
    state.counters["nsPerSample"] = benchmark::Counter (stretchLength * 1.0e-9,
                                                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void compressorCore (benchmark::State& state)
{
    vuskcomp::Params params;
    if (state.range (0) == 1)
        params.inputDb = 50.0f;
    if (state.range (0) == 2)
        params.ratioIndex = 4;

    vuskcomp::Compressor compressor;
    compressor.setParams (params);
    compressor.prepare (oversampledRate);
    Stretches stretches;

    for (auto _ : state)
    {
        stretches.next();
        compressor.setParams (params); // once per host block, as the processor does
        compressor.process (stretches.work.getWritePointer (0), stretches.work.getWritePointer (1), stretchLength);
        benchmark::DoNotOptimize (stretches.work.getReadPointer (0));
    }

    reportPerSample (state);
    state.SetLabel (state.range (0) == 0 ? "default" : state.range (0) == 1 ? "input 50 dB"
                                                                            : "ALL");
}

void compressorFloor (benchmark::State& state)
{
    const double inGain = std::pow (10.0, (28.0 - 24.0) / 20.0);
    const double drive = 0.328, bias = 0.07;
    Stretches stretches;

    for (auto _ : state)
    {
        stretches.next();
        auto* ch0 = stretches.work.getWritePointer (0);
        auto* ch1 = stretches.work.getWritePointer (1);

        for (int i = 0; i < stretchLength; ++i)
        {
            const double a = inGain * (double) ch0[i];
            const double b = inGain * (double) ch1[i];
            const double level = 20.0 * std::log10 (std::max (std::abs (a), std::abs (b)) + 1.0e-6);
            const double gainDb = std::min (0.0, 0.75 * (-18.0 - level)); // stands in for the gain computer
            const double gain = std::exp (gainDb * 0.11512925464970229);
            ch0[i] = (float) std::tanh (drive * a * gain + bias);
            ch1[i] = (float) std::tanh (drive * b * gain + bias);
        }

        benchmark::DoNotOptimize (ch0);
        benchmark::ClobberMemory();
    }

    reportPerSample (state);
}
} // namespace

BENCHMARK (compressorCore)->ArgName ("setting")->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
BENCHMARK (compressorFloor)->Unit (benchmark::kMicrosecond);
