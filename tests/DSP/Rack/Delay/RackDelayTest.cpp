#include "DSP/Rack/RackTestSupport.h"
#include "TailLength.h"

#include <gtest/gtest.h>

#include <limits>

using namespace rackTest;

namespace
{
constexpr double rate = 48000.0;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

/** Delay of the current echo in samples. A short primer opens the delay's onset gate (it stays
    shut until a first echo arrives), then an impulse is sent and the peak of its echo is found. */
int64_t measureEchoSamples (RackRunner& r, double longestMs)
{
    const int64_t start = r.position;
    const int64_t longest = r.samples (longestMs / 1000.0);
    const int64_t impulseAt = start + longest + r.samples (0.05);
    const int primer = r.samples (0.005);
    const auto length = impulseAt - start + longest + r.samples (0.05);

    r.run (length, [&] (int, int64_t i) {
        if (i - start < primer)
            return 0.5f * (float) std::sin ((double) (i - start) * 0.13);

        return i == impulseAt ? 1.0f : 0.0f;
    });

    return (int64_t) argPeak (r.out[0], (size_t) impulseAt + 1, r.out[0].size()) - impulseAt;
}

int64_t expectedSamples (double ms)
{
    return std::lround (std::clamp (ms, 20.0, 2000.0) * rate / 1000.0);
}

// The wet path's low-pass moves the echo's peak by about a sample.
constexpr int64_t peakTolerance = 2;
} // namespace

TEST (RackDelay, SyncedTimeIsTheDivisionAtTheHostTempoClampedToTheTimeRange)
{
    constexpr double beats[SfxRack::numDivisions] { 4, 3, 2, 1.333333, 1.5, 1, 0.666667, 0.75, 0.5, 0.333333, 0.375,
                                                    0.25, 0.166667, 0.125 };

    for (const float bpm : { 120.0f, 30.0f, 300.0f })
    {
        for (int division = 0; division < SfxRack::numDivisions; ++division)
        {
            SCOPED_TRACE (testing::Message() << bpm << " bpm, division " << division);
            auto p = cleanEcho();
            p.delayRackSync = true;
            p.delayRackDivision = division;
            p.hostBpm = bpm;
            RackRunner r (p, rate);

            const double ms = 60000.0 / bpm * beats[division];
            EXPECT_NEAR (measureEchoSamples (r, std::clamp (ms, 20.0, 2000.0)), expectedSamples (ms), peakTolerance);
        }
    }
}

