#pragma once

#include <atomic>

namespace vuskcomp::common
{

/** Raises a running maximum to value unless it already holds as much. Another thread may
    take the maximum at any moment by exchanging it with 0: the compare-exchange never
    writes back a maximum that has been taken, nor overwrites a larger one that arrived in
    between. A NaN value is never stored. Lock-free; safe on the audio thread. */
inline void raiseTo (std::atomic<float>& maximum, float value) noexcept
{
    auto current = maximum.load();
    while (value > current && ! maximum.compare_exchange_weak (current, value))
    {
    }
}
} // namespace vuskcomp::common
