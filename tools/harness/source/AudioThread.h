#pragma once

#include "BlockProcessing.h"

#include <atomic>

namespace vuskcomp::harness
{

/** A host audio thread: feeds noise through an instance block after block until stopped
    or until it has run the number of blocks it was given, and keeps count of anything
    non-finite or subnormal that comes out. */
class AudioThread final : private juce::Thread
{
public:
    struct Options
    {
        int blockSize = 512;
        int maxBlocks = -1; // -1: run until stop()
        bool armTrap = false;
        int pauseMs = 0; // between blocks, so that other threads get the cores too
    };

    AudioThread (juce::AudioPluginInstance& instance, Options options);
    ~AudioThread() override;

    void start();

    /** Asks the thread to finish and waits; false if it did not finish within timeoutMs. */
    bool stop (int timeoutMs = 10000);

    /** Waits until the thread has run all its blocks; false on time-out. */
    bool waitUntilDone (int timeoutMs);

    int getBlocksProcessed() const noexcept { return blocksProcessed.load(); }
    int getDirtyBlocks() const noexcept { return dirtyBlocks.load(); }
    double getLastBlockRms() const noexcept { return lastRms.load(); }

private:
    void run() override;

    juce::AudioPluginInstance& instance;
    Options options;
    BlockProcessor processor;
    juce::AudioBuffer<float> source, block;
    std::atomic<int> blocksProcessed { 0 }, dirtyBlocks { 0 };
    std::atomic<double> lastRms { 0.0 };
};

} // namespace vuskcomp::harness
