/*
 * Checks which sizes the analyser derives from the input rate, and when a push runs an analysis
 * step. The first suite compares the sizes after prepare with a table; the cadence suite feeds
 * single samples and checks the countdown before each push against the step that follows. Steps
 * publish into an estimate owned by the caller, which the tests read back. The last tests cover
 * pushes that must run no step.
 */
#include "DSP/Tuner/TunerStreamAnalyser.h"

#include <gtest/gtest.h>

#include <string>

using Analyser = TunerEngine::StreamAnalyser;

// The rate passed to prepare, which differs from expected.sampleRate when the input is decimated.
struct SizesCase
{
    double inputRate;
    Analyser::Sizes expected;
};

class TunerStreamAnalyserSizes : public ::testing::TestWithParam<SizesCase>
{
};

TEST_P (TunerStreamAnalyserSizes, DerivedFromTheInputRate)
{
    const auto& [rate, e] = GetParam();
    Analyser analyser;
    analyser.prepare (rate);
    const auto& s = analyser.getSizes();

    EXPECT_EQ (s.decimation, e.decimation);
    EXPECT_DOUBLE_EQ (s.sampleRate, e.sampleRate);
    EXPECT_DOUBLE_EQ (s.lowPassHz, e.lowPassHz);
    EXPECT_EQ (s.hopSize, e.hopSize);
    EXPECT_EQ (s.minLag, e.minLag);
    EXPECT_EQ (s.maxLag, e.maxLag);
    EXPECT_EQ (s.integrationLength, e.integrationLength);
    EXPECT_EQ (s.frameLength, e.frameLength);
    EXPECT_EQ (s.refineMargin, e.refineMargin);
    EXPECT_EQ (s.bufferLength, e.bufferLength);
    EXPECT_EQ (s.levelLength, e.levelLength);
    EXPECT_EQ (s.minCorrelationLength, e.minCorrelationLength);
    EXPECT_EQ (s.holdLength, e.holdLength);
    EXPECT_EQ (s.fftSize, e.fftSize);
}

// The two analysis rates of the usual input rates, with their decimation set per input rate:
// decimation, analysis rate, low-pass, hop, minLag, maxLag, W, frame, refine margin, buffer, level,
// shortest correlation, hold, FFT.
constexpr Analyser::Sizes rate24000 { 2, 24000.0, 4000.0, 128, 12, 1044, 2048, 3094, 960, 4058, 1024, 1024, 720, 4096 };
// In each row the frame is W + maxLag + 2 and the buffer is frame + refine margin + 4: here 1882 +
// 959 + 2 = 2843 and 2843 + 882 + 4 = 3729.
constexpr Analyser::Sizes rate22050 { 2, 22050.0, 4000.0, 118, 11, 959, 1882, 2843, 882, 3729, 941, 941, 662, 4096 };

// Only the decimation changes, because the other sizes depend on the analysis rate: 96000 / 4 and
// 192000 / 8 both give 24000. The copy leaves the shared row intact.
constexpr Analyser::Sizes decimatedBy (Analyser::Sizes sizes, int32_t decimation)
{
    sizes.decimation = decimation;
    return sizes;
}

// 32000 runs undecimated with its own row; its frame of 4125 no longer fits 4096 points, hence the
// FFT of 8192.
INSTANTIATE_TEST_SUITE_P (
    SixRates, TunerStreamAnalyserSizes,
    ::testing::Values (
        SizesCase { 22050.0, decimatedBy (rate22050, 1) },
        SizesCase { 32000.0, { 1, 32000.0, 4000.0, 171, 16, 1392, 2731, 4125, 1280, 5409, 1365, 1365, 960, 8192 } },
        SizesCase { 44100.0, rate22050 },
        SizesCase { 48000.0, rate24000 },
        SizesCase { 96000.0, decimatedBy (rate24000, 4) },
        SizesCase { 192000.0, decimatedBy (rate24000, 8) }),
    [] (const auto& testInfo) { return std::to_string ((int) testInfo.param.inputRate); });

class TunerStreamAnalyserCadence : public ::testing::TestWithParam<double>
{
};

// One step follows every hop of kept samples, whatever the chunking; the first one hop after a reset.
TEST_P (TunerStreamAnalyserCadence, OneStepPerHopOfKeptSamples)
{
    const auto rate = GetParam();
    Analyser analyser;
    analyser.prepare (rate);
    TunerEngine::SharedEstimate shared;

    // The countdown is in input samples, the hop in kept ones: at 48000, 128 * 2 = 256.
    const auto stepEvery = analyser.getSizes().hopSize * analyser.getSizes().decimation;
    EXPECT_EQ (analyser.getInputSamplesToNextStep(), stepEvery);

    std::vector<int> stepsAt;
    const float sample = 0.25f;

    for (int i = 1; i <= 3 * stepEvery; ++i)
    {
        // Read before the push, which moves the countdown on; 1 means the next sample completes
        // the hop.
        const auto due = analyser.getInputSamplesToNextStep();

        if (analyser.push (&sample, 1, 440.0f, shared) > 0)
        {
            stepsAt.push_back (i);
            EXPECT_EQ (due, 1);
        }
    }

    EXPECT_EQ (stepsAt, (std::vector<int> { stepEvery, 2 * stepEvery, 3 * stepEvery }));
    EXPECT_GT (shared.read().timeSeconds, 0.0) << "every step publishes";
}

// The cast to int keeps the decimal point out of the test names, where GoogleTest does not allow
// it.
INSTANTIATE_TEST_SUITE_P (Rates, TunerStreamAnalyserCadence, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param); });

TEST (TunerStreamAnalyser, PushOfNothingDoesNothing)
{
    Analyser analyser;
    analyser.prepare (48000.0);
    TunerEngine::SharedEstimate shared;

    const auto due = analyser.getInputSamplesToNextStep();
    EXPECT_EQ (analyser.push (nullptr, 0, 440.0f, shared), 0);
    EXPECT_EQ (analyser.getInputSamplesToNextStep(), due);
    EXPECT_EQ (shared.read().timeSeconds, 0.0);
}

TEST (TunerStreamAnalyser, UnpreparedPushRunsNoStep)
{
    Analyser analyser;
    TunerEngine::SharedEstimate shared;
    // Long enough for 16 steps at 48000 once prepared, so a result of 0 is not due to a short
    // block.
    const std::vector<float> block (4096, 0.5f);
    EXPECT_EQ (analyser.push (block.data(), (int32_t) block.size(), 440.0f, shared), 0);
}
