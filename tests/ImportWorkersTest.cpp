#include "ImportWorkers.h"

#include "UI/CabImport/UserIrImport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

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

//==============================================================================
// The import thread and the workers list together, the way the cab selector uses them: the worker
// posts its result, the selector hands the thread over, and the posted result has it joined.
namespace juce
{
// The Linux message loop's own step; JUCE declares it only inside its message manager.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
class ImportThreadTest : public ::testing::Test
{
protected:
    ImportThreadTest() { folder.createDirectory(); }
    ~ImportThreadTest() override { folder.deleteRecursively(); }

    void addWavs (int count, int frames)
    {
        juce::AudioBuffer<float> samples (1, frames);
        samples.clear();
        samples.setSample (0, 0, 0.5f);

        for (int i = 0; i < count; ++i)
        {
            auto stream = folder.getChildFile ("ir " + juce::String (i) + ".wav").createOutputStream();
            ASSERT_NE (stream, nullptr);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));
            ASSERT_NE (writer, nullptr);
            stream.release(); // the writer owns it now
            writer->writeFromAudioSampleBuffer (samples, 0, frames);
        }
    }

    /** Starts the import of the folder; its posted result lands in `result`, then `onPosted` runs. */
    std::unique_ptr<std::thread> start (std::function<void()> onPosted = {})
    {
        UserIrImportRequest request;
        request.chosen = { folder };
        cancel = request.cancelFlag;
        return startUserIrImportThread (std::move (request), finished, [this, onPosted] (UserIrImportResult&& r)
        {
            result = std::move (r);
            delivered = true;

            if (onPosted)
                onPosted();
        });
    }

    /** Runs the message loop until the result has been delivered (or ten seconds have passed). */
    bool waitForResult()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (! delivered && juce::Time::getMillisecondCounter() < deadline)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::yield();

        return delivered;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("vortane-import-thread-" + juce::Uuid().toString());
    Flag finished = makeFlag();
    Flag cancel;
    UserIrImportResult result;
    bool delivered = false;
};

TEST_F (ImportThreadTest, AFinishedImportIsHandedOverAndJoinedByItsPostedResult)
{
    addWavs (3, 480);
    auto workers = std::make_shared<ImportWorkers>();
    std::unique_ptr<std::thread> worker;
    std::weak_ptr<ImportWorkers> weakWorkers = workers;

    worker = start ([&]
    {
        EXPECT_FALSE (result.isCancelled());
        workers->adopt (std::move (worker), cancel, finished); // as the selector does once it has the result
        EXPECT_EQ (workers->size(), 1u); // adopted before the thread was joined

        if (auto w = weakWorkers.lock())
            w->joinFinished();
    });

    ASSERT_TRUE (waitForResult());
    EXPECT_TRUE (finished->load());
    EXPECT_EQ (result.records.size(), 3u);
    EXPECT_EQ (workers->size(), 0u);
}

TEST_F (ImportThreadTest, ACancelledImportIsJoinedOnceItHasEnded)
{
    addWavs (40, 48000);
    auto workers = std::make_shared<ImportWorkers>();
    std::weak_ptr<ImportWorkers> weakWorkers = workers;
    auto worker = start ([weakWorkers]
    {
        if (auto w = weakWorkers.lock())
            w->joinFinished();
    });

    workers->adopt (std::move (worker), cancel, finished); // a second import began: this one is let go
    EXPECT_TRUE (cancel->load());

    ASSERT_TRUE (waitForResult());
    EXPECT_TRUE (result.isCancelled());
    EXPECT_EQ (workers->size(), 0u);
}

TEST_F (ImportThreadTest, TheOwnerJoinsARunningImportAndItsLateResultFindsNoList)
{
    addWavs (40, 48000);
    auto workers = std::make_shared<ImportWorkers>();
    std::weak_ptr<ImportWorkers> weakWorkers = workers;
    bool listFound = false;
    auto worker = start ([weakWorkers, &listFound]
    {
        if (auto w = weakWorkers.lock())
            listFound = true;
    });

    workers->adopt (std::move (worker), cancel, finished);
    workers.reset(); // the processor goes first: its destructor joins the thread
    EXPECT_TRUE (finished->load());

    ASSERT_TRUE (waitForResult());
    EXPECT_FALSE (listFound);
    EXPECT_TRUE (result.isCancelled());
}
} // namespace
