#pragma once

// Counts heap allocations and mutex locks made by the current thread while it
// is armed. The counting is defined by tests/realtime/RealTimeCounters.cpp and
// exists only in the real-time test binary.

#include <cstddef>

namespace rtcheck
{
struct Counts
{
    std::size_t allocations = 0;
    std::size_t locks = 0;
};

// Starts counting on this thread.
void arm() noexcept;

// Stops counting on this thread and returns what it counted since arm().
Counts disarm() noexcept;

// False when the sanitizer in use refused the allocation hook.
bool countingWorks() noexcept;

// Adds what this thread does while the guard lives to a running total.
class ScopedCount
{
public:
    explicit ScopedCount (Counts& totalIn) noexcept : total (totalIn) { arm(); }

    ~ScopedCount()
    {
        const auto counted = disarm();
        total.allocations += counted.allocations;
        total.locks += counted.locks;
    }

    ScopedCount (const ScopedCount&) = delete;
    ScopedCount& operator= (const ScopedCount&) = delete;

private:
    Counts& total;
};
} // namespace rtcheck
