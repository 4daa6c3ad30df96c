/*
 * Compares an equalizer's output with the response computed from JUCE's own filter designs, then
 * pins its gain-dependent band widths, its low-pass limits and its behaviour around bypass
 * changes. The audio tests share one order of calls: prepare, then updateCoefficients, then
 * process, in blocks no longer than the size given to prepare. The same atomic flag goes to both
 * updateCoefficients and process. The filters run in series, so the expected response is the
 * product of the single magnitudes.
 */
#include "DSP/PostCabEq.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
constexpr double rate = 48000.0;

/** Magnitude of a chain of JUCE-designed biquads at a frequency: the analytic response. */
double designedMagnitude (const PostCabEq::Controls& c, double fs, double hz)
{
    using Coeffs = juce::dsp::IIR::Coefficients<float>;
    double magnitude = Coeffs::makeHighPass (fs, c.highPassHz, 0.707f)->getMagnitudeForFrequency (hz, fs);

    for (int b = 0; b < PostCabEq::numBands; ++b)
    {
        const auto gain = c.bandDb[(size_t) b];
        // makePeakFilter takes a linear factor, not decibels: a gain of 6 dB goes in as about
        // 1.995.
        magnitude *= Coeffs::makePeakFilter (fs, PostCabEq::bands[(size_t) b].centreHz, PostCabEq::bandQ (b, gain),
                                             juce::Decibels::decibelsToGain (gain))->getMagnitudeForFrequency (hz, fs);
    }

    return magnitude * Coeffs::makeLowPass (fs, PostCabEq::clampLowPass (c.lowPassHz, fs), 0.707f)->getMagnitudeForFrequency (hz, fs);
}

/** Runs an impulse through a prepared, settled EQ and returns its response at a frequency. */
struct MeasuredEq
{
    PostCabEq eq;
    std::atomic<bool> dirty { true };
    std::vector<float> impulseResponse;

    MeasuredEq (const PostCabEq::Controls& controls, double fs, int channels)
    {
        // 32768 samples are exactly 64 blocks of 512, so the loop below ends on the buffer's last
        // sample without a short block.
        constexpr int length = 1 << 15;
        eq.prepare (fs, 512, controls, false);
        eq.updateCoefficients (1, true, controls, dirty);

        // Both channels exist and carry the impulse even in the one-channel run; the response is
        // read from channel 0 in either case.
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);

        for (int start = 0; start < length; start += 512)
        {
            // This buffer refers to the memory of the long one, so process writes its result in
            // place and filter tails run on from block to block.
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, start, 512);
            eq.process (piece, 512, channels, controls, dirty);
        }

        impulseResponse.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    }

    // Evaluates one term of a Fourier transform directly, so the frequency need not fall on a bin
    // (they would lie about 1.46 Hz apart at 48 kHz). A unit impulse has magnitude 1 at every
    // frequency, so the sum is the gain itself.
    double magnitudeAt (double hz, double fs) const
    {
        std::complex<double> sum;

        for (size_t i = 0; i < impulseResponse.size(); ++i)
            sum += (double) impulseResponse[i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * (double) i / fs);

        return std::abs (sum);
    }
};

TEST (PostCabEq, MeasuredResponseMatchesTheFilterDesigns)
{
    PostCabEq::Controls controls;
    controls.highPassHz = 120.0f;
    controls.lowPassHz = 7000.0f;
    controls.bandDb = { 6.0f, -4.0f, 12.0f, -12.0f, 3.0f, -7.5f, 9.0f, -2.0f };

    for (const int channels : { 1, 2 })
    {
        const MeasuredEq measured (controls, rate, channels);

        // 40 and 60 Hz lie below the 120 Hz high-pass, 8 and 12 kHz above the 7 kHz low-pass, so
        // both slopes are measured as well as the bands.
        for (const double hz : { 40.0, 60.0, 125.0, 250.0, 500.0, 700.0, 1000.0, 2000.0, 3000.0, 4000.0, 8000.0, 12000.0 })
        {
            const auto want = juce::Decibels::gainToDecibels (designedMagnitude (controls, rate, hz));
            const auto got = juce::Decibels::gainToDecibels (measured.magnitudeAt (hz, rate));
            EXPECT_NEAR (got, want, 0.05) << hz << " Hz, " << channels << " channel(s)";
        }
    }
}

