#include "DSP/Amp/AmpEngineTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace AmpTest;

constexpr double rate = 48000.0;
constexpr size_t blockSize = 128;
constexpr size_t stepAt = 188 * blockSize; // about 0.5 s in, on a block boundary

size_t ms (double t)
{
    return (size_t) (t * rate / 1000.0);
}

struct Change
{
    const char* behaviour;
    bool use7170;
    std::function<void (BlockParameters&)> before, after;
};

/** A steady tone of 187.5 Hz (one period every 256 samples) through the engine; the change is
    applied at stepAt when asked. The 7170 runs at gain 0 with a quiet tone, near its linear range,
    where a step would be heard. */
constexpr size_t period = 256;

std::vector<float> renderChange (const Change& change, float level, bool applyChange)
{
    // The cabinet switches need real cabinets; every other change is judged on the engine alone.
    auto params = makeParameters ({ change.use7170, true, false, false, false });

    if (! juce::String (change.behaviour).startsWith ("cab"))
        params = withoutCabinets (params);

    params.ampGain = 0.0f;
    change.before (params);
    const auto input = sine (rate, 0.8, rate / (double) period, level);

    return render (params, input, rate, blockSize,
                   [&] (size_t first, BlockParameters& p)
                   {
                       if (! applyChange || first != stepAt)
                           return false;

                       change.after (p);
                       return true;
                   });
}

std::vector<Change> knobSteps()
{
    std::vector<Change> steps;

    for (const bool use7170 : { true, false })
    {
        const auto knob = [&] (const char* name, float BlockParameters::*field, float from, float to,
                               std::function<void (BlockParameters&)> setUp = {})
        {
            steps.push_back ({ name, use7170,
                               [=] (BlockParameters& p)
                               {
                                   if (setUp)
                                       setUp (p);

                                   p.*field = from;
                               },
                               [=] (BlockParameters& p) { p.*field = to; } });
        };

        knob ("bass 0 to 10", &BlockParameters::ampBass, 0.0f, 10.0f);
        knob ("mid 10 to 0", &BlockParameters::ampMid, 10.0f, 0.0f);
        knob ("treble 0 to 10", &BlockParameters::ampTreble, 0.0f, 10.0f);
        knob ("gain 0 to 10", &BlockParameters::ampGain, 0.0f, 10.0f);
        knob ("master 0 to 10", &BlockParameters::ampMaster, 0.0f, 10.0f);
        knob ("bloom 0 to 10", &BlockParameters::ampBloom, 0.0f, 10.0f);
        knob ("overdrive drive 0 to 10", &BlockParameters::overdrivePedalDrive, 0.0f, 10.0f,
              [] (BlockParameters& p) { p.tsDriveMode = true; });
    }

    return steps;
}

// A click is a step in the waveform: it shows as a second difference far above what the steady
// tone has on either side of the change. With the knob ramps taken out the ratio measured here is
// 14 to 640; the bound leaves room for the in-between settings being a little rougher. (The
// compression knob is left out: passing the hard knee makes a brief kink whatever the ramp.)
TEST (AmpEngineClicks, SteppedKnobsGiveNoJumpAboveTwoAndAHalfTimesTheSteadyRoughness)
{
    constexpr float bound = 2.5f;

    for (const auto& step : knobSteps())
        for (const float level : { 0.002f, 0.05f })
        {
            const auto out = renderChange (step, level, true);
            const auto steady = std::max (roughness (out, stepAt - ms (100), stepAt),
                                          roughness (out, stepAt + ms (200), stepAt + ms (280)));
            const auto transition = roughness (out, stepAt, stepAt + ms (120));

            EXPECT_LE (transition, bound * steady)
                << (step.use7170 ? "7170 " : "777 ") << step.behaviour << " at level " << level;
        }
}

std::vector<Change> switches()
{
    std::vector<Change> list;

    for (const bool use7170 : { true, false })
    {
        const auto flip =
            [&] (const char* name, bool BlockParameters::*field, std::function<void (BlockParameters&)> setUp = {})
        {
            for (const bool from : { false, true })
                list.push_back ({ name, use7170,
                                  [=] (BlockParameters& p)
                                  {
                                      if (setUp)
                                          setUp (p);

                                      p.*field = from;
                                  },
                                  [=] (BlockParameters& p) { p.*field = ! from; } });
        };

        // Tight reaches the 777 only through the EL84's high-pass blend; the two cabinet paths
        // differ only in level while the slots pass the signal.
        const auto el84 = [] (BlockParameters& p) { p.ampPowerAmp6L6 = false; };
        const auto quieterCab2 = [] (BlockParameters& p) { p.cab2Vol = -12.0f; };

        flip ("channel", &BlockParameters::channelSwitch);
        flip ("compressor", &BlockParameters::dynaCompMode);
        flip ("overdrive", &BlockParameters::tsDriveMode);
        flip ("bright", &BlockParameters::ampBright);
        flip ("hpf", &BlockParameters::ampHPF);
        flip ("tight", &BlockParameters::ampDjent, el84);
        flip ("power amp", &BlockParameters::ampPowerAmp6L6);
        flip ("cab 1", &BlockParameters::cab1On, quieterCab2);
        flip ("cab bypass", &BlockParameters::cabBypass);
        flip ("cab 1 phase", &BlockParameters::cab1PhaseFlip);
        flip ("amp bypass", &BlockParameters::tabBypassAmp);

        list.push_back ({ "drive band on", use7170,
                          [] (BlockParameters& p)
                          {
                              p.vorAmount = 0.2f;
                              p.vorDriveDb = 6.0f;
                          },
                          [] (BlockParameters& p) { p.vorOn = true; } });
        list.push_back ({ "sag on", use7170, [] (BlockParameters&) {},
                          [use7170] (BlockParameters& p) { p.sagAmount = use7170 ? 6.0f : 7.0f; } });
        // A gate that opens only at -5 dBFS closes on the tone after its hold. (Switched off, a closed
        // gate opens with its own 0.1 ms attack, as it does for every note.)
        list.push_back (
            { "gate on", use7170, [] (BlockParameters&) {}, [] (BlockParameters& p) { p.gateThreshold = -95.0f; } });
    }

    return list;
}

// A switch fades: right after it the output still sounds like before, and the difference from the
// unswitched render builds up over the switch's ramp (23 to 30 ms) instead of arriving at once. The
// first millisecond is compared with the same millisecond of the waveform's period 40 periods on.
TEST (AmpEngineClicks, SwitchesFadeInsteadOfJumping)
{
    constexpr float firstMillisecondShare = 0.15f;
    constexpr size_t settledPeriods = 40;

    for (const auto& change : switches())
    {
        const auto switched = renderChange (change, 0.05f, true);
        const auto unchanged = renderChange (change, 0.05f, false);
        std::vector<float> difference (switched.size());

        for (size_t i = 0; i < switched.size(); ++i)
            difference[i] = switched[i] - unchanged[i];

        const auto early = rms (difference, stepAt, stepAt + ms (1));
        const auto settledAt = stepAt + settledPeriods * period;
        const auto settled = rms (difference, settledAt, settledAt + ms (1));
        const auto label = ::testing::Message() << (change.use7170 ? "7170 " : "777 ") << change.behaviour;

        ASSERT_GT (settled, 1.0e-6f) << label << ": the switch changed nothing";
        EXPECT_LE (early, firstMillisecondShare * settled) << label;
    }
}
} // namespace
