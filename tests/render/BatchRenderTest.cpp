/*
 * Runs the render tool with --out-dir and checks the files it writes, its exit code and its
 * messages. Each test starts in a scratch folder with three noise files of different formats and
 * the empty folders out and ref, and the tool is given paths relative to it. The tests split the
 * two outputs with lines: errors in result.err, and in result.out one line for each rendered file
 * plus a total. Most finish with a listing or an existence check, which shows that refused and
 * failed files leave nothing behind.
 */
#include "RenderTestHelpers.h"

// --out-dir: many files at once, each as if rendered alone.
namespace
{
using rendertest::runTool;

juce::StringArray lines (const std::string& text)
{
    // The end is trimmed first so that a final newline does not count as one more line; the tests
    // assert exact line counts before they index.
    return juce::StringArray::fromLines (juce::String (text).trimEnd());
}

void expectSameAudio (const juce::File& a, const juce::File& b)
{
    const auto x = rendertest::readAudioFile (a), y = rendertest::readAudioFile (b);
    // The sizes must match before the loops run, since those use the size of the first file to
    // read from both. A failure here leaves only this helper, so the caller goes on to the next
    // file.
    ASSERT_EQ (x.samples.getNumChannels(), y.samples.getNumChannels()) << b.getFullPathName();
    ASSERT_EQ (x.samples.getNumSamples(), y.samples.getNumSamples()) << b.getFullPathName();
    EXPECT_EQ (x.formatName, y.formatName);
    EXPECT_EQ (x.bitsPerSample, y.bitsPerSample);

    // Counts the differences and reports them once, where an EXPECT for every sample could print
    // thousands of failures. The comparison is exact, with no tolerance: a batch has to give the
    // same samples as a single render.
    int different = 0;
    for (int ch = 0; ch < x.samples.getNumChannels(); ++ch)
        for (int i = 0; i < x.samples.getNumSamples(); ++i)
            different += juce::exactlyEqual (x.samples.getSample (ch, i), y.samples.getSample (ch, i)) ? 0 : 1;
    EXPECT_EQ (different, 0) << b.getFullPathName();
}

class BatchRenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The lengths give the durations that the summary lines are checked against: 22,050
        // samples at 44.1 kHz are 0.5 s, 12,000 at 48 kHz are 0.25 s, and 7,000 at 48 kHz are
        // about 0.146 s.
        rendertest::writeAudioFile (folder ("a.wav"), rendertest::quantisedNoise (1, 22050, 16, 0.6f, 1), 44100.0, 16);
        rendertest::writeAudioFile (folder ("b.flac"), rendertest::quantisedNoise (2, 12000, 24, 0.8f, 2), 48000.0, 24);
        rendertest::writeAudioFile (folder ("c.aiff"), rendertest::quantisedNoise (2, 7000, 16, 0.3f, 3), 48000.0, 16);
        folder ("out").createDirectory();
        folder ("ref").createDirectory();
    }

    // googletest makes a new fixture object for each test, so no test sees files that another one
    // wrote.
    rendertest::ScratchFolder folder;
};

TEST_F (BatchRenderTest, EveryFileComesOutAsARenderOfItsOwnWouldMakeIt)
{
    // A state with ratio ALL, and a setting on top: both apply to every file.
    ASSERT_EQ (runTool ({ "--demo", "--ratio", "ALL", "--save-state", "all.state" }, folder.get()).exitCode, 0);
    // Used for the single renders and for the batch alike, so that the way of running is the only
    // difference between ref and out.
    const juce::StringArray settings { "--state", "all.state", "--input", "40" };

    for (const auto* name : { "a.wav", "b.flac", "c.aiff" })
    {
        juce::StringArray arguments { name, juce::String ("ref/") + name };
        arguments.addArray (settings);
        ASSERT_EQ (runTool (arguments, folder.get()).exitCode, 0) << name;
    }

    // Two jobs for three files: one job renders two of them, one after the other.
    auto arguments = settings;
    arguments.addArray ({ "--out-dir", "out", "--jobs", "2", "a.wav", "b.flac", "c.aiff" });
    // Only this call passes a third argument, and only this test expects progress text in
    // result.err. The other tests count the lines there and would be thrown off by it.
    const auto result = runTool (arguments, folder.get(), 70);

    ASSERT_EQ (result.exitCode, 0) << result.err;
    for (const auto* name : { "a.wav", "b.flac", "c.aiff" })
        expectSameAudio (folder (juce::String ("ref/") + name), folder (juce::String ("out/") + name));

    // One line per file in the order given, then the total.
    const auto printed = lines (result.out);
    // Three file lines and the total. The order is the one on the command line, even though two
    // jobs may finish in another. The total adds the unrounded lengths: 0.5 + 0.25 + 0.146 is
    // 0.896, shown as 0.90.
    ASSERT_EQ (printed.size(), 4) << result.out;
    EXPECT_TRUE (printed[0].startsWith (folder ("a.wav").getFullPathName() + ": 0.50 s, peak ")) << printed[0];
    EXPECT_TRUE (printed[1].startsWith (folder ("b.flac").getFullPathName() + ": 0.25 s, peak ")) << printed[1];
    EXPECT_TRUE (printed[2].contains ("gain reduction peak ")) << printed[2];
    EXPECT_TRUE (printed[3].startsWith ("rendered 3 of 3 files into " + folder ("out").getFullPathName() + ": 0.90 s of audio in "))
        << printed[3];
    EXPECT_TRUE (printed[3].endsWith ("(2 jobs)")) << printed[3];

    // On a terminal, progress shows the files done and the overall position.
    EXPECT_NE (result.err.find ("3/3 files ["), std::string::npos) << result.err;
    // An exact listing, so a temporary file left by either way of rendering would fail the test.
    EXPECT_EQ (folder.listing().joinIntoString (" "),
               "a.wav all.state b.flac c.aiff out out/a.wav out/b.flac out/c.aiff ref ref/a.wav ref/b.flac ref/c.aiff");
}

