/*
 * Counts heap calls and mutex locks made by one thread while a Scope lives on it. The program's
 * malloc family, operator new and delete, and pthread_mutex_lock are replaced by versions that add
 * to thread-local counters when armed and then pass the call on to the C library. A Scope clears
 * and arms the counters, and its destructor disarms them. Under a sanitizer the replacements are
 * left out.
 */
#include "AllocationTrap.h"

#include <dlfcn.h>
#include <new>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // Sanitizers put their own allocator in place of malloc, and a second replacement here would
 // clash with it.
 #define VUSKCOMP_TRAP 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define VUSKCOMP_TRAP 0
 #endif
#endif
#ifndef VUSKCOMP_TRAP
 #define VUSKCOMP_TRAP 1
#endif

namespace
{
// Plain thread-local PODs: touching them never allocates, so the hooks can use them.
thread_local bool armed = false;
// One set per thread, so what other threads allocate during a Scope is not counted.
thread_local allocationtrap::Counts counted;

inline void countAllocation() noexcept
{
    if (armed)
        ++counted.allocations;
}

inline void countDeallocation (void* p) noexcept
{
    // Freeing null releases nothing, so it does not count.
    if (armed && p != nullptr)
        ++counted.deallocations;
}
} // namespace

namespace allocationtrap
{
// Where this is false a Scope still works but its counts stay zero, so a test that expects zero
// would pass without having checked anything.
bool isAvailable() noexcept { return VUSKCOMP_TRAP != 0; }

Scope::Scope() noexcept
{
    // Cleared before arming, so each Scope starts from zero. The state is shared per thread: a
    // Scope inside another would wipe the outer one's counts and disarm it on leaving.
    counted = {};
    armed = true;
}

Scope::~Scope() { armed = false; }

Counts Scope::counts() const noexcept { return counted; }
} // namespace allocationtrap

#if VUSKCOMP_TRAP
extern "C"
{
// glibc's own entry points. Calling malloc from the replacement would only call the replacement
// again, without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t n, std::size_t size)
{
    countAllocation();
    return __libc_calloc (n, size);
}

void* realloc (void* p, std::size_t size)
{
    // Counts as one allocation whether the block moves or not; the release of an old block is not
    // counted.
    countAllocation();
    return __libc_realloc (p, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    countAllocation();
    *out = __libc_memalign (alignment, size);
    // posix_memalign reports failure through its return value, not through errno.
    return *out != nullptr ? 0 : 12 /* ENOMEM */;
}

void free (void* p)
{
    countDeallocation (p);
    __libc_free (p);
}

using MutexLockFn = int (*) (pthread_mutex_t*);

static MutexLockFn realMutexLock()
{
    // RTLD_NEXT finds the definition that comes after this one in the search order, which is the
    // real lock. The static keeps the result, so the lookup runs once.
    static const auto fn = reinterpret_cast<MutexLockFn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    return fn;
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (armed)
        ++counted.mutexLocks;
    return realMutexLock() (mutex);
}
}

// Resolve the real lock before any test arms the trap.
[[maybe_unused]] static const auto resolvedAtStart = realMutexLock();

void* operator new (std::size_t size)
{
    countAllocation();
    // Goes past malloc, so one new counts once. A size of 0 becomes 1 because operator new must
    // return a non-null pointer even then.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The forwarding forms do not count for themselves; the operator they call does.
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    if (auto* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }

void operator delete (void* p) noexcept
{
    countDeallocation (p);
    __libc_free (p);
}
void operator delete[] (void* p) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { operator delete (p); }
// glibc frees aligned blocks with the same call as others, so the alignment can be ignored.
void operator delete (void* p, std::align_val_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { operator delete (p); }
#endif
