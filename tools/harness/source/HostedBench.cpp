/*
 * Measures how fast hosted plug-ins process audio and how much memory they take, and prints the
 * results as tables. All instances are loaded before the timing starts; the rounds then add one
 * speed figure per subject and row, and the tables are made from those figures at the end. Each
 * subject's entry is indexed by the position of the row in the settings, so a row that failed to
 * load still holds its place. Memory is measured last, in a child process for each subject.
 */
#include "HostedBench.h"

#include "BlockProcessing.h"
#include "InstanceMemory.h"
#include "Signals.h"

#include <ctime>
#include <iostream>

namespace vuskcomp::harness
{

namespace
{
// Long enough that every block of the cycle differs, a multiple of every block size.
constexpr int sourceSamples = 1 << 16;
// Two minutes for each subject's child process, not for the whole table.
constexpr int memoryTimeoutMs = 120000;

// std::endl flushes every line, so progress shows during a long run even when the output goes to a
// pipe.
void print (const juce::String& line) { std::cout << line << std::endl; }

// CPU time of the calling thread, so time spent waiting or preempted doesn't count, nor does work
// a plug-in does on other threads. Only the difference between two readings on the same thread
// means anything.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// The first field of /proc/loadavg is the one-minute average: "0.52 0.58 0.59 ..." gives "0.52".
// Where the file doesn't exist the result is empty.
juce::String readLoadAverage()
{
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
}

/** A source of noise long enough that every block of the cycle differs, shared by every
    track: a host reads each track's block from a small buffer, not from a long file of its own. */
const juce::AudioBuffer<float>& sharedSource()
{
    // Built on the first call, which comes from the first block run; when the warm-up has at least
    // one block, the cost stays out of the timed figures.
    static const auto source = signals::noise (2, sourceSamples, 0.5f, 23);
    return source;
}

/** One prepared instance per track and the host's side of their audio callback: every block,
    each track in turn, as a session with one instance on each of several tracks. */
class TimedTracks final
{
public:
    /** Takes instances already prepared at blockSizeToUse. */
    TimedTracks (std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances, int blockSizeToUse)
        : blockSize (blockSizeToUse)
    {
        // The size is read before the new track is added, so the tracks get the indices 0, 1, 2
        // and so on.
        for (auto& instance : instances)
            tracks.push_back (std::make_unique<Track> (std::move (instance), blockSize, (int) tracks.size()));
    }

    int getNumTracks() const noexcept { return (int) tracks.size(); }

    /** Runs numBlocks blocks of noise on every track; returns the CPU seconds this thread
        spent on them. */
    double run (int numBlocks)
    {
        // A host's audio thread flushes denormals; so does JUCE's own player.
        const juce::ScopedNoDenormals noDenormals;
        // The reading includes the host's copying of noise into each block as well as the
        // plug-in's own work.
        const auto start = threadCpuSeconds();

        for (int n = 0; n < numBlocks; ++n)
            for (auto& track : tracks)
                track->runBlock (blockSize);

        return threadCpuSeconds() - start;
    }

    /** The RMS of the first track's last block of main output, in dBFS: a plug-in that
        passes nothing or blows up shows here. */
    double lastOutputDb() const
    {
        // Needs at least one track and an earlier run: the buffer has no defined content before
        // its first block.
        const auto& block = tracks.front()->block;
        double sumOfSquares = 0.0;

        for (int ch = 0; ch < 2; ++ch)
            sumOfSquares += juce::square ((double) block.getRMSLevel (ch, 0, blockSize));

        // Averages the power of the two channels, not their levels: an RMS of 0.5 on both gives
        // about -6 dBFS, and 0.5 on one with silence on the other about -9 dBFS. Silence reads as
        // -200.
        return juce::Decibels::gainToDecibels (std::sqrt (0.5 * sumOfSquares), -200.0);
    }

private:
    // The order of the members matters: processor is built from *instance, so instance must be
    // constructed before it and destroyed after it.
    struct Track
    {
        // With blocks of 512, track 1 starts at 4099 / 512 * 512 = 4096 and track 2 at 8192.
        Track (std::unique_ptr<juce::AudioPluginInstance> i, int blockSize, int index)
            : instance (std::move (i)), processor (*instance, blockSize),
              block (juce::jmax (2, juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels())), blockSize),
              // Each track its own stretch of the noise, a whole number of blocks apart.
              offset ((index * 4099 / blockSize * blockSize) % sourceSamples)
        {
        }

