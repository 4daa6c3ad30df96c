/*
 * Runs the effect rack sample by sample and checks what a listener would notice when it is
 * switched, bypassed, fed silence or a NaN, and that its audio path allocates nothing. Most tests
 * drive it through a RackRunner, whose params are changed between two run calls; out and in
 * collect both channels from the first sample on, so a position noted before a change indexes the
 * output afterwards. The allocation test drives SfxRack directly instead, because prepare has to
 * happen before counting starts.
 */
#include "DSP/Rack/RackTestSupport.h"
#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace rackTest;

namespace
{
constexpr double rate = 48000.0;

// Delay and chorus running together. The reverb is not set here, so a test that needs it switches
// it on itself.
BlockParameters fullRack()
{
    auto p = runningDelay (200.0f, 0.3f, 0.4f);
    p.chorusRackOn = true;
    p.chorusRackMix = 0.5f;
    return p;
}

// The processor's snapshot refresh clears the three On flags while the rack tab is bypassed.
void bypassRack (BlockParameters& p)
{
    p.tabBypassSfx = true;
    p.delayRackOn = p.reverbRackOn = p.chorusRackOn = false;
}
} // namespace

// Engaging the tab bypass crossfades from the rack's output to its input over floor (0.01 x rate)
// samples, from the next control frame start to the end of the frame where the ramp reaches 0;
// from then on the output is the input, bit for bit.
TEST (RackShell, BypassCrossfadesToTheDryInputInTenMilliseconds)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        RackRunner r (fullRack(), sampleRate, 1);
        const auto input = sine (220.0, 0.3f, sampleRate);
        r.run (r.samples (0.5), input);

        // Taken before the next run moves position on, since the fade can begin no earlier than
        // the first frame start from here.
        const auto bypassAt = nextFrameStart ((size_t) r.position);
        bypassRack (r.params);
        r.run (r.samples (0.1), input);

        // The ramp is read per control frame: it ends with the frame in which it reaches 0.
        const auto ramp = (size_t) std::floor (sampleRate * (double) 0.01f);
        // The float 0.01f is slightly below 0.01, so the floor gives 479 samples at 48 kHz rather
        // than 480, and 440 at 44.1 kHz. Two samples before that end some rack signal must still
        // be mixed in, which catches a fade that ends early or a plain switch.
        EXPECT_NE (r.out[0][bypassAt + ramp - 2], r.in[0][bypassAt + ramp - 2]);

        for (size_t i = nextFrameStart (bypassAt + ramp); i < r.out[0].size(); ++i)
        {
            ASSERT_EQ (r.out[0][i], r.in[0][i]) << i - bypassAt;
            ASSERT_EQ (r.out[1][i], r.in[1][i]) << i - bypassAt;
        }
    }
}

TEST (RackShell, NonFiniteSamplesDuringTheBypassRampTakeTheDrySample)
{
    RackRunner r (fullRack(), rate, 32);
    r.run (r.samples (0.3), sine (220.0, 0.3f, rate));
    bypassRack (r.params);
    // An absolute sample index like the i passed to the input function, 100 samples after the
    // bypass is requested and well short of the ramp's 479 at this rate. The NaN goes to both
    // channels.
    const auto nanAt = r.position + 100;
    r.run (r.samples (0.02), [&] (int ch, int64_t i) {
        return i == nanAt ? std::numeric_limits<float>::quiet_NaN() : 0.1f * (float) (ch + 1);
    });

    EXPECT_TRUE (allFinite (r.out[0]) && allFinite (r.out[1]));
}

