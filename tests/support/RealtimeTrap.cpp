/*
 * Puts forwarding versions of the allocation, mutex lock, sleep and yield functions in front of
 * the real ones. Each passes its kind, name and return address to note(), which looks at the
 * thread's mode and ignores the call, counts it or records its backtrace, and then the real
 * function runs. The scope classes only switch that mode, so an unarmed thread pays little more
 * than one check. Counts live per thread, while recorded sites share one global table that is read
 * back through getStored(). In sanitizer builds the replacements vanish but the realtimetrap
 * functions remain, so callers still link.
 */
#include "RealtimeTrap.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define VUSKCOMP_TRAP 0
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define VUSKCOMP_TRAP 0
    #endif
#endif
#ifndef VUSKCOMP_TRAP
    // Reached with the macro undefined only when no sanitizer was detected above, so the trap is
    // on by default.
    #define VUSKCOMP_TRAP 1
#endif

// Must be expanded directly in a replacement function, since it yields the return address of the
// function that contains it. Inside a helper such as note() it could name the trap's own code
// instead of the caller.
#define VUSKCOMP_CALLER __builtin_return_address (0)

namespace
{
using realtimetrap::Kind;

enum class Mode
{
    off,
    counting,
    recording
};

constexpr std::size_t tableSize = 256;
// Sites that agree in these ten frames are merged, even if their stacks differ further out.
constexpr int framesCompared = 10;

// Plain thread-locals in the executable live in static TLS: reading them never allocates.
thread_local Mode mode = Mode::off;
// Set while record() runs, so calls made by the unwinder on this thread are not recorded in turn.
thread_local bool recording = false;
thread_local realtimetrap::Counts counted;
thread_local realtimetrap::Violation scratch;

std::array<realtimetrap::Violation, tableSize> table;
// numCaught counts every recorded call, repeats included. numStored counts claimed slots and may
// grow past tableSize once the table is full, so readers must clamp it.
std::atomic<std::size_t> numStored { 0 }, numCaught { 0 };

void count (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::allocation:
            ++counted.allocations;
            break;
        case Kind::deallocation:
            ++counted.deallocations;
            break;
        case Kind::mutexLock:
            ++counted.mutexLocks;
            break;
        case Kind::sleep:
            ++counted.sleeps;
            break;
        case Kind::yield:
            ++counted.yields;
            break;
    }
}

// Two calls share a site when the same function was reached through the same nearest callers.
// Function names are compared as pointers, which works because each one comes from a literal in a
// single place. Comparison starts at each violation's first caller frame, so the trap's own frames
// do not matter.
bool isSameSite (const realtimetrap::Violation& a, const realtimetrap::Violation& b) noexcept
{
    if (a.function != b.function)
        return false;

    for (int i = 0; i < framesCompared; ++i)
    {
        const auto ia = a.firstCallerFrame + i, ib = b.firstCallerFrame + i;
        // Past the end of a stack the frame counts as null, so a short stack matches only one that
        // ends at the same depth. With 12 frames and the first caller at 4, steps 8 and 9 compare
        // null.
        const auto* fa = ia < a.numFrames ? a.frames[(size_t) ia] : nullptr;
        const auto* fb = ib < b.numFrames ? b.frames[(size_t) ib] : nullptr;

        if (fa != fb)
            return false;
    }

    return true;
}

/** caller is the return address into the code that called the replaced function: the
    first frame that is not the trap's own, however the compiler inlined the trap. */
void record (Kind kind, const char* function, void* caller) noexcept
{
    if (recording)
        return;

    // The unwinder may lock or allocate on its own; those calls are ours, not the caller's.
    recording = true;
    // Counted before the table lookup, so repeats and calls that find the table full are included.
    numCaught.fetch_add (1);

    scratch.kind = kind;
    scratch.function = function;
    scratch.count = 1;
    scratch.numFrames = backtrace (scratch.frames.data(), realtimetrap::Violation::maxFrames);
    // Stays 0 if the caller's address is not in the backtrace; the comparison then starts at the
    // innermost frame.
    scratch.firstCallerFrame = 0;

    for (int i = 0; i < scratch.numFrames; ++i)
    {
        if (scratch.frames[(size_t) i] == caller)
        {
            scratch.firstCallerFrame = i;
            break;
        }
    }

    // The clamp keeps the search inside the table after numStored has passed its size.
    const auto stored = std::min (numStored.load(), tableSize);
    bool known = false;

    for (std::size_t i = 0; i < stored && ! known; ++i)
    {
        if (isSameSite (table[i], scratch))
        {
            ++table[i].count;
            known = true;
        }
    }

    if (! known)
    {
        // When all 256 slots are taken the index is out of range and the site is dropped, although
        // numCaught has already counted the call.
        const auto index = numStored.fetch_add (1);

        if (index < tableSize)
            table[index] = scratch;
    }

    recording = false;
}

