/*
 * Runs the built command line tool as a separate process and checks what a caller sees: exit
 * status, printed text and the files left behind. Plain runs go through juce::ChildProcess. Tests
 * that need signals, a file size limit, pipes or a changed TMPDIR use fork and exec directly,
 * preparing strings and pointers before the fork and decoding the raw wait status afterwards. The
 * failure tests also list the scratch folders, to prove that no temporary file stays and that an
 * existing output keeps its content.
 */
#include "RenderTestHelpers.h"

#include <juce_graphics/juce_graphics.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

// End-to-end runs of the real executable, as a user or ./build.sh runs it.
namespace
{
struct Process
{
    // Stays -1 if the process could not be started, so a check for a real exit code fails.
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

// Starts the tool in workingDirectory by switching this process's own current directory, which the
// child inherits. The switch affects the whole process, so it is undone right after the start,
// before the early return can happen.
Process runBinary (juce::StringArray arguments, const juce::File& workingDirectory)
{
    arguments.insert (0, VUSKCOMP_RENDER_BINARY);
    const auto previous = juce::File::getCurrentWorkingDirectory();
    workingDirectory.setAsCurrentWorkingDirectory();

    Process result;
    juce::ChildProcess child;
    const auto started = child.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    previous.setAsCurrentWorkingDirectory();

    if (! started)
    {
        ADD_FAILURE() << "cannot start " << VUSKCOMP_RENDER_BINARY;
        return result;
    }

    // Reads until the output ends before waiting for the exit: a child blocked on a full pipe
    // would never finish.
    result.output = child.readAllProcessOutput();
    EXPECT_TRUE (child.waitForProcessToFinish (120000));
    result.exitCode = (int) child.getExitCode();
    return result;
}

// A missing or undecodable file gives a null image of size 0 x 0, so the callers' size checks fail
// without a separate test.
juce::Image loadPng (const juce::File& file)
{
    juce::FileInputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() ? png.decodeImage (stream) : juce::Image();
}

TEST (RenderBinary, DemoPrintsOneSummaryLine)
{
    rendertest::ScratchFolder folder;
    const auto result = runBinary ({ "--demo" }, folder.get());

    EXPECT_EQ (result.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
    ASSERT_EQ (lines.size(), 1) << result.output;
    // The wildcards leave the figures open but fix the wording, the minus sign of both RMS levels
    // and the latency. The final false makes the match case-sensitive.
    EXPECT_TRUE (lines[0].matchesWildcard ("demo: input RMS -* dBFS, output RMS -* dBFS, peak gain reduction * dB, latency 49 samples", false))
        << lines[0];
    EXPECT_TRUE (folder.listing().isEmpty()); // the demo writes nothing unless asked
}

TEST (RenderBinary, BadUsageExitsWithTwoAndSaysWhy)
{
    rendertest::ScratchFolder folder;
    const auto result = runBinary ({ "in.wav", "out.wav", "--ratio", "5" }, folder.get());

    // Bad usage ends with 2, while a write that fails during a render ends with 1.
    EXPECT_EQ (result.exitCode, 2);
    EXPECT_EQ (result.output, "vuskcomp-render: --ratio must be one of 4, 8, 12, 20, ALL, got '5'\n");
}

TEST (RenderBinary, RendersAFileWithAPlotAndASummary)
{
    rendertest::ScratchFolder folder;
    rendertest::writeAudioFile (folder ("drums.flac"), rendertest::quantisedNoise (2, 44100, 24, 0.5f), 44100.0, 24);

    const auto result = runBinary ({ "drums.flac", "squashed.flac", "--ratio", "ALL", "--plot", "levels.png" }, folder.get());

    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (result.output.indexOfChar ('\r'), -1); // no progress bar when stderr is not a terminal
    for (const auto* part : { "wrote:", "squashed.flac (24-bit FLAC, 44100 Hz, stereo)", "Ratio ALL", "input:          peak", "gain reduction: peak",
                              "latency:        49 samples (compensated)", "x real time)" })
        EXPECT_TRUE (result.output.contains (part)) << part << " missing from:\n"
                                                    << result.output;

    // As many frames out as in: the 49 samples of latency neither lengthen nor shorten the file.
    EXPECT_EQ (rendertest::readAudioFile (folder ("squashed.flac")).samples.getNumSamples(), 44100);
    const auto plot = loadPng (folder ("levels.png"));
    EXPECT_EQ (plot.getWidth(), 1400);
    EXPECT_EQ (plot.getHeight(), 820);
}

TEST (RenderBinary, DrawsTheTransferCurve)
{
    rendertest::ScratchFolder folder;
    const auto result = runBinary ({ "--curve", "curve.png", "--input", "40" }, folder.get());

    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto curve = loadPng (folder ("curve.png"));
    EXPECT_EQ (curve.getWidth(), 1000);
    EXPECT_EQ (curve.getHeight(), 900);
    EXPECT_EQ (folder.listing(), juce::StringArray { "curve.png" });
}
} // namespace

namespace
{
// Builds the null-terminated pointer array that exec expects. The pointers lead into the strings'
// own buffers, so the vector must outlive the result and must not change meanwhile; taking it by
// non-const reference also keeps temporaries out.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}

/** The binary's path and the arguments, as the strings exec is given. */
std::vector<std::string> commandLineOf (const juce::StringArray& arguments)
{
    std::vector<std::string> strings { VUSKCOMP_RENDER_BINARY };
    for (const auto& argument : arguments)
        strings.push_back (argument.toStdString());
    return strings;
}

/** Starts the binary in its own process, with stdout and stderr sent to logFile (or
    nowhere), and optionally a limit on the size of any file it writes. */
pid_t spawnBinary (const juce::StringArray& arguments, const juce::File& workingDirectory, const juce::File& logFile = {},
                   rlim_t fileSizeLimit = RLIM_INFINITY)
{
    // Everything the child needs is made before fork(): after it only plain system calls.
    auto strings = commandLineOf (arguments);
    auto argv = pointersTo (strings);
    const auto folder = workingDirectory.getFullPathName().toStdString();
    const auto log = logFile == juce::File() ? std::string ("/dev/null") : logFile.getFullPathName().toStdString();

    // A failed fork returns -1 to the caller, which is why the tests check for a pid above 0.
    const auto pid = fork();
    if (pid == 0)
    {
        const auto fd = open (log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both streams share one open file and so one write position; two separate opens would
        // overwrite each other's text.
        dup2 (fd, STDOUT_FILENO);
        dup2 (fd, STDERR_FILENO);

        // Past the limit a write fails with EFBIG instead of ending the process.
        const rlimit limit { fileSizeLimit, fileSizeLimit };
        // The limit and the ignored signal both survive execv, so they hold for the tool itself.
        // Set in the child, they leave the test process alone.
        setrlimit (RLIMIT_FSIZE, &limit);
        signal (SIGXFSZ, SIG_IGN);

        // The folder changes first, so a relative path to the binary would be looked up from
        // there. execv returns only if it failed.
        if (chdir (folder.c_str()) == 0)
            execv (argv[0], argv.data());
        // _exit skips the exit handlers and the stdio buffers copied from the test process, which
        // would otherwise run or be flushed twice. 127 is the shell's code for a command that
        // could not be run.
        _exit (127);
    }

    return pid;
}

// Returns the raw wait status, to be read with WIFEXITED, WIFSIGNALED and the like, not an exit
// code. A wait broken off by a signal is started again.
int waitFor (pid_t pid)
{
    int status = 0;
    while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

/** A long render: ten minutes of 8-bit mono at 8 kHz, fed to the processor a sample at a time. */
void writeLongInput (const juce::File& file)
{
    juce::AudioBuffer<float> quiet (1, 8000 * 600);
    quiet.clear();
    for (int i = 0; i < quiet.getNumSamples(); i += 97)
        quiet.setSample (0, i, 0.25f);
    rendertest::writeAudioFile (file, quiet, 8000.0, 8);
}

class InterruptTest : public testing::TestWithParam<int>
{
};

TEST_P (InterruptTest, AnInterruptedRenderLeavesNoTemporaryAndTheOldOutput)
{
    const auto signalNumber = GetParam();
    rendertest::ScratchFolder folder;
    writeLongInput (folder ("long.wav"));
    // Not audio on purpose: any change to the old output shows up as different text.
    folder ("out.wav").replaceWithText ("precious");

    // One sample per block makes the 4.8 million samples slow enough for the signal to land in the
    // middle of the render.
    const auto pid = spawnBinary ({ "long.wav", "out.wav", "--force", "--block", "1" }, folder.get());
    ASSERT_GT (pid, 0);

    // Wait until the render is under way: its temporary file holds more than a header.
    juce::File temporary;
    // Polls for up to 6000 x 10 ms, about a minute, and ends as soon as a file is found.
    for (int tries = 0; tries < 6000 && temporary == juce::File(); ++tries)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder.get(), false, ".out_temp*", juce::File::findFiles, juce::File::FollowSymlinks::no))
            if (entry.getFileSize() > 8192)
                temporary = entry.getFile();
        juce::Thread::sleep (10);
    }
    // Without this check the signal might arrive before there is a temporary file to clean up, and
    // the test would prove nothing.
    ASSERT_NE (temporary, juce::File()) << "the render never got under way";