TEST (RackShell, IdleRackStaysIdleAndModulesEndTheirTails)
{
    RackRunner r (quietRack(), rate);
    r.run (r.samples (0.2), sine (220.0, 0.3f, rate));
    EXPECT_FALSE (r.rack.isActive (r.params));
    // Compares everything rendered so far, so it has to come before the rack is switched on.
    EXPECT_EQ (r.out[0], r.in[0]);
    EXPECT_EQ (r.out[1], r.in[1]);

    r.params = fullRack();
    r.run (r.samples (0.5), sine (220.0, 0.3f, rate));
    EXPECT_TRUE (r.rack.isActive (r.params));

    r.params = quietRack();
    r.run (r.samples (0.2), sine (220.0, 0.3f, rate));
    EXPECT_FALSE (r.rack.isActive (r.params));
}

TEST (RackShell, SilenceStaysSilentWithEveryModuleOn)
{
    auto p = fullRack();
    // Feedback above 1 makes the loop grow, so even a tiny offset or noise made by a module would
    // build up over the two seconds instead of fading out.
    p.delayRackFeedback = 1.5f;
    p.delayRackSync = true;
    RackRunner r (p, rate, 113);
    r.runSilence (r.samples (2.0));

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (peak (r.out[ch], 0, r.out[ch].size()), 0.0f);
}

