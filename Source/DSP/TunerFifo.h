#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

/** Lock-free single-producer single-consumer float ring from the audio thread to the tuner thread.

    Thread contract: the audio thread is the only producer (push, the overflow counters); the tuner
    thread is the only consumer (read index). The processor allocates and frees the ring only while
    the tuner thread is stopped. One slot stays free to tell a full ring from an empty one. */
struct TunerFifo
{
    explicit TunerFifo (int32_t capacityToUse)
        : capacity (capacityToUse > 1 ? capacityToUse : 2),
          samples ((std::size_t) capacity, 0.0f)
    {
    }

    int32_t getNumReadable() const noexcept
    {
        const auto w = writeIndex.load (std::memory_order_acquire);
        const auto r = readIndex.load (std::memory_order_acquire);
        return ((w - r) % capacity + capacity) % capacity;
    }

    /** Producer side: writes what fits and counts the rest as dropped. */
    void push (const float* data, int32_t count) noexcept
    {
        auto w = writeIndex.load (std::memory_order_relaxed);
        const auto r = readIndex.load (std::memory_order_acquire);
        const auto free = capacity - 1 - (((w - r) % capacity + capacity) % capacity);
        const auto toWrite = count < free ? count : free;

        for (int32_t i = 0; i < toWrite; ++i)
        {
            samples[(std::size_t) w] = data[i];
            w = (w + 1) % capacity;
        }

        writeIndex.store (w, std::memory_order_release);

        if (toWrite < count)
        {
            droppedSamples.fetch_add (count - toWrite, std::memory_order_relaxed);
            overflowCount.fetch_add (1, std::memory_order_relaxed);
        }
    }

    /** Consumer side: discards everything readable. */
    void discardReadable() noexcept
    {
        const auto r = readIndex.load (std::memory_order_relaxed);
        readIndex.store ((r + getNumReadable()) % capacity, std::memory_order_release);
    }

    const int32_t capacity;
    std::atomic<int32_t> readIndex { 0 };
    std::atomic<int32_t> writeIndex { 0 };
    std::vector<float> samples;
    std::atomic<int64_t> droppedSamples { 0 };
    std::atomic<int64_t> overflowCount { 0 };

    static_assert (std::atomic<int32_t>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free);
};
