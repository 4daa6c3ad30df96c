/*
 * Compares the impulse responses of the engine's tone filters with those of chains of JUCE filters
 * designed from the expected frequencies, Qs and gains. Each test turns knob values into decibels,
 * builds the reference chain, sends a unit impulse through a newly prepared stack or equaliser and
 * compares the two sample by sample. The knobs are held still throughout, so each filter under
 * test is linear and time-invariant and its impulse response describes it fully. The remaining
 * checks cover where the mid peak runs and the exact normalisation of the coefficients.
 */
#include "DSP/Amp/PresenceDepthEq.h"
#include "DSP/Amp/ToneStack7170.h"
#include "DSP/Amp/ToneStack777.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Makers = juce::dsp::IIR::ArrayCoefficients<float>;

// Also the block size given to prepare and the length of the knob curves, so a whole response fits
// in one block. Changing it changes all three together.
constexpr size_t impulseLength = 2048;

float gainOf (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

/** The response of a chain of JUCE filters built with its own makers: the oracle. */
std::vector<float> referenceResponse (const std::vector<std::array<float, 6>>& designs)
{
    std::vector<juce::dsp::IIR::Filter<float>> filters;

    // The filter keeps its coefficients in a reference-counted pointer, which takes ownership of
    // the object created here.
    for (const auto& d : designs)
        filters.emplace_back (new juce::dsp::IIR::Coefficients<float> (d));

    std::vector<float> x (impulseLength, 0.0f);
    x[0] = 1.0f;

    // Each filter runs over the whole buffer before the next one starts. This equals a
    // sample-by-sample cascade because every filter has its own state.
    for (auto& f : filters)
        for (auto& s : x)
            s = f.processSample (s);

    return x;
}

/** Knob curves that stay put at the given values. */
struct Knobs
{
    // The curves must be prepared before they are settled, and advanced by a full block before a
    // stack reads them. The 48 kHz rate need not match the stack's, because a settled curve has
    // the same value at every sample.
    Knobs (float bass, float mid, float treble)
    {
        for (auto* r : { &b, &m, &t })
            r->prepare (48000.0, 0.023f, impulseLength);

        b.settleAt (bass);
        m.settleAt (mid);
        t.settleAt (treble);

        for (auto* r : { &b, &m, &t })
            r->advance (impulseLength);
    }

    // With still knobs the flag must not alter the sound, so the stack tests demand the same
    // response for both of its values.
    ToneCurves curves (bool perSample) const { return { b, m, t, perSample }; }

    RampCurve b, m, t;
};

// The callable must process the block in place, and its filters must start with cleared state, or
// the tail of an earlier signal would be added to the response.
template <typename Process>
std::vector<float> impulseThrough (Process&& process)
{
    std::vector<float> x (impulseLength, 0.0f);
    x[0] = 1.0f;
    float* channels[] = { x.data() };
    process (juce::dsp::AudioBlock<float> (channels, 1, impulseLength));
    return x;
}

// The tolerance is absolute, and actual must be at least as long as expected. A failed ASSERT
// leaves only this function, so the caller goes on to its next combination.
void expectSameResponse (const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], 2.0e-5f) << what << ", sample " << i;
}

struct KnobRow
{
    float bass, mid, treble;
};

// The 7170 curves change slope at 5, so the rows include 5 itself, values just either side of it
// (4.99 and 5.01) and both ends of the range.
const KnobRow knobRows[] = { { 5.0f, 5.0f, 5.0f }, { 0.0f, 0.0f, 0.0f },   { 10.0f, 10.0f, 10.0f },
                             { 2.5f, 7.5f, 4.0f }, { 4.99f, 5.0f, 5.01f }, { 7.0f, 1.0f, 9.0f } };