// Every discrete or stepped change: no sample-to-sample step above the bound of expectNoClick
// (1.6 x the steady signal's largest step, plus 0.002) on either channel.
TEST (RackShell, SteppedParametersNeverClick)
{
    // Both members are plain function pointers, so the lambdas in the table, syncedRack included,
    // must not capture anything.
    struct Case
    {
        const char* change;
        BlockParameters (*start)();
        void (*apply) (BlockParameters&);
    };

    const auto syncedRack = [] {
        auto p = fullRack();
        p.delayRackSync = true;
        p.hostBpm = 120.0f;
        return p;
    };

    const Case cases[] {
        { "delay on", quietRack, [] (BlockParameters& p) { p = fullRack(), p.chorusRackOn = false; } },
        { "delay off", fullRack, [] (BlockParameters& p) { p.delayRackOn = false; } },
        { "delay level -12 to +12 dB",
          [] {
              auto p = fullRack();
              p.delayRackLevel = -12.0f;
              return p;
          },
          [] (BlockParameters& p) { p.delayRackLevel = 12.0f; } },
        { "delay mix 0 to 1", fullRack, [] (BlockParameters& p) { p.delayRackMix = 1.0f; } },
        { "delay feedback 0.3 to 1.2", fullRack, [] (BlockParameters& p) { p.delayRackFeedback = 1.2f; } },
        { "delay division", syncedRack, [] (BlockParameters& p) { p.delayRackDivision = 11; } },
        { "delay modulation type", fullRack, [] (BlockParameters& p) { p.delayRackModMode = true; } },
        { "delay stereo mode", fullRack, [] (BlockParameters& p) { p.delayRackStereoMode = false; } },
        { "chorus on", quietRack, [] (BlockParameters& p) { p.chorusRackOn = true, p.chorusRackMix = 0.7f; } },
        { "chorus off", fullRack, [] (BlockParameters& p) { p.chorusRackOn = false; } },
        { "chorus off and on again", fullRack,
          [] (BlockParameters& p) { p.chorusRackOn = ! p.chorusRackOn; } },
        { "chorus mix 0 to 1",
          [] {
              auto p = fullRack();
              p.chorusRackMix = 0.0f;
              return p;
          },
          [] (BlockParameters& p) { p.chorusRackMix = 1.0f; } },
        { "chorus rate 0.15 to 5 Hz", fullRack, [] (BlockParameters& p) { p.chorusRackRate = 5.0f; } },
        { "chorus Post to Pre", fullRack, [] (BlockParameters& p) { p.chorusRackPrePost = false; } },
        { "bypass on", fullRack, bypassRack },
        { "bypass off",
          [] {
              auto p = fullRack();
              bypassRack (p);
              return p;
          },
          [] (BlockParameters& p) { p = fullRack(); } },
        { "transport start", fullRack, [] (BlockParameters& p) { p.transportStarted = true; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        RackRunner r (c.start(), rate, 128);

        // The change lands on a control frame start, where the sine crosses zero.
        const auto changeAt = nextFrameStart ((size_t) r.samples (1.5));
        // The phase counts from changeAt, so the sine is exactly 0 there and the input adds no
        // jump of its own. Its largest step is about 0.25 x 2 pi x 110 / 48000 = 0.0036. The cast
        // to a signed type keeps i - changeAt negative before the change; unsigned arithmetic
        // would wrap to a huge number.
        const auto input = [changeAt] (int, int64_t i)
        {
            return 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * (double) (i - (int64_t) changeAt) / rate);
        };
        r.run ((int64_t) changeAt, input);
        c.apply (r.params);
        r.run (r.samples (0.01), input);

        // This case's apply is a toggle, so calling it again 10 ms later switches the chorus back
        // on.
        if (std::string (c.change) == "chorus off and on again")
            c.apply (r.params);

        // Makes the transport start a short pulse, true only for the 10 ms run; no other case sets
        // it.
        r.params.transportStarted = false;
        r.run (r.samples (1.5), input);

        for (int ch = 0; ch < 2; ++ch)
            expectNoClick (r.out[ch], changeAt, (size_t) r.samples (0.3), c.change);
    }
}

TEST (RackShell, ProcessAndUpdateAllocateNothing)
{
    SfxRack rack;
    const juce::dsp::ProcessSpec spec { rate, 256, 2 };
    rack.prepare (spec);
    juce::AudioBuffer<float> buffer (2, 256);
    auto p = fullRack();
    p.reverbRackOn = true;
    p.delayRackFeedback = 1.4f;
    rack.updateParameters (p, spec);

    // Counting starts after prepare, the buffer and the first update, which are allowed to
    // allocate.
    ScopedAllocationCounter counter;

    for (int blockIndex = 0; blockIndex < 2000; ++blockIndex)
    {
        // Every seventh block is a single sample; the others hold 207 to 256, never more than the
        // 256 the rack was prepared for.
        const int n = blockIndex % 7 == 0 ? 1 : 256 - blockIndex % 50;
        const int channels = blockIndex % 400 < 20 ? 1 : 2;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, 0.3f * (float) std::sin (0.01 * (blockIndex * 256 + i) + ch));

        // The switches below change with different periods, so they meet in many combinations over
        // the 2000 blocks.
        p.delayRackSync = blockIndex % 300 > 100;
        p.delayRackDivision = (blockIndex / 37) % SfxRack::numDivisions;
        // The tempo is NaN at blocks 3, 503, 1003 and 1503; at 503 sync and delay are both on and
        // the tab is not bypassed, so the bad value arrives while the synced delay runs.
        p.hostBpm = blockIndex % 500 == 3 ? std::numeric_limits<float>::quiet_NaN() : 90.0f + (float) (blockIndex % 90);
        p.delayRackModMode = (blockIndex / 120) % 2 == 1;
        p.delayRackStereoMode = (blockIndex / 170) % 2 == 1;
        p.chorusRackPrePost = (blockIndex / 90) % 2 == 1;
        p.chorusRackOn = (blockIndex / 260) % 3 != 2;
        p.delayRackOn = (blockIndex / 330) % 4 != 3;
        // True for blocks 900 to 1349. Unlike bypassRack this leaves the On flags alone, so the
        // bypass is also met with modules still on.
        p.tabBypassSfx = (blockIndex / 450) % 3 == 2;
        p.transportStarted = blockIndex % 610 == 5;
        p.delayRackTime = 20.0f + (float) (blockIndex % 200) * 9.0f;

        if (rack.isActive (p))
        {
            rack.updateParameters (p, spec);
            juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
            rack.process (juce::dsp::ProcessContextReplacing<float> (block), spec, p);
        }
    }

    EXPECT_EQ (counter.count(), 0u);
}
