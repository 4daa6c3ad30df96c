#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

/** Lock-free single-producer single-consumer float ring from the audio thread to the tuner thread.

    Thread contract: the audio thread is the only producer (push, the overflow counters); the tuner
    thread is the only consumer (pop). Each side publishes its own index after copying, so samples are
    visible before the index that covers them. Creation, draining and deletion happen only while the
    tuner thread is stopped. One slot stays free to tell a full ring from an empty one. */
struct TunerFifo
{
    explicit TunerFifo (int32_t capacityToUse)
        : capacity (capacityToUse > 1 ? capacityToUse : 2),
          samples ((std::size_t) capacity, 0.0f)
    {
    }

    int32_t getNumReadable() const noexcept
    {
        return queued (writeIndex.load (std::memory_order_acquire), readIndex.load (std::memory_order_acquire));
    }

    /** Producer side: copies what fits and counts the rest as dropped. A full ring drops the newest
        samples, so nothing already queued is overwritten. Never waits, never allocates. */
    void push (const float* data, int32_t count) noexcept
    {
        if (count <= 0)
            return;

        const auto w = writeIndex.load (std::memory_order_relaxed);
        const auto r = readIndex.load (std::memory_order_acquire);
        const auto room = capacity - 1 - queued (w, r);
        const auto toWrite = std::min (room, count);

        if (toWrite > 0)
        {
            const auto firstPiece = std::min (toWrite, capacity - w);
            std::copy (data, data + firstPiece, samples.data() + w);
            std::copy (data + firstPiece, data + toWrite, samples.data());
            writeIndex.store (wrap (w + toWrite));
        }

        if (toWrite < count)
        {
            droppedSamples.fetch_add (count - toWrite, std::memory_order_relaxed);
            overflowCount.fetch_add (1, std::memory_order_relaxed);
        }
    }

    /** Consumer side: moves up to `limit` queued samples into `destination`; returns how many. */
    int32_t pop (float* destination, int32_t limit) noexcept
    {
        const auto r = readIndex.load (std::memory_order_relaxed);
        const auto w = writeIndex.load (std::memory_order_acquire);
        const auto toRead = std::min (queued (w, r), std::max (0, limit));

        if (toRead > 0)
        {
            const auto firstPiece = std::min (toRead, capacity - r);
            std::copy (samples.data() + r, samples.data() + r + firstPiece, destination);
            std::copy (samples.data(), samples.data() + (toRead - firstPiece), destination + firstPiece);
            readIndex.store (wrap (r + toRead));
        }

        return toRead;
    }

    /** Discards everything queued and zeroes the counters (tuner thread stopped). */
    void drain() noexcept
    {
        readIndex.store (writeIndex.load (std::memory_order_acquire));
        resetCounters();
    }

    void resetCounters() noexcept
    {
        droppedSamples.store (0);
        overflowCount.store (0);
    }

    const int32_t capacity;
    std::atomic<int32_t> readIndex { 0 };
    std::atomic<int32_t> writeIndex { 0 };
    std::vector<float> samples;
    std::atomic<int64_t> droppedSamples { 0 };
    std::atomic<int64_t> overflowCount { 0 };

    static_assert (std::atomic<int32_t>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free);

private:
    int32_t queued (int32_t w, int32_t r) const noexcept { return w >= r ? w - r : w - r + capacity; }
    int32_t wrap (int32_t index) const noexcept { return index >= capacity ? index - capacity : index; }
};
