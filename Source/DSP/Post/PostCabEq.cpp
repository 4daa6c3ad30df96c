/*
 * Equalises one or two channels through a chain of second-order sections: a high-pass, peaking
 * bands and a low-pass. process picks the wet, bypassed or crossfaded route, filterPass cuts the
 * block at control frame boundaries, updateCoefficients moves the ramps once per frame, and
 * runPiece filters each piece with the sections that can affect it. Filter states, coefficients
 * and the position in the frame carry over between calls. prepare must come first, as it sizes the
 * dry buffer and sets the ramps.
 */
#include "DSP/Post/PostCabEq.h"

#include "DSP/Common/StereoLanes.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr float rampSeconds = 0.023f;
constexpr float butterworthDamping = 1.4144272f; // 1 / 0.707
constexpr float cutoffThresholdHz = 0.25f;
constexpr float bandThresholdDb = 0.02f;
constexpr float targetThreshold = 0.0001f;
// Far from any usable gain, so the comparison with bandThresholdDb sees a change and the band is
// recomputed.
constexpr float noCachedGain = -9999.0f;
constexpr double fallbackSampleRate = 48000.0;

// Ramp length in whole samples, rounded down: 1104 at 48000 Hz and 1014 at 44100 Hz.
int rampLength (double sampleRate)
{
    return (int) std::floor (sampleRate * (double) rampSeconds);
}

constexpr float snapLevel = 1.0e-8f;

using stereoLanes::broadcast;
using stereoLanes::Lanes;

/** Whether every sample is finite, on the bit patterns so that the loop vectorises. */
bool allFinite (const float* const* samples, int channels, int m) noexcept
{
    constexpr std::uint32_t magnitudeBits = 0x7fffffffu, infinityBits = 0x7f800000u;
    std::uint32_t worst = 0;

    for (int c = 0; c < channels; ++c)
    {
        for (int i = 0; i < m; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples[c] + i, sizeof (bits));
            worst = std::max (worst, bits & magnitudeBits);
        }
    }

    // Infinity has exactly infinityBits as its magnitude and a NaN has more, while the largest
    // finite float is 0x7f7fffff. The largest pattern therefore decides for all samples, and an
    // empty piece counts as finite.
    return worst < infinityBits;
}
} // namespace

// Q moves linearly from baseQ at 0 dB to the boost or cut value at 12 dB and stays there beyond. A
// gain of +6 dB gives a blend of 0.5, halfway between baseQ and boostQ.
float PostCabEq::bandQ (int band, float gainDb) noexcept
{
    const auto& b = bands[(size_t) band];
    const auto blend = juce::jlimit (0.0f, 1.0f, std::abs (gainDb) / 12.0f);
    const auto side = gainDb >= 0.0f ? b.boostQ : b.cutQ;
    return b.baseQ + (side - b.baseQ) * blend;
}

// The upper limit is the lower of 18000 Hz and 90% of Nyquist, which keeps the tangent in the
// low-pass design away from its pole. At 48000 Hz the limit is 18000; at 32000 Hz it is 14400.
float PostCabEq::clampLowPass (float requestedHz, double sampleRate) noexcept
{
    if (requestedHz < 1000.0f)
        return 1000.0f;

    return juce::jmin (18000.0f, (float) sampleRate * 0.5f * 0.9f, requestedHz);
}

void PostCabEq::assign (int section, const std::array<float, 6>& c) noexcept
{
    // Divided by a0 (not multiplied by its reciprocal), as JUCE's coefficient object does: the
    // filters must not move by an ulp.
    auto& f = sections[(size_t) section];
    // The array holds b0, b1, b2, a0, a1, a2, the order of JUCE's ArrayCoefficients. a0 must not
    // be zero.
    const auto a0 = c[3];
    f.b0 = c[0] / a0;
    f.b1 = c[1] / a0;
    f.b2 = c[2] / a0;
    f.a1 = c[4] / a0;
    f.a2 = c[5] / a0;
}

// The full chain in section order, which runPiece uses when leaving sections out would not be
// exact.
PostCabEq::Running PostCabEq::allSections() noexcept
{
    Running running;

    for (int k = 0; k < numSections; ++k)
        running.index[(size_t) k] = k;

    running.count = numSections;
    return running;
}