// The 7170 stack: bass cut and boost shelves after stage 2, then (with the fixed voicing values)
// the wide treble peak, the bass peak, the treble filter and the mid peak after the post filters.
TEST (ToneStackDesign, The7170StackMatchesJucesMakers)
{
    for (const double rate : { 44100.0, 96000.0 })
        for (const int trebleMode : { 0, 1 })
            for (const auto& k : knobRows)
                for (const bool perSample : { false, true })
                {
                    const auto a = k.bass, b = k.mid, c = k.treble;
                    // Only one of the two shelves is active at a time; the other has a gain of 0
                    // dB. Bass 2.5 gives a cut of -9 dB, no boost and a peak of -3 dB, while bass
                    // 7 gives no cut, a boost of 3.2 dB and a peak of 1.6 dB.
                    const auto cut = a < 5.0f ? 3.6f * a - 18.0f : 0.0f;
                    const auto boost = a < 5.0f ? 0.0f : 1.6f * (a - 5.0f);
                    const auto bassPeak = a < 5.0f ? 1.2f * a - 6.0f : 0.8f * (a - 5.0f);
                    // The mid peak also changes frequency at 5: mid 1 gives -3.84 dB at 400 Hz and
                    // mid 7.5 gives 2 dB at 700 Hz.
                    const auto midDb = b < 5.0f ? 0.96f * b - 4.8f : 0.8f * (b - 5.0f);
                    const auto trebleDb = c <= 5.0f ? 0.4f * c - 2.0f : 0.576f * (c - 5.0f);
                    // The treble mode changes the filter's type as well as its frequency, but both
                    // types share the gain curve: treble 4 gives -0.4 dB and treble 9 gives about
                    // 2.3 dB.
                    const auto treble = trebleMode == 1
                                            ? Makers::makeHighShelf (rate, 2300.0f, 0.707f, gainOf (trebleDb))
                                            : Makers::makePeakFilter (rate, 3200.0f, 0.4f, gainOf (trebleDb));
                    const auto expected = referenceResponse (
                        { Makers::makeLowShelf (rate, 200.0f, 0.7f, gainOf (cut)),
                          Makers::makeLowShelf (rate, 120.0f, 0.5f, gainOf (boost)),
                          Makers::makePeakFilter (rate, 6200.0f, 0.2f, gainOf (0.855f * c - 4.5f)),
                          Makers::makePeakFilter (rate, 70.0f, 0.9f, gainOf (bassPeak)), treble,
                          Makers::makePeakFilter (rate, b < 5.0f ? 400.0f : 700.0f, 0.6f, gainOf (midDb)) });

                    ToneStack7170 stack;
                    stack.prepare ({ rate, (juce::uint32) impulseLength, 1 });
                    // At position 4 the mid peak belongs to processBack, so the two calls below
                    // cover the whole stack without processMidAt.
                    stack.setLayout (4, trebleMode);
                    const Knobs knobs (a, b, c);
                    const auto actual = impulseThrough (
                        [&] (juce::dsp::AudioBlock<float> block)
                        {
                            stack.processFront (block, knobs.curves (perSample));
                            stack.processBack (block, knobs.curves (perSample));
                        });

                    expectSameResponse (actual, expected, "7170 stack");
                }
}

TEST (ToneStackDesign, The7170MidPeakMovesAlongTheVoicingPositions)
{
    // Mid 2 gives -2.88 dB. The gain must not be 0 dB, or a mid peak that ran would leave the
    // impulse unchanged and go uncounted.
    const Knobs knobs (5.0f, 2.0f, 5.0f);

    for (int position = 0; position <= 4; ++position)
    {
        ToneStack7170 stack;
        stack.prepare ({ 48000.0, (juce::uint32) impulseLength, 1 });
        stack.setLayout (position, 0);
        EXPECT_EQ (stack.getMidPosition(), position);

        int ran = 0;

        for (int at = 1; at <= 3; ++at)
        {
            const auto out = impulseThrough ([&] (juce::dsp::AudioBlock<float> block)
                                             { stack.processMidAt (at, block, knobs.curves (false)); });
            // An untouched impulse is zero from its second sample on, so a non-zero out[1] shows
            // that the filter ran in this call.
            ran += out[1] != 0.0f ? 1 : 0;
        }

        // Positions 1 to 3 must run the peak in exactly one of the three calls, and positions 0
        // and 4 in none of them.
        EXPECT_EQ (ran, position >= 1 && position <= 3 ? 1 : 0) << "position " << position;
    }

    // An out-of-range position is limited to 4, and setLayout works here without a prior prepare.
    ToneStack7170 clamped;
    clamped.setLayout (9, 5);
    EXPECT_EQ (clamped.getMidPosition(), 4);
}

TEST (ToneStackDesign, The777StackMatchesJucesMakers)
{
    for (const double rate : { 44100.0, 96000.0 })
        for (const auto& k : knobRows)
            for (const bool perSample : { false, true })
            {
                // These gains are single straight lines with no change of slope at 5. With all
                // knobs at 5 the bass is at -2 dB, the mid at -5 dB and the treble at 0 dB.
                const auto expected = referenceResponse (
                    { Makers::makeLowShelf (rate, 150.0f, 0.7f, gainOf (2.8f * k.bass - 16.0f)),
                      Makers::makePeakFilter (rate, 600.0f, 0.6f, gainOf (3.0f * k.mid - 20.0f)),
                      Makers::makeHighShelf (rate, 2500.0f, 0.7f, gainOf (2.4f * k.treble - 12.0f)) });

                ToneStack777 stack;
                stack.prepare ({ rate, (juce::uint32) impulseLength, 1 });
                const Knobs knobs (k.bass, k.mid, k.treble);
                const auto actual = impulseThrough ([&] (juce::dsp::AudioBlock<float> block)
                                                    { stack.process (block, knobs.curves (perSample)); });

                expectSameResponse (actual, expected, "777 stack");
            }
}