    kill (pid, signalNumber);
    const auto status = waitFor (pid);

    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << "status " << status; // ended by the signal, as without a handler
    EXPECT_EQ (folder.listing(), (juce::StringArray { "long.wav", "out.wav" }));
    EXPECT_EQ (folder ("out.wav").loadFileAsString(), "precious");
}

// The lambda names each case after its signal; otherwise the cases would be called 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P (RenderBinary, InterruptTest, testing::Values (SIGINT, SIGTERM, SIGHUP),
                          [] (const testing::TestParamInfo<int>& param) { return std::string (param.param == SIGINT ? "SIGINT" : param.param == SIGTERM ? "SIGTERM"
                                                                                                                                                        : "SIGHUP"); });

TEST (RenderBinary, AFailedWriteGivesTheSystemsReason)
{
    // The log goes to a folder of its own, so the listing of the first one shows only what the
    // render left there.
    rendertest::ScratchFolder folder, logs;
    // 48000 frames x 2 channels x 2 bytes make 192000 bytes, well above the limit of 65536. This
    // file escapes the limit because the test process writes it.
    rendertest::writeAudioFile (folder ("in.wav"), rendertest::quantisedNoise (2, 48000, 16, 0.2f), 48000.0, 16);
    folder ("out.wav").replaceWithText ("precious");

    // No file may grow past 64 kB: the 192 kB output cannot be written.
    const auto pid = spawnBinary ({ "in.wav", "out.wav", "--force" }, folder.get(), logs ("log.txt"), 64 * 1024);
    ASSERT_GT (pid, 0);
    const auto status = waitFor (pid);

    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 1);
    const auto log = logs ("log.txt").loadFileAsString();
    // The position is left open, and the reason is taken from strerror so that it matches the
    // wording of the system at hand.
    EXPECT_TRUE (log.matchesWildcard ("vuskcomp-render: writing the output failed at sample *: " + juce::String (strerror (EFBIG)) + "\n", false))
        << log;
    EXPECT_EQ (folder.listing(), (juce::StringArray { "in.wav", "out.wav" }));
    EXPECT_EQ (folder ("out.wav").loadFileAsString(), "precious");
}