TEST (PostCabEq, BandWidthsFollowTheGain)
{
    struct Row { int band; float gain; float q; };
    // Band 0 has 0.707 at 0 dB and 0.6 at 12 dB; its 6 dB row expects the midpoint, (0.707 + 0.6)
    // / 2 = 0.6535.
    const Row rows[] = {
        { 0, 12.0f, 0.6f },  { 0, -12.0f, 0.9f }, { 0, 0.0f, 0.707f }, { 0, 6.0f, 0.6535f },
        { 4, 12.0f, 0.85f }, { 4, -12.0f, 1.25f }, { 7, -24.0f, 0.98f }, { 3, -6.0f, 0.9f },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (PostCabEq::bandQ (row.band, row.gain), row.q, 1.0e-5f) << row.band << " at " << row.gain;
}

TEST (PostCabEq, LowPassStaysBelowNyquist)
{
    // The limit is the smaller of 18000 Hz and 0.45 times the sample rate: 0.45 * 44100 = 19845
    // leaves 18000 in force, while 0.45 * 32000 gives 14400. The last row pins the lower bound of
    // 1000 Hz.
    EXPECT_FLOAT_EQ (PostCabEq::clampLowPass (20000.0f, 44100.0), 18000.0f);
    EXPECT_FLOAT_EQ (PostCabEq::clampLowPass (20000.0f, 32000.0), 14400.0f);
    EXPECT_FLOAT_EQ (PostCabEq::clampLowPass (500.0f, 48000.0), 1000.0f);
}

TEST (PostCabEq, BypassCrossfadesWithoutASteps)
{
    PostCabEq::Controls loud;
    loud.bandDb.fill (12.0f);

    PostCabEq eq;
    std::atomic<bool> dirty { true };
    eq.prepare (rate, 64, loud, false);
    eq.updateCoefficients (1, true, loud, dirty);

    const auto fadeSamples = (int) std::floor (rate * 0.023f);
    float largestStep = 0.0f, previous = 0.0f;
    int settledAt = -1;
    double phase = 0.0;

    for (int block = 0; block < 40; ++block)
    {
        if (block == 5)
            eq.setBypassed (true);

        if (block == 12) // reverse the fade half-way
            eq.setBypassed (false);

        juce::AudioBuffer<float> buffer (1, 64);

        // The phase carries on across blocks, so the input has no jump of its own that could be
        // taken for a fault of the fade.
        for (int i = 0; i < 64; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 100.0 / rate)
            buffer.setSample (0, i, 0.1f * (float) std::sin (phase));

        eq.process (buffer, 64, 1, loud, dirty);

        for (int i = 0; i < 64; ++i)
        {
            // The previous sample is kept between blocks, so steps at block borders are measured
            // too.
            const auto x = buffer.getSample (0, i);
            largestStep = juce::jmax (largestStep, std::abs (x - previous));
            previous = x;
        }

        if (settledAt < 0 && block > 12 && block * 64 > 12 * 64 + fadeSamples)
            settledAt = block;
    }

    // A 100 Hz sine at 0.1 moves at most 0.0013 per sample; the boosted EQ makes that a few times more.
    EXPECT_LT (largestStep, 0.02f);
}

TEST (PostCabEq, ABypassedEqKeepsFollowingTheControls)
{
    PostCabEq::Controls flat, boosted;
    boosted.bandDb[4] = 12.0f;

    PostCabEq eq;
    std::atomic<bool> dirty { true };
    // Prepared in bypass with flat controls; the boosted ones arrive through process alone, since
    // updateCoefficients is not called again and the test does not set the flag anew.
    eq.prepare (rate, 64, flat, true);
    eq.updateCoefficients (1, true, flat, dirty);

    juce::AudioBuffer<float> buffer (1, 64);

    for (int block = 0; block < 100; ++block)
    {
        buffer.clear();
        eq.process (buffer, 64, 1, boosted, dirty);
    }

    // Switched back in, the boost is already in place: a 1 kHz tone comes out 12 dB up once the fade ends.
    eq.setBypassed (false);
    double phase = 0.0, peak = 0.0;

    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < 64; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 1000.0 / rate)
            buffer.setSample (0, i, 0.1f * (float) std::sin (phase));

        eq.process (buffer, 64, 1, boosted, dirty);

        // The first 101 blocks, about 135 ms, are left out so that the fade cannot affect the
        // peak. A 1 kHz period is 48 samples, so each 64-sample block holds a full cycle.
        if (block > 100)
            peak = juce::jmax (peak, (double) buffer.getMagnitude (0, 0, 64));
    }

    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak / 0.1), 12.0, 0.3);
}
} // namespace
