/*
 * Feeds known signals through the compressor and the drive band in blocks of up to 64 samples and
 * checks the output against values worked out by hand or against a second rendering. The
 * compressor gets a constant level and is judged by its settled last sample and by its switch-on
 * ramp. The drive band gets a sine, with a new band for each rendering so that two outputs can be
 * compared bit for bit.
 */
#include "DSP/Amp/CompressorPedal.h"
#include "DSP/Amp/DriveBand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

template <typename Stage>
std::vector<float> runConstant (Stage& stage, const BlockParameters& params, float level, double seconds)
{
    std::vector<float> all;
    std::vector<float> x (64);

    for (auto remaining = (size_t) (seconds * rate); remaining > 0;)
    {
        const auto n = std::min (remaining, x.size());
        // The stage writes its output over x, so the level has to be restored before every block.
        std::fill (x.begin(), x.end(), level);
        float* channels[] = { x.data() };
        stage.process (juce::dsp::AudioBlock<float> (channels, 1, n), params);
        all.insert (all.end(), x.begin(), x.begin() + (std::ptrdiff_t) n);
        remaining -= n;
    }

    return all;
}

// A steady -20 dB level: the threshold falls 3 dB per step of the knob from -10 dB, the excess is
// cut at 6:1, the makeup rises 0.9 dB per step from 3 dB, then tanh(1.8 x) and a -4 dB trim.
TEST (CompressorPedal, ReducesFiveSixthsOfTheExcessOverTheKnobsThreshold)
{
    struct Row
    {
        float compression;
        float reductionDb;
    };
    const Row rows[] = { { 0.0f, 0.0f }, { 3.0f, 0.0f }, { 5.0f, 4.1666667f }, { 10.0f, 16.666667f } };

    for (const auto& row : rows)
    {
        BlockParameters params;
        params.dynaCompMode = true;
        params.compPedalCompression = row.compression;
        params.compPedalOutput = 0.0f;

        CompressorPedal compressor;
        compressor.prepare ({ rate, 64, 1 });
        const auto out = runConstant (compressor, params, 0.1f, 0.5);

        // At compression 5 the threshold is -25 dB, so the -20 dB level exceeds it by 5 dB and
        // loses 4.17 dB. With 7.5 dB of makeup the net gain is 3.33 dB, tanh sees about 0.264 and
        // the trimmed output is about 0.163.
        const auto makeupDb = 3.0f + 0.9f * row.compression;
        const auto expected =
            0.63095737f * std::tanh (1.8f * 0.1f * std::pow (10.0f, (makeupDb - row.reductionDb) / 20.0f));
        EXPECT_NEAR (out.back(), expected, 2.0e-6f) << "compression " << row.compression;
    }
}

TEST (CompressorPedal, FadesInOverTwentyThreeMilliseconds)
{
    BlockParameters params;
    params.dynaCompMode = true;
    CompressorPedal compressor;
    compressor.prepare ({ rate, 64, 1 });
    const auto out = runConstant (compressor, params, 0.1f, 0.1);
    // The ramp is 1104 samples at 48 kHz, so the checks below read sample 552, halfway through,
    // and sample 1204, 100 samples after its end.
    const auto steps = (size_t) std::floor ((double) 0.023f * rate);

    // The first sample is almost dry, the switch is complete after its ramp.
    EXPECT_NEAR (out[0], 0.1f, 0.01f * std::abs (out.back() - 0.1f) + 1.0e-6f);
    EXPECT_NE (out[steps / 2], out.back());
    EXPECT_FLOAT_EQ (out[steps + 100], out.back());
}

/** Drive band fed a 1 kHz tone, so its band-pass has something to pass. */
std::vector<float> driveBandOutput (const BlockParameters& params, size_t samples)
{
    DriveBand band;
    band.prepare ({ rate, 64, 1 });
    band.updateCoefficients (params, rate);
    std::vector<float> x (samples);

    for (size_t i = 0; i < samples; ++i)
        x[i] = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / rate);

    for (size_t start = 0; start < samples; start += 64)
    {
        float* channels[] = { x.data() + start };
        band.process (juce::dsp::AudioBlock<float> (channels, 1, std::min<size_t> (64, samples - start)), params);
    }

    return x;
}

TEST (DriveBand, AddsNothingAtZeroAmountAndClampsItsFrequency)
{
    BlockParameters params;
    params.vorOn = true;
    params.vorDriveDb = 18.0f;
    params.vorAmount = 0.0f;
    const auto dry = driveBandOutput (params, 4800);

    // Equality is exact, so this expression must keep the same form as the one that fills x in
    // driveBandOutput.
    for (size_t i = 0; i < dry.size(); ++i)
        ASSERT_EQ (dry[i], 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / rate))
            << i;

    // The amount must be above zero here, since at zero the frequency could not affect the output.
    params.vorAmount = 0.5f;
    params.vorFreq = 10.0f;
    const auto below = driveBandOutput (params, 4800);
    params.vorFreq = 30.0f;
    EXPECT_EQ (below, driveBandOutput (params, 4800));

    params.vorFreq = 20000.0f;
    const auto above = driveBandOutput (params, 4800);
    params.vorFreq = 5000.0f;
    EXPECT_EQ (above, driveBandOutput (params, 4800));
    // Without this check, a band that ignored its frequency would also pass both comparisons
    // above.
    EXPECT_NE (above, below);
}
} // namespace
