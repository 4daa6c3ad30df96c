#include "DSP/Cabinet/CabinetStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

/** Runs a signal through a prepared cabinet stage in 64-sample control frames. */
std::vector<float> runStage (const BlockParameters& params, std::vector<float> x)
{
    CabinetStage stage;
    stage.prepare ({ rate, 64, 1 });
    stage.updateLevels (params);

    for (size_t start = 0; start < x.size(); start += 64)
    {
        const auto n = std::min<size_t> (64, x.size() - start);
        float* channels[] = { x.data() + start };
        stage.process (juce::dsp::AudioBlock<float> (channels, 1, n), params, { 0, n });
    }

    return x;
}

std::vector<float> noise (size_t samples)
{
    std::vector<float> x (samples);
    juce::Random random (3);

    for (auto& s : x)
        s = random.nextFloat() - 0.5f;

    return x;
}

float largestRatioError (const std::vector<float>& actual, const std::vector<float>& reference, float ratio,
                         size_t from)
{
    float m = 0.0f;

    for (size_t i = from; i < actual.size(); ++i)
        m = std::max (m, std::abs (actual[i] - ratio * reference[i]));

    return m;
}

// Compared from here on, the start-up ramps (levels glide from unity to their targets) and the
// post filters' memory of them have died away. The 25 Hz high-pass keeps large states, so two runs
// that differ only by a scale or a shift still differ by rounding, about 1e-4 of the signal.
constexpr size_t settled = 4800;
constexpr float tolerance = 2.0e-4f;

// Cabinet 2 silenced by its level: the blend shows how much of each cabinet is heard.
TEST (CabinetStage, BlendSharesTheTwoCabinets)
{
    const auto input = noise (19200);
    BlockParameters params;
    params.cab2Vol = -100.0f;
    params.cabBlend = 0.0f;
    const auto onlyCab1 = runStage (params, input);

    struct Row
    {
        float blend;
        float cab1Share;
    };
    const Row rows[] = { { 0.5f, 0.5f }, { 1.0f, 0.0f }, { 0.25f, 0.75f } };

    for (const auto& row : rows)
    {
        params.cabBlend = row.blend;
        EXPECT_LT (largestRatioError (runStage (params, input), onlyCab1, row.cab1Share, settled), tolerance)
            << row.blend;
    }

    // A cabinet on its own plays at full weight whatever the blend.
    params.cab2On = false;
    params.cabBlend = 1.0f;
    EXPECT_LT (largestRatioError (runStage (params, input), onlyCab1, 1.0f, settled), tolerance);
}

// Bypassed, the amp signal passes the (empty) cabinet mix at 10^-0.55 and still meets the post
// filters; with both cabinets off and no bypass it passes at unity.
TEST (CabinetStage, BypassSettlesAtTheDrySignalElevenDecibelsDown)
{
    const auto input = noise (19200);
    BlockParameters off;
    off.cab1On = off.cab2On = false;
    const auto dry = runStage (off, input);

    BlockParameters bypassed;
    bypassed.cabBypass = true;
    EXPECT_LT (largestRatioError (runStage (bypassed, input), dry, 0.28183829f, settled), tolerance);
}

TEST (CabinetStage, DelayAndPolarityGlideToTheirTargets)
{
    const auto input = noise (19200);
    BlockParameters plain;
    plain.cab2On = false;
    const auto reference = runStage (plain, input);

    // 2 ms at 48 kHz is 96 samples once the 23 ms glide is over.
    auto delayed = plain;
    delayed.cab1Delay = 2.0f;
    const auto late = runStage (delayed, input);

    for (size_t i = settled; i < late.size(); ++i)
        ASSERT_NEAR (late[i], reference[i - 96], tolerance) << i;

    auto flipped = plain;
    flipped.cab1PhaseFlip = true;
    EXPECT_LT (largestRatioError (runStage (flipped, input), reference, -1.0f, settled), tolerance);
}

TEST (CabinetStage, NonFiniteInputNeverReachesTheOutput)
{
    auto input = noise (4800);
    input[1000] = std::numeric_limits<float>::quiet_NaN();
    input[2000] = std::numeric_limits<float>::infinity();
    input[3000] = 1.0e7f;

    for (const bool bypass : { false, true })
    {
        BlockParameters params;
        params.cabBypass = bypass;
        params.cabBlend = 0.5f;

        for (const auto s : runStage (params, input))
            ASSERT_TRUE (std::isfinite (s));
    }
}
} // namespace
