#pragma once

#include <array>
#include <cstddef>

/** Catches calls that may block a real-time thread: heap allocation and release, mutex
    locks, sleeps and yields.

    A binary that links this library replaces malloc, calloc, realloc, free, the aligned
    allocators, every operator new and delete, pthread_mutex_lock, nanosleep, usleep,
    clock_nanosleep and sched_yield. Each replacement forwards to the real function; when the
    calling thread is armed it first notes the call, in one of two ways:

    - a CountingScope counts the calls of its own thread by kind (the unit tests);
    - a RecordingScope stores each distinct call site with a backtrace in one global table
      (the host harness, which exports the replacements so that a dlopen'ed plug-in binds to
      them too).

    Noting a call never allocates: counts and the backtrace scratch are thread-local, and a
    new call site claims a slot of the fixed table with an atomic index while a known one
    just counts. Only one thread records at a time, which is what makes comparing with the
    table safe without a lock.

    Sanitizer builds bring their own allocator, so the replacements are compiled out there:
    isAvailable() is false and nothing is counted or recorded. */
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

/** False when the trap is compiled out (sanitizer builds). */
bool isAvailable() noexcept;

//==============================================================================
struct Counts
{
    std::size_t allocations = 0;
    std::size_t deallocations = 0;
    std::size_t mutexLocks = 0;
    std::size_t sleeps = 0;
    std::size_t yields = 0;
};

/** Counts the calls the current thread makes while the scope is alive. */
class CountingScope final
{
public:
    CountingScope() noexcept;
    ~CountingScope();

    CountingScope (const CountingScope&) = delete;
    CountingScope& operator= (const CountingScope&) = delete;

    /** What this thread did since the scope was opened. */
    Counts counts() const noexcept;
};

//==============================================================================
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

/** Warms up the unwinder, whose first use allocates; call once at start-up, before any
    thread records. */
void initialise();

/** Records the calls the current thread makes while the scope is alive. Nesting is not
    supported. */
class RecordingScope final
{
public:
    RecordingScope() noexcept;
    ~RecordingScope();

    RecordingScope (const RecordingScope&) = delete;
    RecordingScope& operator= (const RecordingScope&) = delete;
};

/** Forgets everything recorded so far. Call only while no thread records. */
void clear() noexcept;

/** How many calls were caught since the last clear(). */
std::size_t getNumCaught() noexcept;

/** How many distinct call sites are stored (the table keeps the first 256). */
std::size_t getNumStored() noexcept;

/** A stored call site; index < getNumStored(). Read only while no thread records. */
const Violation& getStored (std::size_t index) noexcept;
} // namespace realtimetrap
