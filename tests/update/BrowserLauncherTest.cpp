#include "update/BrowserLauncher.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
namespace
{
/** A folder of its own, put first on PATH for as long as this lives. */
class ScopedFolderFirstOnPath
{
public:
    ScopedFolderFirstOnPath()
    {
        folder.createDirectory();
        if (const auto* path = std::getenv ("PATH"))
            previousPath = juce::String (path);
        ::setenv ("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~ScopedFolderFirstOnPath()
    {
        ::setenv ("PATH", previousPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File getFolder() const { return folder; }

private:
    // Random names: test processes run side by side and must never share a folder.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("vuskcomp-browser-test-" + juce::Uuid().toString());
    juce::String previousPath;
};
} // namespace

TEST (BrowserLauncher, GivesXdgOpenTheAddressAsOneArgumentAndNoShellSeesIt)
{
    ScopedFolderFirstOnPath path;
    const auto folder = path.getFolder();
    const auto record = folder.getChildFile ("argv");
    const auto pwned = folder.getChildFile ("pwned");

    // Stands in for xdg-open: writes its argument count, then each argument on a line.
    const auto fake = folder.getChildFile ("xdg-open");
    ASSERT_TRUE (fake.replaceWithText ("#!/bin/sh\n"
                                       "out='" +
                                           record.getFullPathName() + "'\n"
                                                                      "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.part\"\n"
                                                                      "mv \"$out.part\" \"$out\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE (fake.setExecutePermission (true));

    // Never a real download address: whatever a shell would make of it must not happen.
    const auto touch = "touch${IFS}" + pwned.getFullPathName();
    const juce::String addresses[] = {
        "https://updates.vusk-audio.example/dl?a=1&&b=2&c=~x%20y",
        "https://updates.vusk-audio.example/dl/$(" + touch + ")`" + touch + "`;" + touch + "|" + touch + " && " + touch + " '\"",
    };

    for (const auto& address : addresses)
    {
        SCOPED_TRACE (address);
        record.deleteFile();
        ASSERT_TRUE (vuskcomp::update::browserlauncher::open (address));

        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (! record.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);

        juce::StringArray lines;
        lines.addLines (record.loadFileAsString());
        lines.removeEmptyStrings (false);

        EXPECT_FALSE (pwned.exists());
        ASSERT_EQ (lines.size(), 2) << record.loadFileAsString();
        EXPECT_EQ (lines[0], "1");
        EXPECT_EQ (lines[1], address);
    }
}
#endif
