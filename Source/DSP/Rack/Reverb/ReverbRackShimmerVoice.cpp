/*
 * Shifts the pitch of a signal by writing it, high-passed, into a delay line and reading it back
 * with two heads that sweep a short window half a sweep apart. Squared-sine weights fade each head
 * out before it jumps, and the weighted sum is scaled by the mix and low-passed. The single-sample
 * path does this in plain floats; the pair path runs two voices in the lanes of one register, on
 * local copies of phases and filter state that it writes back after its loop. Preparing comes
 * first, because window length and filter coefficients depend on the sample rate.
 */
#include "DSP/Rack/Reverb/ReverbRackShimmerVoice.h"

#include "DSP/Rack/Reverb/ReverbRackPrimitives.h"
#include "DSP/Rack/Reverb/ReverbRackSimd.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float butterworthResonance = 0.7071f;
// At 48 kHz this gives 5760 samples plus the guard, while the longest window of 90 ms needs 4320.
constexpr float lineSeconds = 0.12f; // longest window plus head room
constexpr int lineGuard = 64;
constexpr float defaultBandLowHz = 220.0f;
constexpr float defaultBandHighHz = 4800.0f;
constexpr float silentMix = 1.0e-5f;
constexpr float shortestWindowSamples = 16.0f;
// Keeps the crossfade's division finite should both weights ever vanish together.
constexpr float smallestWeightSum = 0.0001f;
} // namespace

// Only the coefficients change; s1 and s2 carry on, so a new cutoff does not restart the filter.
void ReverbRackShimmerVoice::Filter::setCutoffFrequency (float hz) noexcept
{
    cutoff = hz;
    update();
}

void ReverbRackShimmerVoice::Filter::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    update();
}

void ReverbRackShimmerVoice::Filter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
    update();
}

void ReverbRackShimmerVoice::Filter::update() noexcept
{
    // The tangent maps the cutoff onto the discrete filter and needs a cutoff below half the
    // sample rate. 1000 Hz at 44100 Hz with a resonance of 0.7071 gives g = 0.0714, R2 = 1.414 and
    // h = 0.904.
    g = (float) std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    R2 = (float) (1.0 / resonance);
    h = (float) (1.0 / (1.0 + R2 * g + g * g));
}

void ReverbRackShimmerVoice::setWindowMs (float ms) noexcept
{
    windowMs = std::clamp (ms, 16.0f, 90.0f);
    // 26 ms at 48 kHz becomes 1248 samples. The floor keeps the window longer than the two samples
    // the heads leave out of their sweep.
    windowSamples = std::max (shortestWindowSamples, (float) (sampleRate * windowMs / 1000.0));
}

void ReverbRackShimmerVoice::setBand (float lowHz, float highHz) noexcept
{
    const auto low = std::clamp (lowHz, 40.0f, 3000.0f);
    // The lower bound builds on the already limited low edge, so it is at most 3200 Hz and can
    // never pass the upper bound, which std::clamp requires.
    const auto high = std::clamp (highHz, low + 200.0f, 12000.0f);
    highPass.setCutoffFrequency (low);
    lowPass.setCutoffFrequency (high);
}

void ReverbRackShimmerVoice::setSemitones (float newSemitones) noexcept
{
    semitones = std::clamp (newSemitones, -12.0f, 12.0f);
    // Twelve semitones double the ratio: 12 gives 2, 0 gives 1 and -12 gives 0.5.
    ratio = std::pow (2.0f, semitones / 12.0f);
}

void ReverbRackShimmerVoice::setMix (float newMix) noexcept
{
    mix = std::clamp (newMix, 0.0f, 1.0f);
}

void ReverbRackShimmerVoice::prepare (double newSampleRate)
{
    // The rate is a divisor in the filters' coefficients, so it must not be zero or negative.
    sampleRate = std::max (newSampleRate, 1.0);

    line.setMaximumDelayInSamples ((int) std::ceil (sampleRate * lineSeconds) + lineGuard);
    line.prepare (1);

    highPass.setHighPass (true);
    highPass.setResonance (butterworthResonance);
    highPass.prepare (sampleRate);
    lowPass.setHighPass (false);
    lowPass.setResonance (butterworthResonance);
    lowPass.prepare (sampleRate);

    setSemitones (12.0f);
    // Converts the window already chosen to samples at the new rate. Pitch, band and mix return to
    // their defaults here instead, so a caller's own values for those have to be set after
    // prepare.
    setWindowMs (windowMs);
    setBand (defaultBandLowHz, defaultBandHighHz);
    reset();
    setMix (1.0f);
}

