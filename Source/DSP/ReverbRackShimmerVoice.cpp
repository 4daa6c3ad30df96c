/*
 * High-passes each input sample into a short delay line, from which two heads half a sweep apart
 * read at a moving delay; their crossfaded sum, scaled by the mix, leaves through a low-pass. That
 * path runs one sample at a time, in chunks for one voice, or in chunks for two voices together.
 * All three share the filter states, line position and head phases, so one kind of call can follow
 * another. prepare comes before any processing, since it sizes the line and sets the rate that
 * turns the window into samples.
 */
#include "ReverbRackShimmerVoice.h"

#include "ReverbRackPrimitives.h"
#include "ReverbRackSimd.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float butterworthResonance = 0.7071f;
constexpr float lineSeconds = 0.12f; // longest window plus head room
constexpr int lineGuard = 64;
constexpr juce::uint32 filterBlockSize = 2048;
constexpr float defaultBandLowHz = 220.0f;
constexpr float defaultBandHighHz = 4800.0f;
// A mix at or below this, which is -100 dB, counts as silence: the heads and the low-pass are
// skipped.
constexpr float silentMix = 1.0e-5f;
// Keeps the divisor in headIncrement and the heads' span well above 0 at very low rates: at 100 Hz
// a 42 ms window would be 4.2 samples and becomes 16.
constexpr float shortestWindowSamples = 16.0f;
constexpr float smallestWeightSum = 0.0001f;
} // namespace

void ReverbRackShimmerVoice::setWindowMs (float ms) noexcept
{
    windowMs = std::clamp (ms, 16.0f, 90.0f);
    // The result depends on sampleRate, so prepare calls this again with the stored windowMs. At
    // 44.1 kHz, 42 ms gives 1852.2 samples; the fraction is kept.
    windowSamples = std::max (shortestWindowSamples, (float) (sampleRate * windowMs / 1000.0));
}

void ReverbRackShimmerVoice::setBand (float lowHz, float highHz) noexcept
{
    const auto low = std::clamp (lowHz, 40.0f, 3000.0f);
    // low is limited first because the lower bound of high builds on it: 3000 and 1000 become 3000
    // and 3200. With low at most 3000, low + 200 stays below 12000, as std::clamp requires.
    const auto high = std::clamp (highHz, low + 200.0f, 12000.0f);
    highPass.setCutoffFrequency (low);
    lowPass.setCutoffFrequency (high);
}

void ReverbRackShimmerVoice::setSemitones (float newSemitones) noexcept
{
    semitones = std::clamp (newSemitones, -12.0f, 12.0f);
    // Equal temperament: 12 semitones give 2, -12 give 0.5 and 0 gives 1.
    ratio = std::pow (2.0f, semitones / 12.0f);
}

void ReverbRackShimmerVoice::setMix (float newMix) noexcept
{
    mix = std::clamp (newMix, 0.0f, 1.0f);
}

void ReverbRackShimmerVoice::prepare (double newSampleRate)
{
    sampleRate = std::max (newSampleRate, 1.0);
    const juce::dsp::ProcessSpec spec { sampleRate, filterBlockSize, 1 };

    line.setMaximumDelayInSamples ((int) std::ceil (sampleRate * lineSeconds) + lineGuard);
    line.prepare (1);

    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    highPass.setResonance (butterworthResonance);
    highPass.prepare (spec);
    lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    lowPass.setResonance (butterworthResonance);
    lowPass.prepare (spec);

    // Pitch, band and mix go back to their defaults here, so a caller's own values have to be set
    // after prepare. Only the window survives, and it is converted again now that sampleRate is
    // known.
    setSemitones (12.0f);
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
    // The heads start half a sweep apart and then move by the same increment, so one is at full
    // weight while the other jumps. The values given to the setters are left alone.
    phaseA = 0.0f;
    phaseB = 0.5f;
}

float ReverbRackShimmerVoice::headIncrement() const noexcept
{
    // Each head sweeps the window once per period; the sweep rate sets the pitch shift.
    const auto w = windowSamples;
    // With ratio 2 and a window of 1852 samples the step is 1/1852, so the delay shrinks by almost
    // one sample per sample and a head reads about twice as fast as the line is written.
    auto increment = std::min (std::max (std::abs (ratio - 1.0f) / w, 1.0f / (4.0f * w)), 0.25f);
    return ratio < 1.0f ? -increment : increment;
}

