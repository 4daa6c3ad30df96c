#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zelvox::rt
{
/** Bounded queue of plain values: any number of producers, one consumer, no locks.

    Thread contract: push from any thread, the audio thread included (a compare-exchange on the
    producers' position, then a release store of the cell's sequence). pop only from one consumer at
    a time; the owner serialises consumers. Nothing allocates after construction. A cell at position p
    is free for its producer while its sequence is p and ready for the consumer once it is p + 1. */
template <typename Value, int capacity>
class MpscRing
{
public:
    MpscRing() noexcept
    {
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    /** False when the ring is full; the value is then not queued. */
    bool push (const Value& value) noexcept
    {
        auto pos = enqueuePos.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[(std::size_t) (pos % capacity)];
            const auto difference = (int64_t) (cell.sequence.load (std::memory_order_acquire) - pos);

            if (difference == 0)
            {
                if (enqueuePos.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                {
                    cell.payload = value;
                    cell.sequence.store (pos + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                pos = enqueuePos.load (std::memory_order_relaxed);
            }
        }
    }

    /** Consumer only: false when nothing is ready. */
    bool pop (Value& value) noexcept
    {
        const auto pos = dequeuePos.load (std::memory_order_relaxed);
        auto& cell = cells[(std::size_t) (pos % capacity)];

        if (cell.sequence.load (std::memory_order_acquire) != pos + 1)
            return false;

        value = cell.payload;
        cell.sequence.store (pos + capacity, std::memory_order_release);
        dequeuePos.store (pos + 1, std::memory_order_release);
        return true;
    }

    /** Consumer only: discards everything ready. */
    void drain() noexcept
    {
        Value discarded;

        while (pop (discarded))
        {
        }
    }

    /** Any thread; a producer between its claim and its publish counts as not empty. */
    bool isEmpty() const noexcept
    {
        return enqueuePos.load (std::memory_order_acquire) == dequeuePos.load (std::memory_order_acquire);
    }

private:
    struct Cell
    {
        std::atomic<uint64_t> sequence { 0 };
        Value payload {};
    };

    std::array<Cell, (std::size_t) capacity> cells;
    std::atomic<uint64_t> enqueuePos { 0 };
    std::atomic<uint64_t> dequeuePos { 0 }; // written by the consumer; atomic for isEmpty

    static_assert (capacity > 1);
    static_assert (std::atomic<uint64_t>::is_always_lock_free);
};

/** Owned objects on their way from the audio thread to the thread that deletes them.

    Thread contract: one producer (the audio thread) asks hasRoom, then pushes; it never deletes.
    One consumer at a time (the owner serialises them) deletes everything pushed so far with freeAll.
    One entry stays free to tell a full ring from an empty one. */
template <typename Object, int capacity>
class RetireRing
{
public:
    RetireRing() = default;
    RetireRing (const RetireRing&) = delete;
    RetireRing& operator= (const RetireRing&) = delete;

    ~RetireRing() { freeAll(); }

    /** Producer only. */
    bool hasRoom() const noexcept
    {
        const auto next = (writeIndex.load (std::memory_order_relaxed) + 1) % capacity;
        return next != readIndex.load (std::memory_order_acquire);
    }

    /** Producer only, after hasRoom returned true. */
    void push (Object* object) noexcept
    {
        const auto w = writeIndex.load (std::memory_order_relaxed);
        entries[(std::size_t) w].store (object, std::memory_order_release);
        writeIndex.store ((w + 1) % capacity, std::memory_order_release);
    }

    /** Any thread. */
    bool hasUnread() const noexcept
    {
        return writeIndex.load (std::memory_order_acquire) != readIndex.load (std::memory_order_acquire);
    }

    /** Consumer only. */
    void freeAll() noexcept
    {
        auto r = readIndex.load (std::memory_order_relaxed);
        const auto w = writeIndex.load (std::memory_order_acquire);

        while (r != w)
        {
            delete entries[(std::size_t) r].exchange (nullptr, std::memory_order_acq_rel);
            r = (r + 1) % capacity;
        }

        readIndex.store (r, std::memory_order_release);
    }

private:
    std::array<std::atomic<Object*>, (std::size_t) capacity> entries {};
    std::atomic<int32_t> writeIndex { 0 };
    std::atomic<int32_t> readIndex { 0 };

    static_assert (std::atomic<Object*>::is_always_lock_free);
    static_assert (std::atomic<int32_t>::is_always_lock_free);
};
} // namespace zelvox::rt
