#include "DSP/Amp/AmpEnvelopes.h"
#include "DSP/Amp/PowerSag.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double rate = 48000.0;

/** Drives the sag with a steady envelope (a DC level into the detector) and a unit signal, so that
    the output is the sag's gain times its makeup. Returns the output at every sample. */
std::vector<float> sagGain (bool use7170, float sagAmount, float envelopeLevel, double seconds)
{
    BlockParameters params;
    params.channelSwitch = use7170;
    params.sagAmount = sagAmount;
    AmpEnvelopes envelopes;
    PowerSag sag;
    envelopes.prepare ({ rate, 64, 1 });
    sag.prepare ({ rate, 64, 1 });

    std::vector<float> gains;
    std::vector<float> level (64, envelopeLevel), ones (64);

    for (auto remaining = (size_t) (seconds * rate); remaining > 0;)
    {
        const auto n = std::min<size_t> (remaining, 64);
        const ControlFrame frame { 0, n };
        const float* envelopeChannels[] = { level.data() };
        envelopes.process (juce::dsp::AudioBlock<const float> (envelopeChannels, 1, n), params, frame);
        std::fill (ones.begin(), ones.end(), 1.0f);
        float* channels[] = { ones.data() };
        sag.process (juce::dsp::AudioBlock<float> (channels, 1, n), params, use7170, envelopes, frame);
        gains.insert (gains.end(), ones.begin(), ones.begin() + (std::ptrdiff_t) n);
        remaining -= n;
    }

    return gains;
}

// 7170 with sag on (6) and an envelope of 0.5: each sample is scaled by
// clamp (1 - 0.4 x 0.5, -3 dB, 1) = 0.8, and the makeup then ramps towards 1 / 0.8.
TEST (PowerSag, The7170ScalesByTheEnvelopeAndMakesUpForTheMean)
{
    const auto gains = sagGain (true, 6.0f, 0.5f, 1.0);
    const auto rampDone = (size_t) (0.026 * rate);

    EXPECT_NEAR (gains[rampDone], 0.8f, 0.01f);
    EXPECT_NEAR (gains.back(), 0.8f * 1.25f, 1.0e-4f);

    // Sag off: the curve never passes 0.01 and nothing is scaled.
    for (const auto g : sagGain (true, 0.0f, 0.5f, 0.2))
        ASSERT_EQ (g, 1.0f);
}

// The 777 pulls its gain down to a floor of -1.5 dB (sag off, 4) or -4 dB (sag on, 7); its makeup
// follows the long average but is held to 0.95 .. 1.05.
TEST (PowerSag, The777SettlesOnItsFloorWithLimitedMakeup)
{
    struct Row
    {
        float amount;
        float floorDb;
    };
    const Row rows[] = { { 4.0f, -1.5f }, { 7.0f, -4.0f } };

    for (const auto& row : rows)
    {
        const auto gains = sagGain (false, row.amount, 1.0f, 5.0);
        EXPECT_NEAR (gains.back(), std::pow (10.0f, row.floorDb / 20.0f) * 1.05f, 1.0e-3f) << row.amount;
    }

    // A quiet signal keeps the gain at unity.
    EXPECT_NEAR (sagGain (false, 7.0f, 1.0e-4f, 1.0).back(), 1.0f, 1.0e-3f);
}
} // namespace
