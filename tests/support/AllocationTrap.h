#pragma once

#include <cstddef>

/** Counts the heap and lock calls made by the current thread while a Scope is alive.

    The test binary replaces malloc, free, operator new/delete and pthread_mutex_lock with
    thin forwarding versions that bump a counter when the calling thread is armed. Code that
    must be real-time safe runs inside a Scope and the test expects zero counts.

    Sanitizer builds bring their own allocator, so the trap is compiled out there
    (isAvailable() is false) and the tests that need it skip. */
namespace allocationtrap
{
struct Counts
{
    std::size_t allocations = 0;
    std::size_t deallocations = 0;
    std::size_t mutexLocks = 0;

    std::size_t total() const noexcept { return allocations + deallocations + mutexLocks; }
};

bool isAvailable() noexcept;

class Scope final
{
public:
    Scope() noexcept;
    ~Scope();

    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;

    /** What this thread did since the scope was opened. */
    Counts counts() const noexcept;
};
} // namespace allocationtrap