namespace
{
float wrapPhase (float phase) noexcept
{
    const auto wrapped = phase - std::floor (phase);
    return wrapped >= 1.0f ? 0.0f : wrapped; // a tiny negative phase must not round up to 1
}

/** (wA a + wB b) / (wA + wB) with sin^2 windows: each head is silent where it jumps back across the window. */
float crossfadeHeads (float phaseA, float phaseB, float a, float b, float mix) noexcept
{
    const auto sinA = reverbPrimitives::sine (juce::MathConstants<float>::pi * phaseA);
    const auto sinB = reverbPrimitives::sine (juce::MathConstants<float>::pi * phaseB);
    // With phases half a sweep apart these are sin^2 and cos^2 of one angle and add up to about 1:
    // phases 0.25 and 0.75 weigh 0.5 each, phases 0 and 0.5 weigh 0 and 1.
    const auto weightA = sinA * sinA;
    const auto weightB = sinB * sinB;
    return (weightA * a + weightB * b) / std::max (weightA + weightB, smallestWeightSum) * mix;
}
} // namespace

float ReverbRackShimmerVoice::process (float x) noexcept
{
    // Has to come before the filter, whose recursive state would otherwise hold on to a NaN or
    // infinity.
    if (! std::isfinite (x))
        x = 0.0f;

    // The push comes before the mix test so that the line keeps filling while the voice is silent,
    // and the heads find recent input once the mix rises again. The phases and the low-pass stand
    // still meanwhile.
    line.push (0, highPass.processSample (0, x));

    if (mix <= silentMix)
    {
        line.advance (0);
        return 0.0f;
    }

    const auto w = windowSamples;
    const auto increment = headIncrement();
    phaseA = wrapPhase (phaseA + increment);
    phaseB = wrapPhase (phaseB + increment);

    // Together with the + 1 below, this keeps the delays between 1 and w - 1 samples: a window of
    // 16 gives a span of 14 and delays from 1 to 15.
    const auto span = std::max (w - 2.0f, 2.0f);
    const auto delayA = (ratio >= 1.0f ? 1.0f - phaseA : phaseA) * span + 1.0f;
    const auto delayB = (ratio >= 1.0f ? 1.0f - phaseB : phaseB) * span + 1.0f;

    const auto a = line.read (0, delayA);
    const auto b = line.read (0, delayB);
    line.advance (0);

    return lowPass.processSample (0, crossfadeHeads (phaseA, phaseB, a, b, mix));
}

// Cut into chunks because pushed and heads hold chunkSize values. The last chunk may be shorter,
// and n of 0 or less does nothing.
void ReverbRackShimmerVoice::process (const float* in, float* out, int n) noexcept
{
    for (int start = 0; start < n; start += chunkSize)
        processChunk (in + start, out + start, std::min (chunkSize, n - start));
}

// For example, a 90 ms window at 44.1 kHz is 3969 samples; a chunk of 64 raises that to 4037, well
// under the 5356 that prepare asks the line for. A silent voice is refused as well, because its
// phases must not move.
bool ReverbRackShimmerVoice::canRunChunk (int n) const noexcept
{
    // The heads read at most a window back. Pushing the whole chunk before its reads changes
    // nothing as long as no push of the chunk overwrites what an earlier read needs.
    return mix > silentMix && line.movesInStep (0) && windowSamples + (float) (n + 4) < (float) line.getMaximumDelayInSamples();
}

void ReverbRackShimmerVoice::processChunk (const float* in, float* out, int n) noexcept
{
    if (! canRunChunk (n))
    {
        // Gives the same result one sample at a time, and also covers the silent case: zeros out,
        // line still fed.
        for (int k = 0; k < n; ++k)
            out[k] = process (in[k]);

        return;
    }

    // The whole input chunk is consumed before the first output is written, which is what allows
    // in and out to be the same buffer.
    for (int k = 0; k < n; ++k)
        pushed[k] = highPass.processSample (0, std::isfinite (in[k]) ? in[k] : 0.0f);

    // The order is fixed: the reads need the chunk in the line, and they count from the read
    // position as it was before the chunk, so the advance comes last.
    line.pushBlock (0, pushed, n);
    readHeads (n);
    line.advance (0, n);

    for (int k = 0; k < n; ++k)
        out[k] = lowPass.processSample (0, heads[k]);
}

