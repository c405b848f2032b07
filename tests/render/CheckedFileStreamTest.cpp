/*
 * Checks that CheckedFileStream reports failures through the juce::String it is given, in the
 * words of strerror. One test provokes write errors, and the other writes a real file and then
 * tries a path that cannot be opened.
 */
#include "CheckedFileStream.h"
#include "RenderTestHelpers.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
TEST (CheckedFileStream, AFullDiskIsReportedInTheSystemsWords)
{
    // A Linux device on which writing fails with ENOSPC, so no disk has to be filled.
    const juce::File full ("/dev/full");
    if (! full.exists())
        GTEST_SKIP() << "no /dev/full here";

    const auto noSpace = juce::String (std::strerror (ENOSPC));
    const std::vector<char> data (1 << 20, 'x');

    // Small writes are buffered: the failure shows when the stream is flushed and closed.
    juce::String closed;
    {
        // The inner scope destroys the stream, which flushes its buffer and only then fills in the
        // message; "closed" is declared outside to outlive it.
        vuskcomp::render::CheckedFileStream stream (full, closed);
        ASSERT_TRUE (stream.openedOk());
        EXPECT_TRUE (stream.write (data.data(), 100));
    }
    EXPECT_EQ (closed, noSpace);

    // A large write fails at once, and so does every later one.
    juce::String failed;
    vuskcomp::render::CheckedFileStream stream (full, failed);
    EXPECT_FALSE (stream.write (data.data(), data.size()));
    EXPECT_EQ (failed, noSpace);
    // One byte would fit the buffer, so this fails only because the earlier error sticks.
    EXPECT_FALSE (stream.write (data.data(), 1));
}

TEST (CheckedFileStream, WritesSeeksAndNamesAFileItCannotOpen)
{
    rendertest::ScratchFolder folder;
    juce::String error;
    {
        vuskcomp::render::CheckedFileStream stream (folder ("data.bin"), error);
        const std::vector<char> big (200000, 'b');
        EXPECT_TRUE (stream.write ("head", 4));
        EXPECT_TRUE (stream.write (big.data(), big.size()));
        EXPECT_EQ (stream.getPosition(), 200004);
        // Going back overwrites the first four bytes without shortening the file, which stays at 4
        // + 200,000.
        EXPECT_TRUE (stream.setPosition (0));
        EXPECT_TRUE (stream.write ("HEAD", 4));
    }
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (folder ("data.bin").getSize(), 200004);
    EXPECT_TRUE (folder ("data.bin").loadFileAsString().startsWith ("HEADbbb"));

    vuskcomp::render::CheckedFileStream nowhere (folder ("missing/data.bin"), error);
    EXPECT_FALSE (nowhere.openedOk());
    EXPECT_EQ (error, juce::String (std::strerror (ENOENT)));
}
} // namespace
