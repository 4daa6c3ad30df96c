/*
 * Tests two halves of cabinet playback: the convolver that filters a stream in place, and the
 * preparation that turns a stored recording into the taps to convolve with. The convolver is
 * compared with a slow double-precision convolution computed here, then with itself under other
 * block sizes, after a reset and without taps. Preparation is compared with JUCE's own
 * convolution, and with small hand-made responses whose tap count and level follow from simple
 * arithmetic. Random signals come from fixed seeds, so a failure can be repeated.
 */
#include "DSP/Cabinet/CabConvolver.h"
#include "DSP/Cabinet/CabImpulseResponse.h"
#include "DSP/Cabinet/CabIrTestHelpers.h"
#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace
{
using Signal = std::vector<float>;

Signal noise (size_t length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    Signal x (length);

    for (auto& v : x)
        v = uniform (random);

    return x;
}

/** Decaying noise, as a cabinet's response is. */
Signal denseImpulse (size_t length, unsigned seed)
{
    auto h = noise (length, seed);

    // The envelope falls from 0.1 at the first tap to about 0.1 * e^-4 = 0.0018 at the last.
    for (size_t i = 0; i < length; ++i)
        h[i] *= 0.1f * std::exp (-4.0f * (float) i / (float) length);

    return h;
}

/** A long response with single taps on both sides of every stage's edges. */
Signal sparseImpulse (size_t length)
{
    Signal h (length, 0.0f);
    const size_t taps[] = { 0, 63, 64, 65, 1023, 1024, 1536, 8191, 8192, 32767, 32768, 65535, 65536, 98304 };
    float value = 0.5f;

    for (auto t : taps)
    {
        if (t < length)
            h[t] = value;

        // Outside the length check, so a position gets the same value in a response of any length:
        // 0.5 at 0, -0.4 at 63, 0.32 at 64.
        value = -0.8f * value;
    }

    // Makes the final tap non-zero, so losing the end of the response shows up as an error. Needs
    // a length of at least 1.
    h[length - 1] = 0.25f;
    return h;
}

/** The convolution in double precision, skipping zero taps. */
Signal directConvolution (const Signal& x, const Signal& h)
{
    std::vector<double> y (x.size(), 0.0);

    // Output stops at the input's length, so a tap at k is exercised only if x is longer than k.
    // Skipping zeros makes the 300000-tap case affordable: 15 passes over the input instead of
    // 300000.
    for (size_t k = 0; k < h.size(); ++k)
        if (h[k] != 0.0f)
            for (size_t n = k; n < x.size(); ++n)
                y[n] += (double) h[k] * (double) x[n - k];

    return { y.begin(), y.end() };
}

// Takes x by value because process() overwrites its buffer; the caller's signal stays usable as
// the reference input. Block sizes repeat in a cycle and the last block is shortened to what
// remains. The list must not be empty and its sizes must be positive, or the loop cannot advance.
Signal convolveInBlocks (CabConvolver& convolver, Signal x, const std::vector<int>& blockSizes)
{
    for (size_t start = 0, b = 0; start < x.size(); ++b)
    {
        const auto count = std::min ((size_t) blockSizes[b % blockSizes.size()], x.size() - start);
        convolver.process (x.data() + start, (int32_t) count);
        start += count;
    }

    return x;
}

// Peak error relative to the expected signal's RMS, so one limit fits loud and quiet responses.
// The expected signal must be neither empty nor all zero, and actual must be at least as long.
double worstErrorOverRms (const Signal& actual, const Signal& expected)
{
    double worst = 0.0, energy = 0.0;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        worst = std::max (worst, std::abs ((double) actual[i] - (double) expected[i]));
        energy += (double) expected[i] * expected[i];
    }

    return worst / std::sqrt (energy / (double) expected.size());
}
} // namespace

