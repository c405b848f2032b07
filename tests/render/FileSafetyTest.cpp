#include "RenderTestHelpers.h"
#include "SafeOutputFile.h"

#include <unistd.h>

namespace
{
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

TEST_F (FileSafetyTest, TheInputIsNeverOverwrittenWhateverPathLeadsToIt)
{
    folder ("sub").createDirectory();
    ASSERT_EQ (symlink (folder ("in.wav").getFullPathName().toRawUTF8(), folder ("sub/soft.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (link (folder ("in.wav").getFullPathName().toRawUTF8(), folder ("hard.wav").getFullPathName().toRawUTF8()), 0);

    for (const auto* output : { "in.wav", "sub/../in.wav", "sub/soft.wav", "hard.wav", "./in.wav" })
    {
        const auto result = rendertest::runTool ({ "in.wav", output, "--force" }, folder.get());
        EXPECT_EQ (result.exitCode, 1) << output;
        EXPECT_NE (result.err.find ("is the same file as"), std::string::npos) << output << ": " << result.err;
    }

    // Also when the input is the name given second.
    EXPECT_EQ (rendertest::runTool ({ "sub/soft.wav", "in.wav", "--force" }, folder.get()).exitCode, 1);
    EXPECT_EQ (folder ("in.wav").loadFileAsString(), inputBytes);
}

TEST_F (FileSafetyTest, AnExistingOutputIsReplacedOnlyWithForce)
{
    folder ("out.wav").replaceWithText ("precious");

    const auto refused = rendertest::runTool ({ "in.wav", "out.wav" }, folder.get());
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_EQ (folder ("out.wav").loadFileAsString(), "precious");

    const auto forced = rendertest::runTool ({ "in.wav", "out.wav", "--force" }, folder.get());
    ASSERT_EQ (forced.exitCode, 0) << forced.err;
    EXPECT_EQ (rendertest::readAudioFile (folder ("out.wav")).samples.getNumSamples(), 2400);
    EXPECT_EQ (folder.listing(), (juce::StringArray { "in.wav", "out.wav" })); // no temporary left behind
}

TEST_F (FileSafetyTest, ARefusedRenderLeavesTheTargetAndNoTemporary)
{
    folder ("out.wav").replaceWithText ("precious");

    // FLAC has no float: refused after the output passed its own checks.
    rendertest::writeAudioFile (folder ("float.wav"), rendertest::quantisedNoise (1, 100, 32, 0.2f), 48000.0, 32);
    folder ("out.flac").replaceWithText ("precious too");
    const auto result = rendertest::runTool ({ "float.wav", "out.flac", "--force" }, folder.get());

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_EQ (folder ("out.flac").loadFileAsString(), "precious too");
    EXPECT_EQ (folder.listing(), (juce::StringArray { "float.wav", "in.wav", "out.flac", "out.wav" }));
}

TEST_F (FileSafetyTest, TheTemporaryFileLivesBesideTheTargetUntilCommitted)
{
    vuskrender::SafeOutputFile output (folder ("picture.png"));
    ASSERT_TRUE (output.check (false, {}).isEmpty());
    EXPECT_EQ (output.getTemporaryFile().getParentDirectory(), folder.get());
    EXPECT_TRUE (output.getTemporaryFile().getFileName().startsWith ("."));

    ASSERT_TRUE (output.writeData ("png", 3).isEmpty());
    EXPECT_FALSE (folder ("picture.png").exists());

    ASSERT_TRUE (output.commit (false).isEmpty());
    EXPECT_EQ (folder ("picture.png").loadFileAsString(), "png");
    EXPECT_FALSE (output.getTemporaryFile().exists());
}

TEST_F (FileSafetyTest, AnUncommittedTemporaryIsRemovedAndTheTargetKept)
{
    folder ("kept.wav").replaceWithText ("old");
    {
        vuskrender::SafeOutputFile output (folder ("kept.wav"));
        ASSERT_TRUE (output.writeData ("half a file", 11).isEmpty());
        EXPECT_TRUE (output.getTemporaryFile().existsAsFile());
    }

    EXPECT_EQ (folder ("kept.wav").loadFileAsString(), "old");
    EXPECT_EQ (folder.listing(), (juce::StringArray { "in.wav", "kept.wav" }));
}

TEST_F (FileSafetyTest, AnOutputThatAppearsWhileRenderingIsNotClobbered)
{
    vuskrender::SafeOutputFile output (folder ("late.wav"));
    ASSERT_TRUE (output.check (false, {}).isEmpty());
    ASSERT_TRUE (output.writeData ("new", 3).isEmpty());

    folder ("late.wav").replaceWithText ("someone else's");
    EXPECT_NE (output.commit (false).indexOf ("appeared while rendering"), -1);
    EXPECT_EQ (folder ("late.wav").loadFileAsString(), "someone else's");
}
} // namespace