PostCabEq::Running PostCabEq::findRunningSections (const ChannelState* states, int numStates) const noexcept
{
    // A band at 0 dB has b0 = 1, b1 = a1 and b2 = a2. With both states at +0 it turns a finite x
    // into x * 1 + 0 and leaves its states at +0: it can be left out until its gain or its states
    // move. Any other section always runs.
    const auto isZero = [] (float s) { return s == 0.0f && ! std::signbit (s); };
    Running running;

    for (int k = 0; k < numSections; ++k)
    {
        const auto& f = sections[(size_t) k];
        bool passes = k != highPassSection && k != lowPassSection && f.b0 == 1.0f && f.b1 == f.a1 && f.b2 == f.a2;

        for (int c = 0; c < numStates && passes; ++c)
            passes = isZero (states[c].s1[(size_t) k]) && isZero (states[c].s2[(size_t) k]);

        // Indices are appended in ascending order, so the sections that remain still run in the
        // order of the full chain. The run functions rely on this when they pack them into local
        // arrays.
        if (! passes)
            running.index[(size_t) running.count++] = k;
    }

    return running;
}

// Works on packed local copies of the chosen sections and writes their states back at the end. The
// states of sections left out are not touched, so they stay at the +0 that allowed skipping them.
void PostCabEq::runMonoChain (const Running& running, ChannelState& state, float* samples, int m) const noexcept
{
    const auto count = (size_t) running.count;
    std::array<Section, numSections> chain;
    std::array<float, numSections> s1, s2;

    for (size_t k = 0; k < count; ++k)
    {
        const auto section = (size_t) running.index[k];
        chain[k] = sections[section];
        s1[k] = state.s1[section];
        s2[k] = state.s2[section];
    }

    for (int i = 0; i < m; ++i)
    {
        auto x = samples[i];

        for (size_t k = 0; k < count; ++k)
        {
            const auto& f = chain[k];
            const auto y = x * f.b0 + s1[k];
            // Transposed direct form II: s1 takes the old s2, so it has to be updated before s2. x
            // must also keep this section's input until both states are done; only then does y
            // become the next section's input.
            s1[k] = x * f.b1 - y * f.a1 + s2[k];
            s2[k] = x * f.b2 - y * f.a2;
            x = y;
        }

        samples[i] = x;
    }

    for (size_t k = 0; k < count; ++k)
    {
        const auto section = (size_t) running.index[k];
        state.s1[section] = s1[k];
        state.s2[section] = s2[k];
    }
}

// The same recursion as runMonoChain with both channels in one vector. Keep the operations and
// their order alike in the two functions, or a channel's result would depend on which of them ran.
void PostCabEq::runStereoChain (const Running& running, ChannelState& left, ChannelState& right, float* leftSamples,
                                float* rightSamples, int m) const noexcept
{
    const auto count = (size_t) running.count;
    Lanes b0[numSections], b1[numSections], b2[numSections], a1[numSections], a2[numSections];
    Lanes s1[numSections], s2[numSections];

    for (size_t k = 0; k < count; ++k)
    {
        const auto section = (size_t) running.index[k];
        const auto& f = sections[section];
        b0[k] = broadcast (f.b0);
        b1[k] = broadcast (f.b1);
        b2[k] = broadcast (f.b2);
        a1[k] = broadcast (f.a1);
        a2[k] = broadcast (f.a2);
        s1[k] = stereoLanes::pair (left.s1[section], right.s1[section]);
        s2[k] = stereoLanes::pair (left.s2[section], right.s2[section]);
    }

    for (int i = 0; i < m; ++i)
    {
        auto x = stereoLanes::pair (leftSamples[i], rightSamples[i]);

        for (size_t k = 0; k < count; ++k)
        {
            const auto y = x * b0[k] + s1[k];
            s1[k] = x * b1[k] - y * a1[k] + s2[k];
            s2[k] = x * b2[k] - y * a2[k];
            x = y;
        }

        leftSamples[i] = x[0];
        rightSamples[i] = x[1];
    }

    for (size_t k = 0; k < count; ++k)
    {
        const auto section = (size_t) running.index[k];
        left.s1[section] = s1[k][0];
        right.s1[section] = s1[k][1];
        left.s2[section] = s2[k][0];
        right.s2[section] = s2[k][1];
    }
}

