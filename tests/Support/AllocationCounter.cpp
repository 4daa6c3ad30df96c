/*
 * Replaces the program's global new and delete so that a ScopedAllocationCounter can tell how many
 * allocations its own thread makes during its lifetime. The new operators here go through
 * allocate() or allocateAligned(), which raise a per-thread total while countingDepth is above
 * zero; count() subtracts the total found at construction.
 */
#include "Support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// A depth instead of a flag, so that the end of an inner counter leaves an outer one counting.
thread_local int countingDepth = 0;
thread_local std::size_t allocationsOnThisThread = 0;

void* allocate (std::size_t size)
{
    if (countingDepth > 0)
        ++allocationsOnThisThread;

    // malloc may return null for zero bytes, which would look like a failure, so one byte is
    // requested.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingDepth > 0)
        ++allocationsOnThisThread;

    const auto a = static_cast<std::size_t> (alignment);
    // aligned_alloc expects a multiple of the alignment: 20 bytes at 16 become 32.
    const auto rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;

    if (auto* p = std::aligned_alloc (a, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocationsOnThisThread)
{
    ++countingDepth;
}

// Must run on the constructing thread, whose depth it lowers.
ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --countingDepth;
}

std::size_t ScopedAllocationCounter::count() const
{
    return allocationsOnThisThread - startCount;
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // Failure becomes null because no exception may leave a noexcept function.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// free() accepts memory from both malloc and aligned_alloc, so all forms share it.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