/** This process's environment with TMPDIR replaced, made before fork(): after it the child
    only makes plain system calls. */
std::vector<std::string> environmentWithTemporaryFolder (const juce::File& folder)
{
    // Drops an inherited TMPDIR, recognised by its first 7 characters, before adding the new one,
    // so the child never sees two.
    std::vector<std::string> variables;
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp (*variable, "TMPDIR=", 7) != 0)
            variables.emplace_back (*variable);
    variables.push_back ("TMPDIR=" + folder.getFullPathName().toStdString());
    return variables;
}

/** The binary with standard input and output on pipes and TMPDIR set, as in a shell
    pipeline: feeds it input, collects its standard output and standard error. */
struct PipelineRun
{
    // A raw wait status as from waitFor; -1 means that the pipes could not be made.
    int status = -1;
    std::string out, err;
};

// Forks the tool with three pipes, writes the whole input, then collects the output and reaps the
// process. With closeOutputEarly the reading end of standard output is closed before any input is
// sent, and out stays empty.
PipelineRun runInPipeline (const juce::StringArray& arguments, const juce::File& workingDirectory, const juce::MemoryBlock& input,
                           const juce::File& temporaryFolder, bool closeOutputEarly = false)
{
    auto strings = commandLineOf (arguments);
    auto argv = pointersTo (strings);
    const auto folder = workingDirectory.getFullPathName().toStdString();
    auto environment = environmentWithTemporaryFolder (temporaryFolder);
    auto envp = pointersTo (environment);

    // In each pair [0] is the reading end and [1] the writing end.
    int in[2], out[2], err[2];
    if (pipe (in) != 0 || pipe (out) != 0 || pipe (err) != 0)
        return {};

    const auto pid = fork();
    if (pid == 0)
    {
        dup2 (in[0], STDIN_FILENO);
        dup2 (out[1], STDOUT_FILENO);
        dup2 (err[1], STDERR_FILENO);
        // The copies made by dup2 remain. Keeping in[1] would stop the tool from ever seeing the
        // end of its own input, and keeping out[0] would leave a reader on its output, so no EPIPE
        // could occur.
        for (const auto fd : { in[0], in[1], out[0], out[1], err[0], err[1] })
            close (fd);
        if (chdir (folder.c_str()) == 0)
            execve (argv[0], argv.data(), envp.data());
        _exit (127);
    }

    // Drops the child's ends here too: while this process held out[1] or err[1], the reads below
    // would never reach the end.
    for (const auto fd : { in[0], out[1], err[1] })
        close (fd);
    if (closeOutputEarly)
        close (out[0]);

    // The input is small enough for the pipe's buffer; the tool reads all of it first.
    EXPECT_EQ (write (in[1], input.getData(), input.getSize()), (ssize_t) input.getSize());
    // Marks the end of the input; without it a tool reading "-" would wait for more.
    close (in[1]);

    PipelineRun result;
    // Reads until every writer has closed the pipe. Appending with a length keeps the zero bytes
    // of a WAV.
    const auto drain = [] (int fd, std::string& into) {
        char buffer[4096];
        for (ssize_t n; (n = read (fd, buffer, sizeof (buffer))) > 0;)
            into.append (buffer, (size_t) n);
        close (fd);
    };
    // Standard error is read only after standard output has ended, so until then its text has to
    // fit into the pipe's buffer.
    if (! closeOutputEarly)
        drain (out[0], result.out);
    drain (err[0], result.err);
    result.status = waitFor (pid);
    return result;
}