void PostCabEq::runPiece (float* const* samples, int channels, int m) noexcept
{
    auto* states = channels == 2 ? stereo.data() : &mono;

    const auto run = [&] (const Running& running)
    {
        if (channels == 2)
            runStereoChain (running, states[0], states[1], samples[0], samples[1], m);
        else
            runMonoChain (running, states[0], samples[0], m);
    };

    const auto running = findRunningSections (states, channels);

    // With no section left out there is nothing to fall back to, so the copies of input and states
    // are not needed.
    if (running.count == numSections)
    {
        run (running);
    }
    else
    {
        for (int c = 0; c < channels; ++c)
        {
            std::copy (samples[c], samples[c] + m, pieceInput[(size_t) c].begin());
            pieceStates[(size_t) c] = states[c];
        }

        run (running);

        // Leaving a band out is exact for finite samples only: an infinite one would put infinity
        // minus infinity, a NaN, into the states of the skipped band. The run worked in place, so
        // input and states are restored from the copies before the full chain repeats the piece.
        if (! allFinite (samples, channels, m))
        {
            for (int c = 0; c < channels; ++c)
            {
                std::copy (pieceInput[(size_t) c].begin(), pieceInput[(size_t) c].begin() + m, samples[c]);
                states[c] = pieceStates[(size_t) c];
            }

            run (allSections());
        }
    }

    for (int c = 0; c < channels; ++c)
        snapToZero (states[c]);
}

// Clears decayed tails: 5e-9 becomes 0, 2e-8 stays. The negated test also catches NaN, for which
// both comparisons are false, and turns -0 into +0, which findRunningSections requires before it
// can leave a band out.
void PostCabEq::snapToZero (ChannelState& state) noexcept
{
    for (auto* states : { &state.s1, &state.s2 })
        for (auto& s : *states)
            if (! (s < -snapLevel || s > snapLevel))
                s = 0.0f;
}

// Moves only the fade target. The filters keep running while bypassed, so their states are current
// when the signal fades back in.
void PostCabEq::setBypassed (bool shouldBeBypassed) noexcept
{
    wetFade.setTargetValue (shouldBeBypassed ? 0.0f : 1.0f);
}

void PostCabEq::prepare (double sampleRate, int maximumBlockSize, const Controls& controls, bool bypassed)
{
    preparedSampleRate = sampleRate;

    sections.fill (Section {});
    reset();

    lastSampleRate = sampleRate;
    // Negative cutoffs and the gain marker exceed the thresholds in updateCoefficients, so its
    // next full pass computes each section. With a positive rate and controls unchanged since
    // prepare, no ramp moves, and the caller's dirty flag is what lets that first pass happen.
    lastHighPassHz = lastLowPassHz = -1.0f;
    bandLastGains.fill (noCachedGain);

    const auto length = rampLength (sampleRate);
    highPassCutoff.reset (length);
    highPassCutoff.setCurrentAndTargetValue (controls.highPassHz);
    lowPassCutoff.reset (length);
    lowPassCutoff.setCurrentAndTargetValue (controls.lowPassHz);

    for (int b = 0; b < numBands; ++b)
    {
        bandGains[(size_t) b].reset (length);
        bandGains[(size_t) b].setCurrentAndTargetValue (controls.bandDb[(size_t) b]);
    }

    bandTargets = controls.bandDb;

    wetFade.reset (length);
    wetFade.setCurrentAndTargetValue (bypassed ? 0.0f : 1.0f);

    dry.setSize (2, juce::jmax (1, maximumBlockSize), false, true, false);
}

void PostCabEq::reset() noexcept
{
    // The next piece opens a new control frame, so updateCoefficients is called before any of its
    // samples are filtered.
    frameOffset = 0;

    for (auto* state : { &stereo[0], &stereo[1], &mono })
        *state = ChannelState {};
}

