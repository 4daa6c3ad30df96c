/*
 * Checks an equaliser made of a high-pass, a row of peak bands and a low-pass, against JUCE's
 * filter designs and against itself. An EQ is prepared, given its first coefficients by
 * updateCoefficients, and then fed block by block through process, which also takes the current
 * controls and a dirty flag. The tests compare the measured response with the designed one, stereo
 * output with mono output bit for bit, and listen to the bypass fade for steps. Two more check the
 * band widths and the low-pass limits as plain functions.
 */
#include "DSP/Post/PostCabEq.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>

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
        magnitude *= Coeffs::makePeakFilter (fs, PostCabEq::bands[(size_t) b].centreHz, PostCabEq::bandQ (b, gain),
                                             juce::Decibels::decibelsToGain (gain))->getMagnitudeForFrequency (hz, fs);
    }

    // The low-pass goes through the EQ's own clamp, so both sides use the same cutoff.
    return magnitude * Coeffs::makeLowPass (fs, PostCabEq::clampLowPass (c.lowPassHz, fs), 0.707f)->getMagnitudeForFrequency (hz, fs);
}

/** Runs an impulse through a prepared, settled EQ and returns its response at a frequency. */
struct MeasuredEq
{
    PostCabEq eq;
    std::atomic<bool> dirty { true };
    std::vector<float> impulseResponse;

    // The measurement happens in the constructor: prepare, then the first coefficients, then the
    // impulse in blocks of 512, the size given to prepare. 32768 samples are exactly 64 such
    // blocks.
    MeasuredEq (const PostCabEq::Controls& controls, double fs, int channels)
    {
        constexpr int length = 1 << 15;
        eq.prepare (fs, 512, controls, false);
        eq.updateCoefficients (1, true, controls, dirty);

        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        // Both channels get the impulse, but process handles only the number of channels it is
        // told, and channel 0 is the one read back.
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);

        for (int start = 0; start < length; start += 512)
        {
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, start, 512);
            eq.process (piece, 512, channels, controls, dirty);
        }

        impulseResponse.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    }

    // Evaluates the Fourier sum of the impulse response at one frequency, so hz need not fall on
    // an FFT bin. The result is only as good as the response is long: its tail must have died away
    // within the 32768 samples.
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
    // Every band shaped, and bands at 0 dB between shaped ones (those are left out of the chain).
    const std::array<float, PostCabEq::numBands> gainSets[] = {
        { 6.0f, -4.0f, 12.0f, -12.0f, 3.0f, -7.5f, 9.0f, -2.0f },
        { 0.0f, -4.0f, 0.0f, 0.0f, 3.0f, 0.0f, 9.0f, 0.0f },
    };

    for (const auto& gains : gainSets)
    {
        // New controls for each gain set, so that nothing carries over between the two.
        PostCabEq::Controls controls;
        controls.highPassHz = 120.0f;
        controls.lowPassHz = 7000.0f;
        controls.bandDb = gains;

        for (const int channels : { 1, 2 })
        {
            const MeasuredEq measured (controls, rate, channels);

            for (const double hz : { 40.0, 60.0, 125.0, 250.0, 500.0, 700.0, 1000.0, 2000.0, 3000.0, 4000.0, 8000.0, 12000.0 })
            {
                // Compared in decibels, so the 0.05 tolerance is equally strict in deep cuts and
                // in boosts.
                const auto want = juce::Decibels::gainToDecibels (designedMagnitude (controls, rate, hz));
                const auto got = juce::Decibels::gainToDecibels (measured.magnitudeAt (hz, rate));
                EXPECT_NEAR (got, want, 0.05) << hz << " Hz, " << channels << " channel(s), band 1 at " << gains[0];
            }
        }
    }
}

