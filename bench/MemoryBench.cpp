#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
    #include <malloc.h>
#endif

// Heap held by one processor instance once prepared: what a session pays per instance
// besides its share of the code. Not a speed measurement; it runs one iteration.
namespace
{
#if defined(__GLIBC__)
size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd; // small blocks in use plus blocks mapped on their own
}

std::unique_ptr<vuskcomp::VuskCompAudioProcessor> makePrepared (double sampleRate, int blockSize)
{
    auto processor = std::make_unique<vuskcomp::VuskCompAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor->setBusesLayout (layout);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

void instanceHeap (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    // The first instance also creates JUCE's process-wide objects; they are not per instance.
    const auto first = makePrepared (sampleRate, blockSize);
    size_t bytes = 0;

    for (auto _ : state)
    {
        const auto before = heapInUse();
        const auto processor = makePrepared (sampleRate, blockSize);
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize (processor.get());
    }

    state.counters["heapKiB"] = (double) bytes / 1024.0;
}

BENCHMARK (instanceHeap)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 512 })
    ->Args ({ 192000, 4096 })
    ->Iterations (1);
#endif
} // namespace
