#include "QuitSignals.h"

#if JUCE_LINUX || JUCE_BSD

    #include <array>
    #include <atomic>
    #include <cerrno>
    #include <csignal>
    #include <fcntl.h>
    #include <unistd.h>

namespace vuskcomp::standalone
{

namespace
{
// Read by the signal handler: a lock-free atomic is safe to use there.
std::atomic<int> pipeWriteEnd { -1 };
static_assert (std::atomic<int>::is_always_lock_free);

constexpr std::array<int, 3> quitSignalNumbers { SIGTERM, SIGINT, SIGHUP };
std::array<struct sigaction, quitSignalNumbers.size()> previousActions {};

extern "C"
{
    // C linkage as a handler for sigaction, internal like everything else here.
    static void writeSignalToPipe (int signalNumber)
    {
        const auto savedErrno = errno;
        const auto fd = pipeWriteEnd.load();

        if (fd >= 0)
        {
            const auto byte = static_cast<unsigned char> (signalNumber);
            [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
        }

        errno = savedErrno;
    }
}
}

QuitSignals::QuitSignals (std::function<void (int)> onQuitRequested)
    : onQuit (std::move (onQuitRequested))
{
    jassert (pipeWriteEnd.load() < 0); // one instance at a time

    int fds[2] {};

    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = fds[0];
    pipeWriteEnd.store (fds[1]);

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { drainPipe(); });

    struct sigaction action
    {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    // A signal ignored when we started (as under nohup) stays ignored: whoever started us
    // asked for that.
    for (size_t i = 0; i < quitSignalNumbers.size(); ++i)
        if (::sigaction (quitSignalNumbers[i], nullptr, &previousActions[i]) == 0 && previousActions[i].sa_handler != SIG_IGN)
            ::sigaction (quitSignalNumbers[i], &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    for (size_t i = 0; i < quitSignalNumbers.size(); ++i)
        ::sigaction (quitSignalNumbers[i], &previousActions[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);

    const auto writeEnd = pipeWriteEnd.exchange (-1);
    ::close (writeEnd);
    ::close (readEnd);
}

void QuitSignals::drainPipe()
{
    // Several signals before the loop gets here ask for one quit.
    unsigned char buffer[16];
    int lastSignal = 0;

    for (;;)
    {
        const auto bytesRead = ::read (readEnd, buffer, sizeof (buffer));

        if (bytesRead <= 0)
            break;

        lastSignal = buffer[bytesRead - 1];
    }

    if (lastSignal != 0 && onQuit != nullptr)
        onQuit (lastSignal);
}

#endif

} // namespace vuskcomp::standalone
