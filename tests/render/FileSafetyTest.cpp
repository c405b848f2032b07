/*
 * Checks that a render can destroy neither its input nor anything else that stands where the
 * output should go. Some tests run the whole tool against links, devices, pipes and existing
 * files. Others drive SafeOutputFile directly through its order of calls: check, write to a
 * temporary file, commit. The folder listing serves as the common proof that no temporary file
 * stays behind, and the last test covers the permissions of replaced and new files. It relies on
 * POSIX calls such as symlink, mkfifo and umask.
 */
#include "RenderTestHelpers.h"
#include "SafeOutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace
{
// Starts each test with a folder that holds one short mono input, so the expected listings below
// include in.wav.
class FileSafetyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        rendertest::writeAudioFile (folder ("in.wav"), rendertest::quantisedNoise (1, 2400, 16, 0.2f), 48000.0, 16);
        inputBytes = folder ("in.wav").loadFileAsString();
    }

    rendertest::ScratchFolder folder;
    juce::String inputBytes;
};

// Reaches the input by several spellings, a symbolic link and a hard link. A hard link is a second
// name of equal standing, so comparing paths, even resolved ones, cannot find it. The identity of
// the file itself must be compared.
TEST_F (FileSafetyTest, TheInputIsNeverOverwrittenWhateverPathLeadsToIt)
{
    folder ("sub").createDirectory();
    ASSERT_EQ (symlink (folder ("in.wav").getFullPathName().toRawUTF8(), folder ("sub/soft.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (link (folder ("in.wav").getFullPathName().toRawUTF8(), folder ("hard.wav").getFullPathName().toRawUTF8()), 0);

    for (const auto* output : { "in.wav", "sub/../in.wav", "sub/soft.wav", "hard.wav", "./in.wav" })
    {
        // --force rules out the simpler refusal that the output already exists.
        const auto result = rendertest::runTool ({ "in.wav", output, "--force" }, folder.get());
        EXPECT_EQ (result.exitCode, 1) << output;
        EXPECT_NE (result.err.find ("is the same file as"), std::string::npos) << output << ": " << result.err;
    }

    // Also when the input is the name given second.
    EXPECT_EQ (rendertest::runTool ({ "sub/soft.wav", "in.wav", "--force" }, folder.get()).exitCode, 1);
    EXPECT_EQ (folder ("in.wav").loadFileAsString(), inputBytes);
}

// The same command is run twice, first without and then with --force, on a file whose text shows
// whether it was touched.
TEST_F (FileSafetyTest, AnExistingOutputIsReplacedOnlyWithForce)
{
    folder ("out.wav").replaceWithText ("precious");

    const auto refused = rendertest::runTool ({ "in.wav", "out.wav" }, folder.get());
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_EQ (folder ("out.wav").loadFileAsString(), "precious");

    const auto forced = rendertest::runTool ({ "in.wav", "out.wav", "--force" }, folder.get());
    ASSERT_EQ (forced.exitCode, 0) << forced.err;
    // Reading 2400 samples proves that the old text gave way to a complete audio file.
    EXPECT_EQ (rendertest::readAudioFile (folder ("out.wav")).samples.getNumSamples(), 2400);
    EXPECT_EQ (folder.listing(), (juce::StringArray { "in.wav", "out.wav" })); // no temporary left behind
}

TEST_F (FileSafetyTest, ARefusedRenderLeavesTheTargetAndNoTemporary)
{
    folder ("out.wav").replaceWithText ("precious");

    // FLAC has no float: refused after the output passed its own checks.
    rendertest::writeAudioFile (folder ("float.wav"), rendertest::quantisedNoise (1, 100, 32, 0.2f), 48000.0, 32);
    // The file exists, but --force lets it pass that check, so the refusal comes later, when the
    // sample format is known.
    folder ("out.flac").replaceWithText ("precious too");
    const auto result = rendertest::runTool ({ "float.wav", "out.flac", "--force" }, folder.get());

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_EQ (folder ("out.flac").loadFileAsString(), "precious too");
    EXPECT_EQ (folder.listing(), (juce::StringArray { "float.wav", "in.wav", "out.flac", "out.wav" }));
}

TEST_F (FileSafetyTest, TheTemporaryFileLivesBesideTheTargetUntilCommitted)
{
    vuskcomp::render::SafeOutputFile output (folder ("picture.png"));
    // These calls return an error message, and an empty one means success. The first argument
    // tells whether an existing file may be replaced.
    ASSERT_TRUE (output.check (false, {}).isEmpty());
    // The same folder means the same file system, so the finished file can be moved into place
    // without another copy.
    EXPECT_EQ (output.getTemporaryFile().getParentDirectory(), folder.get());
    EXPECT_TRUE (output.getTemporaryFile().getFileName().startsWith ("."));

    ASSERT_TRUE (output.writeData ("png", 3).isEmpty());
    EXPECT_FALSE (folder ("picture.png").exists());

    ASSERT_TRUE (output.commit (false).isEmpty());
    EXPECT_EQ (folder ("picture.png").loadFileAsString(), "png");
    EXPECT_FALSE (output.getTemporaryFile().exists());
}

// Covers a render that stops halfway: the object goes out of scope without a commit, and its
// destructor must clean up.
TEST_F (FileSafetyTest, AnUncommittedTemporaryIsRemovedAndTheTargetKept)
{
    folder ("kept.wav").replaceWithText ("old");
    {
        vuskcomp::render::SafeOutputFile output (folder ("kept.wav"));
        ASSERT_TRUE (output.check (true, {}).isEmpty());
        ASSERT_TRUE (output.writeData ("half a file", 11).isEmpty());
        // Makes sure there is a temporary file at this point, or the listing below would prove
        // nothing.
        EXPECT_TRUE (output.getTemporaryFile().existsAsFile());
    }

    EXPECT_EQ (folder ("kept.wav").loadFileAsString(), "old");
    EXPECT_EQ (folder.listing(), (juce::StringArray { "in.wav", "kept.wav" }));
}

// The check at the start is not enough, as a render takes time. The file is created between check
// and commit, so commit has to look again.
TEST_F (FileSafetyTest, AnOutputThatAppearsWhileRenderingIsNotClobbered)
{
    vuskcomp::render::SafeOutputFile output (folder ("late.wav"));
    ASSERT_TRUE (output.check (false, {}).isEmpty());
    ASSERT_TRUE (output.writeData ("new", 3).isEmpty());

    folder ("late.wav").replaceWithText ("someone else's");
    EXPECT_NE (output.commit (false).indexOf ("appeared while rendering"), -1);
    EXPECT_EQ (folder ("late.wav").loadFileAsString(), "someone else's");
}

// Returns the permission bits with setuid, setgid and sticky, but without the file type. stat
// follows links, so for a link this is the mode of its target.
mode_t modeOf (const juce::File& file)
{
    struct stat info
    {};
    // An ASSERT is not possible in a function that returns a value. If stat fails, the zeroed
    // struct gives mode 0.
    EXPECT_EQ (stat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info.st_mode & 07777;
}

// Gives the text stored in a symbolic link without following it, or an empty string if the file is
// not a link.
juce::String linkTextOf (const juce::File& file)
{
    char text[4096];
    const auto length = readlink (file.getFullPathName().toRawUTF8(), text, sizeof (text));
    // readlink adds no closing zero, so the length must be passed on. It returns -1 on failure.
    return length > 0 ? juce::String (text, (size_t) length) : juce::String();
}

// Something that is not a regular file, standing where the output should go, and the refusal it
// must cause.
struct Obstacle
{
    const char* name;
    const char* output; // relative to the folder, or absolute
    std::function<void (const rendertest::ScratchFolder&)> make;
    const char* message;
};

void PrintTo (const Obstacle& c, std::ostream* os) { *os << c.name; }

// FileSafetyTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ObstacleTest : public FileSafetyTest, public testing::WithParamInterface<Obstacle>
{
};

// Only a regular file, or a link to one, is ever replaced: not with --force either.
TEST_P (ObstacleTest, WhatIsNotARegularFileIsNeverReplaced)
{
    const auto& c = GetParam();
    c.make (folder);
    // Taken after make, so the obstacle itself belongs to the expected listing.
    const auto before = folder.listing();
    const auto link = linkTextOf (folder ("out.wav"));

    // --block=512 changes nothing that matters here and simply gives a round without --force. Both
    // rounds must give the same message, so the kind of file is reported before the question of
    // replacing it.
    for (const auto* force : { "--force", "--block=512" })
    {
        const auto result = rendertest::runTool ({ "in.wav", c.output, force }, folder.get());
        EXPECT_EQ (result.exitCode, 1) << force;
        EXPECT_NE (result.err.find (c.message), std::string::npos) << force << ": " << result.err;
    }

    EXPECT_EQ (folder.listing(), before); // nothing created, replaced or left over
    EXPECT_EQ (linkTextOf (folder ("out.wav")), link);
}

// The target is stored as written and need not exist, which is how the dangling links are made. A
// relative one is resolved from the link's folder.
void makeLink (const rendertest::ScratchFolder& folder, const char* target)
{
    ASSERT_EQ (symlink (target, folder ("out.wav").getFullPathName().toRawUTF8()), 0);
}

// A named pipe is a special hazard: opening it for writing normally waits until someone reads, so
// a tool that tried would hang. In the last case the target could be created, which shows that a
// dangling link is refused for itself and not for a missing folder.
INSTANTIATE_TEST_SUITE_P (
    FileSafety, ObstacleTest,
    testing::Values (
        Obstacle { "character device", "/dev/null", [] (const auto&) {}, "/dev/null is a character device, not a regular file; refusing to replace it" },
        Obstacle { "named pipe", "out.wav", [] (const auto& f) { ASSERT_EQ (mkfifo (f ("out.wav").getFullPathName().toRawUTF8(), 0644), 0); },
                   "out.wav is a named pipe, not a regular file" },
        Obstacle { "link to a device", "out.wav", [] (const auto& f) { makeLink (f, "/dev/null"); },
                   "out.wav is a symbolic link to a character device (/dev/null); refusing to replace it" },
        Obstacle { "link to a folder", "out.wav", [] (const auto& f) { f ("sub").createDirectory(); makeLink (f, "sub"); },
                   "is a symbolic link to a folder" },
        Obstacle { "dangling link", "out.wav", [] (const auto& f) { makeLink (f, "missing/nowhere.wav"); },
                   "out.wav is a symbolic link to missing/nowhere.wav, which does not exist; refusing to write through it or replace it" },
        Obstacle { "dangling link into an existing folder", "out.wav", [] (const auto& f) { makeLink (f, "gone.wav"); },
                   "which does not exist; refusing to write through it or replace it" }));

TEST_F (FileSafetyTest, ALinkIsWrittenThroughToItsTarget)
{
    folder ("takes").createDirectory();
    folder ("takes/mix.wav").replaceWithText ("old");
    makeLink (folder, "takes/mix.wav");

    EXPECT_EQ (rendertest::runTool ({ "in.wav", "out.wav" }, folder.get()).exitCode, 1); // exists: --force needed
    const auto result = rendertest::runTool ({ "in.wav", "out.wav", "--force" }, folder.get());
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // The link still has its old text, so the audio went into the file behind it and the link was
    // not replaced by a regular file.
    EXPECT_EQ (linkTextOf (folder ("out.wav")), "takes/mix.wav");
    EXPECT_EQ (rendertest::readAudioFile (folder ("takes/mix.wav")).samples.getNumSamples(), 2400);
    EXPECT_EQ (folder.listing(), (juce::StringArray { "in.wav", "out.wav", "takes", "takes/mix.wav" }));
}

TEST_F (FileSafetyTest, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask)
{
    // 0444 shows that a read-only file can be replaced with --force and is read-only again
    // afterwards.
    for (const auto mode : std::initializer_list<mode_t> { 0444, 0640, 0600, 0755 })
    {
        folder ("out.wav").replaceWithText ("old");
        ASSERT_EQ (chmod (folder ("out.wav").getFullPathName().toRawUTF8(), mode), 0);

        const auto result = rendertest::runTool ({ "in.wav", "out.wav", "--force" }, folder.get());
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (modeOf (folder ("out.wav")), mode);
        EXPECT_EQ (rendertest::readAudioFile (folder ("out.wav")).samples.getNumSamples(), 2400);
    }

    // umask can be read only by setting it, so this call is made for the old value it returns.
    const auto previous = umask (0);
    for (const auto mask : std::initializer_list<mode_t> { 002, 022, 077 })
    {
        umask (mask);
        // The files must be gone before each round, or they would keep the mode of the round
        // before.
        folder ("new.wav").deleteFile();
        folder ("new.state").deleteFile();
        const auto result = rendertest::runTool ({ "in.wav", "new.wav", "--save-state", "new.state" }, folder.get());
        // EXPECT and not ASSERT: leaving early would skip the restoring call below, and the mask
        // holds for the whole process.
        EXPECT_EQ (result.exitCode, 0) << result.err;
        // A mask of 022 gives 0644, 002 gives 0664 and 077 gives 0600.
        EXPECT_EQ (modeOf (folder ("new.wav")), 0666 & ~mask);
        EXPECT_EQ (modeOf (folder ("new.state")), 0666 & ~mask);
    }
    umask (previous);
}
} // namespace
