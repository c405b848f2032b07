/*
 * Checks how the render tool reads its command line and what it does when that line is wrong. The
 * refusals form a table: each row starts in a scratch folder that SetUp has filled with good and
 * bad files, runs the tool there, and compares exit code, error text and folder listing. The other
 * tests call parseCommandLine directly to look at the parsed options, or run the whole tool for
 * dash-led file names and for the help text. A new refusal needs a row, and a fixture file if none
 * of the present ones triggers it.
 */
#include "CommandLine.h"
#include "Parameters.h"
#include "RenderTestHelpers.h"

namespace
{
using rendertest::runTool;

// One command line that must be refused. Relative names are looked up in the scratch folder, so a
// row can use whatever SetUp makes there, or a name it does not make, such as missing.wav.
struct BadInvocation
{
    // The split honours no quote characters, so a row cannot hold an argument that contains a
    // space.
    const char* arguments; // split at spaces
    // In the table, 2 goes with arguments that are wrong in themselves, such as --jobs 0, and 1
    // with trouble over the files they name, such as a missing input.
    int exitCode;
    // It is matched as a substring, so a row may quote just the telling part of a long line.
    const char* message; // must appear in the single error line
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the struct.
// Without it a failing row would be shown as raw bytes instead of its command line.
void PrintTo (const BadInvocation& c, std::ostream* os) { *os << "'" << c.arguments << "'"; }

// Gives each row the same set of files to trip over. The names made in SetUp are used as plain
// text in the table, so renaming one here silently changes what a row tests.
class BadInvocationTest : public testing::TestWithParam<BadInvocation>
{
protected:
    void SetUp() override
    {
        // Two channels of 4800 samples, 0.1 s at 48 kHz: short, because SetUp runs again for each
        // row.
        const auto sound = rendertest::quantisedNoise (2, 4800, 16, 0.1f);
        rendertest::writeAudioFile (folder ("in.wav"), sound, 48000.0, 16);
        // 32 bits in a WAV means float, which the row with out.flac needs for its refusal.
        rendertest::writeAudioFile (folder ("float.wav"), sound, 48000.0, 32);
        // Serves as an output that is already there, and as a file given where --out-dir wants a
        // folder.
        rendertest::writeAudioFile (folder ("existing.wav"), sound, 48000.0, 16);
        // One channel more than the tool accepts, in an otherwise ordinary file, so that the
        // channel count is the reason for the refusal.
        rendertest::writeAudioFile (folder ("three.wav"), rendertest::quantisedNoise (3, 480, 16, 0.1f), 48000.0, 16);
        folder ("notes.wav").replaceWithText ("these are not samples");
        // Bare text without the blob's header. The two state files below do get the header, so
        // there it is the text inside that has to be refused.
        folder ("garbage.state").replaceWithText ("<NOTASTATE/>");
        // 30000 opening tags that are never closed. The tool has to answer such deep nesting with
        // its usual error line and exit code, not with a crash.
        writeStateBlob (folder ("nested.state"), repeated ("<VUSKCOMP>", 30000));
        // Properly closed, so only its size is wrong: 10 + 70000 + 11 = 70021 characters of text.
        writeStateBlob (folder ("huge.state"), "<VUSKCOMP>" + repeated (" ", 70000) + "</VUSKCOMP>");
        // Used both as a valid --out-dir and as a wrong input or output, since it exists but is
        // not a file.
        folder ("folder").createDirectory();
    }

    /** A file in the plug-in's blob layout (magic, length, text, zero byte). */
    static void writeStateBlob (const juce::File& file, const std::string& text)
    {
        juce::MemoryOutputStream blob;
        blob.writeInt (0x21324356);
        // The length counts the closing zero byte too: for huge.state it is 70022, and the file is
        // 8 bytes longer than that.
        blob.writeInt ((int) text.size() + 1);
        blob.write (text.data(), text.size());
        blob.writeByte (0);
        file.replaceWithData (blob.getData(), blob.getDataSize());
    }

    static std::string repeated (const std::string& text, int count)
    {
        std::string result;
        for (int i = 0; i < count; ++i)
            result += text;
        return result;
    }

