#pragma once

#include "BenchSubjects.h"

namespace vuskcomp::harness
{

/** How the side-by-side benchmark runs. */
struct BenchSettings
{
    struct Row
    {
        double sampleRate;
        int blockSize;
    };

    std::vector<Row> rows { { 48000.0, 512 }, { 48000.0, 64 }, { 96000.0, 512 }, { 96000.0, 64 } };
    int rounds = 3;
    double audioSeconds = 20.0; // per plug-in, row and round
    int memoryInstances = 16;   // 0: no memory table
    int tracks = 1;             // instances of each plug-in, processed in turn every block
};

/** Runs ours and the peers alternately, round after round (every row, every plug-in, then
    the next round), and prints the best x real time of each, the ratios, and the memory per
    instance. A peer that is not installed is skipped with a line saying so. Returns 0, or 1
    when one of ours cannot be loaded. */
int runHostedBench (const std::vector<BenchSubject>& subjects, const BenchSettings& settings,
                    const juce::StringArray& childArguments);

} // namespace vuskcomp::harness
