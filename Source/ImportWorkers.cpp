/*
 * Keeps released import threads until they can be joined. Entries are moved out of the list under
 * the lock and joined after it is released, so a slow thread does not hold up other users of the
 * list.
 */
#include "ImportWorkers.h"

ImportWorkers::~ImportWorkers()
{
    joinAll();
}

void ImportWorkers::adopt (std::unique_ptr<std::thread> worker, Flag cancelFlag, Flag finished)
{
    // Set before the early return, so cancellation is signalled even when no thread is kept.
    if (cancelFlag != nullptr)
        cancelFlag->store (true);

    if (worker == nullptr || ! worker->joinable())
        return;

    const std::lock_guard<std::mutex> guard (lock);
    entries.push_back ({ std::move (worker), std::move (cancelFlag), std::move (finished) });
}

void ImportWorkers::joinFinished()
{
    std::vector<Entry> done;

    {
        const std::lock_guard<std::mutex> guard (lock);

        for (auto it = entries.begin(); it != entries.end();)
        {
            // An entry without a finished flag stays here until joinAll.
            if (it->finished != nullptr && it->finished->load())
            {
                done.push_back (std::move (*it));
                it = entries.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    for (auto& entry : done)
        if (entry.thread->joinable() && entry.thread->get_id() != std::this_thread::get_id())
            entry.thread->join();
}

void ImportWorkers::joinAll()
{
    std::vector<Entry> all;

    {
        const std::lock_guard<std::mutex> guard (lock);
        all.swap (entries);
    }

    for (auto& entry : all)
    {
        if (entry.cancelFlag != nullptr)
            entry.cancelFlag->store (true);

        if (entry.thread->joinable())
        {
            // A thread cannot join itself, and destroying a joinable std::thread terminates the
            // program, so the calling thread is detached.
            if (entry.thread->get_id() == std::this_thread::get_id())
                entry.thread->detach();
            else
                entry.thread->join();
        }
    }
}

size_t ImportWorkers::size() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return entries.size();
}