//==============================================================================
// Lengths on both sides of the head, the first stage's end and the later stages' thresholds.
TEST (CabConvolver, MatchesDirectConvolutionAtEveryLength)
{
    struct Case
    {
        size_t length;
        bool sparse;
    };

    const Case cases[] = {
        { 1, false }, { 2, false }, { 63, false }, { 64, false }, { 65, false }, { 127, false },
        { 1000, false }, { 1024, false }, { 1025, false }, { 1600, false }, { 9000, false },
        { 40000, true }, { 300000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        const auto h = c.sparse ? sparseImpulse (c.length) : denseImpulse (c.length, (unsigned) c.length);
        // The extra 3000 samples let even the last tap contribute: it is heard in the final 3001
        // outputs.
        const auto x = noise (c.length + 3000, 7);
        CabConvolver convolver (h.data(), (int32_t) h.size());

        EXPECT_EQ (convolver.getLength(), (int32_t) c.length);
        EXPECT_LT (worstErrorOverRms (convolveInBlocks (convolver, x, { 128 }), directConvolution (x, h)), 1.0e-5);
    }
}

TEST (CabConvolver, OutputDoesNotDependOnHowTheStreamIsCut)
{
    for (const auto& h : { denseImpulse (5000, 3), sparseImpulse (40000) })
    {
        const auto x = noise (50000, 11);
        CabConvolver whole (h.data(), (int32_t) h.size()), cut (h.data(), (int32_t) h.size());

        const auto reference = convolveInBlocks (whole, x, { (int) x.size() });
        // Compared exactly, without a tolerance: block boundaries may not change even the
        // rounding. The ten sizes add up to 5945, so 50000 samples take eight full cycles and part
        // of a ninth, whose 4096 block is cut to 591.
        EXPECT_EQ (convolveInBlocks (cut, x, { 1, 13, 700, 64, 63, 65, 128, 2, 813, 4096 }), reference);
    }
}

TEST (CabConvolver, ResetForgetsTheInput)
{
    const auto h = denseImpulse (3000, 5);
    const auto x = noise (6000, 9);
    CabConvolver used (h.data(), (int32_t) h.size()), fresh (h.data(), (int32_t) h.size());

    // The output is discarded; the run just fills the convolver's history. 4321 = 67 * 64 + 33, so
    // the reset comes partway through a block of 64.
    convolveInBlocks (used, noise (4321, 1), { 100 });
    used.reset();

    EXPECT_EQ (convolveInBlocks (used, x, { 128 }), convolveInBlocks (fresh, x, { 128 }));
}

TEST (CabConvolver, WithoutTapsItIsSilent)
{
    // Both ways of having no taps: default construction, and a null pointer despite a length of
    // 100. The noise must be overwritten with zeros, not passed through.
    for (auto* convolver : { new CabConvolver(), new CabConvolver (nullptr, 100) })
    {
        const auto y = convolveInBlocks (*convolver, noise (1000, 2), { 77 });
        // EXPECT rather than ASSERT, which would leave the function before the delete below.
        EXPECT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return v == 0.0f; }));
        delete convolver;
    }
}

TEST (CabConvolver, ProcessAllocatesNothing)
{
    const auto h = sparseImpulse (40000);
    CabConvolver convolver (h.data(), (int32_t) h.size());
    auto x = noise (20000, 4);

    // Counting starts once the convolver and the input exist, since building those does allocate.
    ScopedAllocationCounter counter;

    // Sizes run 1, 4, 13, 40, 121, 364, 75, ... and stay within 1 to 509. start must advance by
    // the old count before count changes.
    for (size_t start = 0, count = 1; start + count <= x.size(); start += count, count = count * 3 % 509 + 1)
        convolver.process (x.data() + start, (int32_t) count);

    convolver.reset();
    EXPECT_EQ (counter.count(), 0u);
}

//==============================================================================
// The taps must be what the previous convolution engine played at 48 kHz, or every factory
// preset's level trim would be off: an impulse through JUCE's convolution with the same options is
// the reference. At other rates they are the same taps times one gain, which keeps the cabinet's
// level where it is at 48 kHz (JUCE's normalisation alone does not; the level is tested on its own).
TEST (CabImpulseResponse, FactoryCabinetsSoundAsThroughJuceConvolution)
{
    const std::pair<int, double> cases[] = { { 1, 48000.0 }, { 2, 48000.0 }, { 1, 44100.0 }, { 24, 96000.0 }, { 17, 44100.0 } };
    juce::dsp::ConvolutionMessageQueue queue;

    for (const auto& [cab, hostRate] : cases)
    {
        SCOPED_TRACE (juce::String (cab) + " at " + juce::String (hostRate));
        const auto& entry = getFactoryCabCatalogue().at ((size_t) cab - 1);
        // A whole number of blocks (160 * 256), so the loop below never asks for a sub-block
        // beyond the buffer.
        constexpr int length = 40960, block = 256;

        juce::dsp::Convolution reference (queue);
        reference.loadImpulseResponse (entry.data, entry.size, juce::dsp::Convolution::Stereo::no,
                                       juce::dsp::Convolution::Trim::yes, 0, juce::dsp::Convolution::Normalise::yes);
        // Preparing after the load puts the response in place for the first block; loaded later,
        // it would arrive from the queue's background thread while the impulse is already playing.
        reference.prepare ({ hostRate, (juce::uint32) block, 1 });
        reference.reset();

        juce::AudioBuffer<float> expected (1, length);
        expected.clear();
        expected.setSample (0, 0, 1.0f);

        for (int start = 0; start < length; start += block)
        {
            juce::dsp::AudioBlock<float> all (expected);
            auto part = all.getSubBlock ((size_t) start, (size_t) block);
            reference.process (juce::dsp::ProcessContextReplacing<float> (part));
        }

        const auto decoded = CabImpulseResponse::decode (entry.data, entry.size);
        const auto taps = CabImpulseResponse::prepare (decoded.samples.getReadPointer (0),
                                                       decoded.samples.getNumSamples(), decoded.sampleRate, hostRate);

        ASSERT_EQ ((int) taps.size(), reference.getCurrentIRSize());
        // Leaves samples after the last tap, where the comparison below demands silence.
        ASSERT_LT (taps.size(), (size_t) length);

        // One gain apart at other rates; 1 at 48 kHz.
        double cross = 0.0, square = 0.0;

        for (int i = 0; i < (int) taps.size(); ++i)
        {
            cross += (double) taps[(size_t) i] * expected.getSample (0, i);
            square += (double) expected.getSample (0, i) * expected.getSample (0, i);
        }

        // cross / square is the least-squares gain from JUCE's response to the taps. Fitting it
        // checks the shape alone, while the fixed 1 at 48 kHz checks the level too.
        const auto rateScale = hostRate == 48000.0 ? 1.0f : (float) (cross / square);

        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (i < (int) taps.size() ? taps[(size_t) i] : 0.0f, expected.getSample (0, i) * rateScale, 2.0e-6f) << i;
    }
}

