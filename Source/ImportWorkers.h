#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** The user impulse-response import threads that their selectors let go of: cancelled ones that may
    still be reading a file, and finished ones waiting to be joined.

    Threads: adopt and joinFinished run on the message thread; joinAll in the owner's destructor. A
    worker sets its finished flag as its last act before it posts its result, so joinFinished, which
    the posted result calls, waits at most for the thread to return. The list is guarded by its mutex;
    no worker ever takes it. */
class ImportWorkers
{
public:
    using Flag = std::shared_ptr<std::atomic<bool>>;

    ImportWorkers() = default;
    ~ImportWorkers();

    /** Sets the cancel flag and keeps the thread; a missing or non-joinable thread is deleted. */
    void adopt (std::unique_ptr<std::thread> worker, Flag cancelFlag, Flag finished);

    /** Joins and forgets the threads whose finished flag is set. */
    void joinFinished();

    /** Joins every thread (never the calling one). */
    void joinAll();

    size_t size() const;

private:
    struct Entry
    {
        std::unique_ptr<std::thread> thread;
        Flag cancelFlag, finished;
    };

    mutable std::mutex lock;
    std::vector<Entry> entries;
};
