/*
 * Renders a list of input files into one folder on several threads and prints a line for each. The
 * thread that calls execute() checks settings, folder and state file, plans the outputs, starts
 * the workers and does the printing, while the workers take indexes from a shared counter. A
 * finished outcome passes to the printing thread under the mutex, and progress goes through
 * atomics. The item list has to be complete before a worker starts, since it is then read without
 * a lock. One file's failure doesn't stop the others, but the run then returns exitFailure.
 */
#include "BatchRender.h"

#include "FileRender.h"
#include "ParameterText.h"
#include "ProcessorSetup.h"
#include "ProgressBar.h"
#include "RenderTool.h"
#include "Summary.h"
#include "SystemText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vuskcomp::render
{

namespace
{
struct Item
{
    juce::File input, output;
    juce::String refusal; // set before any work when the output cannot be this file's
};

struct Outcome
{
    bool succeeded = false;
    juce::String line; // the summary line, or the error
    juce::StringArray warnings;
    double audioSeconds = 0.0;
};

class BatchRun final
{
public:
    BatchRun (const RenderOptions& optionsToUse, std::ostream& outStream, std::ostream& errStream, int columns)
        : options (optionsToUse), out (outStream), err (errStream), progressColumns (columns)
    {
    }

    int execute()
    {
        // The settings are checked here, before any file or folder is touched: a typo should cost nothing.
        if (auto error = configureProcessor (settingsProcessor, options.stateInFile, {}); error.isNotEmpty())
            return fail (error, exitFailure);
        // Applied apart from the state file so that the two errors give different exit codes: a
        // bad setting is bad usage, a state that can't be set up is a failure.
        if (auto error = applySettings (settingsProcessor.apvts, options.settings); error.isNotEmpty())
            return fail (error, exitBadUsage);

        for (const auto& warning : describeLikelyMistakes (options.settings))
            err << toolName << ": warning: " << warning << std::endl;

        if (auto error = prepareFolder(); error.isNotEmpty())
            return fail (error, exitFailure);

        // There are no more threads than files: 3 files with 4 jobs asked for get 3. A count of 0
        // or less means one per CPU, held between 1 and maxJobs.
        const auto numJobs = juce::jmin ((int) options.inputFiles.size(),
                                         options.jobs > 0 ? options.jobs : juce::jlimit (1, maxJobs, juce::SystemStats::getNumCpus()));

        planItems();

        // Checked before rendering, so that an unusable state path stops the run ahead of the long
        // work. It has to follow planItems(), because protectedFor() reads the planned outputs.
        std::optional<SafeOutputFile> stateOut;
        if (options.stateOutFile != juce::File())
        {
            stateOut.emplace (options.stateOutFile);
            if (auto error = stateOut->check (options.force, protectedFor (nullptr)); error.isNotEmpty())
                return fail (error, exitFailure);
        }

        const auto started = juce::Time::getMillisecondCounterHiRes();
        runJobs (numJobs);
        const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;

        // The state saved is that of settingsProcessor, which renders nothing, and it is written
        // even when files failed. A failed save adds to numFailed, so the run then ends with
        // exitFailure though every file may have been rendered.
        if (stateOut.has_value())
        {
            const auto blob = saveState (settingsProcessor);
            auto error = stateOut->writeData (blob.getData(), blob.getSize());
            if (error.isEmpty())
                error = stateOut->commit (options.force);
            if (error.isNotEmpty())
            {
                fail (error, exitFailure);
                ++numFailed;
            }
        }

        printTotal (elapsedSeconds, numJobs);

        // A folder made for this run and left empty goes again: a failed run leaves nothing.
        if (createdFolder && numRendered == 0)
            rmdir (options.outputDir.getFullPathName().toRawUTF8());

        return numFailed > 0 ? exitFailure : exitSuccess;
    }

private:
    /** The output folder, made when only its last part is missing. */
    juce::String prepareFolder()
    {
        const auto& folder = options.outputDir;
        const auto path = folder.getFullPathName();

        if (folder.isDirectory())
            return {};
        if (folder.exists())
            return "cannot write into " + path + ": not a folder";
        if (! folder.getParentDirectory().isDirectory())
            return "cannot create " + path + ": no such folder " + folder.getParentDirectory().getFullPathName();
        if (mkdir (path.toRawUTF8(), 0777) != 0)
            return "cannot create " + path + ": " + systemErrorText();

        // Marks the folder as this run's own, so that execute() never removes one that was there
        // before. rmdir() itself refuses a folder that is not empty.
        createdFolder = true;
        return {};
    }

    int fail (const juce::String& message, int code)
    {
        err << toolName << ": " << message << std::endl;
        return code;
    }

    void planItems()
    {
        // The first input to claim a path keeps it. Given a/x.wav and b/x.wav, both would become
        // x.wav in the output folder, so the second gets a refusal. It stays in the list and is
        // reported in its turn.
        std::map<juce::String, juce::File> claimed; // output path -> the input that has it

        for (const auto& input : options.inputFiles)
        {
            Item item { input, options.outputDir.getChildFile (input.getFileName()), {} };
            const auto key = item.output.getFullPathName();

            if (const auto other = claimed.find (key); other != claimed.end())
                item.refusal = key + " is already the output of " + other->second.getFullPathName() + "; two inputs with the same name cannot share one folder";
            else
                claimed.emplace (key, input);

            items.push_back (item);
        }

        outcomes.resize (items.size());
        // A plain array, because atomics can be neither copied nor moved, which a vector's
        // resize() would need.
        progress = std::make_unique<std::atomic<double>[]> (items.size());
        for (size_t i = 0; i < items.size(); ++i)
            progress[i] = 0.0;
    }

    /** Files an output must never be: every input, the state files, the other outputs
        that exist (two names not yet on disk are the same file only when they are the
        same name, which planItems() has already refused). */
    juce::Array<juce::File> protectedFor (const Item* self) const
    {
        // self is compared by address, so it has to point into items. Null stands for the state
        // output, which is then left out as the file being checked.
        juce::Array<juce::File> files (options.inputFiles);

        for (const auto& file : { options.stateInFile, options.stateOutFile })
            if (file != juce::File() && (self != nullptr || file != options.stateOutFile))
                files.add (file);

        // A refused item has the same path as the one that claimed it. Listing it would put the
        // claiming item's own output among its protected files whenever that output exists.
        for (const auto& item : items)
            if (&item != self && item.refusal.isEmpty() && item.output.exists())
                files.add (item.output);

        return files;
    }

    Outcome renderItem (size_t index)
    {
        const auto& item = items[index];
        Outcome outcome;
        // The line doubles as the go-ahead: each step below runs only while it is empty, so the
        // first error skips the rest and becomes the message.
        outcome.line = item.refusal;

        if (outcome.line.isEmpty())
        {
            SafeOutputFile output (item.output);
            outcome.line = output.check (options.force, protectedFor (&item));

            // A fresh processor for every file, set up as the first one was: one that has
            // rendered a file would start the next with its smoothers where they ended.
            VuskCompAudioProcessor processor;
            if (outcome.line.isEmpty())
                outcome.line = configureProcessor (processor, options.stateInFile, options.settings);

            if (outcome.line.isEmpty())
            {
                auto result = renderFile (processor, item.input, output, { options.blockSize, options.compensateLatency },
                                          false, [this, index] (double done) { progress[index] = done; });

                // Only a render without an error is committed. Warnings are kept either way, and
                // print() shows them for failed files too.
                outcome.line = result.error.isNotEmpty() ? result.error : output.commit (options.force);
                outcome.warnings = result.warnings;
                outcome.audioSeconds = result.stats.getAudioSeconds();

                if (outcome.line.isEmpty())
                {
                    outcome.succeeded = true;
                    outcome.line = formatFileLine (item.input.getFullPathName(), result.stats);
                }
            }
        }

        return outcome;
    }

    void work()
    {
        // Each increment hands out an index once, so no two threads get the same item. A thread
        // ends when its index is past the last one.
        for (auto index = next++; index < items.size(); index = next++)
        {
            auto outcome = renderItem (index);
            // Taken only after the render, so that files are rendered side by side. The outcome
            // and numDone change together under it.
            const std::lock_guard<std::mutex> lock (mutex);
            outcomes[index] = std::move (outcome);
            ++numDone;
            changed.notify_one();
        }
    }

    double overallPosition (size_t firstUnprinted) const
    {
        // Needs the mutex held, as it reads outcomes. With 4 files, the first printed, the second
        // half done, the third finished and the last not begun, the result is (1 + 0.5 + 1 + 0) /
        // 4 = 0.625. A failed file counts as finished.
        double sum = (double) firstUnprinted;
        for (auto i = firstUnprinted; i < items.size(); ++i)
            sum += outcomes[i].has_value() ? 1.0 : progress[i].load();
        return sum / (double) items.size();
    }

    /** Lines come out in the order the files were given, each as soon as it and all before it are done. */
    void runJobs (int numJobs)
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < numJobs; ++i)
            threads.emplace_back ([this] { work(); });

        {
            ProgressBar bar (err, progressColumns);
            size_t printed = 0;
            std::unique_lock<std::mutex> lock (mutex);

            while (printed < items.size())
            {
                // The wait lets go of the mutex so that workers can store outcomes. A signal, a
                // timeout and a chance wake-up all lead to the same look at outcomes, so no
                // condition is needed. The 100 ms limit keeps the bar moving during a long file.
                changed.wait_for (lock, std::chrono::milliseconds (100));

                // Stops at the first gap: when the third file is done before the second, its line
                // waits until the second is printed.
                for (; printed < items.size() && outcomes[printed].has_value(); ++printed)
                {
                    bar.finish();
                    print (items[printed], *outcomes[printed]);
                }

                bar.update (overallPosition (printed), juce::String (numDone) + "/" + juce::String (items.size()) + " files");
            }
        }

        // The workers use this object through the captured pointer, so they have to end before
        // execute() goes on.
        for (auto& thread : threads)
            thread.join();
    }

    /** A message about one file, naming it once: prefixed by its name unless it says it. */
    static juce::String aboutFile (const juce::String& name, const juce::String& message)
    {
        return message.contains (name) ? message : name + ": " + message;
    }

    void print (const Item& item, const Outcome& outcome)
    {
        const auto name = item.input.getFullPathName();

        // Runs only on the thread that called execute(), so the counts and the total it changes
        // need no lock.
        if (outcome.succeeded)
        {
            out << outcome.line << std::endl;
            totalAudioSeconds += outcome.audioSeconds;
            ++numRendered;
        }
        else
        {
            err << toolName << ": " << aboutFile (name, outcome.line) << std::endl;
            ++numFailed;
        }

        for (const auto& warning : outcome.warnings)
            err << toolName << ": warning: " << aboutFile (name, warning) << std::endl;
    }

    void printTotal (double elapsedSeconds, int numJobs)
    {
        // Reads like "rendered 2 of 3 files into /out: 12.50 s of audio in 1.25 s (2 jobs); 1
        // failed". The audio time covers only the files that succeeded.
        out << "rendered " << numRendered << " of " << items.size() << " files into " << options.outputDir.getFullPathName()
            << ": " << juce::String (totalAudioSeconds, 2) << " s of audio in " << juce::String (elapsedSeconds, 2) << " s ("
            << numJobs << (numJobs == 1 ? " job" : " jobs") << ")";
        if (numFailed > 0)
            out << "; " << numFailed << " failed";
        out << std::endl;
    }

    const RenderOptions& options;
    std::ostream& out;
    std::ostream& err;
    const int progressColumns;

    VuskCompAudioProcessor settingsProcessor; // checks the settings, and saves them with --save-state
    std::vector<Item> items;
    std::atomic<size_t> next { 0 };
    std::unique_ptr<std::atomic<double>[]> progress;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Outcome>> outcomes; // under the mutex
    size_t numDone = 0;                           // under the mutex

    int numRendered = 0, numFailed = 0;
    bool createdFolder = false;
    double totalAudioSeconds = 0.0;
};
} // namespace

int renderBatch (const RenderOptions& options, std::ostream& out, std::ostream& err, int progressColumns)
{
    return BatchRun (options, out, err, progressColumns).execute();
}

} // namespace vuskcomp::render
