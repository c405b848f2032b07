/*
 * Times the whole processBlock of a stereo VuskCompAudioProcessor at several sample rates, block
 * sizes and settings. Each run builds its own processor, fixes layout and parameters before
 * prepareToPlay, then feeds it consecutive blocks of a looping programme and reports the speed
 * relative to real time.
 */
#include "BenchSignal.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

// The processor as a host drives it: stereo, parameters read every block, oversampling,
// compressor, dry/wet mixer and meter feeds.
namespace
{
enum Setting
{
    defaultSetting,
    heavySetting, // input 50 dB: deep, constant gain reduction
    allSetting    // ALL mode
};

void setPlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    // The host-facing setter takes a normalised value: an input of 50 on the 0 to 60 dB range
    // becomes 0.833.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

void processBlockThroughput (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto setting = (Setting) state.range (2);

    vuskcomp::VuskCompAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);

    if (setting == heavySetting)
        setPlain (processor.getTypedParameters().input, 50.0f);
    // 4 is the index of ALL in ratioNames().
    if (setting == allSetting)
        setPlain (processor.getTypedParameters().ratio, 4.0f);

    // Calling prepareToPlay directly does not record the rate and block size in the JUCE base
    // class, so this setter has to do it first.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto programme = vuskcomp::bench::makeProgramme (sampleRate, (int) sampleRate);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        vuskcomp::bench::copyNextBlock (programme, block, position);

        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.counters["xRealTime"] = benchmark::Counter (vuskcomp::bench::realTimeFactorPerIteration (blockSize, sampleRate),
                                                      benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel (setting == defaultSetting ? "default" : setting == heavySetting ? "input 50 dB"
                                                                                    : "ALL");
}
} // namespace

// 3 rates x 2 block sizes x 3 settings make 18 runs.
BENCHMARK (processBlockThroughput)
    ->ArgNames ({ "rate", "block", "setting" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 }, { defaultSetting, heavySetting, allSetting } })
    ->Unit (benchmark::kMicrosecond);
