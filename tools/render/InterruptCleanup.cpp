#include "InterruptCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <utility>

namespace vuskcomp::render
{

namespace
{
// A slot's word: its state in the low two bits, and above them a count of its fillings, so
// that the handler can tell a path that changed while it copied it (other threads go on
// running while one of them handles the signal).
enum SlotState : unsigned
{
    freeSlot = 0,
    fillingSlot = 1,
    readySlot = 2,
    stateMask = 3,
    oneFilling = 4
};

struct Slot
{
    std::atomic<unsigned> word { freeSlot };
    char path[PATH_MAX] {};
};

static_assert (std::atomic<unsigned>::is_always_lock_free, "the signal handler reads the slot words");

// Every output of every parallel job, with room to spare.
constexpr int numSlots = 512;
Slot slots[numSlots];

// A signal handler: C linkage, and only this file's.
extern "C"
{
    static void removeTemporariesAndReraise (int signalNumber)
    {
        for (auto& slot : slots)
        {
            const auto before = slot.word.load (std::memory_order_acquire);
            if ((before & stateMask) != readySlot)
                continue;

            char path[PATH_MAX];
            std::memcpy (path, slot.path, sizeof (path));
            path[PATH_MAX - 1] = 0;

            if (slot.word.load (std::memory_order_acquire) == before)
                unlink (path);
        }

        signal (signalNumber, SIG_DFL);
        raise (signalNumber); // delivered when the handler returns: the default action ends the process
    }
}
} // namespace

namespace interruptcleanup
{
void install()
{
    struct sigaction action
    {};
    action.sa_handler = removeTemporariesAndReraise;
    sigemptyset (&action.sa_mask);

    // All three blocked while one is handled, so the table is emptied once.
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
        sigaddset (&action.sa_mask, signalNumber);

    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signalNumber, &action, nullptr);
}
} // namespace interruptcleanup

InterruptCleanupEntry::InterruptCleanupEntry (const char* path)
{
    if (std::strlen (path) >= PATH_MAX)
        return;

    for (int i = 0; i < numSlots; ++i)
    {
        auto word = slots[i].word.load (std::memory_order_relaxed);
        if ((word & stateMask) != freeSlot)
            continue;

        const auto filling = (word & ~stateMask) + oneFilling;
        if (slots[i].word.compare_exchange_strong (word, filling | fillingSlot, std::memory_order_acq_rel))
        {
            std::strcpy (slots[i].path, path);
            slots[i].word.store (filling | readySlot, std::memory_order_release);
            slot = i;
            return;
        }
    }
}

InterruptCleanupEntry::InterruptCleanupEntry (InterruptCleanupEntry&& other) noexcept : slot (std::exchange (other.slot, -1)) {}

InterruptCleanupEntry& InterruptCleanupEntry::operator= (InterruptCleanupEntry&& other) noexcept
{
    if (this != &other)
    {
        release();
        slot = std::exchange (other.slot, -1);
    }
    return *this;
}

InterruptCleanupEntry::~InterruptCleanupEntry()
{
    release();
}

void InterruptCleanupEntry::release() noexcept
{
    if (slot >= 0)
        slots[slot].word.fetch_and (~(unsigned) stateMask, std::memory_order_release); // free, same filling count
    slot = -1;
}

} // namespace vuskcomp::render