void PostCabEq::updateCoefficients (int m, bool force, const Controls& controls, std::atomic<bool>& dirty) noexcept
{
    const auto fs = preparedSampleRate > 0.0 ? preparedSampleRate : fallbackSampleRate;

    // After prepare with a positive rate the two values agree. If the rate was zero or negative,
    // the fallback differs from it, and the ramps are then resized and the sections recomputed for
    // the fallback.
    if (fs != lastSampleRate)
    {
        lastSampleRate = fs;
        const auto length = rampLength (fs);

        for (auto& ramp : bandGains)
        {
            ramp.reset (length);
            ramp.setCurrentAndTargetValue (ramp.getTargetValue());
        }

        highPassCutoff.reset (length);
        highPassCutoff.setCurrentAndTargetValue (controls.highPassHz);
        lowPassCutoff.reset (length);
        lowPassCutoff.setCurrentAndTargetValue (controls.lowPassHz);
        lastHighPassHz = lastLowPassHz = -1.0f;
        bandLastGains.fill (noCachedGain);
        force = true;
    }

    bool targetsMoved = false;

    // Compared with the target last accepted, not with the last request, so a slow drift in tiny
    // steps still registers once it adds up to more than the threshold. The bands keep bandTargets
    // for the same purpose.
    if (std::abs (controls.highPassHz - highPassCutoff.getTargetValue()) > targetThreshold)
    {
        highPassCutoff.setTargetValue (controls.highPassHz);
        targetsMoved = true;
    }

    if (std::abs (controls.lowPassHz - lowPassCutoff.getTargetValue()) > targetThreshold)
    {
        lowPassCutoff.setTargetValue (controls.lowPassHz);
        targetsMoved = true;
    }

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        if (std::abs (controls.bandDb[b] - bandTargets[b]) > targetThreshold)
        {
            bandGains[b].setTargetValue (controls.bandDb[b]);
            bandTargets[b] = controls.bandDb[b];
            targetsMoved = true;
        }
    }

    if (! force)
    {
        // Read and cleared in one atomic step, so a flag set by another thread meanwhile stays for
        // the next frame. The flag only gets past the early return; each section still has to
        // exceed its own threshold unless force is set.
        const bool wasDirty = dirty.exchange (false);
        bool ramping = highPassCutoff.isSmoothing() || lowPassCutoff.isSmoothing();

        for (auto& ramp : bandGains)
            ramping = ramping || ramp.isSmoothing();

        if (! wasDirty && ! targetsMoved && ! ramping)
            return;
    }

    const auto skip = [m] (juce::SmoothedValue<float>& ramp)
    {
        if (m > 1)
            ramp.skip (m - 1);
    };

    // The coefficients use the first ramp value of the frame, and skip then covers the rest, so
    // that a frame of m samples advances each ramp by m steps: for m = 32, 1 + 31.
    const auto highPassHz = highPassCutoff.getNextValue();
    const auto lowPassRaw = lowPassCutoff.getNextValue();
    skip (highPassCutoff);
    skip (lowPassCutoff);
    const auto lowPassHz = clampLowPass (lowPassRaw, fs);

    constexpr float pi = 3.1415927f;
    const auto fsFloat = (float) fs;

    if (force || std::abs (highPassHz - lastHighPassHz) > cutoffThresholdHz)
    {
        // Bilinear transform with the cutoff prewarped by the tangent. For 100 Hz at 48000 Hz, k
        // is about 0.00655 and norm about 0.9908, giving b = 0.9908, -1.9816, 0.9908. These sum to
        // zero, so DC is removed.
        const auto k = std::tan (pi * highPassHz / fsFloat);
        const auto norm = 1.0f / (1.0f + butterworthDamping * k + k * k);
        assign (highPassSection, { norm, -2.0f * norm, norm, 1.0f, 2.0f * norm * (k * k - 1.0f),
                                        norm * (1.0f - butterworthDamping * k + k * k) });
        lastHighPassHz = highPassHz;
    }

    if (force || std::abs (lowPassRaw - lastLowPassHz) > cutoffThresholdHz)
    {
        // k is the reciprocal of the high-pass form. Numerator and denominator both sum to 4 *
        // norm at DC, so low frequencies pass at unity gain.
        const auto k = 1.0f / std::tan (pi * lowPassHz / fsFloat);
        const auto norm = 1.0f / (1.0f + butterworthDamping * k + k * k);
        assign (lowPassSection, { norm, 2.0f * norm, norm, 1.0f, 2.0f * norm * (1.0f - k * k),
                                       norm * (1.0f - butterworthDamping * k + k * k) });
        lastLowPassHz = lowPassRaw;
    }

    for (int b = 0; b < numBands; ++b)
    {
        auto& ramp = bandGains[(size_t) b];
        const auto gain = ramp.getNextValue();

        // Measured from the gain last used in the filter, so small steps add up: from 0 dB, 0.015
        // changes nothing, but 0.03 triggers a new design. The ramp advances either way, which
        // keeps its timing independent of this test.
        if (force || std::abs (gain - bandLastGains[(size_t) b]) > bandThresholdDb)
        {
            const auto gainFactor = gain > -100.0f ? std::pow (10.0f, gain * 0.05f) : 0.0f;
            assign (1 + b, juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (fs, bands[(size_t) b].centreHz,
                                                                                     bandQ (b, gain), gainFactor));
            bandLastGains[(size_t) b] = gain;
        }

        skip (ramp);
    }
}

