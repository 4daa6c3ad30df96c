/*
 * Drives the whole processor and checks what reaches the snapshot of parameters its audio code
 * works from, and what comes out as sound. A notified change raises a dirty flag for its group and
 * the next processBlock re-reads that group; a raw write raises none, so it shows up only if
 * something else causes a refresh. Preparing also leaves a number of forced refreshes pending, one
 * used up per host block, so tests of selective refreshing must drain those first. The later tests
 * compare rendered audio across block sizes, channel layouts and prepared states, and count
 * allocations.
 */
#include "Support/AllocationCounter.h"
#include "Support/ProcessorProbe.h"
#include "Support/TestProcessor.h"

#include <random>
#include <set>
#include <thread>

namespace
{
using Flags = ProcessorProbe::Flags;

/** A host play head with a fixed tempo and transport state. */
struct FixedPlayHead : juce::AudioPlayHead
{
    // Both fields are read afresh on each getPosition call, so a test can start the transport or
    // change the tempo between two blocks.
    double bpm = 120.0;
    bool playing = false;

    // Only tempo and play state are filled in; the other optional entries of PositionInfo stay
    // empty.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        return info;
    }
};

// GoogleTest builds a new fixture object for each test. The processor is deliberately not prepared
// on construction: some tests set parameters or a bus layout first, and one checks the unprepared
// state.
class PlumbingTest : public ProcessorFixture
{
protected:
    void prepare (double rate = 48000.0, int block = 64)
    {
        processor.prepareToPlay (rate, block);
    }

    /** Changes a value behind the listener's back: only a refresh can pick it up. */
    void writeRaw (const char* id, float realValue)
    {
        // The value is in the parameter's own units, not the 0 to 1 range of
        // setValueNotifyingHost, and the store does no range check, so NaN and infinity get
        // through as well.
        processor.getValueTreeState().getRawParameterValue (id)->store (realValue);
    }

    // Works in place: the input samples are overwritten by the output, so a caller that needs its
    // input again must pass a copy.
    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    void processSilence (int samples, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();
        process (buffer);
    }

    // Leaves the processor with nothing pending, so that a later refresh can only come from what
    // the test changes. The loop ends because each processed block takes one off the count; the
    // flags are dropped last, after the final forced block.
    void drainForcedRefreshes()
    {
        while (ProcessorProbe::forcedRefreshCount (processor) > 0)
            processSilence (16);

        ProcessorProbe::takeFlags (processor);
    }

    // Returns a reference to the live snapshot, so read it again after each block instead of
    // keeping an old value for comparison.
    BlockParameters& snapshot() { return ProcessorProbe::snapshot (processor); }

    // The same seed gives the same samples within a run, between -0.5 and 0.5. The channels are
    // filled one after the other from one generator, so they differ from each other.
    static juce::AudioBuffer<float> noise (int channels, int samples, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, dist (rng));

        return buffer;
    }
};