// Runs before the real function in each replacement, so it must not allocate or lock in counting
// mode; record() guards itself against re-entry. It is unused when the replacements are compiled
// out.
[[maybe_unused]] void note (Kind kind, const char* function, void* caller) noexcept
{
    if (mode == Mode::counting)
        count (kind);
    else if (mode == Mode::recording)
        record (kind, function, caller);
}
} // namespace

namespace realtimetrap
{
const char* toString (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::allocation:
            return "allocation";
        case Kind::deallocation:
            return "deallocation";
        case Kind::mutexLock:
            return "mutex lock";
        case Kind::sleep:
            return "sleep";
        case Kind::yield:
            return "yield";
    }

    return "?";
}

bool isAvailable() noexcept { return VUSKCOMP_TRAP != 0; }

CountingScope::CountingScope() noexcept
{
    // Clears the counts left by an earlier scope on this thread before arming it.
    counted = {};
    mode = Mode::counting;
}

// Switches the thread off instead of restoring an earlier mode, so the end of an inner scope would
// also disarm the outer one.
CountingScope::~CountingScope() { mode = Mode::off; }

// Reads the calling thread's counters, so it must be called on the thread that opened the scope.
Counts CountingScope::counts() const noexcept { return counted; }

RecordingScope::RecordingScope() noexcept { mode = Mode::recording; }
RecordingScope::~RecordingScope() { mode = Mode::off; }

// Leaves the old entries in the table; with numStored at 0 they are no longer searched, and new
// sites overwrite them.
void clear() noexcept
{
    numCaught.store (0);
    numStored.store (0);
}

std::size_t getNumCaught() noexcept { return numCaught.load(); }

std::size_t getNumStored() noexcept { return std::min (numStored.load(), tableSize); }

const Violation& getStored (std::size_t index) noexcept { return table[index]; }
} // namespace realtimetrap

#if VUSKCOMP_TRAP
//==============================================================================
// The replacements. Allocation goes straight to glibc's internal entry points, so nothing
// here can recurse into itself; the other calls go to the next definition in lookup order.

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
// Looks the function up once and caches it. Threads that race here find the same address, so
// storing it twice does no harm. The slots start as null before any dynamic initialiser runs, so a
// call that arrives before resolvedAtStart is set still resolves correctly.
template <typename Fn>
Fn resolveNext (std::atomic<Fn>& slot, const char* name) noexcept
{
    auto fn = slot.load (std::memory_order_acquire);

    if (fn == nullptr)
    {
        fn = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
        slot.store (fn, std::memory_order_release);
    }

    return fn;
}

using MutexLockFn = int (*) (pthread_mutex_t*);
using NanosleepFn = int (*) (const timespec*, timespec*);
using UsleepFn = int (*) (useconds_t);
using ClockNanosleepFn = int (*) (clockid_t, int, const timespec*, timespec*);
using SchedYieldFn = int (*)();

std::atomic<MutexLockFn> realMutexLock { nullptr };
std::atomic<NanosleepFn> realNanosleep { nullptr };
std::atomic<UsleepFn> realUsleep { nullptr };
std::atomic<ClockNanosleepFn> realClockNanosleep { nullptr };
std::atomic<SchedYieldFn> realSchedYield { nullptr };

bool resolveAll() noexcept
{
    resolveNext (realMutexLock, "pthread_mutex_lock");
    resolveNext (realNanosleep, "nanosleep");
    resolveNext (realUsleep, "usleep");
    resolveNext (realClockNanosleep, "clock_nanosleep");
    resolveNext (realSchedYield, "sched_yield");
    return true;
}

// Resolve the real functions while the binary loads, before any thread is armed: dlsym
// may allocate, and that must not count against the first armed call.
[[maybe_unused]] const bool resolvedAtStart = resolveAll();