// Presence and depth with the table's numbers: frequency, Q and gain of each peak for a presence
// pv, a depth dv and a power type p (0 = EL84, 1 = 6L6).
TEST (ToneStackDesign, PresenceAndDepthMatchJucesMakers)
{
    struct Peak
    {
        float hz, q, db;
    };
    struct Row
    {
        float pv, dv, p;
        bool use7170;
        Peak depthLow, presence, notch, high;
        float depthDb;
    };
    // The last row has p halfway, so its frequencies and Qs lie midway between the two power
    // types: 108 Hz between 123 and 93, for example. Presence 0 leaves the last three peaks flat,
    // so those rows test the depth alone. Depth 10 gives 12 dB for the EL84 but 6 dB for the 6L6,
    // which already has 6 dB at depth 5 in the first row.
    const Row rows[] = {
        { 10.0f,
          5.0f,
          1.0f,
          true,
          { 93.0f, 0.6f, 6.0f },
          { 6750.0f, 0.6f, 18.0f },
          { 5500.0f, 5.0f, -5.0f },
          { 2500.0f, 0.5f, 2.0f },
          5.5f },
        { 0.0f,
          10.0f,
          0.0f,
          false,
          { 123.0f, 0.5f, 12.0f },
          { 5000.0f, 0.7f, 0.0f },
          { 3800.0f, 3.0f, 0.0f },
          { 2500.0f, 0.5f, 0.0f },
          11.0f },
        { 0.0f,
          10.0f,
          1.0f,
          false,
          { 93.0f, 0.6f, 6.0f },
          { 6750.0f, 0.6f, 0.0f },
          { 5500.0f, 5.0f, 0.0f },
          { 2500.0f, 0.5f, 0.0f },
          11.0f },
        { 7.0f,
          3.0f,
          0.5f,
          false,
          { 108.0f, 0.55f, 3.6f },
          { 5875.0f, 0.65f, 11.2f },
          { 4650.0f, 4.0f, -2.8f },
          { 2500.0f, 0.5f, 0.8f },
          3.3f },
    };

    for (const double rate : { 44100.0, 96000.0 })
        for (const auto& row : rows)
        {
            PresenceDepthEq eq;
            eq.prepare ({ rate, (juce::uint32) impulseLength, 1 });
            eq.update (row.pv, row.dv, row.p, row.use7170, rate);

            const auto peakOf = [rate] (const Peak& k)
            { return Makers::makePeakFilter (rate, k.hz, k.q, gainOf (k.db)); };
            const auto expected = referenceResponse (
                { peakOf (row.depthLow), peakOf (row.presence), peakOf (row.notch), peakOf (row.high) });
            expectSameResponse (impulseThrough ([&] (juce::dsp::AudioBlock<float> b) { eq.process (b); }), expected,
                                "presence and depth");

            // The expected response holds the 50 Hz peak alone, so a default-constructed filter
            // passed here must leave the signal as it is. That peak's gain is 1.1 dB per step of
            // depth, so depth 3 gives 3.3 dB.
            FilterDesign::Filter identity;
            const auto expectedDepth = referenceResponse ({ peakOf ({ 50.0f, 0.6f, row.depthDb }) });
            expectSameResponse (
                impulseThrough ([&] (juce::dsp::AudioBlock<float> b) { eq.processDepthPeak (b, identity); }),
                expectedDepth, "6L6 depth peak");
        }
}

// The engine's biquads take JUCE's designs normalised exactly as JUCE's coefficient object does.
TEST (ToneStackDesign, BiquadCoefficientsAreJucesNormalisedDesign)
{
    const auto design = Makers::makePeakFilter (48000.0, 1200.0f, 0.2f, gainOf (15.0f));
    FilterDesign::Filter biquad;
    biquad.setDesign (design);
    const juce::dsp::IIR::Coefficients<float> juceCoefficients (design);
    // The pointer refers to storage inside juceCoefficients, which must outlive it. JUCE divides
    // the design by a0 and does not store a0, leaving b0, b1, b2, a1 and a2 in that order.
    const auto* raw = juceCoefficients.getRawCoefficients();
    const auto ours = biquad.getCoefficients();

    // The comparison is exact, so even a different way of rounding the division by a0 would fail.
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ (ours[i], raw[i]) << i;
}
} // namespace