TEST_F (BatchRenderTest, AFileThatFailsIsReportedAndTheOthersStillRender)
{
    // Sets up two kinds of clash: out/c.aiff exists already and --force is not given, and
    // sub/a.wav would be written to the same out/a.wav as the first input.
    folder ("out/c.aiff").replaceWithText ("precious");
    folder ("sub").createDirectory();
    folder ("a.wav").copyFileTo (folder ("sub/a.wav"));
    folder ("notes.wav").replaceWithText ("not audio");

    // Good and bad inputs alternate, so the run has to go on after a failure. A missing file and
    // one without audio bring the failures to four of six.
    const auto result = runTool ({ "--out-dir", "out", "a.wav", "missing.wav", "c.aiff", "sub/a.wav", "notes.wav", "b.flac" }, folder.get());

    EXPECT_EQ (result.exitCode, 1);
    const auto errors = lines (result.err);
    ASSERT_EQ (errors.size(), 4) << result.err;
    const auto errorFor = [&] (int i, const juce::String& input, const juce::String& reason) {
        const auto path = folder (input).getFullPathName();
        EXPECT_TRUE (errors[i].startsWith ("vuskcomp-render: " + path + ": ") && errors[i].contains (reason)) << errors[i];
        // The first and last position of the path agree only if it occurs once. The message for
        // sub/a.wav also names the other input, but that is a different path.
        EXPECT_EQ (errors[i].indexOf (path), errors[i].lastIndexOf (path)) << "names its file more than once: " << errors[i];
    };
    errorFor (0, "missing.wav", "no such file");
    errorFor (1, "c.aiff", "already exists; use --force to replace it");
    errorFor (2, "sub/a.wav", "is already the output of " + folder ("a.wav").getFullPathName());
    errorFor (3, "notes.wav", "not an audio file this tool can read");

    const auto printed = lines (result.out);
    ASSERT_EQ (printed.size(), 3) << result.out;
    EXPECT_TRUE (printed[0].startsWith (folder ("a.wav").getFullPathName() + ": "));
    EXPECT_TRUE (printed[1].startsWith (folder ("b.flac").getFullPathName() + ": "));
    EXPECT_TRUE (printed[2].startsWith ("rendered 2 of 6 files into ")) << printed[2];
    EXPECT_TRUE (printed[2].endsWith ("; 4 failed")) << printed[2];

    // The file that stood in the way keeps its old content, so it was neither replaced nor emptied
    // before the refusal.
    EXPECT_EQ (folder ("out/c.aiff").loadFileAsString(), "precious");
    EXPECT_EQ (rendertest::readAudioFile (folder ("out/a.wav")).samples.getNumSamples(), 22050);
    EXPECT_EQ (rendertest::readAudioFile (folder ("out/b.flac")).samples.getNumSamples(), 12000);
    EXPECT_FALSE (folder ("out/missing.wav").exists());
    EXPECT_FALSE (folder ("out/notes.wav").exists());
    EXPECT_EQ (folder.listing().joinIntoString (" "), "a.wav b.flac c.aiff notes.wav out out/a.wav out/b.flac out/c.aiff ref sub sub/a.wav");
}

TEST_F (BatchRenderTest, AMissingOutputFolderIsCreatedWhenItsParentExists)
{
    const auto made = runTool ({ "--out-dir", "new", "a.wav" }, folder.get());
    ASSERT_EQ (made.exitCode, 0) << made.err;
    EXPECT_EQ (rendertest::readAudioFile (folder ("new/a.wav")).samples.getNumSamples(), 22050);

    // A folder made for a run in which nothing rendered is taken away again.
    const auto failed = runTool ({ "--out-dir", "empty", "missing.wav" }, folder.get());
    EXPECT_EQ (failed.exitCode, 1);
    EXPECT_FALSE (folder ("empty").exists());

    // Only the last part of the path may be created. "no" is missing, so the run stops with a
    // single message about the folder and makes neither of the two.
    const auto deeper = runTool ({ "--out-dir", "no/such", "a.wav" }, folder.get());
    EXPECT_EQ (deeper.exitCode, 1);
    EXPECT_EQ (deeper.err, "vuskcomp-render: cannot create " + folder ("no/such").getFullPathName().toStdString() + ": no such folder " + folder ("no").getFullPathName().toStdString() + "\n");
    EXPECT_FALSE (folder ("no").exists());
}

TEST_F (BatchRenderTest, TheInputsOwnFolderIsRefusedFileByFile)
{
    // --out-dir "." makes each output path the input itself. --force is given so that the refusal
    // cannot come from the file merely existing: even then, an input must not be overwritten.
    const auto before = folder ("b.flac").loadFileAsString();
    const auto result = runTool ({ "--out-dir", ".", "--force", "a.wav", "b.flac" }, folder.get());

    EXPECT_EQ (result.exitCode, 1);
    const auto errors = lines (result.err);
    ASSERT_EQ (errors.size(), 2) << result.err;
    for (const auto& error : errors)
        EXPECT_TRUE (error.contains ("is the same file as")) << error;
    EXPECT_TRUE (result.out.find ("rendered 0 of 2 files") == 0) << result.out;
    // Compared by content, because the listing below would look the same if the file had been
    // rewritten in place.
    EXPECT_EQ (folder ("b.flac").loadFileAsString(), before);
    EXPECT_EQ (folder.listing().joinIntoString (" "), "a.wav b.flac c.aiff out ref");
}
} // namespace