TEST (RackDelay, SyncedTimeFollowsTempoChangesAndKeepsTheLastValidTempo)
{
    auto p = cleanEcho();
    p.delayRackSync = true;
    p.delayRackDivision = 5; // "1/4"
    p.hostBpm = 0.0f;        // no valid tempo seen yet: 120
    RackRunner r (p, rate);
    EXPECT_NEAR (measureEchoSamples (r, 500.0), expectedSamples (500.0), peakTolerance);

    r.params.hostBpm = 150.0f;
    EXPECT_NEAR (measureEchoSamples (r, 400.0), expectedSamples (400.0), peakTolerance);

    for (const float invalid : { 0.0f, 1.0f, -90.0f, notANumber, std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (invalid);
        r.params.hostBpm = invalid;
        EXPECT_NEAR (measureEchoSamples (r, 400.0), expectedSamples (400.0), peakTolerance);
    }

    r.params.hostBpm = 60.0f;
    EXPECT_NEAR (measureEchoSamples (r, 1000.0), expectedSamples (1000.0), peakTolerance);
}

// The tempo glide smooths a tempo change while the synced delay follows the tempo. A tempo that
// changed while sync was off is taken at once when sync comes back: gliding from the stale tempo
// would sweep the time over 0.3 s and bend the pitch of what the line holds.
TEST (RackDelay, ATempoChangedWhileSyncWasOffIsTakenAtOnceWhenSyncIsBack)
{
    auto p = cleanEcho();
    p.delayRackSync = true;
    p.delayRackDivision = 5; // "1/4": 500 ms at 120 bpm, 1000 ms at 60
    p.delayRackTime = 300.0f;
    p.hostBpm = 120.0f;
    RackRunner r (p, rate);
    const auto sine = [] (int, int64_t i)
    { return 0.25f * (float) std::sin ((double) i * juce::MathConstants<double>::twoPi * 110.0 / rate); };
    r.run (r.samples (1.5), sine);

    r.params.delayRackSync = false;
    r.run (r.samples (0.5), sine);
    r.params.hostBpm = 60.0f;
    r.run (r.samples (1.5), sine);

    r.params.delayRackSync = true;
    const auto from = r.position;
    r.run (r.samples (2.5), sine);

    // Past the switch's crossfade, the echo read from a still line is the 110 Hz input itself.
    const auto first = (size_t) (from + r.samples (0.1));
    const auto last = (size_t) (from + r.samples (0.3));
    int crossings = 0;

    for (auto i = first + 1; i < last; ++i)
        crossings += (r.out[0][i - 1] < 0.0f) != (r.out[0][i] < 0.0f);

    EXPECT_NEAR (crossings, 2.0 * 110.0 * 0.2, 3.0) << "the echo's pitch bends while the time sweeps";
    EXPECT_NEAR (measureEchoSamples (r, 1000.0), expectedSamples (1000.0), peakTolerance);
}

TEST (RackDelay, FreeTimeFollowsDelayRackTimeWithinItsRange)
{
    for (const float ms : { 20.0f, 250.0f, 1234.5f, 2000.0f, 5.0f, 3000.0f })
    {
        SCOPED_TRACE (ms);
        auto p = cleanEcho();
        p.delayRackTime = ms;
        RackRunner r (p, rate);
        EXPECT_NEAR (measureEchoSamples (r, std::clamp (ms, 20.0f, 2000.0f)), expectedSamples (ms), peakTolerance);
    }

    // Turning the knob while running glides to the new time.
    auto p = cleanEcho();
    p.delayRackTime = 300.0f;
    RackRunner r (p, rate);
    EXPECT_NEAR (measureEchoSamples (r, 300.0), expectedSamples (300.0), peakTolerance);
    r.params.delayRackTime = 700.0f;
    EXPECT_NEAR (measureEchoSamples (r, 700.0), expectedSamples (700.0), peakTolerance);
}

// Non-finite parameter values must neither move the read position nor poison the module.
TEST (RackDelay, NonFiniteParametersKeepTheLastTargets)
{
    struct Case
    {
        const char* field;
        void (*poison) (BlockParameters&);
    };

    const Case cases[] {
        { "delayRackTime", [] (BlockParameters& p) { p.delayRackTime = notANumber; } },
        { "delayRackModDepth", [] (BlockParameters& p) { p.delayRackModDepth = notANumber; } },
        { "delayRackFeedback", [] (BlockParameters& p) { p.delayRackFeedback = notANumber; } },
        { "delayRackMix", [] (BlockParameters& p) { p.delayRackMix = notANumber; } },
        { "delayRackLevel", [] (BlockParameters& p) { p.delayRackLevel = notANumber; } },
        { "synced, hostBpm", [] (BlockParameters& p) {
             p.delayRackSync = true;
             p.delayRackDivision = 3;
             p.hostBpm = notANumber;
         } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);
        auto p = cleanEcho();
        p.delayRackTime = 300.0f;
        RackRunner r (p, rate);
        const auto before = measureEchoSamples (r, 300.0);

        c.poison (r.params);
        const auto expected = r.params.delayRackSync ? expectedSamples (60000.0 / 120.0 * 1.333333) : before;
        const auto after = measureEchoSamples (r, 700.0);

        EXPECT_NEAR (after, expected, peakTolerance);
        EXPECT_GT (peak (r.out[0], r.out[0].size() - (size_t) r.samples (0.8), r.out[0].size()), 0.3f);
        EXPECT_TRUE (allFinite (r.out[0]) && allFinite (r.out[1]));
    }
}

// With DC on both heads the equal-power law shows itself: cos + sin rises to 1.41 mid-way, where a
// linear crossfade would stay at 1. Late in the 50 ms crossfade the ducks (-3 dB twice while synced)
// and the time gate are flat, so the output divided by cos + sin must be constant.
TEST (RackDelay, DivisionChangeCrossfadesEqualPowerOverFiftyMilliseconds)
{
    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (sampleRate);
        auto p = cleanEcho();
        p.delayRackSync = true;
        p.delayRackDivision = 5; // 500 ms at 120 bpm
        p.hostBpm = 120.0f;
        RackRunner r (p, sampleRate, 64);
        const auto dc = [] (int, int64_t) { return 0.5f; };
        r.run (r.samples (1.2), dc);

        const auto changeAt = nextFrameStart ((size_t) r.position);
        r.params.delayRackDivision = 8; // 250 ms
        r.run (r.samples (0.2), dc);

        const int length = (int) std::lround (0.05 * sampleRate);
        const auto law = [&] (int k) {
            const double phase = (double) k / length * juce::MathConstants<double>::halfPi;
            return std::cos (phase) + std::sin (phase);
        };

        const double ducked = 0.5 * std::pow (10.0, -0.3);
        double lo = 1.0e9, hi = 0.0;

        for (int k = r.samples (0.036); k < length - 2; ++k)
        {
            const double ratio = r.out[0][changeAt + (size_t) k] / law (k);
            lo = std::min (lo, ratio);
            hi = std::max (hi, ratio);
        }

        EXPECT_NEAR (lo, ducked, 0.005 * ducked);
        EXPECT_NEAR (hi, ducked, 0.005 * ducked);
        EXPECT_NEAR (r.out[0].back(), 0.5f, 1.0e-3f); // crossfade over, ducks released
    }
}