TEST_F (PlumbingTest, EveryParameterRaisesItsOwnDirtyFlag)
{
    const std::set<juce::String> eq { "cabEqHPF", "cabEqLPF", "eq60", "eq125", "eq250", "eq500", "eq1k", "eq2k",
                                      "eq4k", "eq8k", "cabEqBypass", "unmudThresh" };
    const std::set<juce::String> toneStack { "kleanBass", "kleanMid", "kleanTreble", "amp7170Bass", "amp7170Mid", "amp7170Treble" };
    const std::set<juce::String> powerAmp { "kleanPresence", "kleanDepth", "amp7170Presence", "amp7170Depth" };
    const std::set<juce::String> cab { "cab1Index", "cab2Index", "cab1On", "cab1PhaseFlip", "cab1Vol", "cab1Delay", "cab2On",
                                       "cab2PhaseFlip", "cab2Vol", "cab2Delay", "cabBlend", "cabBypass", "shortRoomMix" };

    // Counts the ids matched by prefix, so that a renamed or missing rack parameter fails the
    // total at the end instead of slipping silently into the general group.
    int rackCount = 0;

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto id = ranged->getParameterID();
        SCOPED_TRACE (id);

        const bool rack = id.startsWith ("delayRack") || id.startsWith ("reverbRack") || id.startsWith ("chorusRack");
        rackCount += rack;

        Flags expected {};
        expected.eq = eq.count (id) > 0;
        expected.toneStack = toneStack.count (id) > 0;
        expected.powerAmp = powerAmp.count (id) > 0;
        expected.cab = cab.count (id) > 0;
        expected.rack = rack;
        // General is the fallback: a new parameter that is in none of the sets and has no rack
        // prefix is expected to raise this flag and no other.
        expected.general = ! (expected.eq || expected.toneStack || expected.powerAmp || expected.cab || expected.rack);

        // Clears what the previous parameter in the loop left behind; otherwise its flag would be
        // compared with this one's expectation.
        ProcessorProbe::takeFlags (processor);
        ProcessorProbe::clearPoller (processor);
        // Jumps to the opposite end of the range, so the value really changes whatever it was: 0.2
        // goes to 1, 0.5 goes to 0. Setting the value it already has might notify nobody.
        ranged->setValueNotifyingHost (ranged->getValue() < 0.5f ? 1.0f : 0.0f);

        EXPECT_TRUE (ProcessorProbe::takeFlags (processor) == expected);

        if (id == "cab1Index" || id == "cab2Index")
        {
            EXPECT_TRUE (ProcessorProbe::pollerPending (processor)) << "cabinet loads are serviced at the next poller tick";
        }
    }

    EXPECT_EQ (rackCount, 22);
}

TEST_F (PlumbingTest, ABulkChangeRefreshesSixteenBlocksAndNoMore)
{
    prepare();
    ASSERT_EQ (ProcessorProbe::forcedRefreshCount (processor), VortaneAudioProcessor::forcedRefreshBlocks);
    // With the flags dropped, only the forced count can cause the refreshes below.
    ProcessorProbe::takeFlags (processor);

    for (int block = 1; block <= 17; ++block)
    {
        // Each block gets a new raw value, so the snapshot tells which block was refreshed last:
        // block 16 still reads 16, while block 17 writes 17 and the snapshot stays at 16.
        writeRaw ("inputGain", (float) block);
        processSilence (64);
        EXPECT_EQ (snapshot().inputGain, (float) juce::jmin (block, 16)) << "block " << block;
    }
}

TEST_F (PlumbingTest, TwoChangedGroupsBetweenBlocksGiveOneRefresh)
{
    prepare();
    drainForcedRefreshes();

    // These two belong to different groups, general and tone stack, and one block must use up both
    // flags. The raw 9 written afterwards would appear if the general flag were still standing.
    set ("inputGain", 3.0f);
    set ("kleanBass", 2.0f);
    processSilence (64);
    EXPECT_EQ (snapshot().inputGain, 3.0f);

    writeRaw ("inputGain", 9.0f);
    processSilence (64);
    EXPECT_EQ (snapshot().inputGain, 3.0f) << "nothing was dirty, so nothing was re-read";
}

TEST_F (PlumbingTest, ARackChangeRefreshesOnlyTheRack)
{
    prepare();
    drainForcedRefreshes();

    // The raw gain is bait: a refresh wider than the rack would carry the 5 into the snapshot,
    // which must keep 0.
    writeRaw ("inputGain", 5.0f);
    set ("delayRackTime", 700.0f);
    processSilence (64);

    EXPECT_EQ (snapshot().delayRackTime, 700.0f);
    EXPECT_EQ (snapshot().inputGain, 0.0f);
}

