/*
 * Runs a plug-in on a thread of its own, fed from noise made once in the constructor. Each turn of
 * run() copies a stretch of noise into block, has BlockProcessor process it in place and scans the
 * result. Counts and level go out through atomics, so another thread may read them meanwhile.
 */
#include "AudioThread.h"

#include "Signals.h"

namespace vuskcomp::harness
{

namespace
{
constexpr int sourceBlocks = 16;
}

AudioThread::AudioThread (juce::AudioPluginInstance& i, Options o)
    : juce::Thread ("harness audio"), instance (i), options (o), processor (i, o.blockSize), source (signals::noise (juce::jmax (1, i.getTotalNumOutputChannels()), o.blockSize * sourceBlocks, 0.5f, 7)), block (juce::jmax (1, juce::jmax (i.getTotalNumInputChannels(), i.getTotalNumOutputChannels())), o.blockSize)
{
}

AudioThread::~AudioThread() { stop(); }

void AudioThread::start() { startThread (juce::Thread::Priority::highest); }

bool AudioThread::stop (int timeoutMs) { return stopThread (timeoutMs); }

bool AudioThread::waitUntilDone (int timeoutMs) { return waitForThreadToExit (timeoutMs); }

void AudioThread::run()
{
    for (int n = 0; ! threadShouldExit() && (options.maxBlocks < 0 || n < options.maxBlocks); ++n)
    {
        // Loops over the noise: with 512-sample blocks, n = 17 gives (17 % 16) * 512 = 512, the
        // second block again.
        const auto offset = (n % sourceBlocks) * options.blockSize;

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, source, ch % source.getNumChannels(), offset, options.blockSize);

        processor.processBlock (block, options.armTrap);

        const auto result = signals::scan (block);

        if (! result.isClean())
            dirtyBlocks.fetch_add (1);

        lastRms.store (result.rms);
        blocksProcessed.fetch_add (1);

        if (options.pauseMs > 0)
            wait (options.pauseMs);
    }
}

} // namespace vuskcomp::harness
