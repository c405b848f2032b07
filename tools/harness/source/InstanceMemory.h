#pragma once

#include "BenchSubjects.h"

namespace vuskcomp::harness
{

/** Heap in use (glibc's count of allocated bytes, small blocks and mapped ones) and resident
    size of the whole process. */
struct MemoryUse
{
    juce::int64 heapBytes = 0;
    juce::int64 residentBytes = 0;

    static MemoryUse now();
};

/** What loading a plug-in costs, measured in a process of its own so that one plug-in's
    freed memory or loaded libraries do not count for the next. */
struct InstanceMemory
{
    bool measured = false;
    juce::String error;
    int numInstances = 0;
    MemoryUse firstInstance; // the first instance, with the plug-in's binary and one-time set-up
    MemoryUse perInstance;   // each further instance, the mean over the rest
};

/** The child's side: loads numInstances stereo instances of the subject at 48 kHz / 512, runs
    a block of noise through each, and prints one "memory ..." line; returns the exit code. */
int printInstanceMemory (const BenchSubject& subject, int numInstances);

/** The parent's side: runs this executable with the arguments that select the subject and
    reads its line. */
InstanceMemory measureInstanceMemory (const juce::StringArray& childArguments, int timeoutMs);

} // namespace vuskcomp::harness