void ReverbRackShimmerVoice::readHeads (int n) noexcept
{
    // Ratio and window cannot change within a chunk, so the increment and span are computed once.
    const auto increment = headIncrement();
    const auto span = std::max (windowSamples - 2.0f, 2.0f);

    for (int k = 0; k < n; ++k)
    {
        phaseA = wrapPhase (phaseA + increment);
        phaseB = wrapPhase (phaseB + increment);
        // The same sweep as in process and readHeadPairs; a change to one has to be made in all
        // three, or the pitch would depend on the block size.
        const auto delayA = (ratio >= 1.0f ? 1.0f - phaseA : phaseA) * span + 1.0f;
        const auto delayB = (ratio >= 1.0f ? 1.0f - phaseB : phaseB) * span + 1.0f;
        // The read position does not move in this loop, so k tells the line how many rounds later
        // the read would have happened.
        const auto a = line.readAhead (0, line.tapFor (delayA), k);
        const auto b = line.readAhead (0, line.tapFor (delayB), k);
        heads[k] = crossfadeHeads (phaseA, phaseB, a, b, mix);
    }
}

// The voices must be two different objects, as each uses its own scratch arrays. firstOut must not
// overlap secondIn either: on the fallback path the first voice writes its output before the
// second reads its input.
void ReverbRackShimmerVoice::processPair (ReverbRackShimmerVoice& first, ReverbRackShimmerVoice& second, const float* firstIn,
                                          const float* secondIn, float* firstOut, float* secondOut, int n) noexcept
{
    for (int start = 0; start < n; start += chunkSize)
        processPairChunk (first, second, firstIn + start, secondIn + start, firstOut + start, secondOut + start,
                          std::min (chunkSize, n - start));
}

void ReverbRackShimmerVoice::processPairChunk (ReverbRackShimmerVoice& first, ReverbRackShimmerVoice& second, const float* firstIn,
                                               const float* secondIn, float* firstOut, float* secondOut, int n) noexcept
{
    if (! first.canRunChunk (n) || ! second.canRunChunk (n))
    {
        // One voice that cannot run in chunks sends both this way, but processChunk tests each
        // again, so the other still gets its block path.
        first.processChunk (firstIn, firstOut, n);
        second.processChunk (secondIn, secondOut, n);
        return;
    }

    // Each filter is one long chain of dependent steps; running two side by side overlaps them.
    for (int k = 0; k < n; ++k)
    {
        first.pushed[k] = first.highPass.processSample (0, std::isfinite (firstIn[k]) ? firstIn[k] : 0.0f);
        second.pushed[k] = second.highPass.processSample (0, std::isfinite (secondIn[k]) ? secondIn[k] : 0.0f);
    }

    first.line.pushBlock (0, first.pushed, n);
    second.line.pushBlock (0, second.pushed, n);
    readHeadPairs (first, second, n);
    first.line.advance (0, n);
    second.line.advance (0, n);

    for (int k = 0; k < n; ++k)
    {
        firstOut[k] = first.lowPass.processSample (0, first.heads[k]);
        secondOut[k] = second.lowPass.processSample (0, second.heads[k]);
    }
}

#if REVERB_PRIMITIVES_USE_SSE