        void runBlock (int blockSize)
        {
            const auto& source = sharedSource();

            // The plug-in writes its output over its input, so the buffer is filled afresh for
            // every block. Channels beyond the two of the source are cleared, or they would feed
            // the previous block's content back in.
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
            {
                if (ch < 2)
                    block.copyFrom (ch, 0, source, ch, offset, blockSize);
                else
                    block.clear (ch, 0, blockSize);
            }

            processor.processBlock (block, false);
            offset = (offset + blockSize) % sourceSamples;
        }

        std::unique_ptr<juce::AudioPluginInstance> instance;
        BlockProcessor processor;
        juce::AudioBuffer<float> block;
        int offset;
    };

    int blockSize;
    std::vector<std::unique_ptr<Track>> tracks;
};

// One subject's instances and figures. subject points into the caller's list, which must outlive
// this. Both vectors get an entry for every row of the settings, loaded or not, so one index
// serves both.
struct Loaded
{
    const BenchSubject* subject;
    std::vector<std::unique_ptr<TimedTracks>> perRow; // null where it failed to load
    std::vector<std::vector<double>> xRealTime;       // per row, one figure per round
};

juce::String formatRow (const BenchSettings::Row& row)
{
    return juce::String (row.sampleRate / 1000.0, 0) + " kHz, " + juce::String (row.blockSize) + "-sample blocks";
}

// The highest figure comes from the round that was disturbed least. Without figures the result is
// 0, which ratio shows as a dash.
double best (const std::vector<double>& figures)
{
    return figures.empty() ? 0.0 : *std::max_element (figures.begin(), figures.end());
}

// Lowest and highest round as whole numbers: 118.4 and 123.6 give "118-124". A wide range points
// to a disturbed run.
juce::String range (const std::vector<double>& figures)
{
    if (figures.empty())
        return "-";

    const auto [low, high] = std::minmax_element (figures.begin(), figures.end());
    return juce::String (juce::roundToInt (*low)) + "-" + juce::String (juce::roundToInt (*high));
}

// Above 1 ours is faster: 150 against 100 gives "1.50". Zero on either side stands for a missing
// figure, so nothing is divided by it.
juce::String ratio (double ours, double theirs)
{
    return ours > 0.0 && theirs > 0.0 ? juce::String (ours / theirs, 2) : juce::String ("-");
}

juce::String kib (juce::int64 bytes) { return juce::String (juce::roundToInt ((double) bytes / 1024.0)) + " KiB"; }

// A subject that isn't found is left out altogether, while one that fails at a single row keeps
// its place with a null there. Either failure sets ourFailed only when the subject is ours; a
// missing peer is just skipped.
std::vector<Loaded> loadAll (const std::vector<BenchSubject>& subjects, const BenchSettings& settings, BenchFormats& formats,
                             bool& ourFailed)
{
    std::vector<Loaded> loaded;

    for (const auto& subject : subjects)
    {
        juce::PluginDescription description;
        juce::String error;

        if (! formats.find (subject, description, error))
        {
            print ("SKIP " + subject.name + ": " + error);
            ourFailed = ourFailed || subject.isOurs;
            continue;
        }

        Loaded entry { &subject, {}, {} };

        for (const auto& row : settings.rows)
        {
            std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;

            // Every row gets instances of its own, created at its rate and block size, so nothing
            // has to be prepared again between timings.
            while ((int) instances.size() < settings.tracks)
            {
                auto instance = formats.createStereo (description, row.sampleRate, row.blockSize, error);

                if (instance == nullptr)
                {
                    print ("SKIP " + subject.name + " at " + formatRow (row) + ": " + error);
                    ourFailed = ourFailed || subject.isOurs;
                    // Drops the instances already created, so that a row is timed with the full
                    // number of tracks or not at all.
                    instances.clear();
                    break;
                }

                instances.push_back (std::move (instance));
            }

            // The null and the empty list of figures below keep later rows at their proper index.
            entry.perRow.push_back (instances.empty() ? nullptr : std::make_unique<TimedTracks> (std::move (instances), row.blockSize));
            entry.xRealTime.emplace_back();
        }

        print ("  loaded " + subject.name + ": " + description.descriptiveName + " " + description.version);
        loaded.push_back (std::move (entry));
    }

    return loaded;
}

// The subjects take turns within each row, and the whole set of rows repeats every round. A slow
// change in the machine's load or clock speed thus falls on all of them instead of on whichever
// ran last.
void runRounds (std::vector<Loaded>& loaded, const BenchSettings& settings)
{
    for (int round = 1; round <= settings.rounds; ++round)
    {
        print ("  round " + juce::String (round) + ", load average " + readLoadAverage());

        for (size_t r = 0; r < settings.rows.size(); ++r)
        {
            const auto& row = settings.rows[r];
            // At 48 kHz and 512 samples, 20 seconds make 1875 blocks and the half-second warm-up
            // rounds to 47.
            const auto numBlocks = juce::roundToInt (settings.audioSeconds * row.sampleRate / row.blockSize);
            const auto warmUpBlocks = juce::roundToInt (0.5 * row.sampleRate / row.blockSize);

            for (auto& entry : loaded)
            {
                if (auto& timed = entry.perRow[r])
                {
                    // The result is dropped on purpose: these blocks bring the plug-in's code and
                    // data back into the caches after another subject has run.
                    timed->run (warmUpBlocks);
                    // The audio time is worked out from the rounded number of blocks, not from the
                    // setting: 0.1 seconds at 48 kHz / 512 is 9 blocks, or 0.096 seconds.
                    const auto cpuSeconds = timed->run (numBlocks);
                    // In doubles: tracks, blocks and block size multiplied as ints can pass INT_MAX.
                    const auto audioSeconds = timed->getNumTracks() * (numBlocks * (double) row.blockSize / row.sampleRate);
                    // The lower limit avoids a division by zero should the clock not have
                    // advanced.
                    entry.xRealTime[r].push_back (audioSeconds / juce::jmax (1.0e-9, cpuSeconds));
                }
            }
        }
    }
}

// Goes through the subjects twice: our current builds must be known before the first ratio is
// printed, wherever they stand in the list.
void printSpeedTable (const std::vector<Loaded>& loaded, const BenchSettings& settings, size_t r)
{
    const Loaded* ourVst3 = nullptr;
    const Loaded* ourLv2 = nullptr;

    for (const auto& entry : loaded)
    {
        // An earlier build can be marked as ours too. Taken here, it could replace the current
        // build as the one the others are measured against.
        if (! entry.subject->isOurs || entry.subject->isEarlierBuild)
            continue;

        if (entry.subject->format == PluginHost::Format::vst3)
            ourVst3 = &entry;
        else
            ourLv2 = &entry;
    }

    // A format of ours that wasn't loaded counts as 0, which turns its column into dashes.
    const auto ourBest = [r] (const Loaded* ours) { return ours == nullptr ? 0.0 : best (ours->xRealTime[r]); };

    print ("");
    print ("### " + formatRow (settings.rows[r]) + ", stereo noise" + (settings.tracks > 1 ? ", " + juce::String (settings.tracks) + " tracks" : juce::String()));
    print ("");
    print ("| Plug-in | x real time, best | rounds | ours VST3 / theirs | ours LV2 / theirs | output RMS |");
    print ("|---|---:|---:|---:|---:|---:|");

    for (const auto& entry : loaded)
    {
        const auto& figures = entry.xRealTime[r];

        // Must come before the line that prints the figures, since that one calls lastOutputDb
        // through this pointer.
        if (entry.perRow[r] == nullptr)
        {
            print ("| " + entry.subject->name + " | not loaded | | | | |");
            continue;
        }

        const auto theirs = best (figures);
        // An earlier build of ours gets the ratios too: this build against it.
        const auto isPeer = ! entry.subject->isOurs || entry.subject->isEarlierBuild;
        // Our current builds leave both ratio cells empty. The level is that of the last block of
        // the last round.
        print ("| " + entry.subject->name + " | " + juce::String (theirs, 1) + " | " + range (figures) + " | " + (isPeer ? ratio (ourBest (ourVst3), theirs) : juce::String()) + " | " + (isPeer ? ratio (ourBest (ourLv2), theirs) : juce::String()) + " | " + juce::String (entry.perRow[r]->lastOutputDb(), 1) + " dBFS |");
    }
}

// A fresh process for each subject keeps the memory and libraries already in use here, and those
// of the other plug-ins, out of its figures.
void printMemoryTable (const std::vector<Loaded>& loaded, const BenchSettings& settings, const juce::StringArray& childArguments)
{
    print ("");
    print ("### Memory, " + juce::String (settings.memoryInstances) + " stereo instances at 48 kHz / 512, each run for one block");
    print ("");
    print ("| Plug-in | heap, first instance | heap, each further | resident, first instance | resident, each further |");
    print ("|---|---:|---:|---:|---:|");

    for (const auto& entry : loaded)
    {
        // A copy for each subject, so that the options added below don't pile up from one to the
        // next. The child is told by name which subject to measure.
        auto arguments = childArguments;
        arguments.addArray ({ "--bench-memory", entry.subject->name, "--instances", juce::String (settings.memoryInstances) });
        const auto memory = measureInstanceMemory (arguments, memoryTimeoutMs);

        if (! memory.measured)
        {
            print ("| " + entry.subject->name + " | not measured: " + memory.error + " | | | |");
            continue;
        }

        print ("| " + entry.subject->name + " | " + kib (memory.firstInstance.heapBytes) + " | " + kib (memory.perInstance.heapBytes) + " | " + kib (memory.firstInstance.residentBytes) + " | " + kib (memory.perInstance.residentBytes) + " |");
    }
}
} // namespace