TEST_F (PlumbingTest, NonFiniteRackValuesNeverReachTheRack)
{
    prepare();
    drainForcedRefreshes();

    writeRaw ("delayRackFeedback", std::numeric_limits<float>::quiet_NaN());
    writeRaw ("delayRackTime", std::numeric_limits<float>::infinity());
    // The valid change is what raises the rack flag; the next block then re-reads the whole group
    // and meets the two bad values. The snapshot must hold finite numbers in their place.
    set ("delayRackMix", 0.7f);
    processSilence (64);

    EXPECT_EQ (snapshot().delayRackTime, 250.0f);
    EXPECT_EQ (snapshot().delayRackFeedback, 0.3f);
}

TEST_F (PlumbingTest, FullRefreshFollowsTheSelectedAmpAndTheBypasses)
{
    struct Row { bool is7170; bool sag; float sagAmount; };
    // With the sag switch off the expected amount is not the same for both amps: 4 for the first,
    // 0 for the 7170.
    const Row rows[] = { { false, true, 7.0f }, { false, false, 4.0f }, { true, true, 6.0f }, { true, false, 0.0f } };

    prepare();
    // Both amps' gains are set once, so in the loop the channel switch alone decides which of them
    // the snapshot shows. The filter corners are shared but scaled for the 7170: 300 Hz is halved
    // to 150 and 5000 Hz becomes 7500, one and a half times as much.
    set ("amp7170Gain", 8.0f);
    set ("kleanVol1", 2.0f);
    set ("preampHighPassFreq", 300.0f);
    set ("preampLowPassFreq", 5000.0f);

    for (const auto& row : rows)
    {
        set ("channelSwitch", row.is7170 ? 1.0f : 0.0f);
        set (row.is7170 ? "amp7170SagOn" : "kleanSagOn", row.sag ? 1.0f : 0.0f);
        processSilence (64);

        EXPECT_EQ (snapshot().sagAmount, row.sagAmount);
        EXPECT_EQ (snapshot().ampGain, row.is7170 ? 8.0f : 2.0f);
        EXPECT_EQ (snapshot().preampHighPassFreq, row.is7170 ? 150.0f : 300.0f);
        EXPECT_EQ (snapshot().preampLowPassFreq, row.is7170 ? 7500.0f : 5000.0f);
    }

    // The effects are switched on and their tabs bypassed before the same block. The snapshot must
    // show the effective state, in which the bypass wins over the effect's own switch.
    set ("delayRackOn", 1.0f);
    set ("tsDriveMode", 1.0f);
    set ("tabBypassSfx", 1.0f);
    set ("tabBypassPedals", 1.0f);
    set ("tabBypassCab", 1.0f);
    processSilence (64);

    EXPECT_FALSE (snapshot().delayRackOn);
    EXPECT_FALSE (snapshot().tsDriveMode);
    EXPECT_TRUE (snapshot().cabBypass);

    // The same bad value as in the rack test, but reached through a forced full refresh: the raw
    // write raises no flag, so the count of one is what makes this block read it.
    writeRaw ("delayRackTime", std::numeric_limits<float>::quiet_NaN());
    ProcessorProbe::setForcedRefreshCount (processor, 1);
    processSilence (64);
    EXPECT_EQ (snapshot().delayRackTime, 250.0f);
}

TEST_F (PlumbingTest, TransportStartIsSeenOnce)
{
    FixedPlayHead head;
    processor.setPlayHead (&head);
    prepare();

    head.playing = true;
    set ("outputGain", 1.0f);
    processSilence (64);
    EXPECT_TRUE (snapshot().transportStarted);

    // The transport is still playing here, so a false flag shows that it marks the start and not
    // the playing state. The parameter change gives this block something to refresh.
    set ("outputGain", 2.0f);
    processSilence (64);
    EXPECT_FALSE (snapshot().transportStarted);
    // The play head is a local that dies before the fixture's processor, so the pointer must be
    // taken back. The checks above are EXPECTs, which don't leave the test early and skip this.
    processor.setPlayHead (nullptr);
}

