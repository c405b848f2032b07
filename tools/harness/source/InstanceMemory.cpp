/*
 * Measures what loading plug-in instances costs, with a child process doing the loading and its
 * parent reading the figures. The child takes a snapshot before the first instance, after it and
 * after the last, and prints the differences as one line of text. The parent starts this same
 * executable, collects its output and parses that line. Both sides must therefore agree on the
 * first word and the number of fields.
 */
#include "InstanceMemory.h"

#include "BlockProcessing.h"
#include "Signals.h"

#include <iostream>
#include <malloc.h>
#include <unistd.h>

namespace vuskcomp::harness
{

namespace
{
constexpr double memorySampleRate = 48000.0;
constexpr int memoryBlockSize = 512;

juce::int64 readResidentBytes()
{
    // statm: size resident shared text lib data dt, in pages.
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
    // The second field counts resident pages, so 2500 pages of 4096 bytes give 10240000 bytes.
    return fields[1].getLargeIntValue() * (juce::int64) sysconf (_SC_PAGESIZE);
}

juce::String describe (const MemoryUse& use)
{
    return juce::String (use.heapBytes) + " " + juce::String (use.residentBytes);
}

// Gives the mean growth per instance in whole bytes. The divisor is at least 1, because a run with
// a single instance passes a count of 0 for the rest; its two snapshots are then the same and the
// result is 0.
MemoryUse difference (const MemoryUse& later, const MemoryUse& earlier, int count)
{
    return { (later.heapBytes - earlier.heapBytes) / juce::jmax (1, count),
             (later.residentBytes - earlier.residentBytes) / juce::jmax (1, count) };
}
} // namespace

MemoryUse MemoryUse::now()
{
    const auto info = mallinfo2();
    // glibc counts blocks it gets straight from mmap apart from those in its arenas, so both are
    // added.
    return { (juce::int64) (info.uordblks + info.hblkhd), readResidentBytes() };
}

int printInstanceMemory (const BenchSubject& subject, int numInstances)
{
    BenchFormats formats;
    juce::PluginDescription description;
    juce::String error;

    if (! formats.find (subject, description, error))
    {
        std::cout << "memory-error " << error << std::endl;
        return 1;
    }

    // The noise and the vector's storage are allocated before the first snapshot, so that neither
    // counts towards an instance.
    auto input = signals::noise (2, memoryBlockSize, 0.5f, 11);
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    instances.reserve ((size_t) numInstances);
    MemoryUse beforeAny, afterFirst;
    beforeAny = MemoryUse::now();

    for (int i = 0; i < numInstances; ++i)
    {
        auto instance = formats.createStereo (description, memorySampleRate, memoryBlockSize, error);

        if (instance == nullptr)
        {
            std::cout << "memory-error " << error << std::endl;
            return 1;
        }

        // One block each, so that buffers a plug-in fills only when it runs are counted too.
        auto block = input;
        BlockProcessor processor (*instance, memoryBlockSize);
        processor.process (block, memoryBlockSize);
        // Instances stay alive until the end; a freed one would give its memory back to the next
        // and hide the cost.
        instances.push_back (std::move (instance));

        if (i == 0)
            afterFirst = MemoryUse::now();
    }

    const auto afterAll = MemoryUse::now();
    // Prints six fields: the word, the count, heap and resident bytes of the first instance, then
    // the same pair as the mean of the others.
    std::cout << "memory " << numInstances << " " << describe (difference (afterFirst, beforeAny, 1)) << " "
              << describe (difference (afterAll, afterFirst, numInstances - 1)) << std::endl;
    return 0;
}

InstanceMemory measureInstanceMemory (const juce::StringArray& childArguments, int timeoutMs)
{
    InstanceMemory result;
    juce::StringArray command { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName() };
    command.addArray (childArguments);

    juce::ChildProcess child;

    if (! child.start (command))
    {
        result.error = "could not start " + command[0];
        return result;
    }

    // Reads to the end of the output before waiting, as a child facing a full pipe could not
    // finish.
    const auto text = child.readAllProcessOutput();

    if (! child.waitForProcessToFinish (timeoutMs))
    {
        child.kill();
        result.error = "timed out";
        return result;
    }

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto fields = juce::StringArray::fromTokens (line, false);

        // Other lines, such as a plug-in's own messages, are passed over. A blank line is
        // harmless, since juce::StringArray returns an empty string for an index out of range.
        if (fields[0] == "memory" && fields.size() == 6)
        {
            result.measured = true;
            result.numInstances = fields[1].getIntValue();
            result.firstInstance = { fields[2].getLargeIntValue(), fields[3].getLargeIntValue() };
            result.perInstance = { fields[4].getLargeIntValue(), fields[5].getLargeIntValue() };
            return result;
        }

        if (fields[0] == "memory-error")
            result.error = line.fromFirstOccurrenceOf ("memory-error ", false, false);
    }

    // Reached without a figures line; the exit code is reported when the child gave no reason
    // itself.
    if (result.error.isEmpty())
        result.error = "no result (exit code " + juce::String ((int) child.getExitCode()) + ")";

    return result;
}

} // namespace vuskcomp::harness