void ReverbRackShimmerVoice::reset() noexcept
{
    line.reset();
    highPass.reset();
    lowPass.reset();
    // Head A starts where its weight is 0 and head B where its weight is 1. The half-turn between
    // them must be kept, since the crossfade relies on it.
    phaseA = 0.0f;
    phaseB = 0.5f;
}

float ReverbRackShimmerVoice::headIncrement() const noexcept
{
    // Each head sweeps the window once per period; the sweep rate sets the pitch shift.
    const auto w = windowSamples;
    // For an octave up over 1248 samples the phase grows by 1/1248 per sample, so the delay
    // shrinks by almost one sample each time and the head moves through the recording at about
    // twice the speed.
    auto increment = std::min (std::max (std::abs (ratio - 1.0f) / w, 1.0f / (4.0f * w)), 0.25f);
    return ratio < 1.0f ? -increment : increment;
}

namespace
{
float wrapPhase (float phase) noexcept
{
    // Works for steps in both directions: 1.2 wraps to 0.2 and -0.1 to 0.9.
    const auto wrapped = phase - std::floor (phase);
    return wrapped >= 1.0f ? 0.0f : wrapped; // a tiny negative phase must not round up to 1
}
} // namespace

float ReverbRackShimmerVoice::process (float x) noexcept
{
    // A single NaN or infinity would otherwise lodge in the recursive filter state and spoil later
    // samples too.
    if (! std::isfinite (x))
        x = 0.0f;

    line.push (0, highPass.processSample (x));

    // Tested after the push, so a muted voice keeps recording and has recent input to read once
    // its mix rises. The phases and the output low pass stand still meanwhile.
    if (mix <= silentMix)
    {
        line.advance (0);
        return 0.0f;
    }

    const auto w = windowSamples;
    const auto increment = headIncrement();
    phaseA = wrapPhase (phaseA + increment);
    phaseB = wrapPhase (phaseB + increment);

    const auto span = std::max (w - 2.0f, 2.0f);
    // With a 1248-sample window and a ratio of 2, phase 0 reads 1247 samples back, 0.5 reads 624
    // and a phase near 1 about 1. Both heads must read before the line advances, so that they
    // share one reference position.
    const auto delayA = (ratio >= 1.0f ? 1.0f - phaseA : phaseA) * span + 1.0f;
    const auto delayB = (ratio >= 1.0f ? 1.0f - phaseB : phaseB) * span + 1.0f;

    const auto a = line.read (0, delayA);
    const auto b = line.read (0, delayB);
    line.advance (0);

    // sin^2 windows: each head is silent where it jumps back across the window.
    const auto sinA = reverbPrimitives::sine (juce::MathConstants<float>::pi * phaseA);
    const auto sinB = reverbPrimitives::sine (juce::MathConstants<float>::pi * phaseB);
    const auto weightA = sinA * sinA;
    const auto weightB = sinB * sinB;
    // Half a turn apart, the weights are sin^2 and cos^2 and add up to 1: phase 0.1 gives about
    // 0.095 and 0.905. The mix is applied ahead of the low pass, which therefore also rounds off
    // steps in level.
    const auto y = (weightA * a + weightB * b) / std::max (weightA + weightB, smallestWeightSum) * mix;

    return lowPass.processSample (y);
}

void ReverbRackShimmerVoice::process (const float* in, float* out, int n) noexcept
{
    for (int k = 0; k < n; ++k)
        out[k] = process (in[k]);
}

#if REVERB_PRIMITIVES_USE_SSE

