#include "update/BrowserLauncher.h"

#if JUCE_LINUX || JUCE_BSD
    #include <cerrno>
    #include <cstdlib>
    #include <fcntl.h>
    #include <sys/resource.h>
    #include <sys/wait.h>
    #include <unistd.h>

    #if defined(__linux__)
        #include <sys/syscall.h>
    #endif

extern char** environ;
#endif

namespace vuskcomp::update::browserlauncher
{

#if JUCE_LINUX || JUCE_BSD
namespace
{
/** The first executable xdg-open on PATH; nothing when there is none. Looked up before any
    fork, where it may allocate. */
juce::String findOnPath (const juce::String& name)
{
    const auto* path = std::getenv ("PATH");
    juce::StringArray folders;
    folders.addTokens (path != nullptr ? juce::String (path) : juce::String ("/usr/local/bin:/usr/bin:/bin"), ":", "");

    for (const auto& folder : folders)
    {
        if (! folder.startsWithChar ('/'))
            continue; // a relative entry would depend on the host's working folder

        const auto candidate = folder.trimCharactersAtEnd ("/") + "/" + name;

        if (::access (candidate.toRawUTF8(), X_OK) == 0 && juce::File (candidate).existsAsFile())
            return candidate;
    }

    return {};
}

/** Marks every descriptor from 3 up to close on exec: the browser gets none of the host's
    sockets and pipes. Only calls that are safe between fork and exec. */
void closeHostDescriptorsOnExec() noexcept
{
    #if defined(__linux__) && defined(SYS_close_range)
    constexpr unsigned int closeRangeCloexec = 1u << 2; // CLOSE_RANGE_CLOEXEC
    if (::syscall (SYS_close_range, 3u, ~0u, closeRangeCloexec) == 0)
        return;
    #endif

    // Kernels before 5.11: one call per possible descriptor, bounded.
    rlimit limit {};
    const auto highest = ::getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                             ? (int) juce::jmin ((rlim_t) 65536, limit.rlim_cur)
                             : 65536;

    for (int fd = 3; fd < highest; ++fd)
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);
}

/** Retries a call that a signal interrupted. */
template <typename Call>
auto retryOnInterrupt (Call call)
{
    for (;;)
    {
        const auto result = call();

        if (result != -1 || errno != EINTR)
            return result;
    }
}

/** Starts the program as a grandchild that the host never has to reap: the child in between
    exits at once and is reaped here, and the grandchild goes to the system's reaper. True once
    the program is running; false if it could not be started. */
bool startDetached (const juce::String& program, const juce::String& argument)
{
    // Everything the children need is made before fork: after it, only exec-safe calls.
    const auto programUtf8 = program.toStdString();
    const auto argumentUtf8 = argument.toStdString();
    char* const argv[] = { const_cast<char*> (programUtf8.c_str()), const_cast<char*> (argumentUtf8.c_str()), nullptr };
    char** const environment = environ;

    // The grandchild reports a failed exec here; a successful one closes the pipe unread.
    int report[2];

    if (::pipe2 (report, O_CLOEXEC) != 0)
        return false;

    const auto child = ::fork();

    if (child == 0)
    {
        const auto grandchild = ::fork();

        if (grandchild > 0)
            ::_exit (0);

        if (grandchild == 0)
        {
            ::setsid(); // no signal to the host's terminal or process group reaches the browser
            closeHostDescriptorsOnExec();
            ::execve (argv[0], argv, environment);
        }

        // Here only when the second fork or the exec failed.
        const int error = errno;
        [[maybe_unused]] const auto written = ::write (report[1], &error, sizeof (error));
        ::_exit (127);
    }

    ::close (report[1]);

    if (child < 0)
    {
        ::close (report[0]);
        return false;
    }

    // The child ends right after its fork; a host that reaps every child itself may be first.
    int status = 0;
    retryOnInterrupt ([&] { return (int) ::waitpid (child, &status, 0); });

    int error = 0;
    const auto numRead = retryOnInterrupt ([&] { return (int) ::read (report[0], &error, sizeof (error)); });
    ::close (report[0]);
    return numRead == 0;
}
} // namespace
#endif

bool open (const juce::String& address)
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE's launchInDefaultBrowser hands the address to /bin/sh -c here, which expands
    // $(...) and backquotes even inside its quotes; its child process is never reaped and
    // inherits the host's descriptors. The browser may keep running long after the click,
    // so nothing waits for it.
    const auto xdgOpen = findOnPath ("xdg-open");
    return xdgOpen.isNotEmpty() && startDetached (xdgOpen, address);
#else
    return juce::URL (address).launchInDefaultBrowser();
#endif
}
} // namespace vuskcomp::update::browserlauncher