TEST_F (PlumbingTest, LongHostBlocksAreChunkedAndConsumeTheirFlagsOnce)
{
    FixedPlayHead head;
    head.bpm = 90.0;
    processor.setPlayHead (&head);
    set ("delayRackOn", 1.0f);
    set ("delayRackSync", 1.0f);
    processor.prepareToPlay (48000.0, 64);

    // 197 samples against 64 prepared, with a remainder of 5 so that the last piece is a short
    // one. However it is cut, the host block may use up only one forced refresh, and all 197
    // samples must be counted.
    const int hostBlock = 3 * 64 + 5;
    const auto countBefore = ProcessorProbe::forcedRefreshCount (processor);

    processSilence (hostBlock);
    EXPECT_EQ (ProcessorProbe::forcedRefreshCount (processor), countBefore - 1);
    EXPECT_EQ (processor.getProcessedSampleCount(), hostBlock);

    processSilence (hostBlock);

    // The snapshot carries the host's tempo; the rack glides to it on its own control frames.
    EXPECT_FLOAT_EQ (snapshot().hostBpm, 90.0f);
    processor.setPlayHead (nullptr);
}

// The chain's output does not depend on how the host cuts its blocks, to the bit, also for blocks
// larger than prepared, and a mono input reaches both outputs identically.
TEST_F (PlumbingTest, AnyHostBlockSizeGivesTheSameOutput)
{
    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());

    const auto input = noise (1, 8192, 3);

    const auto render = [&] (int blockSize)
    {
        // A new processor for each block size, since filter and delay state left from an earlier
        // run would change the output.
        VortaneAudioProcessor p;
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so doesn't
        // compile in a lambda that returns a buffer.
        EXPECT_TRUE (p.setBusesLayout (monoToStereo));
        p.prepareToPlay (44100.0, 128);
        juce::AudioBuffer<float> out (2, input.getNumSamples());
        out.clear();
        out.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
        juce::MidiBuffer midi;

        for (int start = 0; start < out.getNumSamples(); start += blockSize)
        {
            // This buffer refers to the memory of out at the offset start, so processing writes
            // straight into the result. The last block may be shorter: with 813 samples, ten
            // blocks cover 8130 and 62 remain.
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start,
                                            juce::jmin (blockSize, out.getNumSamples() - start));
            p.processBlock (block, midi);
        }

        return out;
    };

    const auto reference = render (128);
    // Guards the comparison below, which two silent renders would also pass.
    ASSERT_GT (reference.getMagnitude (0, 0, reference.getNumSamples()), 0.001f);

    // The sizes lie on both sides of the prepared 128, with 127 and 129 right next to it, and
    // several don't divide the 8192 samples evenly.
    for (const int size : { 1, 13, 64, 127, 129, 813, 4096 })
    {
        const auto out = render (size);
        float largest = 0.0f;

        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            ASSERT_EQ (out.getSample (1, i), out.getSample (0, i)) << "block " << size << " sample " << i;
            largest = juce::jmax (largest, std::abs (out.getSample (0, i) - reference.getSample (0, i)));
        }

        EXPECT_EQ (largest, 0.0f) << "block " << size;
    }
}

