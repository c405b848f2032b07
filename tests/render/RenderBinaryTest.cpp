#include "RenderTestHelpers.h"

#include <juce_graphics/juce_graphics.h>

// End-to-end runs of the real executable, as a user or ./build.sh runs it.
namespace
{
struct Process
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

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

    result.output = child.readAllProcessOutput();
    EXPECT_TRUE (child.waitForProcessToFinish (120000));
    result.exitCode = (int) child.getExitCode();
    return result;
}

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
    EXPECT_TRUE (lines[0].matchesWildcard ("demo: input RMS -* dBFS, output RMS -* dBFS, peak gain reduction * dB, latency 49 samples", false))
        << lines[0];
    EXPECT_TRUE (folder.listing().isEmpty()); // the demo writes nothing unless asked
}

TEST (RenderBinary, BadUsageExitsWithTwoAndSaysWhy)
{
    rendertest::ScratchFolder folder;
    const auto result = runBinary ({ "in.wav", "out.wav", "--ratio", "5" }, folder.get());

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
        EXPECT_TRUE (result.output.contains (part)) << part << " missing from:\n" << result.output;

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