void PostCabEq::filterPass (juce::AudioBuffer<float>& buffer, int n, int channels, const Controls& controls,
                            std::atomic<bool>& dirty) noexcept
{
    // The ramps move and the coefficients follow at the start of each control frame, counted from
    // prepare and reset, so that the host's block size does not change the sound.
    for (int start = 0; start < n;)
    {
        // A piece ends at the frame boundary or the block's end, whichever comes first. With
        // frames of 32, an offset of 20 and 50 samples, the pieces are 12, 32 and 6, and the next
        // block starts at offset 6.
        const auto m = juce::jmin (maxPieceSamples - frameOffset, n - start);

        // Passes the full frame length even if this block ends sooner, because the remaining
        // pieces of the frame do not call it again. Passing m instead would slow the ramps down
        // with small host blocks.
        if (frameOffset == 0)
            updateCoefficients (maxPieceSamples, false, controls, dirty);

        float* samples[2] { buffer.getWritePointer (0, start), channels == 2 ? buffer.getWritePointer (1, start) : nullptr };
        runPiece (samples, channels == 2 ? 2 : 1, m);
        frameOffset = (frameOffset + m) % maxPieceSamples;
        start += m;
    }
}

void PostCabEq::process (juce::AudioBuffer<float>& buffer, int n, int channels, const Controls& controls,
                         std::atomic<bool>& dirty) noexcept
{
    if (n <= 0)
        return;

    const auto numChannels = channels == 2 ? 2 : 1;
    n = juce::jmin (n, dry.getNumSamples(), buffer.getNumSamples());

    const auto copyDry = [&]
    {
        for (int ch = 0; ch < numChannels; ++ch)
            dry.copyFrom (ch, 0, buffer, ch, 0, n);
    };

    if (! wetFade.isSmoothing())
    {
        if (wetFade.getTargetValue() <= 0.5f)
        {
            // Bypassed and settled: keep the filters current on a copy, leave the signal alone.
            copyDry();
            filterPass (dry, n, channels, controls, dirty);
        }
        else
        {
            filterPass (buffer, n, channels, controls, dirty);
        }

        return;
    }

    // The copy must be taken before filterPass overwrites the buffer, as the mix below needs both
    // signals.
    copyDry();
    filterPass (buffer, n, channels, controls, dirty);

    for (int i = 0; i < n; ++i)
    {
        // One fade value per sample, shared by the channels so that they fade together. With a dry
        // sample of 0.8, a filtered one of 0.4 and g = 0.5, the output is 0.6.
        const auto g = wetFade.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto d = dry.getSample (ch, i);
            buffer.setSample (ch, i, d + (buffer.getSample (ch, i) - d) * g);
        }
    }
}
