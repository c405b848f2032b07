/*
 * Cuts a signal into host-sized blocks and runs each through the instance in place. process()
 * copies a block into blockBuffer, hands it to processBlock() and copies the result back. The
 * armed and bypass settings persist between calls until changed.
 */
#include "BlockProcessing.h"

#include "support/RealtimeTrap.h"

#include <optional>

namespace vuskcomp::harness
{

BlockProcessor::BlockProcessor (juce::AudioPluginInstance& i, int maxBlockSize)
    : instance (i), blockBuffer (juce::jmax (1, juce::jmax (i.getTotalNumInputChannels(), i.getTotalNumOutputChannels())),
                                 juce::jmax (1, maxBlockSize))
{
    midi.ensureSize (256);
}

void BlockProcessor::process (juce::AudioBuffer<float>& signal, int blockSize, const std::function<void (int)>& beforeBlock)
{
    if (blockSize > blockBuffer.getNumSamples())
        blockBuffer.setSize (blockBuffer.getNumChannels(), blockSize);

    const auto numChannels = blockBuffer.getNumChannels();
    const auto signalChannels = signal.getNumChannels();

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and then 488.
        const auto length = juce::jmin (blockSize, signal.getNumSamples() - start);

        if (beforeBlock)
            beforeBlock (start);

        // A view of the first length samples: no allocation for up to 32 channels.
        juce::AudioBuffer<float> block (blockBuffer.getArrayOfWritePointers(), numChannels, length);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Channel counts may differ: a mono signal leaves a stereo instance's second channel
            // silent, and signal channels beyond the instance's come back cleared.
            if (ch < signalChannels)
                block.copyFrom (ch, 0, signal, ch, start, length);
            else
                block.clear (ch, 0, length);
        }

        processBlock (block, armed);

        for (int ch = 0; ch < signalChannels; ++ch)
        {
            if (ch < numChannels)
                signal.copyFrom (ch, start, block, ch, 0, length);
            else
                signal.clear (ch, start, length);
        }
    }
}

void BlockProcessor::setHostBypass (bool shouldBypass)
{
    hostBypass = shouldBypass;

    if (auto* bypass = instance.getBypassParameter())
        bypass->setValue (shouldBypass ? 1.0f : 0.0f);
}

void BlockProcessor::processBlock (juce::AudioBuffer<float>& block, bool armTrap)
{
    midi.clear();
    const juce::ScopedLock lock (instance.getCallbackLock());

    // Filled only after the MIDI clearing and locking, and destroyed before the lock is released,
    // so the armed region covers little more than the plug-in's own call.
    std::optional<realtimetrap::RecordingScope> scope;

    if (armTrap)
        scope.emplace();

    if (hostBypass)
        instance.processBlockBypassed (block, midi);
    else
        instance.processBlock (block, midi);
}

} // namespace vuskcomp::harness
