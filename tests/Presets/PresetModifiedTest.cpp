/*
 * Checks how the processor tracks whether its parameters differ from the last clean point, and how
 * it announces that to listeners. Parameter writes update a mask with one bit per parameter and a
 * flag that can be read at once, while change messages arrive only when the fixture delivers them
 * by hand. The later tests write parameters from two threads at once and then compare the mask and
 * the flag with what the final values demand.
 */
#include "ParameterIds.h"
#include "Support/ProcessorProbe.h"
#include "Support/TestProcessor.h"

#include <thread>

namespace
{
/** Counts the processor's change messages once they are delivered. */
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class PresetModifiedTest : public ProcessorFixture
{
protected:
    // Flushes whatever construction left pending before the listener is added, so that each test
    // counts from zero.
    PresetModifiedTest()
    {
        deliverChangeMessages();
        processor.addChangeListener (&changes);
    }

    // The counter belongs to this class and is destroyed before the inherited processor, so it has
    // to be unregistered here.
    ~PresetModifiedTest() override { processor.removeChangeListener (&changes); }

    /** One tick of the poller followed by the delivery of what it sent. */
    void deliverChangeMessages()
    {
        // Stands in for the message loop. Dispatching lies outside the condition, so messages that
        // are already queued go out even when the poller has nothing pending.
        if (ProcessorProbe::pollerPending (processor))
        {
            ProcessorProbe::clearPoller (processor);
            processor.handleAsyncUpdate();
        }

        processor.dispatchPendingMessages();
    }

    ChangeCounter changes;
};

TEST_F (PresetModifiedTest, ChangedKnobSetsTheFlagAndTurningItBackClearsIt)
{
    const auto clean = param ("amp7170Gain").getValue();

    // The flag is checked before anything is delivered: it follows the parameter write directly,
    // and only the message waits for the poller.
    param ("amp7170Gain").setValueNotifyingHost (0.8f);
    EXPECT_TRUE (processor.isPresetModified());
    deliverChangeMessages();
    EXPECT_EQ (changes.count, 1);

    param ("outputGain").setValueNotifyingHost (0.9f);
    param ("amp7170Gain").setValueNotifyingHost (clean);
    EXPECT_TRUE (processor.isPresetModified()) << "another parameter still differs";

    // Works because the fixture's clean point holds the default of outputGain; with another clean
    // value the flag would stay set.
    param ("outputGain").setValueNotifyingHost (param ("outputGain").getDefaultValue());
    EXPECT_FALSE (processor.isPresetModified());
    deliverChangeMessages();
    EXPECT_EQ (changes.count, 2) << "one message per change of the flag";

    // Half a millionth away from the clean value, so inside the tolerance.
    param ("amp7170Gain").setValueNotifyingHost (clean + 0.0000005f);
    EXPECT_FALSE (processor.isPresetModified()) << "a millionth or less counts as equal";
}

TEST_F (PresetModifiedTest, MarkingCleanAnnouncesTheNewPresetEvenWithoutAChangeOfTheFlag)
{
    ASSERT_FALSE (processor.isPresetModified());
    processor.markPresetClean ("User/Other");
    EXPECT_TRUE (ProcessorProbe::pollerPending (processor));
    deliverChangeMessages();
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (processor.getCurrentPresetPath(), "User/Other");

    // A blank id falls back to the Default preset instead of being stored as it is.
    processor.markPresetClean ("   ");
    EXPECT_EQ (processor.getCurrentPresetPath(), "Factory/Default");
}

TEST_F (PresetModifiedTest, RestoredPresetIdIsAnnounced)
{
    juce::MemoryBlock state;

    {
        // The source is gone before the restore, so the id can reach the other processor only
        // through the state block.
        VortaneAudioProcessor source;
        source.markPresetClean ("Vor/HEAVY 2");
        source.getStateInformation (state);
    }

    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor.getCurrentPresetPath(), "Vor/HEAVY 2");
    EXPECT_FALSE (processor.isPresetModified());
    deliverChangeMessages();
    EXPECT_EQ (changes.count, 1);
}

