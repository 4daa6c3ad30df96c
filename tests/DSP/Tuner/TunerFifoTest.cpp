/*
 * Exercises the ring on a single thread through its pushes, pops, indices and counters. Most tests
 * push a ramp, whose rising values expose a lost, repeated or reordered sample, and compare what
 * comes back with the part that should have survived. Equal indices mean an empty ring, so one
 * slot stays unused and a ring of capacity n holds n - 1 samples. What does not fit is counted,
 * not stored.
 */
#include "DSP/Tuner/TunerFifo.h"
#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
std::vector<float> ramp (int n, float first = 1.0f)
{
    std::vector<float> v ((size_t) n);
    std::iota (v.begin(), v.end(), first);
    return v;
}

// One pop call into a buffer of full capacity, more than the ring can hold, so the large default
// limit empties it. The result shrinks to the count that pop returns.
std::vector<float> popAll (TunerFifo& fifo, int limit = 1 << 20)
{
    std::vector<float> out ((size_t) fifo.capacity);
    out.resize ((size_t) fifo.pop (out.data(), limit));
    return out;
}
} // namespace

TEST (TunerFifo, FullRingKeepsTheOldestAndCountsTheDrops)
{
    TunerFifo fifo (10);
    fifo.push (ramp (12).data(), 12);

    EXPECT_EQ (fifo.getNumReadable(), 9) << "one slot stays free";
    EXPECT_EQ (fifo.droppedSamples.load(), 3);
    EXPECT_EQ (fifo.overflowCount.load(), 1);

    // The ring is still full, so all four are dropped: 3 + 4 = 7.
    fifo.push (ramp (4, 100.0f).data(), 4);
    EXPECT_EQ (fifo.droppedSamples.load(), 7);
    EXPECT_EQ (fifo.overflowCount.load(), 2) << "one event per push that dropped";

    EXPECT_EQ (popAll (fifo), ramp (9)) << "a full ring drops the newest samples";
}

TEST (TunerFifo, PiecesThatWrapReadBackInOrder)
{
    // Every start position and length, so both the push and the pop split at the end of storage.
    for (int offset = 0; offset < 7; ++offset)
    {
        for (int length = 1; length <= 6; ++length)
        {
            TunerFifo fifo (7);
            const auto filler = ramp (offset);
            // Moves both indices to offset. The largest filler, 6, just fits a ring of 7.
            fifo.push (filler.data(), offset);
            popAll (fifo);

            const auto block = ramp (length, 10.0f);
            // With offset 6 and length 6, one sample lands in slot 6 and five in slots 0 to 4,
            // leaving the write index at 5.
            fifo.push (block.data(), length);
            EXPECT_EQ (fifo.getNumReadable(), length);
            EXPECT_LT (fifo.writeIndex.load(), fifo.capacity);

            std::vector<float> out;

            for (auto piece = popAll (fifo, 2); ! piece.empty(); piece = popAll (fifo, 2))
                out.insert (out.end(), piece.begin(), piece.end());

            EXPECT_EQ (out, block) << "offset " << offset << ", length " << length;
            EXPECT_EQ (fifo.readIndex.load(), fifo.writeIndex.load());
            EXPECT_EQ (fifo.droppedSamples.load(), 0);
        }
    }
}

TEST (TunerFifo, EmptyRingPopsNothingAndKeepsItsIndices)
{
    TunerFifo fifo (8);
    fifo.push (ramp (5).data(), 5);
    popAll (fifo);

    float sink[8] {};
    EXPECT_EQ (fifo.pop (sink, 8), 0);
    EXPECT_EQ (fifo.readIndex.load(), 5);
    EXPECT_EQ (fifo.writeIndex.load(), 5);

    fifo.push (ramp (3).data(), 3);
    EXPECT_EQ (fifo.pop (sink, 0), 0) << "a limit of 0 takes nothing";
    EXPECT_EQ (fifo.pop (sink, -4), 0);
    EXPECT_EQ (fifo.getNumReadable(), 3);
}

TEST (TunerFifo, EmptyOrNegativePushesChangeNothing)
{
    TunerFifo fifo (8);
    fifo.push (nullptr, 0);
    fifo.push (nullptr, -3);

    EXPECT_EQ (fifo.writeIndex.load(), 0);
    EXPECT_EQ (fifo.droppedSamples.load(), 0);
    EXPECT_EQ (fifo.overflowCount.load(), 0);
}

TEST (TunerFifo, DrainDiscardsTheQueueAndZeroesTheCounters)
{
    TunerFifo fifo (8);
    fifo.push (ramp (11).data(), 11);
    // Without drops beforehand, the zero checks after the drain would prove nothing.
    ASSERT_GT (fifo.droppedSamples.load(), 0);

    fifo.drain();
    EXPECT_EQ (fifo.getNumReadable(), 0);
    EXPECT_EQ (fifo.droppedSamples.load(), 0);
    EXPECT_EQ (fifo.overflowCount.load(), 0);

    fifo.push (ramp (3, 50.0f).data(), 3);
    EXPECT_EQ (popAll (fifo), ramp (3, 50.0f)) << "the ring works on after a drain";
}

TEST (TunerFifo, DegenerateCapacityStillSeparatesFullFromEmpty)
{
    for (const auto requested : { -5, 0, 1 })
    {
        TunerFifo fifo (requested);
        // Two slots are the least that can hold a sample and keep one free, so one of the three is
        // kept.
        EXPECT_EQ (fifo.capacity, 2);
        fifo.push (ramp (3).data(), 3);
        EXPECT_EQ (popAll (fifo), ramp (1));
        EXPECT_EQ (fifo.droppedSamples.load(), 2);
    }
}

TEST (TunerFifo, PushAndPopAllocateNothing)
{
    TunerFifo fifo (21600);
    const auto block = ramp (512);
    std::vector<float> sink (512);

    ScopedAllocationCounter allocations;

    // 51200 samples pass through 21600 slots, so the wrapped copies are covered too.
    for (int i = 0; i < 100; ++i)
    {
        fifo.push (block.data(), (int32_t) block.size());
        fifo.pop (sink.data(), (int32_t) sink.size());
    }

    EXPECT_EQ (allocations.count(), 0u);
}
