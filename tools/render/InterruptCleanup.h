#pragma once

namespace vuskcomp::render
{

/** Removes the tool's unfinished temporary files when the run is interrupted (SIGINT,
    SIGTERM, SIGHUP), then ends the process by the same signal, as it would have ended
    without a handler. Paths live in a fixed table, so the handler does nothing but
    unlink() and re-raise, both safe in a signal handler. */
namespace interruptcleanup
{
/** Installs the handlers; the command-line program calls this once at start. */
void install();
} // namespace interruptcleanup

/** One file to remove on interruption, from construction until destruction or release().
    When the table is full (more files open at once than any run uses) the file is simply
    not covered. */
class InterruptCleanupEntry final
{
public:
    InterruptCleanupEntry() = default;
    explicit InterruptCleanupEntry (const char* path);
    ~InterruptCleanupEntry();

    InterruptCleanupEntry (InterruptCleanupEntry&& other) noexcept;
    InterruptCleanupEntry& operator= (InterruptCleanupEntry&& other) noexcept;

    void release() noexcept;

private:
    int slot = -1;
};

} // namespace vuskcomp::render