TEST (RackDelay, FeedbackAtItsMaximumRingsOnBoundedForAMinute)
{
    RackRunner r (runningDelay (250.0f, 1.5f, 0.5f), rate, 512);
    const int burst = r.samples (0.01);
    r.run (r.samples (60.0), [&] (int ch, int64_t i) { return i < burst ? 0.5f * (float) std::sin (0.05 * (double) i + ch) : 0.0f; });

    for (int ch = 0; ch < 2; ++ch)
    {
        ASSERT_TRUE (allFinite (r.out[ch]));
        EXPECT_LT (peak (r.out[ch], 0, r.out[ch].size()), 4.0f);

        for (int second = 1; second < 60; ++second)
        {
            const auto from = (size_t) r.samples (second);
            ASSERT_GT (peak (r.out[ch], from, from + (size_t) r.samples (1.0)), 1.0e-3f) << "silent in second " << second;
        }
    }
}

// The host is told how long the processor rings on; the delay must really be 100 dB down by then.
TEST (RackDelay, EchoesFallBelowMinus100dBWithinTheReportedTail)
{
    struct Case
    {
        float timeMs;
        float feedback;
    };

    for (const auto c : { Case { 250.0f, 0.5f }, Case { 20.0f, 0.9f }, Case { 1000.0f, 0.7f } })
    {
        SCOPED_TRACE (testing::Message() << c.timeMs << " ms, feedback " << c.feedback);
        TailInputs tailInputs;
        tailInputs.delayOn = 1.0f;
        tailInputs.delayTimeMs = c.timeMs;
        tailInputs.delayFeedback = c.feedback;
        const double tail = computeTailLengthSeconds (tailInputs, rate);
        ASSERT_TRUE (std::isfinite (tail));

        RackRunner r (runningDelay (c.timeMs, c.feedback, 0.5f), rate, 256);
        const int burst = r.samples (0.01);
        r.run (r.samples (tail + 1.0),
               [&] (int, int64_t i) { return i < burst ? 0.5f * (float) std::sin (2.0 * 3.14159265 * 440.0 * (double) i / rate) : 0.0f; });

        const auto echo = (size_t) r.samples (c.timeMs / 1000.0);
        const float firstEcho = std::max (peak (r.out[0], echo, echo + (size_t) burst + 100),
                                          peak (r.out[1], echo, echo + (size_t) burst + 100));
        ASSERT_GT (firstEcho, 0.1f);

        const auto deadline = (size_t) burst + (size_t) r.samples (tail);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (peak (r.out[ch], deadline, r.out[ch].size()), firstEcho * 1.0e-5f);
    }
}

// Level +12 dB scales dry and wet together while the delay runs (mix 0 leaves only the level),
// rides the enable fade in and out, and leaves the signal at unity when the delay has stopped.
TEST (RackDelay, LevelFollowsTheEnableFadeSoSwitchingNeverJumps)
{
    auto p = quietRack();
    p.delayRackMix = 0.0f;
    p.delayRackLevel = 12.0f;
    RackRunner r (p, rate);
    const auto input = sine (100.0, 0.2f, rate);

    r.run (r.samples (0.5), input);
    const auto onAt = (size_t) r.position;
    r.params.delayRackOn = true;
    r.run (r.samples (1.0), input);
    const auto offAt = (size_t) r.position;
    r.params.delayRackOn = false;
    r.run (r.samples (1.0), input);

    const float gain = std::pow (10.0f, 0.6f);

    for (size_t i = offAt - (size_t) r.samples (0.2); i < offAt; ++i)
        ASSERT_NEAR (r.out[0][i], gain * r.in[0][i], 1.0e-4f) << i;

    for (int ch = 0; ch < 2; ++ch)
    {
        expectNoClick (r.out[ch], onAt, (size_t) r.samples (0.1), "switch-on");
        expectNoClick (r.out[ch], offAt, (size_t) r.samples (0.1), "switch-off");
    }

    for (size_t i = offAt + (size_t) r.samples (0.05); i < r.out[0].size(); ++i)
        ASSERT_EQ (r.out[0][i], r.in[0][i]) << i;

    EXPECT_FALSE (r.rack.isActive (r.params));
}

