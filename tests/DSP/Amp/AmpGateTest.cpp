#include "DSP/Amp/AmpGate.h"
#include "GateThresholdForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** Feeds a gate constant levels (a DC signal's mean square is exact) and reads its gain back as
    output / input. */
class GateRig
{
public:
    GateRig (double sampleRate, float thresholdSetting, bool use7170) : rate (sampleRate)
    {
        params.gateThreshold = thresholdSetting;
        params.channelSwitch = use7170;
        gate.prepare (rate);
        gate.updateParameters (params, rate);
    }

    /** Runs the level for the given seconds and returns the gain of every sample. */
    std::vector<float> run (float level, double seconds)
    {
        std::vector<float> gains;
        std::vector<float> x (64);

        for (auto remaining = (size_t) (seconds * rate); remaining > 0;)
        {
            const auto n = std::min (remaining, x.size());
            std::fill (x.begin(), x.end(), level);
            float* channels[] = { x.data() };
            gate.process (juce::dsp::AudioBlock<float> (channels, 1, n), params);

            for (size_t i = 0; i < n; ++i)
                gains.push_back (x[i] / level);

            remaining -= n;
        }

        return gains;
    }

    double rate;
    BlockParameters params;
    AmpGate gate;
};

float amplitudeOfDb (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

// Threshold setting -50 opens at -50 dBFS and closes 6 dB lower. A loud level opens the gate; a
// drop below the close level keeps it open for the 20 ms hold after the 10 ms detector crosses the
// close level, and then it closes with the release of the selected voicing.
TEST (AmpGate, HoldsTwentyMillisecondsThenReleasesWithTheVoicingsTime)
{
    struct Row
    {
        double rate;
        bool use7170;
        double releaseSeconds;
    };
    const Row rows[] = {
        { 44100.0, true, 0.025 }, { 44100.0, false, 0.05 }, { 96000.0, true, 0.025 }, { 96000.0, false, 0.05 }
    };

    for (const auto& row : rows)
    {
        GateRig rig (row.rate, -50.0f, row.use7170);
        const auto loud = amplitudeOfDb (-40.0f);
        const auto quiet = amplitudeOfDb (-60.0f);
        rig.run (loud, 0.3);
        const auto gains = rig.run (quiet, 0.5);

        // The mean square falls from loud^2 towards quiet^2 with the 10 ms detector.
        const auto d = std::exp (-1.0 / (0.01 * row.rate));
        const double closeMs = std::pow (amplitudeOfDb (-56.0f), 2.0f);
        const double from = (double) loud * loud, to = (double) quiet * quiet;
        const auto crossing = (size_t) std::ceil (std::log ((closeMs - to) / (from - to)) / std::log (d));
        const auto hold = (size_t) std::lround (0.02 * row.rate);
        const auto closes = crossing + hold;
        const auto label = ::testing::Message() << row.rate << (row.use7170 ? " 7170" : " 777");

        for (size_t i = 0; i + 3 < closes; ++i)
            ASSERT_NEAR (gains[i], 1.0f, 1.0e-5f) << label << " open through the hold, sample " << i;

        const auto tau = (size_t) std::lround (row.releaseSeconds * row.rate);
        EXPECT_LT (gains[closes + 3], 1.0f) << label;
        EXPECT_NEAR (gains[closes + tau], std::exp (-1.0f), 0.02f) << label << " release time";
    }
}

// A steady level between the close and the open level changes nothing: 6 dB of hysteresis.
TEST (AmpGate, ALevelInsideTheHysteresisKeepsTheGateAsItWas)
{
    const auto between = amplitudeOfDb (-53.0f);

    GateRig open (48000.0, -50.0f, true);
    open.run (amplitudeOfDb (-40.0f), 0.3);
    const auto stillOpen = open.run (between, 0.5);
    EXPECT_NEAR (stillOpen.back(), 1.0f, 1.0e-5f);

    GateRig closed (48000.0, -50.0f, true);
    closed.run (amplitudeOfDb (-70.0f), 0.3);
    const auto stillClosed = closed.run (between, 0.5);
    EXPECT_LT (stillClosed.back(), 1.0e-3f);
}

// A level of -80 dBFS: below the open level of settings from -20 down, above that of -5 and up.
// Open levels of -94 dBFS and below have their close level under -100 dB, which is silence, so
// such a gate never closes.
TEST (AmpGate, SettingsDownToMinusFiveHundredthsLeaveTheGateOff)
{
    struct Row
    {
        float setting;
        bool enabled;
        float openLevelDbfs;
        bool holdsBackMinus80;
    };
    const Row rows[] = { { 0.0f, false, 0.0f, false },     { -0.05f, false, 0.0f, false },
                         { -0.06f, true, -99.94f, false }, { -5.0f, true, -95.0f, false },
                         { -20.0f, true, -80.0f, true },   { -50.0f, true, -50.0f, true },
                         { -100.0f, true, 0.0f, true } };

    for (const auto& row : rows)
    {
        EXPECT_EQ (AmpGate::isEnabledBy (row.setting), row.enabled) << row.setting;

        if (row.enabled)
        {
            EXPECT_NEAR (AmpGate::openLevelDbfs (row.setting), row.openLevelDbfs, 1.0e-4f) << row.setting;
        }

        GateRig rig (48000.0, row.setting, true);
        const auto gains = rig.run (amplitudeOfDb (-80.5f), 0.2);

        if (row.holdsBackMinus80)
        {
            EXPECT_LT (gains.back(), 1.0e-3f) << row.setting;
        }
        else
        {
            EXPECT_NEAR (gains.back(), 1.0f, 1.0e-5f) << row.setting;
        }
    }
}

// The stored setting keeps its meaning; the text names the level at which the gate opens, and
// typing that text back gives the same setting.
TEST (GateThresholdForm, ShowsAndReadsTheOpenLevelInDbfs)
{
    struct Shown
    {
        float setting;
        const char* text;
    };
    const Shown shown[] = { { 0.0f, "OFF" },        { -0.03f, "OFF" },     { -0.05f, "OFF" },
                            { -0.1f, "-99.9 dB" },  { -1.0f, "-99.0 dB" }, { -60.0f, "-40.0 dB" },
                            { -50.0f, "-50.0 dB" }, { -99.99f, "0.0 dB" }, { -100.0f, "0.0 dB" } };

    for (const auto& row : shown)
        EXPECT_EQ (GateThresholdForm::toText (row.setting), juce::String (row.text)) << row.setting;

    struct Typed
    {
        const char* text;
        float setting;
    };
    const Typed typed[] = { { "OFF", 0.0f },     { "  off ", 0.0f },    { "-40 dB", -60.0f }, { "-40.0 dBFS", -60.0f },
                            { "-40", -60.0f },   { "-99.9 dB", -0.1f }, { "0 dB", -100.0f },  { "0.0 dB", -100.0f },
                            { "-100 dB", 0.0f }, { "-120", 0.0f },      { "loud", 0.0f },     { "", 0.0f },
                            { "+6 dB", -106.0f } };

    for (const auto& row : typed)
        EXPECT_NEAR (GateThresholdForm::fromText (row.text), row.setting, 1.0e-4f) << "'" << row.text << "'";

    for (const float setting : { -0.1f, -12.5f, -60.0f, -99.0f, -100.0f })
        EXPECT_NEAR (GateThresholdForm::fromText (GateThresholdForm::toText (setting)), setting, 0.05f) << setting;

    EXPECT_EQ (GateThresholdForm::form.toText, &GateThresholdForm::toText);
}
} // namespace
