#pragma once

#include <cstddef>

/** Counts heap allocations made by the calling thread while a scope is open. The test binary replaces
    the global operator new/delete; counting is off unless a ScopedAllocationCounter is alive on the
    thread, so the hook costs one thread-local test elsewhere. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    /** Allocations made on this thread since the scope opened. */
    std::size_t count() const;

private:
    std::size_t startCount;
};