// The stereo set runs both channels side by side in vector lanes, the mono set one channel in
// scalars: each stereo channel must equal the mono set fed that channel, bit for bit, also while
// a band rings out after returning to 0 dB and across non-finite samples.
TEST (PostCabEq, StereoLanesGiveTheMonoChainsBits)
{
    struct Case { double sampleRate; int blockSize; bool shaped; };
    // Block sizes that are not a multiple of the usual vector widths, such as 13, also exercise
    // leftover samples; with 13 the last block holds only 24000 - 1846 * 13 = 2 samples.
    const Case cases[] = { { 44100.0, 13, false }, { 44100.0, 512, true }, { 96000.0, 100, true }, { 96000.0, 64, false } };

    for (const auto& c : cases)
    {
        PostCabEq::Controls controls;

        if (c.shaped)
            controls.bandDb = { 3.0f, -2.0f, 4.5f, -6.0f, 1.5f, 2.0f, -3.0f, 5.0f };

        PostCabEq eqs[3]; // the stereo set, then a mono set per channel
        // Each EQ has a flag of its own, so what one does to it cannot reach the others.
        std::atomic<bool> dirty[3] { { true }, { true }, { true } };

        for (int e = 0; e < 3; ++e)
        {
            eqs[e].prepare (c.sampleRate, 512, controls, false);
            eqs[e].updateCoefficients (1, true, controls, dirty[e]);
        }

        constexpr int length = 24000;
        juce::AudioBuffer<float> input (2, length);
        juce::Random random (11);

        // The channels get different noise at different levels, so swapped or mixed lanes show up
        // in the comparison.
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample (ch, i, (random.nextFloat() - 0.5f) * (ch == 0 ? 1.0f : 0.7f));

        // One bad sample per channel, 100 samples apart and before the copies are made, so the
        // stereo and mono sets meet the same values at the same place.
        input.setSample (0, 15000, std::numeric_limits<float>::quiet_NaN());
        input.setSample (1, 15100, std::numeric_limits<float>::infinity());

        juce::AudioBuffer<float> both (input), left (1, length), right (1, length);
        left.copyFrom (0, 0, input, 0, 0, length);
        right.copyFrom (0, 0, input, 1, 0, length);

        for (int start = 0; start < length; start += c.blockSize)
        {
            const int n = std::min (c.blockSize, length - start);

            // Blocks start at multiples of the block size, so this window holds exactly one start:
            // 4004 for blocks of 13, 4096 for blocks of 512. The three EQs share the controls and
            // see the change in the same block.
            if (start >= 4000 && start < 4000 + c.blockSize)
                controls.bandDb[2] = 9.0f;

            if (start >= 6000 && start < 6000 + c.blockSize)
                controls.bandDb[2] = 0.0f; // rings out, then leaves the chain

            juce::AudioBuffer<float> b (both.getArrayOfWritePointers(), 2, start, n);
            juce::AudioBuffer<float> l (left.getArrayOfWritePointers(), 1, start, n);
            juce::AudioBuffer<float> r (right.getArrayOfWritePointers(), 1, start, n);
            eqs[0].process (b, n, 2, controls, dirty[0]);
            eqs[1].process (l, n, 1, controls, dirty[1]);
            eqs[2].process (r, n, 1, controls, dirty[2]);
        }

        for (int i = 0; i < length; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto a = both.getSample (ch, i), b = (ch == 0 ? left : right).getSample (0, i);
                // memcmp also tells 0 from -0, which == would not. Two NaNs may differ in their
                // bits, so they count as equal.
                ASSERT_TRUE (std::memcmp (&a, &b, sizeof (a)) == 0 || (std::isnan (a) && std::isnan (b)))
                    << c.sampleRate << " Hz, blocks of " << c.blockSize << ", channel " << ch << ", sample " << i;
            }
        }
    }
}

// Gains between 0 and 12 dB move the Q evenly: band 0 goes from 0.707 to 0.6, so 6 dB gives the
// midpoint 0.6535. Cuts narrow the band instead, to 0.9 at -12 dB.
TEST (PostCabEq, BandWidthsFollowTheGain)
{
    struct Row { int band; float gain; float q; };
    const Row rows[] = {
        { 0, 12.0f, 0.6f },  { 0, -12.0f, 0.9f }, { 0, 0.0f, 0.707f }, { 0, 6.0f, 0.6535f },
        { 4, 12.0f, 0.85f }, { 4, -12.0f, 1.25f }, { 7, -24.0f, 0.98f }, { 3, -6.0f, 0.9f },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (PostCabEq::bandQ (row.band, row.gain), row.q, 1.0e-5f) << row.band << " at " << row.gain;
}

// The rows show three limits: 18000 Hz at 44.1 kHz, 14400 Hz at 32 kHz, which is 0.45 of the
// sample rate, and a floor of 1000 Hz.
TEST (PostCabEq, LowPassStaysBelowNyquist)
{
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
        // Blocks 5 to 12 are 7 * 64 = 448 samples, so the bypass is reversed before its fade of
        // 1104 samples can finish.
        if (block == 5)
            eq.setBypassed (true);

        if (block == 12) // reverse the fade half-way
            eq.setBypassed (false);

        juce::AudioBuffer<float> buffer (1, 64);

        // The phase runs on across blocks; restarting it would put a step into the input itself.
        for (int i = 0; i < 64; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 100.0 / rate)
            buffer.setSample (0, i, 0.1f * (float) std::sin (phase));

        eq.process (buffer, 64, 1, loud, dirty);

        for (int i = 0; i < 64; ++i)
        {
            const auto x = buffer.getSample (0, i);
            // previous also carries over, so jumps at block borders are measured too.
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
    // Starts bypassed with flat controls; the boost arrives only through process while the EQ is
    // out of the path.
    eq.prepare (rate, 64, flat, true);
    eq.updateCoefficients (1, true, flat, dirty);

    juce::AudioBuffer<float> buffer (1, 64);

    for (int block = 0; block < 100; ++block)
    {
        // process works in place, so the block is cleared again before each pass.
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

        // The first 101 blocks are 6464 samples, far beyond the fade, so the peak comes from the
        // settled output. A 1 kHz tone has 48 samples a cycle, so the highest sample lies within
        // 0.02 dB of the true peak.
        if (block > 100)
            peak = juce::jmax (peak, (double) buffer.getMagnitude (0, 0, 64));
    }

    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak / 0.1), 12.0, 0.3);
}
} // namespace
