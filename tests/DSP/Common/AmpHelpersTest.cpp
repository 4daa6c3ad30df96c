/*
 * Pins down small numeric helpers by comparing their results with exact or reference values. The
 * waveshaping curves are checked at zero, at their clamp points and for symmetry, and the fast
 * maths functions are swept against the standard library in double precision. The rest covers
 * clearing bad samples, a gain that ramps to a decibel target, and the step count of a linear
 * ramp.
 */
#include "DSP/Amp/Waveshapers.h"
#include "DSP/Common/DspHelpers.h"
#include "DSP/Common/FastMath.h"
#include "DSP/Common/SmoothedDbGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace Waveshapers;

TEST (Waveshapers, BiasedCurvesPassThroughZero)
{
    for (const float drive : { 0.8f, 1.0f, 1.5f, 3.6f })
    {
        EXPECT_EQ (biasedPade (0.0f, drive), 0.0f) << drive;
        EXPECT_EQ (el84 (0.0f, drive), 0.0f) << drive;

        for (const float bias : { -0.03f, 0.05f, 0.14f })
            EXPECT_EQ (biasedTanh (0.0f, drive, bias), 0.0f) << drive << " " << bias;
    }

    // The halves saturate differently: the curves are not odd.
    EXPECT_NE (biasedPade (0.5f, 1.5f), -biasedPade (-0.5f, 1.5f));
    EXPECT_NE (biasedTanh (0.5f, 2.3f, 0.1f), -biasedTanh (-0.5f, 2.3f, 0.1f));
}

TEST (Waveshapers, PadeReachesOneAtThreeAndGrowsBeyond)
{
    // The expected values fit x(27 + x^2) / (27 + 9x^2): 3 gives 3 * 36 / 108 = 1, and 10 gives 10
    // * 127 / 927, about 1.37.
    EXPECT_NEAR (pade (3.0f), 1.0f, 1.0e-7f);
    EXPECT_NEAR (pade (10.0f), 1.37f, 0.001f);
    EXPECT_LT (pade (2.9f), pade (3.0f));
    // That curve is flat at 3, so 3.1 gains very little and the slack keeps rounding from deciding
    // the result.
    EXPECT_GT (pade (3.1f), pade (3.0f) - 1.0e-4f);
}

// The SHI curve reaches 1 near 0.748, stays clamped up to about 3.946, folds back through 0 near
// 4.193 and is clamped at -1 from about 4.396, mirrored for negative inputs.
TEST (Waveshapers, ClippedCubicFoldsBackAtHighDrive)
{
    struct Row
    {
        float x, y;
    };
    const Row rows[] = { { 0.0f, 0.0f }, { 0.5f, 0.625f }, { 0.76f, 1.0f }, { 2.0f, 1.0f },
                         { 3.9f, 1.0f }, { 4.193f, 0.0f }, { 4.4f, -1.0f }, { 8.0f, -1.0f } };

    for (const auto& row : rows)
    {
        EXPECT_NEAR (clippedCubic (row.x), row.y, 5.0e-3f) << row.x;
        EXPECT_EQ (clippedCubic (-row.x), -clippedCubic (row.x)) << row.x;
    }

    EXPECT_LT (clippedCubic (0.7f), 1.0f);
    EXPECT_LT (clippedCubic (4.0f), 1.0f);
}

