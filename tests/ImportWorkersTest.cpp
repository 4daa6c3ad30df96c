#include "ImportWorkers.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using Flag = ImportWorkers::Flag;

Flag makeFlag() { return std::make_shared<std::atomic<bool>> (false); }

/** A worker that runs until it is cancelled, then marks itself finished. */
std::unique_ptr<std::thread> startWorker (Flag cancel, Flag finished)
{
    return std::make_unique<std::thread> ([cancel, finished]
    {
        while (! cancel->load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        finished->store (true);
    });
}

TEST (ImportWorkers, JoinsFinishedThreadsAndKeepsRunningOnes)
{
    ImportWorkers workers;
    const auto cancelA = makeFlag(), finishedA = makeFlag();
    const auto cancelB = makeFlag(), finishedB = makeFlag();

    auto b = startWorker (cancelB, finishedB);
    workers.adopt (startWorker (cancelA, finishedA), cancelA, finishedA);
    EXPECT_TRUE (cancelA->load()); // adopting cancels

    while (! finishedA->load())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    workers.joinFinished();
    EXPECT_EQ (workers.size(), 0u);

    // A thread without a finished flag waits for joinAll, which cancels it first.
    cancelB->store (false);
    workers.adopt (std::move (b), nullptr, nullptr);
    EXPECT_EQ (workers.size(), 1u);
    workers.joinFinished();
    EXPECT_EQ (workers.size(), 1u);
    cancelB->store (true);
    workers.joinAll();
    EXPECT_EQ (workers.size(), 0u);
}

TEST (ImportWorkers, MissingOrEndedThreadsAreNotKept)
{
    ImportWorkers workers;
    workers.adopt (nullptr, makeFlag(), makeFlag());

    auto ended = std::make_unique<std::thread> ([] {});
    ended->join();
    workers.adopt (std::move (ended), makeFlag(), makeFlag());
    EXPECT_EQ (workers.size(), 0u);
}
} // namespace