TEST_F (PlumbingTest, DualMonoKeepsChannelsApartAndStereoSumsThem)
{
    prepare (48000.0, 256);

    auto buffer = noise (2, 256, 7);
    buffer.clear (1, 0, 256);

    for (int block = 0; block < 8; ++block)
    {
        // Processing overwrites its buffer, so each round starts from a copy that still has noise
        // on the left and silence on the right.
        auto copy = buffer;
        process (copy);
        EXPECT_GT (copy.getMagnitude (0, 0, 256), 0.0f);
        EXPECT_LT (copy.getMagnitude (1, 0, 256), 1.0e-6f) << "a silent right input stays silent";
    }

    // "Stereo" runs the average of both inputs once, as a mono input of that average would.
    set ("monoStereoMode", 1.0f);
    VortaneAudioProcessor mono;
    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (mono.setBusesLayout (monoToStereo));

    // Both processors are new and get their blocks in step, so their internal state can be
    // compared through the output over all eight blocks, each with different noise.
    VortaneAudioProcessor stereo;
    stereo.getValueTreeState().getParameter ("monoStereoMode")->setValueNotifyingHost (1.0f);
    stereo.prepareToPlay (48000.0, 256);
    mono.prepareToPlay (48000.0, 256);

    juce::MidiBuffer midi;

    for (int block = 0; block < 8; ++block)
    {
        auto summed = noise (2, 256, 9 + (unsigned) block);
        juce::AudioBuffer<float> average (2, 256);
        average.clear();
        average.addFrom (0, 0, summed, 0, 0, 256, 0.5f);
        average.addFrom (0, 0, summed, 1, 0, 256, 0.5f);

        stereo.processBlock (summed, midi);
        mono.processBlock (average, midi);

        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ (summed.getSample (0, i), summed.getSample (1, i));
            ASSERT_NEAR (summed.getSample (0, i), average.getSample (0, i), 1.0e-6f);
        }
    }
}

TEST_F (PlumbingTest, UnpreparedProcessorOutputsSilence)
{
    auto buffer = noise (2, 64, 3);
    process (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);

    prepare();
    processor.releaseResources();
    // The first half left the buffer silent, so it needs new noise; otherwise a processor that
    // merely passed its input through would go unnoticed.
    buffer = noise (2, 64, 4);
    process (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST_F (PlumbingTest, TheAudioThreadNeverAllocatesWhileParametersMove)
{
    prepare (48000.0, 128);

    std::atomic<bool> running { true };
    // Plays the host's part, moving random parameters while this thread acts as the audio thread.
    // It holds references to the test's locals, so it must be stopped and joined before they go.
    std::thread automation ([this, &running]
    {
        std::mt19937 rng (42);
        std::uniform_real_distribution<float> dist (0.0f, 1.0f);
        const auto& params = processor.getParameters();

        while (running.load())
            params[(int) (rng() % (unsigned) params.size())]->setValueNotifyingHost (dist (rng));
    });

    // 813 samples against 128 prepared, so the handling of oversized host blocks is covered too.
    auto buffer = noise (2, 813, 11);
    juce::MidiBuffer midi;
    std::size_t allocations = 0;

    for (int block = 0; block < 2000; ++block)
    {
        // Scoped to one pass of the loop, so the count is taken right after processBlock and the
        // test's own setup stays out of it.
        const ScopedAllocationCounter counter;
        processor.processBlock (buffer, midi);
        allocations += counter.count();
    }

    // The order matters: join would wait forever if the flag were still true, and destroying a
    // thread that hasn't been joined ends the program.
    running.store (false);
    automation.join();
    EXPECT_EQ (allocations, 0u);
}
} // namespace

namespace
{
// The rack sits after the EQ and UNMUD: with the delay on, an impulse comes back as echoes on both
// outputs of a mono input.
TEST_F (PlumbingTest, TheRackRunsAfterTheCabinetChain)
{
    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (monoToStereo));

    set ("delayRackOn", 1.0f);
    set ("delayRackTime", 100.0f);
    set ("delayRackMix", 0.5f);
    prepare (48000.0, 480);

    for (int i = 0; i < 20; ++i) // let the delay's switch-on fade finish
        processSilence (480);

    juce::AudioBuffer<float> buffer (2, 480);
    float echoPeak = 0.0f;

    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();

        if (block == 0)
            buffer.setSample (0, 0, 1.0f);

        process (buffer);

        // 100 ms at 48 kHz is 4800 samples, ten blocks of 480, so the first echo is due around
        // block 10. The window leaves out block 0 with the direct impulse, and the right channel
        // is measured although the impulse went into the left.
        if (block >= 5 && block <= 15)
            echoPeak = juce::jmax (echoPeak, buffer.getMagnitude (1, 0, 480));
    }

    EXPECT_GT (echoPeak, 0.01f);
}
} // namespace