// A transport start restarts the delay's fades; one that finds it sounding fades it out first
// instead of cutting it, the lines keep their echoes, and a transport flag that stays set for
// many blocks restarts it only once.
TEST (RackDelay, TransportStartRestartsWithoutCuttingTheEchoes)
{
    auto p = runningDelay (250.0f, 0.5f, 0.5f);
    p.delayRackLevel = 6.0f;
    const auto input = sine (100.0, 0.2f, rate);

    RackRunner reference (p, rate);
    reference.run (reference.samples (4.0), input);

    RackRunner r (p, rate);
    r.run (r.samples (2.0), input);
    const auto startAt = (size_t) r.position;
    r.params.transportStarted = true;
    r.run (r.samples (0.5), input);
    r.params.transportStarted = false;
    r.run (r.samples (1.5), input);

    for (int ch = 0; ch < 2; ++ch)
        expectNoClick (r.out[ch], startAt, (size_t) r.samples (0.1), "transport start");

    const auto tailFrom = (size_t) r.samples (3.5);
    EXPECT_NEAR (peak (r.out[0], tailFrom, r.out[0].size()), peak (reference.out[0], tailFrom, reference.out[0].size()),
                 0.05f * peak (reference.out[0], tailFrom, reference.out[0].size()));
}

TEST (RackDelay, DivisionModulationAndStereoChangesNeverClick)
{
    struct Case
    {
        const char* change;
        void (*apply) (BlockParameters&);
    };

    const Case cases[] {
        { "division 1/4 to 1/8", [] (BlockParameters& p) { p.delayRackDivision = 8; } },
        { "division 1/4 to 1/1", [] (BlockParameters& p) { p.delayRackDivision = 0; } },
        { "modulation type", [] (BlockParameters& p) { p.delayRackModMode = ! p.delayRackModMode; } },
        { "stereo mode off", [] (BlockParameters& p) { p.delayRackStereoMode = false; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        auto p = quietRack();
        p.delayRackOn = true;
        p.delayRackSync = true;
        p.delayRackDivision = 5;
        p.hostBpm = 120.0f;
        p.delayRackFeedback = 0.4f;
        p.delayRackMix = 0.5f;
        p.delayRackModDepth = 0.8f;
        p.delayRackStereoMode = true;
        RackRunner r (p, rate);
        const auto input = sine (110.0, 0.25f, rate);

        r.run (r.samples (4.0), input);
        const auto changeAt = (size_t) r.position;
        c.apply (r.params);
        r.run (r.samples (2.0), input);

        for (int ch = 0; ch < 2; ++ch)
            expectNoClick (r.out[ch], changeAt, (size_t) r.samples (0.3), c.change);
    }
}

// The steady loop reads, feeds back and mixes in passes over chunks that end before a read would
// reach a sample the same chunk writes. With an echo every 12 samples, sample-by-sample blocks
// must give the same bits as long blocks, down to the third and later repeats.
TEST (RackDelay, EchoesShorterThanABlockMatchSampleBySampleProcessing)
{
    constexpr int longBlock = 512;
    constexpr float echoMs = 0.25f; // 12 samples at 48 kHz
    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) longBlock, 2 };

    DelayRack delays[2];

    for (auto& d : delays)
    {
        d.prepare (spec);
        d.setTimeTargetMs (echoMs);
        d.setMixTarget (1.0f);
        d.setFeedbackTarget (0.6f);
        d.setModDepthTarget (0.0f); // no modulation: the read position does not depend on block size
        d.setEnabled (true);
        d.switchOn();
    }

    const auto run = [&spec] (DelayRack& d, std::vector<float>& signal, int blockSize)
    {
        std::vector<float> right (signal);

        for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
        {
            float* channels[] { signal.data() + start, right.data() + start };
            juce::dsp::AudioBlock<float> block (channels, 2, (size_t) blockSize);
            d.process (juce::dsp::ProcessContextReplacing<float> (block), spec, false, false);
        }
    };

    // Alike for both: a primer opens the onset gate, silence lets every ramp settle.
    for (auto& d : delays)
    {
        std::vector<float> settle ((size_t) longBlock * 100, 0.0f);

        for (size_t i = 0; i < 4800; ++i)
            settle[i] = 0.5f * (float) std::sin ((double) i * 0.13);

        run (d, settle, longBlock);
    }

    std::vector<float> longBlocks ((size_t) longBlock * 4, 0.0f);
    longBlocks[3] = 1.0f;
    auto singleSamples = longBlocks;
    run (delays[0], longBlocks, longBlock);
    run (delays[1], singleSamples, 1);

    for (size_t i = 0; i < longBlocks.size(); ++i)
        ASSERT_EQ (longBlocks[i], singleSamples[i]) << "sample " << i;

    // The repeats are there: the third one needs writes made in the block that reads it.
    const auto peakNear = [&] (size_t at) { return std::abs (longBlocks[argPeak (longBlocks, at - 3, at + 4)]); };
    EXPECT_GT (peakNear (3 + 12), 0.3f);
    EXPECT_GT (peakNear (3 + 36), 0.02f);
}