void* allocate (std::size_t size, void* caller) noexcept
{
    note (Kind::allocation, "operator new", caller);
    // operator new must return a non-null pointer even for size 0, while malloc may return null
    // there, which the callers would take for a failure.
    return __libc_malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment, void* caller) noexcept
{
    note (Kind::allocation, "operator new (aligned)", caller);
    return __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size);
}

// Shared by all the operator delete forms. Deleting null releases nothing and is therefore not
// noted.
void release (void* p, void* caller) noexcept
{
    if (p != nullptr)
        note (Kind::deallocation, "operator delete", caller);

    __libc_free (p);
}
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        note (Kind::allocation, "malloc", VUSKCOMP_CALLER);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        note (Kind::allocation, "calloc", VUSKCOMP_CALLER);
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // Noted as one allocation whatever the new size; no deallocation is noted for a block that
        // moves.
        note (Kind::allocation, "realloc", VUSKCOMP_CALLER);
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        note (Kind::allocation, "memalign", VUSKCOMP_CALLER);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        note (Kind::allocation, "aligned_alloc", VUSKCOMP_CALLER);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        note (Kind::allocation, "posix_memalign", VUSKCOMP_CALLER);
        *out = __libc_memalign (alignment, size);
        return *out != nullptr ? 0 : ENOMEM;
    }

    void free (void* p)
    {
        // As in release(), freeing null is not an event.
        if (p != nullptr)
            note (Kind::deallocation, "free", VUSKCOMP_CALLER);

        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        note (Kind::mutexLock, "pthread_mutex_lock", VUSKCOMP_CALLER);
        return resolveNext (realMutexLock, "pthread_mutex_lock") (mutex);
    }

    int nanosleep (const timespec* duration, timespec* remaining)
    {
        note (Kind::sleep, "nanosleep", VUSKCOMP_CALLER);
        return resolveNext (realNanosleep, "nanosleep") (duration, remaining);
    }

    int usleep (useconds_t microseconds)
    {
        note (Kind::sleep, "usleep", VUSKCOMP_CALLER);
        return resolveNext (realUsleep, "usleep") (microseconds);
    }

    int clock_nanosleep (clockid_t clock, int flags, const timespec* request, timespec* remaining)
    {
        note (Kind::sleep, "clock_nanosleep", VUSKCOMP_CALLER);
        return resolveNext (realClockNanosleep, "clock_nanosleep") (clock, flags, request, remaining);
    }

    int sched_yield()
    {
        note (Kind::yield, "sched_yield", VUSKCOMP_CALLER);
        return resolveNext (realSchedYield, "sched_yield")();
    }
}

void* operator new (std::size_t size)
{
    // The return address is taken here and handed down, so the recorded caller is the code that
    // used new, not allocate().
    if (auto* p = allocate (size, VUSKCOMP_CALLER))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    if (auto* p = allocate (size, VUSKCOMP_CALLER))
        return p;
    throw std::bad_alloc();
}

// The nothrow forms pass a null result on to the caller instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, VUSKCOMP_CALLER); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, VUSKCOMP_CALLER); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment, VUSKCOMP_CALLER))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment, VUSKCOMP_CALLER))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, alignment, VUSKCOMP_CALLER);
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, alignment, VUSKCOMP_CALLER);
}

// Size and alignment arguments are ignored, because __libc_free accepts blocks from both
// __libc_malloc and __libc_memalign.
void operator delete (void* p) noexcept { release (p, VUSKCOMP_CALLER); }
void operator delete[] (void* p) noexcept { release (p, VUSKCOMP_CALLER); }
void operator delete (void* p, std::size_t) noexcept { release (p, VUSKCOMP_CALLER); }
void operator delete[] (void* p, std::size_t) noexcept { release (p, VUSKCOMP_CALLER); }
void operator delete (void* p, std::align_val_t) noexcept { release (p, VUSKCOMP_CALLER); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p, VUSKCOMP_CALLER); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p, VUSKCOMP_CALLER); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p, VUSKCOMP_CALLER); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p, VUSKCOMP_CALLER); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p, VUSKCOMP_CALLER); }

void realtimetrap::initialise()
{
    resolveAll();

    // The first backtrace() loads the unwinder library, which allocates.
    void* frames[4];
    // Four frames are enough, as only the side effect of the first call matters and the result is
    // discarded.
    backtrace (frames, 4);
}
#else
// Empty, so start-up code can call it in sanitizer builds without a condition.
void realtimetrap::initialise()
{}
#endif
