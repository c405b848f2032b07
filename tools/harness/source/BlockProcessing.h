#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vuskcomp::harness
{

/** Drives an instance the way a host's audio callback does: one block at a time, each
    processBlock called under the instance's callback lock (as JUCE's own players do). */
class BlockProcessor final
{
public:
    /** Buffers are sized here, so process() itself allocates nothing. */
    BlockProcessor (juce::AudioPluginInstance& instance, int maxBlockSize);

    /** Runs input (in place) through the instance in blocks of blockSize samples, or fewer
        at the end. blockSize may exceed the announced maximum: the host buffer grows here
        beforehand, not during processing. beforeBlock, when given, runs before each block
        with the block's first sample index, outside any armed region. */
    void process (juce::AudioBuffer<float>& signal, int blockSize,
                  const std::function<void (int)>& beforeBlock = {});

    /** Runs one block, armed for the real-time trap when armTrap is true. */
    void processBlock (juce::AudioBuffer<float>& block, bool armTrap);

    /** Arms the trap for every later block processed through process(). */
    void setArmed (bool shouldArm) noexcept { armed = shouldArm; }

    /** Processes every later block as a host does while its bypass is on: the hosted
        plug-in's bypass parameter (VST3's bypass, LV2's enabled port) is set, and blocks go
        through processBlockBypassed. JUCE's LV2 hosting passes processBlockBypassed on as
        an ordinary block and relies on the parameter alone. */
    void setHostBypass (bool shouldBypass);

private:
    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> blockBuffer;
    juce::MidiBuffer midi;
    bool armed = false;
    bool hostBypass = false;
};

} // namespace vuskcomp::harness