// What trims to one tap is a pure gain: the normalised level with the response's sign, neither
// resampled nor scaled with the rate.
TEST (CabImpulseResponse, OneTapIsAGainAtEveryRate)
{
    struct Case
    {
        Signal samples;
        double sourceRate, hostRate;
        float tap;
    };

    Signal afterSilence (2048, 0.0f), quiet (3, 0.0f), unitImpulse (2048, 0.0f);
    afterSilence[700] = -0.9f;
    // Just above the -80 dB trim threshold of 1.0e-4, so it counts as a tap.
    quiet[1] = 2.0e-4f;
    unitImpulse[0] = 0.9f;

    // The input's size cancels out: 0.9 and 2.0e-4 both give 0.125.
    const Case cases[] = {
        { unitImpulse, 48000.0, 48000.0, 0.125f },   { unitImpulse, 48000.0, 44100.0, 0.125f },
        { unitImpulse, 48000.0, 96000.0, 0.125f },   { afterSilence, 44100.0, 44100.0, -0.125f },
        { afterSilence, 96000.0, 48000.0, -0.125f }, { quiet, 44100.0, 96000.0, 0.125f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sourceRate << " -> " << c.hostRate << ", " << c.samples.size() << " samples");
        const auto taps = CabImpulseResponse::prepare (c.samples.data(), (int) c.samples.size(), c.sourceRate, c.hostRate);
        ASSERT_EQ (taps.size(), 1u);
        EXPECT_FLOAT_EQ (taps[0], c.tap);
    }
}

TEST (CabImpulseResponse, TrimsNormalisesAndRefusesWhatIsNotAResponse)
{
    Signal padded (100, 0.0f);
    padded[10] = 0.5f;
    padded[20] = -0.5f;
    padded[30] = 0.5e-4f; // below -80 dB: trimmed with the silence after it

    const auto taps = CabImpulseResponse::prepare (padded.data(), (int) padded.size(), 48000.0, 48000.0);
    // Samples 10 to 20 inclusive.
    ASSERT_EQ (taps.size(), 11u);
    // The energy is 0.25 + 0.25 = 0.5, so each tap becomes 0.5 * 0.125 / 0.7071 = 0.0884 in size.
    EXPECT_NEAR (taps.front(), 0.5f * 0.125f / std::sqrt (0.5f), 1.0e-6f);
    EXPECT_NEAR (taps.back(), -0.5f * 0.125f / std::sqrt (0.5f), 1.0e-6f);

    const auto resampled = CabImpulseResponse::prepare (padded.data(), (int) padded.size(), 44100.0, 96000.0);
    // 23.95 rounds to 24. Trimming comes before resampling; all 100 samples would have given 218.
    EXPECT_EQ (resampled.size(), (size_t) juce::roundToInt (11 * 96000.0 / 44100.0));

    // Non-zero throughout, but at -120 dB it is under the threshold and counts as silence.
    const Signal silent (500, 1.0e-6f);
    EXPECT_FALSE (CabImpulseResponse::isAudible (silent.data(), (int) silent.size()));
    EXPECT_TRUE (CabImpulseResponse::prepare (silent.data(), (int) silent.size(), 48000.0, 48000.0).empty());

    // Two taps at 96 kHz come out as one at 44.1 kHz: still a response.
    const Signal pair { 0.5f, 0.25f };
    // 2 * 44100 / 96000 = 0.92, which rounds to 1 and not down to an empty response.
    EXPECT_EQ (CabImpulseResponse::prepare (pair.data(), (int) pair.size(), 96000.0, 44100.0).size(), 1u);

    // A source rate of zero gives no usable ratio, so the result is empty even though the samples
    // are audible.
    EXPECT_TRUE (CabImpulseResponse::prepare (padded.data(), (int) padded.size(), 0.0, 48000.0).empty());

    // Begins like a WAV header but has no valid chunks after it; decoding must yield zero samples,
    // as it does for null data.
    const char notAudio[] = "RIFF....WAVEjunk";
    EXPECT_EQ (CabImpulseResponse::decode (notAudio, sizeof (notAudio)).samples.getNumSamples(), 0);
    EXPECT_EQ (CabImpulseResponse::decode (nullptr, 0).samples.getNumSamples(), 0);
}
