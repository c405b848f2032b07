/*
 * Counts the allocations, frees, mutex locks, sleeps and yields made while audio is processed, and
 * expects none. The first test provokes them on purpose to prove that the trap notices; without
 * it, the zeros of the second test would mean nothing. A CountingScope counts while it is alive,
 * so setup comes before it and the counts are copied out before it ends. The assertions follow
 * afterwards, since reporting a failure may allocate.
 */
#include "support/RealtimeTrap.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

using namespace testhelpers;

TEST (RealtimeSafety, TrapCatchesAllocationsLocksSleepsAndYields)
{
    if (! realtimetrap::isAvailable())
        GTEST_SKIP() << "the trap is compiled out under sanitizers";

    std::mutex mutex;
    realtimetrap::Counts counts;
    {
        realtimetrap::CountingScope scope;
        // The vector object and its storage of 100 ints are separate allocations, hence at least
        // two of each below.
        auto* canary = new std::vector<int> (100);
        delete canary;
        std::lock_guard<std::mutex> lock (mutex);
        std::this_thread::sleep_for (std::chrono::nanoseconds (1));
        std::this_thread::yield();
        counts = scope.counts();
    }
    EXPECT_GE (counts.allocations, 2u);
    EXPECT_GE (counts.deallocations, 2u);
    EXPECT_EQ (counts.mutexLocks, 1u);
    EXPECT_EQ (counts.sleeps, 1u);
    EXPECT_EQ (counts.yields, 1u);
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    if (! realtimetrap::isAvailable())
        GTEST_SKIP() << "the trap is compiled out under sanitizers";

    const struct
    {
        const char* name;
        float ratio, mix, active, input;
        int blockSize;
        bool hostBypass = false;
        float badSample = 0.0f; // put into every block when not 0
    } cases[] = {
        { "defaults", 0.0f, 1.0f, 1.0f, 28.0f, 512 },
        { "heavy ALL mode", 4.0f, 1.0f, 1.0f, 55.0f, 512 },
        { "parallel mix", 2.0f, 0.5f, 1.0f, 40.0f, 512 },
        { "switched out", 0.0f, 1.0f, 0.0f, 28.0f, 512 },
        { "block longer than announced", 1.0f, 0.7f, 1.0f, 45.0f, 4096 },
        { "single samples", 3.0f, 1.0f, 1.0f, 45.0f, 1 },
        { "host bypass", 0.0f, 1.0f, 1.0f, 40.0f, 512, true },
        { "host bypass, long blocks", 4.0f, 0.5f, 1.0f, 55.0f, 4096, true },
        { "NaN input", 0.0f, 1.0f, 1.0f, 40.0f, 512, false, std::numeric_limits<float>::quiet_NaN() },
    };

    for (const auto& c : cases)
    {
        auto processor = makePrepared (48000.0, 512);
        setPlain (*processor, ID::ratio, c.ratio);
        setPlain (*processor, ID::mix, c.mix);
        setPlain (*processor, ID::active, c.active);
        setPlain (*processor, ID::input, c.input);

        // Gives four blocks, or 2048 when the block size is 1. With 4096 samples a call exceeds
        // the prepared 512 eightfold.
        auto signal = noise (2, juce::jmax (c.blockSize, 512) * 4, 0.8f);
        // With blocks of 512 this hits offset 100 of each block.
        if (! juce::exactlyEqual (c.badSample, 0.0f))
            for (int i = 100; i < signal.getNumSamples(); i += c.blockSize)
                signal.setSample (0, i, c.badSample);
        // Each block brings a MIDI event, which the plug-in must not pass on.
        juce::MidiBuffer midi;
        // Reserved ahead, so that adding the event inside the counted scope does not allocate on
        // the test's own account.
        midi.ensureSize (256);
        const auto noteOn = juce::MidiMessage::noteOn (1, 60, 0.5f);
        int blocksWithMidiOut = 0;
        realtimetrap::Counts counts;
        {
            realtimetrap::CountingScope scope;
            for (int start = 0; start + c.blockSize <= signal.getNumSamples(); start += c.blockSize)
            {
                juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, start, c.blockSize);
                midi.addEvent (noteOn, 0);
                if (c.hostBypass)
                    processor->processBlockBypassed (view, midi);
                else
                    processor->processBlock (view, midi);
                // Tallied here and checked after the scope, as a failure message would itself
                // allocate. The clear that follows keeps the reserved memory and gives the next
                // block a single event.
                blocksWithMidiOut += midi.isEmpty() ? 0 : 1;
                midi.clear();
            }
            counts = scope.counts();
        }
        EXPECT_EQ (blocksWithMidiOut, 0) << c.name;
        EXPECT_EQ (counts.allocations, 0u) << c.name;
        EXPECT_EQ (counts.deallocations, 0u) << c.name;
        EXPECT_EQ (counts.mutexLocks, 0u) << c.name;
        EXPECT_EQ (counts.sleeps, 0u) << c.name;
        EXPECT_EQ (counts.yields, 0u) << c.name;
    }
}