TEST (RenderBinary, StandardInputAndOutputMakeAPipeline)
{
    rendertest::ScratchFolder folder, temporary;
    const auto sound = rendertest::quantisedNoise (2, 4800, 16, 0.3f);
    rendertest::writeAudioFile (folder ("in.wav"), sound, 48000.0, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (folder ("in.wav").loadFileAsData (bytes));

    // With the mix at 0 only the dry signal is left, so the output can be compared with the input
    // sample by sample.
    const auto result = runInPipeline ({ "-", "-", "--mix", "0" }, folder.get(), bytes, temporary.get());
    ASSERT_TRUE (WIFEXITED (result.status) && WEXITSTATUS (result.status) == 0) << result.err;

    // Standard output carries the WAV alone; the summary went to standard error.
    folder ("out.wav").replaceWithData (result.out.data(), result.out.size());
    const auto out = rendertest::readAudioFile (folder ("out.wav"));
    ASSERT_EQ (out.samples.getNumSamples(), 4800);
    // ASSERT stops at the first wrong frame instead of reporting up to 4800 of them.
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (out.samples.getSample (0, i), sound.getSample (0, i)) << "frame " << i;
    EXPECT_NE (result.err.find ("read:           standard input (16-bit WAV, 48000 Hz, stereo)\n"), std::string::npos) << result.err;
    EXPECT_NE (result.err.find ("wrote:          standard output (16-bit WAV, 48000 Hz, stereo)\n"), std::string::npos) << result.err;
    EXPECT_TRUE (temporary.listing().isEmpty()) << temporary.listing().joinIntoString (" ");
}

TEST (RenderBinary, AReaderThatGoesAwayIsAFailedWriteWithNothingLeft)
{
    rendertest::ScratchFolder folder, temporary;
    rendertest::writeAudioFile (folder ("in.wav"), rendertest::quantisedNoise (2, 48000, 16, 0.3f), 48000.0, 16);

    const auto result = runInPipeline ({ "in.wav", "-" }, folder.get(), {}, temporary.get(), true);
    ASSERT_TRUE (WIFEXITED (result.status)) << "status " << result.status; // not ended by SIGPIPE
    EXPECT_EQ (WEXITSTATUS (result.status), 1);
    EXPECT_NE (result.err.find ("vuskcomp-render: cannot write to standard output: " + std::string (strerror (EPIPE)) + "\n"), std::string::npos) << result.err;
    EXPECT_TRUE (temporary.listing().isEmpty()) << temporary.listing().joinIntoString (" ");
    EXPECT_EQ (folder.listing(), juce::StringArray { "in.wav" });
}

TEST (RenderBinary, AnInterruptedRenderToStandardOutputLeavesNoTemporary)
{
    rendertest::ScratchFolder folder, temporary;
    writeLongInput (folder ("long.wav"));

    // Standard output is a pipe nobody reads: nothing reaches it before the render ends.
    int out[2];
    ASSERT_EQ (pipe (out), 0);
    // Built by hand because runInPipeline returns only after the process has ended, and here its
    // pid is needed during the render.
    std::vector<std::string> strings { VUSKCOMP_RENDER_BINARY, "long.wav", "-", "--block", "1" };
    auto argv = pointersTo (strings);
    auto environment = environmentWithTemporaryFolder (temporary.get());
    auto envp = pointersTo (environment);
    const auto folderPath = folder.get().getFullPathName().toStdString();

    const auto pid = fork();
    if (pid == 0)
    {
        dup2 (out[1], STDOUT_FILENO);
        close (out[0]);
        close (out[1]);
        if (chdir (folderPath.c_str()) == 0)
            execve (argv[0], argv.data(), envp.data());
        _exit (127);
    }
    // Only the writing end is closed. The reading end stays open until the process is gone, so a
    // broken pipe cannot be what ends it.
    close (out[1]);
    ASSERT_GT (pid, 0);

    bool underWay = false;
    for (int tries = 0; tries < 6000 && ! underWay; ++tries)
    {
        // Any name counts, as this folder starts empty and is used only as the tool's TMPDIR.
        for (const auto& entry : juce::RangedDirectoryIterator (temporary.get(), false, "*", juce::File::findFiles))
            underWay = underWay || entry.getFileSize() > 8192;
        juce::Thread::sleep (10);
    }
    ASSERT_TRUE (underWay) << "the render never got under way";

    kill (pid, SIGTERM);
    const auto status = waitFor (pid);
    close (out[0]);

    // The process must die of SIGTERM itself, not exit with a code, so that its parent can tell it
    // was interrupted.
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGTERM) << "status " << status;
    EXPECT_TRUE (temporary.listing().isEmpty()) << temporary.listing().joinIntoString (" ");
    EXPECT_EQ (folder.listing(), juce::StringArray { "long.wav" });
}

TEST (RenderBinary, VersionIsThePluginsOwn)
{
    rendertest::ScratchFolder folder;
    const auto result = runBinary ({ "--version" }, folder.get());
    EXPECT_EQ (result.exitCode, 0);
    // The expected number comes from the plugin's own macro, so the test needs no edit when the
    // version changes.
    EXPECT_EQ (result.output, juce::String ("vuskcomp-render ") + JucePlugin_VersionString + " (VUSK ZARA DEVAZ)\n");
}
} // namespace
