#include "update/BrowserLauncher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
    #include <sys/wait.h>
    #include <unistd.h>
#endif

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

    /** PATH holds this folder alone: nothing installed on the machine is found. */
    void makeOnlyEntry() const { ::setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1); }

private:
    // Random names: test processes run side by side and must never share a folder.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("vuskcomp-browser-test-" + juce::Uuid().toString());
    juce::String previousPath;
};

/** Waits until a file appears, for at most 10 s. */
bool waitForFile (const juce::File& file)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (! file.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);
    return file.existsAsFile();
}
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

TEST (BrowserLauncher, LeavesNoProcessToReapAndNoDescriptorOpen)
{
    ScopedFolderFirstOnPath path;
    const auto record = path.getFolder().getChildFile ("record");

    // A descriptor of the host's that the browser must not get, like JUCE's message socket.
    int hostPipe[2];
    ASSERT_EQ (::pipe (hostPipe), 0);

    // Stands in for xdg-open: writes its process ID and whether the host's descriptor is open.
    const auto fake = path.getFolder().getChildFile ("xdg-open");
    ASSERT_TRUE (fake.replaceWithText ("#!/bin/sh\n"
                                       "out='" +
                                           record.getFullPathName() + "'\n"
                                                                      "if [ -e /proc/$$/fd/" +
                                           juce::String (hostPipe[1]) + " ]; then state=open; else state=closed; fi\n"
                                                                        "echo \"$$ $state\" > \"$out.part\"\n"
                                                                        "mv \"$out.part\" \"$out\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE (fake.setExecutePermission (true));

    for (int click = 0; click < 3; ++click)
    {
        SCOPED_TRACE (click);
        record.deleteFile();
        ASSERT_TRUE (vuskcomp::update::browserlauncher::open ("https://updates.vusk-audio.example/plugins/vusk-comp"));
        ASSERT_TRUE (waitForFile (record));

        const auto fields = juce::StringArray::fromTokens (record.loadFileAsString().trim(), " ", "");
        ASSERT_EQ (fields.size(), 2) << record.loadFileAsString();
        const auto browserPid = (pid_t) fields[0].getIntValue();

        EXPECT_EQ (fields[1], "closed");

        // Not a child of the host: nothing of it can be left as a zombie for the host to reap.
        errno = 0;
        EXPECT_EQ (::waitpid (browserPid, nullptr, WNOHANG), -1);
        EXPECT_EQ (errno, ECHILD);
    }

    // And nothing else was left behind either: every child the launcher made is reaped.
    juce::Thread::sleep (100);
    errno = 0;
    EXPECT_EQ (::waitpid (-1, nullptr, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD);

    ::close (hostPipe[0]);
    ::close (hostPipe[1]);
}

TEST (BrowserLauncher, AMissingOrBrokenXdgOpenIsAFailure)
{
    ScopedFolderFirstOnPath path;
    path.makeOnlyEntry();
    const auto address = "https://updates.vusk-audio.example/plugins/vusk-comp";

    EXPECT_FALSE (vuskcomp::update::browserlauncher::open (address)) << "no xdg-open at all";

    // Executable, but nothing the system can run.
    const auto broken = path.getFolder().getChildFile ("xdg-open");
    ASSERT_TRUE (broken.replaceWithText ("#!/nonexistent/interpreter\n"));
    ASSERT_TRUE (broken.setExecutePermission (true));
    EXPECT_FALSE (vuskcomp::update::browserlauncher::open (address)) << "an xdg-open that cannot run";

    errno = 0;
    EXPECT_EQ (::waitpid (-1, nullptr, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD);
}
#endif