// Does the work of readHeads for four heads at once; every step mirrors the scalar code.
void ReverbRackShimmerVoice::readHeadPairs (ReverbRackShimmerVoice& first, ReverbRackShimmerVoice& second, int n) noexcept
{
    namespace simd = reverbSimd;
    using simd::add;
    using simd::mul;
    using simd::splat;
    using simd::sub;

    // Lanes: the first voice's heads A and B, then the second voice's.
    const auto pair = [] (float a, float b) { return _mm_setr_ps (a, a, b, b); };
    const auto pairInts = [] (int a, int b) { return _mm_setr_epi32 (a, a, b, b); };
    const auto one = splat (1.0f);
    auto phase = _mm_setr_ps (first.phaseA, first.phaseB, second.phaseA, second.phaseB);
    const auto increment = pair (first.headIncrement(), second.headIncrement());
    const auto span = pair (std::max (first.windowSamples - 2.0f, 2.0f), std::max (second.windowSamples - 2.0f, 2.0f));
    const auto rising = _mm_cmpge_ps (pair (first.ratio, second.ratio), one);
    const auto mixes = pair (first.mix, second.mix);
    const auto longest = pair ((float) first.line.getMaximumDelayInSamples(), (float) second.line.getMaximumDelayInSamples());
    // Number of slots in each line, one more than its longest delay; indices wrap at this value.
    const auto size = pairInts (first.line.getMaximumDelayInSamples() + 1, second.line.getMaximumDelayInSamples() + 1);
    const auto readPosition = pairInts (first.line.getReadPosition (0), second.line.getReadPosition (0));
    const float* data[2] { first.line.getChannelData (0), second.line.getChannelData (0) };
    const auto sign = splat (-0.0f);

    for (int k = 0; k < n; ++k)
    {
        // wrapPhase: x - floor (x), and 0 for a result that rounds up to 1.
        const auto x = add (phase, increment);
        // Truncation rounds towards 0, so 1 is taken off where the result lies above x: -0.1
        // truncates to 0 and becomes -1, as floor gives.
        auto whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
        whole = sub (whole, _mm_and_ps (_mm_cmpgt_ps (whole, x), one));
        const auto wrapped = sub (x, _mm_or_ps (whole, _mm_and_ps (x, sign)));
        phase = _mm_andnot_ps (_mm_cmpge_ps (wrapped, one), wrapped);

        // The heads' delays and their linear reads, k rounds ahead of the read position.
        const auto swept = _mm_or_ps (_mm_and_ps (rising, sub (one, phase)), _mm_andnot_ps (rising, phase));
        const auto delay = _mm_max_ps (_mm_setzero_ps(), _mm_min_ps (longest, add (mul (swept, span), one)));
        const auto delayWhole = _mm_cvttps_epi32 (delay);
        const auto fraction = sub (delay, _mm_cvtepi32_ps (delayWhole));
        // Later rounds read from lower indices, hence minus k. With 5357 slots, read position 10,
        // k 20 and whole delay 5, the index is -5 and wraps to 5352. One correction each way is
        // enough, because k and the delay are both smaller than size.
        auto i1 = _mm_add_epi32 (_mm_sub_epi32 (readPosition, _mm_set1_epi32 (k)), delayWhole);
        i1 = _mm_add_epi32 (i1, _mm_and_si128 (_mm_cmplt_epi32 (i1, _mm_setzero_si128()), size));
        i1 = _mm_sub_epi32 (i1, _mm_andnot_si128 (_mm_cmplt_epi32 (i1, size), size));
        auto i2 = _mm_add_epi32 (i1, _mm_set1_epi32 (1));
        i2 = _mm_andnot_si128 (_mm_cmpeq_epi32 (i2, size), i2);

        // The lanes are loaded one by one through memory: 0 and 1 index the first voice's line, 2
        // and 3 the second's, and the upper half of the array holds the neighbours for the
        // interpolation.
        alignas (16) int32_t at[8];
        _mm_store_si128 ((simd::Ints*) at, i1);
        _mm_store_si128 ((simd::Ints*) (at + 4), i2);
        const auto a = _mm_setr_ps (data[0][at[0]], data[0][at[1]], data[1][at[2]], data[1][at[3]]);
        const auto b = _mm_setr_ps (data[0][at[4]], data[0][at[5]], data[1][at[6]], data[1][at[7]]);
        const auto value = add (a, mul (fraction, sub (b, a)));

        // crossfadeHeads for both voices: lanes 0 and 2 take the sums of their pairs.
        const auto s = simd::sine (mul (splat (juce::MathConstants<float>::pi), phase));
        const auto weight = mul (s, s);
        const auto weighted = mul (weight, value);
        // Swaps lanes 0 with 1 and 2 with 3, so adding a vector to its swapped self leaves each
        // voice's sum in both of its lanes.
        const auto swapped = [] (simd::Vec v) { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)); };
        const auto sum = add (weighted, swapped (weighted));
        const auto weights = add (weight, swapped (weight));
        const auto y = mul (_mm_div_ps (sum, _mm_max_ps (splat (smallestWeightSum), weights)), mixes);

        alignas (16) float lanes[4];
        _mm_store_ps (lanes, y);
        first.heads[k] = lanes[0];
        second.heads[k] = lanes[2];
    }

    // The phases go back to the voices so that the next chunk, on whichever path, continues the
    // sweep without a jump.
    alignas (16) float phases[4];
    _mm_store_ps (phases, phase);
    first.phaseA = phases[0];
    first.phaseB = phases[1];
    second.phaseA = phases[2];
    second.phaseB = phases[3];
}

#else

void ReverbRackShimmerVoice::readHeadPairs (ReverbRackShimmerVoice& first, ReverbRackShimmerVoice& second, int n) noexcept
{
    first.readHeads (n);
    second.readHeads (n);
}

#endif