void ReverbRackShimmerVoice::processPair (ReverbRackShimmerVoice& first, ReverbRackShimmerVoice& second, const float* firstIn,
                                          const float* secondIn, float* firstOut, float* secondOut, int n) noexcept
{
    namespace simd = reverbSimd;
    using simd::add;
    using simd::mul;
    using simd::splat;
    using simd::sub;
    using simd::Vec;

    // A silent voice takes its own shortcut through each sample.
    if (first.mix <= silentMix || second.mix <= silentMix)
    {
        // Here the first voice writes its whole block before the second reads anything, so
        // firstOut may be firstIn but must not overlap secondIn.
        first.process (firstIn, firstOut, n);
        second.process (secondIn, secondOut, n);
        return;
    }

    // Filters: the first voice in lane 0, the second in lane 1. Heads: the first voice's A and B,
    // then the second voice's.
    struct Lanes
    {
        // Lanes 2 and 3 have zero coefficients and zero state, so they contribute nothing.
        // Coefficients are copied once and hold for the whole block.
        Vec g, h, gR2, s1, s2;

        Lanes (const Filter& a, const Filter& b) noexcept
            : g (_mm_setr_ps (a.g, b.g, 0.0f, 0.0f)),
              h (_mm_setr_ps (a.h, b.h, 0.0f, 0.0f)),
              gR2 (_mm_setr_ps (a.g + a.R2, b.g + b.R2, 0.0f, 0.0f)),
              s1 (_mm_setr_ps (a.s1, b.s1, 0.0f, 0.0f)),
              s2 (_mm_setr_ps (a.s2, b.s2, 0.0f, 0.0f))
        {
        }

        /** Filter::processSample in both lanes; the high pass and the low pass of the step. */
        void step (Vec x, Vec& yHP, Vec& yLP) noexcept
        {
            // The operations follow the scalar filter's order, because regrouping them would
            // change the rounding and make the two paths differ.
            yHP = mul (h, sub (sub (x, mul (s1, gR2)), s2));
            const auto yBP = add (mul (yHP, g), s1);
            s1 = add (mul (yHP, g), yBP);
            yLP = add (mul (yBP, g), s2);
            s2 = add (mul (yBP, g), yLP);
        }

        void keep (Filter& a, Filter& b) const noexcept
        {
            alignas (16) float v[2][4];
            _mm_store_ps (v[0], s1);
            _mm_store_ps (v[1], s2);
            a.s1 = v[0][0];
            b.s1 = v[0][1];
            a.s2 = v[1][0];
            b.s2 = v[1][1];
        }
    };

    Lanes highPasses (first.highPass, second.highPass), lowPasses (first.lowPass, second.lowPass);

    const auto pair = [] (float a, float b) { return _mm_setr_ps (a, a, b, b); };
    const auto pairInts = [] (int a, int b) { return _mm_setr_epi32 (a, a, b, b); };
    const auto one = splat (1.0f);
    auto phase = _mm_setr_ps (first.phaseA, first.phaseB, second.phaseA, second.phaseB);
    const auto increment = pair (first.headIncrement(), second.headIncrement());
    const auto span = pair (std::max (first.windowSamples - 2.0f, 2.0f), std::max (second.windowSamples - 2.0f, 2.0f));
    const auto rising = _mm_cmpge_ps (pair (first.ratio, second.ratio), one);
    const auto mixes = pair (first.mix, second.mix);
    const auto longest = pair ((float) first.line.getMaximumDelayInSamples(), (float) second.line.getMaximumDelayInSamples());
    // The ring holds one sample more than its longest delay, and indexes wrap at this length.
    const auto size = pairInts (first.line.getMaximumDelayInSamples() + 1, second.line.getMaximumDelayInSamples() + 1);
    const float* data[2] { first.line.getChannelData (0), second.line.getChannelData (0) };
    const auto sign = splat (-0.0f);

    for (int k = 0; k < n; ++k)
    {
        // Input high pass and push.
        const auto x = _mm_setr_ps (firstIn[k], secondIn[k], 0.0f, 0.0f);
        Vec pushed, unused;
        // The mask zeroes non-finite inputs before they reach the filter state, as the scalar path
        // does.
        highPasses.step (_mm_and_ps (x, simd::finiteMask (x)), pushed, unused);
        first.line.push (0, _mm_cvtss_f32 (pushed));
        second.line.push (0, _mm_cvtss_f32 (_mm_shuffle_ps (pushed, pushed, _MM_SHUFFLE (1, 1, 1, 1))));

        // wrapPhase: x - floor (x), and 0 for a result that rounds up to 1.
        const auto advanced = add (phase, increment);
        // Truncation rounds towards zero, so negative values need one more step down to become a
        // floor: -0.3 truncates to 0, which is greater, so 1 is taken off and the wrapped phase is
        // 0.7.
        auto whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (advanced));
        whole = sub (whole, _mm_and_ps (_mm_cmpgt_ps (whole, advanced), one));
        // Copying the sign bit matters for -0, whose floor is -0 as well; the difference is then
        // +0, as with std::floor.
        const auto wrapped = sub (advanced, _mm_or_ps (whole, _mm_and_ps (advanced, sign)));
        phase = _mm_andnot_ps (_mm_cmpge_ps (wrapped, one), wrapped);

        // The heads' linear reads (ReverbRackDelayLine::read at the heads' delays).
        const auto swept = _mm_or_ps (_mm_and_ps (rising, sub (one, phase)), _mm_andnot_ps (rising, phase));
        const auto delay = _mm_max_ps (_mm_setzero_ps(), _mm_min_ps (longest, add (mul (swept, span), one)));
        const auto delayWhole = _mm_cvttps_epi32 (delay);
        const auto fraction = sub (delay, _mm_cvtepi32_ps (delayWhole));
        const auto readPosition = pairInts (first.line.getReadPosition (0), second.line.getReadPosition (0));
        auto i1 = _mm_add_epi32 (readPosition, delayWhole);
        // One conditional subtraction is enough, as position and delay are each below the ring's
        // length. With a length of 5825, position 5820 and delay 10 give 5830, which wraps to 5.
        // The neighbour needs its own wrap, for when i1 is the last index.
        i1 = _mm_sub_epi32 (i1, _mm_andnot_si128 (_mm_cmplt_epi32 (i1, size), size));
        auto i2 = _mm_add_epi32 (i1, _mm_set1_epi32 (1));
        i2 = _mm_sub_epi32 (i2, _mm_andnot_si128 (_mm_cmplt_epi32 (i2, size), size));

        alignas (16) int32_t at[8];
        _mm_store_si128 ((simd::Ints*) at, i1);
        _mm_store_si128 ((simd::Ints*) (at + 4), i2);
        const auto a = _mm_setr_ps (data[0][at[0]], data[0][at[1]], data[1][at[2]], data[1][at[3]]);
        const auto b = _mm_setr_ps (data[0][at[4]], data[0][at[5]], data[1][at[6]], data[1][at[7]]);
        // A delay of 10.25 takes three quarters of the sample at 10 and one quarter of the one at
        // 11.
        const auto value = add (a, mul (fraction, sub (b, a)));
        first.line.advance (0);
        second.line.advance (0);

        // sin^2 crossfade of each voice's two heads: lanes 0 and 2 take the sums of their pairs.
        const auto s = simd::sine (mul (splat (juce::MathConstants<float>::pi), phase));
        const auto weight = mul (s, s);
        const auto weighted = mul (weight, value);
        // Exchanges the two heads within each voice, so that adding a vector to its swapped self
        // leaves a voice's sum in both of its lanes.
        const auto swapped = [] (Vec v) { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)); };
        const auto sum = add (weighted, swapped (weighted));
        const auto weights = add (weight, swapped (weight));
        const auto heads = mul (_mm_div_ps (sum, _mm_max_ps (splat (smallestWeightSum), weights)), mixes);

        // Output low pass: the heads of lanes 0 and 2 into the filter lanes 0 and 1.
        Vec band, low;
        lowPasses.step (_mm_shuffle_ps (heads, heads, _MM_SHUFFLE (2, 2, 2, 0)), band, low);
        firstOut[k] = _mm_cvtss_f32 (low);
        secondOut[k] = _mm_cvtss_f32 (_mm_shuffle_ps (low, low, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    // Without this write-back the next block would resume from old filter state and jump at the
    // boundary; the phases below need it for the same reason.
    highPasses.keep (first.highPass, second.highPass);
    lowPasses.keep (first.lowPass, second.lowPass);

    alignas (16) float phases[4];
    _mm_store_ps (phases, phase);
    first.phaseA = phases[0];
    first.phaseB = phases[1];
    second.phaseA = phases[2];
    second.phaseB = phases[3];
}

#else

// Without SSE the voices simply run one after the other, under the same rule that firstOut must
// not overlap secondIn.
void ReverbRackShimmerVoice::processPair (ReverbRackShimmerVoice& first, ReverbRackShimmerVoice& second, const float* firstIn,
                                          const float* secondIn, float* firstOut, float* secondOut, int n) noexcept
{
    first.process (firstIn, firstOut, n);
    second.process (secondIn, secondOut, n);
}

#endif