// Returns 1 when one of our plug-ins failed to load at all or at some row, otherwise 0. Slow
// figures, missing peers and failed memory measurements don't change the result.
int runHostedBench (const std::vector<BenchSubject>& subjects, const BenchSettings& settings,
                    const juce::StringArray& childArguments)
{
    print ("  side by side: " + juce::String (settings.rounds) + " alternating rounds, " + juce::String (settings.audioSeconds, 1) + " s of audio per plug-in, row and round; x real time = audio seconds / CPU seconds of the processing thread");

    if (settings.tracks > 1)
        print ("  " + juce::String (settings.tracks) + " instances of each plug-in, one per track, every block each track in turn; the audio seconds count every track's");
    print ("  load average at start " + readLoadAverage());

    // Declared before loaded, so that the instances are destroyed before the object that created
    // them.
    BenchFormats formats;
    bool ourFailed = false;
    auto loaded = loadAll (subjects, settings, formats, ourFailed);

    runRounds (loaded, settings);

    for (size_t r = 0; r < settings.rows.size(); ++r)
        printSpeedTable (loaded, settings, r);

    print ("");
    print ("  load average after timing " + readLoadAverage());

    // Zero instances leave the memory table out. It comes after the timing so that the child
    // processes don't compete with it for the CPU.
    if (settings.memoryInstances > 0)
        printMemoryTable (loaded, settings, childArguments);

    return ourFailed ? 1 : 0;
}

} // namespace vuskcomp::harness