TEST (FastMath, StaysWithinAFewUnitsInTheLastPlace)
{
    double tanhError = 0.0, log2Error = 0.0, exp2Error = 0.0, powError = 0.0;

    // The reference takes the same rounded float, so the error of converting x is not counted
    // against the fast version.
    for (double x = -20.0; x <= 20.0; x += 1.0e-3)
        tanhError =
            std::max (tanhError, std::abs ((double) FastMath::tanh ((float) x) - std::tanh ((double) (float) x)));

    // Multiplying by 1.001 spreads the points evenly over 40 decades, which a fixed step could not
    // do.
    for (double x = 1.0e-20; x < 1.0e20; x *= 1.001)
    {
        const auto xf = (float) x;
        // The error is relative where |log2| exceeds 1 and absolute nearer zero, since dividing by
        // log2 around x = 1 would blow up.
        log2Error = std::max (log2Error, std::abs ((double) FastMath::log2 (xf) - std::log2 ((double) xf)) /
                                             std::max (1.0, std::abs (std::log2 ((double) xf))));
        powError =
            std::max (powError, std::abs ((double) FastMath::pow (xf, 0.1f) / std::pow ((double) xf, 0.1) - 1.0));
    }

    for (double y = -100.0; y <= 100.0; y += 1.0e-3)
        exp2Error =
            std::max (exp2Error, std::abs ((double) FastMath::exp2 ((float) y) / std::exp2 ((double) (float) y) - 1.0));

    EXPECT_LT (tanhError, 4.0e-7);
    EXPECT_LT (log2Error, 3.0e-7);
    EXPECT_LT (exp2Error, 2.0e-7);
    EXPECT_LT (powError, 1.0e-6);
    EXPECT_EQ (FastMath::tanh (0.0f), 0.0f);
    EXPECT_EQ (FastMath::tanh (std::numeric_limits<float>::infinity()), FastMath::tanh (9.0f));
}

TEST (DspHelpers, ScrubZeroesNonFiniteAndRunawaySamples)
{
    // Values of 9e5 pass in either sign, while 2e6 becomes 0 and not a clamped maximum.
    std::vector<float> x { 2.0e6f,
                           9.0e5f,
                           -9.0e5f,
                           -2.0e6f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           0.25f };
    float* channels[] = { x.data() };
    scrubNonFinite (juce::dsp::AudioBlock<float> (channels, 1, x.size()));
    EXPECT_EQ (x, (std::vector<float> { 0.0f, 9.0e5f, -9.0e5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f }));
}

// The 0.023 s ramp takes 1104 samples at 48 kHz, so the last of 2048 is settled; with an input of
// 1 it equals the linear gain.
float settledGain (float decibels)
{
    SmoothedDbGain gain;
    gain.setRampDurationSeconds (0.023);
    gain.prepare ({ 48000.0, 64, 1 });
    gain.setTargetDecibels (decibels);
    std::vector<float> x (2048, 1.0f);
    float* channels[] = { x.data() };
    gain.process (juce::dsp::AudioBlock<float> (channels, 1, x.size()));
    return x.back();
}

TEST (SmoothedDbGain, MinusHundredDecibelsIsSilence)
{
    EXPECT_EQ (settledGain (-100.0f), 0.0f);
    EXPECT_EQ (settledGain (-120.0f), 0.0f);
    // 10^(-99.9 / 20) is 1.0116e-5, so the gain is still computed just above -100 dB and drops to
    // exact zero there.
    EXPECT_NEAR (settledGain (-99.9f), 1.0116e-5f, 1.0e-8f);
    EXPECT_NEAR (settledGain (6.0f), 1.9952623f, 1.0e-6f);
}

TEST (DspHelpers, RampsTakeFloorOfSingleSecondsTimesRateSteps)
{
    // 0.01 s in single precision times 44100 in double is just below 441.
    juce::SmoothedValue<float> ramp;
    prepareRamp (ramp, 44100.0, 0.01f, 0.0f);
    ramp.setTargetValue (1.0f);
    // A ramp of 441 steps would stand at 439 / 441 = 0.9955 here instead of 0.9977, well outside
    // the tolerance.
    EXPECT_NEAR (advance (ramp, 439), 439.0f / 440.0f, 1.0e-5f);
    EXPECT_TRUE (ramp.isSmoothing());
    EXPECT_EQ (advance (ramp, 1), 1.0f);
    EXPECT_FALSE (ramp.isSmoothing());
}
} // namespace