TEST_F (PresetModifiedTest, ConcurrentChangesFromTwoThreadsLoseNoBit)
{
    // The expected mask below has two 64-bit words, so this test has room for at most 128
    // parameters.
    auto parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), ParamIDs::count);

    std::vector<float> clean;

    for (auto* p : parameters)
        clean.push_back (p->getValue());

    // Each thread owns every other parameter and flips it between its clean value and another one;
    // the last round leaves every third parameter changed.
    const auto changedValue = [&clean] (int i) { return clean[(size_t) i] > 0.5f ? 0.0f : 1.0f; };
    // Decides the final state. Parameter 66, for example, ends changed and is expected as bit 2 of
    // word 1.
    const auto endsChanged = [] (int i) { return i % 3 == 0; };
    constexpr int rounds = 300;

    // Even and odd indices go to different threads but share the same mask words, so an update
    // that is not atomic would wipe the other thread's bits. Parity also puts the threads in
    // opposite phase: one sets its bits while the other clears.
    const auto work = [&] (int firstIndex)
    {
        for (int round = 0; round < rounds; ++round)
        {
            for (int i = firstIndex; i < parameters.size(); i += 2)
            {
                const bool last = round == rounds - 1;
                const bool change = last ? endsChanged (i) : (round + i) % 2 == 0;
                parameters[i]->setValueNotifyingHost (change ? changedValue (i) : clean[(size_t) i]);
            }
        }
    };

    for (int attempt = 0; attempt < 5; ++attempt)
    {
        SCOPED_TRACE (attempt);
        std::thread a (work, 0), b (work, 1);
        a.join();
        b.join();

        uint64_t expected[2] = { 0, 0 };

        // Built from the values alone. The changed value lies at least 0.5 from the clean one, far
        // beyond the tolerance.
        for (int i = 0; i < parameters.size(); ++i)
            if (endsChanged (i) && std::abs (changedValue (i) - clean[(size_t) i]) > 1.0e-6f)
                expected[i / 64] |= uint64_t { 1 } << (i % 64);

        EXPECT_EQ (ProcessorProbe::changedMask (processor, 0), expected[0]);
        EXPECT_EQ (ProcessorProbe::changedMask (processor, 1), expected[1]);
        EXPECT_TRUE (processor.isPresetModified());

        // Returns to the clean values on one thread; both words must reach zero, which also gives
        // the next attempt a clean start.
        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost (clean[(size_t) i]);

        EXPECT_EQ (ProcessorProbe::changedMask (processor, 0), 0u);
        EXPECT_EQ (ProcessorProbe::changedMask (processor, 1), 0u);
        EXPECT_FALSE (processor.isPresetModified());
    }
}

/** Lets a fixed number of threads start each round together. */
class SpinBarrier
{
public:
    explicit SpinBarrier (int numThreads) : parties (numThreads) {}

    void arriveAndWait()
    {
        // Read before arriving. Read afterwards, it could already be the next generation, and this
        // thread would then wait for a round that nobody completes.
        const auto round = generation.load();

        if (waiting.fetch_add (1) + 1 == parties)
        {
            // Reset before the generation moves on, because a released thread may arrive again at
            // once and must be counted from zero.
            waiting.store (0);
            generation.fetch_add (1);
            return;
        }

        while (generation.load() == round)
            std::this_thread::yield();
    }

private:
    const int parties;
    std::atomic<int> waiting { 0 }, generation { 0 };
};

TEST_F (PresetModifiedTest, ModifiedFlagFollowsTheMaskWhenTwoThreadsRaceOnIt)
{
    // One thread changes a parameter while the other changes its own and turns it back, both at
    // once: whatever order their flag updates land in, the flag must end up set.
    auto& held = param ("outputGain");
    auto& flipped = param ("inputGain");
    const auto heldClean = held.getValue(), flippedClean = flipped.getValue();
    constexpr int rounds = 20000;

    // Two workers and the test thread. Each passes the barrier twice per round, and a missing or
    // extra call in one of them would leave the others waiting.
    SpinBarrier barrier (3);
    std::thread a ([&]
    {
        for (int round = 0; round < rounds; ++round)
        {
            barrier.arriveAndWait();
            held.setValueNotifyingHost (0.9f);
            barrier.arriveAndWait();
        }
    });
    std::thread b ([&]
    {
        for (int round = 0; round < rounds; ++round)
        {
            barrier.arriveAndWait();
            flipped.setValueNotifyingHost (0.1f);
            flipped.setValueNotifyingHost (flippedClean);
            barrier.arriveAndWait();
        }
    });

    int lostFlags = 0;

    for (int round = 0; round < rounds; ++round)
    {
        // The first arrival starts both workers, and the second returns once both have finished
        // their writes.
        barrier.arriveAndWait();
        barrier.arriveAndWait();
        lostFlags += processor.isPresetModified() ? 0 : 1;
        // Both workers are now held at the next round's first barrier, or have ended, so this
        // write and the check after it run without a race. The count takes in flags wrongly
        // cleared and flags wrongly left set.
        held.setValueNotifyingHost (heldClean);
        lostFlags += processor.isPresetModified() ? 1 : 0;
    }

    a.join();
    b.join();
    EXPECT_EQ (lostFlags, 0);
}
} // namespace