    // GoogleTest builds a new fixture object for each row, so each row gets its own folder and
    // cannot disturb the next.
    rendertest::ScratchFolder folder;
};

// Runs one row and checks the whole contract of a refusal: the exit code, one prefixed line on
// standard error, silence on standard output, and no file added or removed.
TEST_P (BadInvocationTest, FailsWithOneClearLineAndWritesNothing)
{
    const auto& invocation = GetParam();
    // Taken after SetUp and before the run, so the fixture's own files are part of the expected
    // listing.
    const auto before = folder.listing();
    const auto before0 = folder ("existing.wav").loadFileAsString();

    const auto result = runTool (juce::StringArray::fromTokens (invocation.arguments, " ", {}), folder.get());

    EXPECT_EQ (result.exitCode, invocation.exitCode);
    EXPECT_NE (result.err.find (invocation.message), std::string::npos) << result.err;
    // Exactly one line break: a second line of explanation fails, and so does a message that does
    // not end its line.
    EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ (result.err.rfind ("vuskcomp-render: ", 0), 0u) << result.err;
    EXPECT_TRUE (result.out.empty()) << result.out;

    // Nothing lost and nothing left over: not a new file, not a temporary, not a change.
    EXPECT_EQ (folder.listing(), before);
    EXPECT_EQ (folder ("existing.wav").loadFileAsString(), before0);
}

// Limits are tried from outside: --jobs 0 and 65 around 1 to 64, --input -0.1 just below 0. Rows
// that name the same file twice mostly pass --force, to show that it does not lift that refusal.
// The bytes \xc2\xb5 are the micro sign in UTF-8, and the escape ends there because the following
// s is no hex digit. The /proc rows need Linux, where that folder exists but takes no new files.
// GoogleTest numbers the rows, so one inserted in the middle shifts the names of those after it.
INSTANTIATE_TEST_SUITE_P (
    CommandLine, BadInvocationTest,
    testing::Values (
        // The shape of the command line.
        BadInvocation { "", 2, "missing input and output file" },
        BadInvocation { "in.wav", 2, "missing output file" },
        BadInvocation { "in.wav out.wav extra.wav", 2, "too many file names: 'extra.wav'" },
        BadInvocation { "in.wav out.wav --frobnicate", 2, "unknown option --frobnicate" },
        BadInvocation { "in.wav out.wav --input", 2, "--input needs a value" },
        BadInvocation { "in.wav out.wav --input 30 --input 31", 2, "--input is given twice" },
        BadInvocation { "in.wav out.wav --force=yes", 2, "--force takes no value" },
        BadInvocation { "--demo in.wav", 2, "--demo takes no input or output file" },
        BadInvocation { "--demo --curve c.png", 2, "--demo and --curve cannot be combined" },
        BadInvocation { "--curve c.png --plot p.png", 2, "--plot cannot be combined with --curve" },
        BadInvocation { "in.wav out.wav --plot p.jpg", 2, "--plot writes a PNG picture; name it .png, got 'p.jpg'" },
        BadInvocation { "--curve curve.svg", 2, "--curve writes a PNG picture; name it .png, got 'curve.svg'" },
        BadInvocation { "in.wav out.wav --jobs 2", 2, "--jobs needs --out-dir" },
        BadInvocation { "--out-dir folder in.wav --jobs 0", 2, "--jobs must be a whole number from 1 to 64, got '0'" },
        BadInvocation { "--out-dir folder in.wav --jobs 65", 2, "--jobs must be a whole number from 1 to 64, got '65'" },
        BadInvocation { "--out-dir folder in.wav --plot p.png", 2, "--plot draws one file; it cannot be combined with --out-dir" },
        BadInvocation { "--out-dir folder --demo", 2, "--demo cannot be combined with --out-dir" },
        BadInvocation { "--out-dir folder", 2, "missing input files (usage: vuskcomp-render --out-dir DIR IN...)" },
        BadInvocation { "--out-dir folder in.wav --input 99", 2, "--input must be from 0.0 dB to 60.0 dB, got '99'" },
        BadInvocation { "--out-dir nowhere in.wav", 1, "nowhere: no such folder" },
        BadInvocation { "--out-dir existing.wav in.wav", 1, "existing.wav: not a folder" },
        BadInvocation { "--out-dir folder in.wav --state garbage.state", 1, "is not a saved VUSK ZARA DEVAZ state" },
        BadInvocation { "in.wav out.wav --preset nope", 2, "no factory preset 'nope' (--list-presets names them)" },
        BadInvocation { "in.wav out.wav --preset default --state garbage.state", 2, "--preset and --state both give every setting" },
        BadInvocation { "in.wav out.wav --block 0", 2, "--block must be a whole number of samples from 1 to 65536, got '0'" },
        BadInvocation { "in.wav out.wav --block 12x", 2, "--block must be a whole number of samples from 1 to 65536" },
        BadInvocation { "in.wav out.wav --block 70000", 2, "from 1 to 65536, got '70000'" },
        // Values outside a parameter's range are refused with the range, never clamped.
        BadInvocation { "in.wav out.wav --input 75", 2, "--input must be from 0.0 dB to 60.0 dB, got '75'" },
        BadInvocation { "in.wav out.wav --input -0.1", 2, "--input must be from 0.0 dB to 60.0 dB, got '-0.1'" },
        BadInvocation { "in.wav out.wav --output -30", 2, "--output must be from -24.0 dB to 24.0 dB, got '-30'" },
        BadInvocation { "in.wav out.wav --attack 10", 2, "--attack must be from 20 \xc2\xb5s to 800 \xc2\xb5s, got '10'" },
        BadInvocation { "in.wav out.wav --release 2000", 2, "--release must be from 50 ms to 1100 ms, got '2000'" },
        BadInvocation { "in.wav out.wav --mix 150", 2, "--mix must be from 0 % to 100 %, got '150'" },
        BadInvocation { "in.wav out.wav --mix -3", 2, "--mix must be from 0 % to 100 %, got '-3'" },
        BadInvocation { "in.wav out.wav --ratio 5", 2, "--ratio must be one of 4, 8, 12, 20, ALL, got '5'" },
        BadInvocation { "in.wav out.wav --trim maybe", 2, "--trim must be on or off, got 'maybe'" },
        BadInvocation { "in.wav out.wav --in 1", 2, "--in must be on or off, got '1'" },
        // Unreadable values are errors too, where the parameter itself would read 0.
        BadInvocation { "in.wav out.wav --input abc", 2, "--input needs a number from 0.0 dB to 60.0 dB, got 'abc'" },
        BadInvocation { "in.wav out.wav --input nan", 2, "--input needs a number" },
        BadInvocation { "in.wav out.wav --attack 300ms", 2, "--attack needs a number from 20 \xc2\xb5s to 800 \xc2\xb5s, got '300ms'" },
        BadInvocation { "in.wav out.wav --release 1e", 2, "--release needs a number" },
        // Files.
        BadInvocation { "missing.wav out.wav", 1, "missing.wav: no such file" },
        BadInvocation { "folder out.wav", 1, "is a folder, not an audio file" },
        BadInvocation { "notes.wav out.wav", 1, "notes.wav is not a readable WAV, AIFF or FLAC file" },
        BadInvocation { "three.wav out.wav", 1, "has 3 channels; only mono and stereo files are supported" },
        BadInvocation { "in.wav out.mp3", 1, "cannot write '.mp3' files; name the output .wav, .aif, .aiff or .flac" },
        BadInvocation { "in.wav nowhere/out.wav", 1, "does not exist" },
        BadInvocation { "in.wav folder", 1, "is a folder" },
        BadInvocation { "in.wav /proc/out.wav", 1, "cannot write /proc/out.wav: folder /proc does not take new files" },
        BadInvocation { "--demo --plot /proc/p.png", 1, "cannot write /proc/p.png: folder /proc does not take new files" },
        BadInvocation { "in.wav existing.wav", 1, "existing.wav already exists; use --force to replace it" },
        BadInvocation { "in.wav in.wav --force", 1, "is the same file as" },
        BadInvocation { "in.wav ./folder/../in.wav --force", 1, "is the same file as" },
        BadInvocation { "in.wav same.png --plot same.png", 1, "is the same file as" },
        BadInvocation { "in.wav out.wav --save-state in.wav --force", 1, "is the same file as" },
        BadInvocation { "float.wav out.flac", 1, "the input is 32-bit float, which FLAC cannot store; name the output .wav" },
        BadInvocation { "float.wav out.aiff", 1, "which AIFF cannot store" },
        BadInvocation { "in.wav out.wav --state garbage.state", 1, "is not a saved VUSK ZARA DEVAZ state" },
        BadInvocation { "in.wav out.wav --state nested.state", 1, "is not a saved VUSK ZARA DEVAZ state" },
        BadInvocation { "in.wav out.wav --state huge.state", 1, "larger than any state" },
        BadInvocation { "in.wav out.wav --state nostate.bin", 1, "cannot read state file" }));

// Mixes the joined form (--input=30) with the separate one (--output -6) in a single call, and
// checks where each value ends up.
TEST (CommandLine, ReadsEveryOptionInBothSpellings)
{
    // This folder need not exist: parsing only resolves names against it and must not depend on
    // what is on the disk.
    const auto folder = juce::File ("/some/where");
    const auto parsed = vuskcomp::render::parseCommandLine (
        juce::StringArray { "a.wav", "sub/b.flac", "--input=30", "--output", "-6", "--ratio", "ALL", "--block", "64",
                            "--no-latency-comp", "--force", "--plot", "p.png", "--state", "/abs/s.bin", "--save-state",
                            "t.bin", "--in", "off" },
        folder);

    // Has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE (parsed.options.has_value()) << parsed.error;
    const auto& options = *parsed.options;
    EXPECT_EQ (options.mode, vuskcomp::render::RenderOptions::Mode::render);
    EXPECT_EQ (options.inputFile, juce::File ("/some/where/a.wav"));
    EXPECT_EQ (options.outputFile, juce::File ("/some/where/sub/b.flac"));
    EXPECT_EQ (options.plotFile, juce::File ("/some/where/p.png"));
    // An absolute path stays as it is, while the relative t.bin below is placed in the given
    // folder.
    EXPECT_EQ (options.stateInFile, juce::File ("/abs/s.bin"));
    EXPECT_EQ (options.stateOutFile, juce::File ("/some/where/t.bin"));
    EXPECT_EQ (options.blockSize, 64);
    EXPECT_FALSE (options.compensateLatency);
    EXPECT_TRUE (options.force);

    // Settings keep their order, so a later one wins over a state file the same way.
    ASSERT_EQ (options.settings.size(), 4u);
    // Four settings, not more: --input, --output, --ratio and --in. Options such as --block and
    // --plot are about the render and have fields of their own. The indices are good only because
    // the size was asserted first.
    EXPECT_EQ (options.settings[0].parameterId, vuskcomp::ID::input);
    // The value is kept as the text that was typed, not as a number.
    EXPECT_EQ (options.settings[0].text, "30");
    EXPECT_EQ (options.settings[1].text, "-6"); // a negative value is a value, not an option
    EXPECT_EQ (options.settings[2].parameterId, vuskcomp::ID::ratio);
    // The option is spelled --in, but its parameter is ID::active.
    EXPECT_EQ (options.settings[3].parameterId, vuskcomp::ID::active);
}

// After "--" even a word that spells a real option must be taken as a file name. This is first
// checked on the parser alone, then with a real render.
TEST (CommandLine, DoubleDashEndsTheOptions)
{
    const auto folder = juce::File ("/w");
    // --force comes before the "--" and still counts. The last word would be an option lacking its
    // value if it were read as one.
    const auto parsed = vuskcomp::render::parseCommandLine ({ "--force", "--", "-take.wav", "--input" }, folder);
    ASSERT_TRUE (parsed.options.has_value()) << parsed.error;
    EXPECT_TRUE (parsed.options->force);
    EXPECT_EQ (parsed.options->inputFile, juce::File ("/w/-take.wav"));
    EXPECT_EQ (parsed.options->outputFile, juce::File ("/w/--input"));
    EXPECT_TRUE (parsed.options->settings.empty());

    // A second "--" is a name too, and so is a batch's input list after one.
    const auto batch = vuskcomp::render::parseCommandLine ({ "--out-dir", "d", "--", "-a.wav", "--" }, folder);
    ASSERT_TRUE (batch.options.has_value()) << batch.error;
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ (batch.options->inputFiles, (juce::Array<juce::File> { juce::File ("/w/-a.wav"), juce::File ("/w/--") }));

    // A parsed name is not yet an opened file, so the dash-led names also go through a complete
    // run that reads one and writes the other.
    rendertest::ScratchFolder files;
    rendertest::writeAudioFile (files ("-in.wav"), rendertest::quantisedNoise (1, 480, 16, 0.1f), 48000.0, 16);
    const auto result = runTool ({ "--", "-in.wav", "-out.wav" }, files.get());
    EXPECT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (files ("-out.wav").existsAsFile());
}

// Looks for fragments of the help text, not the full wording, so sentences can be reworded as long
// as the options, the exit codes and the headings stay. Lines may have at most 79 characters.
TEST (CommandLine, HelpGoesToStandardOutputAndNamesEverything)
{
    const auto result = runTool ({ "--help" }, juce::File::getCurrentWorkingDirectory());
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.err.empty());

    // The spaces around "--", 0, 1 and 2 are part of the match: they pin the column layout, where
    // a bare digit would be found almost anywhere. The 49 samples are the latency that the demo's
    // summary also reports, so a change of latency must reach the help text as well.
    for (const auto* part : { "usage: vuskcomp-render IN OUT", "vuskcomp-render --out-dir DIR IN...", "--input dB", "--output dB",
                              "--attack us", "--release ms", "--ratio R", "--mix %", "--trim on|off", "--in on|off",
                              "--state FILE", "--save-state FILE", "--force", "--out-dir DIR", "--jobs N", "--plot PNG",
                              "--curve PNG", "--block N", "--no-latency-comp", "49 samples longer", "--demo", "--help, -h",
                              "--version", "  --  ", "exit status:", "  0  ", "  1  ", "  2  ", "examples:" })
        EXPECT_NE (result.out.find (part), std::string::npos) << part;

    // Every line fits an 80-column terminal (and a manual page).
    for (const auto& line : juce::StringArray::fromLines (result.out))
        EXPECT_LT (line.length(), 80) << line;
}
} // namespace
