#pragma once

#include <array>
#include <cstddef>

/** Catches calls that may block a real-time thread: heap allocation and release, mutex
    locks, sleeps and yields.

    The harness executable replaces malloc, calloc, realloc, free, the aligned allocators,
    every operator new and delete, pthread_mutex_lock, nanosleep, usleep, clock_nanosleep and
    sched_yield, and exports them so that a dlopen'ed plug-in binds to them too. Each
    replacement forwards to the real function; when the calling thread is armed it first
    records the call with a backtrace.

    Recording never allocates: the backtrace is captured into thread-local storage and
    compared with the call sites already in a fixed global table; a new site claims a slot
    with an atomic index, a known one just counts. Only one thread is armed at a time in
    this harness, which is what makes the comparison safe without a lock. */
namespace realtimetrap
{
enum class Kind
{
    allocation,
    deallocation,
    mutexLock,
    sleep,
    yield
};

const char* toString (Kind kind) noexcept;

struct Violation
{
    static constexpr int maxFrames = 48;

    Kind kind = Kind::allocation;
    const char* function = "";
    int numFrames = 0;
    int firstCallerFrame = 0; // frames before this one are the trap's own
    int count = 0;            // calls seen from this site
    std::array<void*, maxFrames> frames {};
};

/** False when the trap is compiled out (sanitizer builds bring their own allocator). */
bool isAvailable() noexcept;

/** Resolves the real functions and warms up the unwinder; call once at start-up, before
    any thread is armed. */
void initialise();

/** Arms the current thread for its lifetime. Nesting is not supported. */
class ArmedScope final
{
public:
    ArmedScope() noexcept;
    ~ArmedScope();

    ArmedScope (const ArmedScope&) = delete;
    ArmedScope& operator= (const ArmedScope&) = delete;
};

/** Forgets everything recorded so far. Call only while no thread is armed. */
void clear() noexcept;

/** How many calls were caught since the last clear(). */
std::size_t getNumCaught() noexcept;

/** How many distinct call sites are stored (the table keeps the first 256). */
std::size_t getNumStored() noexcept;

/** A stored call site; index < getNumStored(). Read only while no thread is armed. */
const Violation& getStored (std::size_t index) noexcept;
} // namespace realtimetrap
