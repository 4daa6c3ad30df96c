#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

// The allocation tests of the audio path are only as good as this counter: it must see allocations
// on its own thread and ignore other threads.
TEST (AllocationCounter, CountsOnlyTheCallingThreadWhileOpen)
{
    ScopedAllocationCounter counter;
    EXPECT_EQ (counter.count(), 0u);

    auto held = std::make_unique<std::vector<int>> (100);
    EXPECT_EQ (counter.count(), 2u);

    std::thread other ([] { std::vector<int> elsewhere (100); });
    const auto afterThreadStart = counter.count();
    other.join();

    EXPECT_GE (afterThreadStart, 2u); // starting a thread may allocate on this thread
    EXPECT_EQ (counter.count(), afterThreadStart);
}
