#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace vuskcomp::standalone
{

/** Turns SIGTERM, SIGINT and SIGHUP (log-out, `kill`, Ctrl-C, a closed terminal) into a call
    on the message thread, so that the application can save its settings and quit as if its
    window had been closed. The signal handler only writes the signal's number to a pipe (a
    self-pipe, async-signal-safe); the message loop watches the pipe's other end.

    One instance at a time. Its destructor restores the handlers that were there before.
*/
class QuitSignals final
{
public:
    explicit QuitSignals (std::function<void (int signalNumber)> onQuitRequested);
    ~QuitSignals();

private:
    void drainPipe();

    std::function<void (int)> onQuit;
    int readEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};

} // namespace vuskcomp::standalone
