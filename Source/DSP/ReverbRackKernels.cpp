/*
 * Renders one block of the reverb in place, sample by sample, from the filters, delay lines and
 * smoothed settings held in the tank. The stereo and mono entry points share one template, whose
 * channel count is fixed at compile time. For a sample, the input passes through predelay, lowpass
 * and diffusion into a recirculating main loop; that loop feeds a second, late loop, and taps from
 * both are mixed with early reflections into the wet signal. The state lives in the tank and
 * carries over from block to block, so the order of reads and writes within a sample is part of
 * the sound.
 */
#include "ReverbRack.h"

#include <cmath>

using namespace reverbPrimitives;

namespace
{
using DelayBuffer = ReverbRackTank::DelayBuffer;
using AllpassLine = ReverbRackTank::AllpassLine;

constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float halfRoot2 = 0.70710677f;
constexpr float driftSmoothing = 0.00025f; // the drift follows its target over about 4000 samples
constexpr uint32_t driftHashSalt = 0x91F3;
// Scales a phase of 0 to 1 to an integer of at most 65535, which fits in the 16 bits left free
// below the shifted seed in the drift hash.
constexpr float phaseSteps = 65535.0f;
// Compared with the unrounded predelay, because the rounded read offset is never below 1 and so
// could not signal "no predelay".
constexpr float undelayedBelowSamples = 0.5f;
constexpr int fractionalReadGuard = 3;

forcedinline void write (DelayBuffer& buffer, float v) noexcept
{
    // The index moves on after the store, so it then points at the oldest sample and a read at
    // delay 1 returns this one. With size 8 and index 7, the value lands in slot 7 and the index
    // returns to 0.
    buffer.data[(size_t) buffer.writeIndex] = v;
    buffer.writeIndex = buffer.writeIndex + 1 == buffer.size ? 0 : buffer.writeIndex + 1;
}

/** readFractional for a delay already limited to 1 .. size - 3. */
forcedinline float readClamped (const DelayBuffer& buffer, float clampedDelay) noexcept
{
    // Does no limiting of its own: the caller must have clamped the delay for this buffer. With
    // size 8, write index 2 and delay 3.25, the position is -1.25, wrapped to 6.75: a quarter of
    // slot 6 plus three quarters of the newer slot 7.
    const auto size = buffer.size;
    auto p = (float) buffer.writeIndex - clampedDelay;

    if (! std::isfinite (p))
        p = 0.0f;
    else if (p < 0.0f)
        p += (float) size;

    // Adding the size to a tiny negative position can round up to exactly the size. The index then
    // stays on the last slot and the fraction becomes 1, so the result is slot 0, which is the
    // right sample.
    const auto i = std::min (std::max ((int) p, 0), size - 1);
    const auto j = i + 1 == size ? 0 : i + 1;
    const auto f = clampTo (p - (float) i, 0.0f, 1.0f);
    const auto a = buffer.data[(size_t) i];
    return a + f * (buffer.data[(size_t) j] - a);
}

/** Linear read d samples behind the newest sample (d = 1 is the newest). */
forcedinline float readFractional (const DelayBuffer& buffer, float d) noexcept
{
    // A line with fewer than two samples has nothing to interpolate between and reads as silence.
    if (buffer.size < 2)
        return 0.0f;

    return readClamped (buffer, clampTo (d, 1.0f, (float) (buffer.size - fractionalReadGuard)));
}

// One sample of a Schroeder allpass: the output is the delayed value minus g times the input, and
// the input plus g times the output is stored. With g = 0.5, an impulse of 1 gives -0.5 at once
// and stores 0.75, which comes out after the delay, followed by 0.375 and so on; the total energy
// stays 1. The read comes before the write, so a delay of 1 means the previous sample.
forcedinline float allpassStep (AllpassLine& line, float x, float g, float delay) noexcept
{
    const auto xs = sanitise (x);
    const auto r = sanitise (readFractional (line.buffer, delay));
    const auto y = sanitise (r - g * xs);
    write (line.buffer, sanitise (xs + g * y));
    return y;
}

// The limit keeps the magnitude below 1, without which the allpass would recirculate without
// decaying: 0.7 scaled by 1.5 gives 0.999, not 1.05.
forcedinline float scaledCoefficient (const AllpassLine& line, float scale) noexcept
{
    return clampTo (line.coefficient * scale, -0.999f, 0.999f);
}

// Only the lower end is bounded here; the upper end is limited by readFractional when allpassStep
// reads the line.
forcedinline float modulatedDelay (const AllpassLine& line, float m, float depth) noexcept
{
    return std::max (1.0f, line.delay + m * depth);
}

// Maps a negative phase into the cycle as well, so -0.25 becomes 0.75. A non-finite phase gives 0,
// which keeps the integer conversion for the drift hash defined.
float positiveFraction (float phase) noexcept
{
    return std::isfinite (phase) ? phase - std::floor (phase) : 0.0f;
}

/** Mid/side weights of the output network; the rack's voicing (mode 1) has its own set. */
struct OutputWeights
{
    // The stereo kernel reads the ten named weights and the mono kernel only mono1 to mono4. Both
    // tables below fill them by position, so reordering these members silently reassigns the
    // values.
    float beta, gamma, delta, epsilon, iota, kappa, lambda, rho, sigma, tau;
    float mono1, mono2, mono3, mono4;
};

constexpr OutputWeights rackWeights { 0.28f, 0.54f, 0.12f, 0.06f, 0.26f, 0.58f, 0.44f, 0.26f, 0.08f, 0.12f,
                                      0.64f, 0.24f, 0.12f, 0.06f };
constexpr OutputWeights plainWeights { 0.23f, 0.48f, 0.17f, 0.12f, 0.22f, 0.52f, 0.5f, 0.34f, 0.1f, 0.14f,
                                       0.56f, 0.21f, 0.15f, 0.1f };
} // namespace

void ReverbRack::renderStereo (Tank& tank, float* left, float* right, int numSamples) noexcept
{
    renderTank<true> (tank, left, right, numSamples);
}

// The right pointer is null here; the mono instantiation never dereferences it.
void ReverbRack::renderMono (Tank& tank, float* samples, int numSamples) noexcept
{
    renderTank<false> (tank, samples, nullptr, numSamples);
}

template <bool stereo>
void ReverbRack::renderTank (Tank& t, float* left, float* right, int numSamples) noexcept
{
    // The decaying tails recirculate through many filters and would otherwise end in denormal
    // numbers, which are slow to compute on many processors.
    juce::ScopedNoDenormals noDenormals;

    // Has to come before the run below, which reads the controls once ahead of its loop and would
    // advance the smoothers even for an empty block.
    if (numSamples <= 0)
        return;

    const auto& w = t.settings.mode == 1 ? rackWeights : plainWeights;
    const auto seedIndex = Tank::seedIndex (t.settings.seed);
    const auto& g = t.earlyTapGains;

    // Values that change only with the configuration.
    const auto lateGain1 = scaledCoefficient (t.lateAllpass[0], t.lateAllpass1Scale);
    const auto lateGain2 = scaledCoefficient (t.lateAllpass[1], t.lateAllpass2Scale);
    const auto sideGain1 = scaledCoefficient (t.sideAllpass[0], t.sideAllpass1Scale);
    const auto sideGain2 = scaledCoefficient (t.sideAllpass[1], t.sideAllpass2Scale);
    // These limits stand in for the clamp in readFractional: the taps are clamped once per control
    // reading and then go straight to readClamped. A line of 4800 samples allows delays up to
    // 4797.
    const auto earlyLimit = (float) (t.earlyBuffer.size - fractionalReadGuard);
    const auto loopLimit = (float) (t.loopBuffer.size - fractionalReadGuard);
    const auto lateLimit = (float) (t.lateBuffer.size - fractionalReadGuard);
    const auto preDelayLimit = (float) (t.preDelayBuffer.size - fractionalReadGuard);

    // Every smoother the kernel reads, advanced once, with what derives from it.
    struct Controls
    {
        float modRate, inputGain, preDelay, preDelayOffset, bandwidth, inputGains[3];
        float earlyTaps[5], q, ambience, k0, outputTaps[4], loopDelay, crossTaps[4];
        float shape, crossShare, damping, split, lowGain, highGain, inputToLoop, modScale, tankGains[3];
        float lateDelay, lateSend, lateFeedback, lateTap1, lateTap2, lateLevel, earlyMix, crossMix, earlyDistance;
        float width, spread, sideTone, toneMix, presence, dryLevel, wetLevel, outputGain;
    };

    // Each call advances the smoothers by one sample, so it must run exactly once per sample while
    // anything ramps; a second call would make the ramps run too fast.
    const auto readControls = [&]
    {
        // Zero-initialised because the mono kernel leaves the stereo-only fields unset.
        Controls c {};
        c.modRate = t.modRateRamp.getNextValue();
        c.inputGain = t.inputGainRamp.getNextValue();
        c.preDelay = t.preDelaySamples.getNextValue();
        // Rounded to a whole sample so the predelay read needs no interpolation: 240.4 reads at
        // offset 240. A moving predelay therefore advances in whole-sample steps.
        c.preDelayOffset = std::round (clampTo (c.preDelay, 1.0f, preDelayLimit));
        // The base coefficient is scaled by 0.7 to 1.16 as the bandwidth goes from 0 to 1. At 0.5
        // with a base of 0.9 the result is 0.93 * 0.9 = 0.837, within the clamp.
        c.bandwidth = clampTo ((0.7f + 0.46f * t.inputBandwidthRamp.getNextValue()) * t.inputLowpassBase, 0.2f, 0.995f);

        const auto diffusion = t.inputDiffusionRamp.getNextValue();
        c.inputGains[0] = scaledCoefficient (t.inputAllpass[0], 0.82f + 0.23f * diffusion);
        c.inputGains[1] = scaledCoefficient (t.inputAllpass[1], 0.86f + 0.22f * diffusion);
        c.inputGains[2] = scaledCoefficient (t.inputAllpass[2], 0.78f + 0.34f * diffusion);

        for (int k = 0; k < 5; ++k)
            if (stereo || k != 2) // the mono kernel does not read early tap 3
                c.earlyTaps[k] = clampTo (t.earlyTap[k].getNextValue(), 1.0f, earlyLimit);

        c.earlyDistance = t.earlyDistanceRamp.getNextValue();
        // Greater distance lowers the early reflections: the factor falls from 1.18 at distance 0
        // to 0.78 at 1.
        c.q = 1.18f - 0.4f * c.earlyDistance;

        if constexpr (stereo)
        {
            c.ambience = t.ambienceRamp.getNextValue();
            // Added to the left gain of the second early tap and subtracted from the right one, so
            // ambience tilts that tap between the channels. It runs from 0.011 at ambience 0 to
            // 0.036 at 1.
            c.k0 = 0.1f * (0.11f + 0.25f * c.ambience);
        }

        for (int k = 0; k < 4; ++k)
            if (stereo || k % 2 == 0) // the mono kernel does not read output taps 2 and 4
                c.outputTaps[k] = clampTo (t.outputTap[k].getNextValue(), 1.0f, loopLimit);

        c.loopDelay = clampTo (t.loopDelay.getNextValue(), 1.0f, loopLimit);

        for (int k = 0; k < 4; ++k)
            c.crossTaps[k] = clampTo (t.crossTap[k].getNextValue(), 1.0f, loopLimit);

        c.shape = t.decayShape.getNextValue();
        // The part of the loop feedback taken from the cross taps instead of the main loop read: 8
        // percent at shape 0, none at shape 1.
        c.crossShare = 0.08f * (1.0f - c.shape);
        c.damping = clampTo ((1.12f - 0.26f * t.tailToneRamp.getNextValue()) * t.dampingCoef.getNextValue() * (1.0f + 0.16f * c.shape), 0.08f, 0.995f);
        c.split = clampTo (0.01f + 0.21f * t.crossoverRamp.getNextValue(), 0.001f, 0.995f);
        c.lowGain = t.lowLoopGain.getNextValue();
        c.highGain = t.highLoopGain.getNextValue();
        c.inputToLoop = t.loopInputGain.getNextValue();
        c.modScale = t.modScale.getNextValue();

        const auto tankDiffusion = t.tankDiffusionRamp.getNextValue();
        // The first loop allpass ignores the diffusion control and follows its cap alone; the
        // other two scale with both.
        c.tankGains[0] = scaledCoefficient (t.tankAllpass[0], t.tankAllpassCap[0]);
        c.tankGains[1] = scaledCoefficient (t.tankAllpass[1], (0.86f + 0.24f * tankDiffusion) * t.tankAllpassCap[1]);
        c.tankGains[2] = scaledCoefficient (t.tankAllpass[2], (0.84f + 0.28f * tankDiffusion) * t.tankAllpassCap[2]);

        c.lateDelay = clampTo (t.lateDelay.getNextValue(), 1.0f, lateLimit);
        c.lateSend = t.lateSendRamp.getNextValue();
        c.lateFeedback = t.lateFeedback.getNextValue();
        c.lateTap1 = clampTo (t.lateTap1.getNextValue(), 1.0f, lateLimit);
        c.lateTap2 = clampTo (t.lateTap2.getNextValue(), 1.0f, lateLimit);
        c.lateLevel = t.lateLevelRamp.getNextValue();
        c.earlyMix = t.earlyMix.getNextValue();

        if constexpr (stereo)
        {
            c.crossMix = t.crossMix.getNextValue();
            c.width = t.widthRamp.getNextValue();
            // Spread grows with width: the factor is 0.35 at width 0, 0.675 at 1 and 1 at 2.
            c.spread = (0.35f + 0.325f * c.width) * t.spread.getNextValue();
            c.sideTone = t.sideToneMix.getNextValue();
        }

        c.toneMix = t.outputToneMix.getNextValue();
        c.presence = t.presenceAmount.getNextValue();
        c.dryLevel = t.dryLevelRamp.getNextValue();
        c.wetLevel = t.wetLevelRamp.getNextValue();
        c.outputGain = t.outputGain.getNextValue();
        return c;
    };

    const auto anyRamping = [&t]
    {
        // Every smoother read by readControls has to be checked in this function. One left out
        // would be advanced only once per block, and its ramp would turn into a step per block,
        // whenever the others are settled.
        for (auto* s : { &t.dryLevelRamp,   &t.wetLevelRamp,       &t.outputGain,         &t.loopInputGain,     &t.highLoopGain,
                         &t.lowLoopGain,    &t.dampingCoef,        &t.preDelaySamples,    &t.widthRamp,         &t.earlyDistanceRamp,
                         &t.inputDiffusionRamp, &t.tankDiffusionRamp, &t.modRateRamp,     &t.modScale,          &t.crossoverRamp,
                         &t.inputBandwidthRamp, &t.tailToneRamp,   &t.ambienceRamp,       &t.earlyMix,          &t.crossMix,
                         &t.spread,         &t.sideToneMix,        &t.outputToneMix,      &t.presenceAmount,    &t.inputGainRamp,
                         &t.decayShape,     &t.lateSendRamp,       &t.lateLevelRamp,      &t.lateFeedback,      &t.loopDelay,
                         &t.lateDelay,      &t.lateTap1,           &t.lateTap2 })
            if (s->isSmoothing())
                return true;

        for (int k = 0; k < 4; ++k)
            if (t.outputTap[k].isSmoothing() || t.crossTap[k].isSmoothing())
                return true;

        for (auto& s : t.earlyTap)
            if (s.isSmoothing())
                return true;

        return false;
    };

    // A settled smoother returns its target on every step, so without a ramp one reading serves
    // the whole block and the loop below sees constants it can keep in registers.
    const auto run = [&] (auto settled)
    {
        // This reading serves sample 0, and the loop takes a new one only from sample 1 on. A
        // ramping block of 64 samples thus advances the smoothers 1 + 63 = 64 times.
        auto c = readControls();

        for (int i = 0; i < numSamples; ++i)
        {
            // Decided at compile time, so the settled version carries no per-sample test.
            if constexpr (! decltype (settled)::value)
                if (i > 0)
                    c = readControls();

            // Modulators: a slow seeded random drift and two sine oscillators.
            if (++t.driftCounter >= t.driftInterval)
            {
                t.driftCounter = 0;
                // The new drift target depends only on the seed and the oscillator's phase at this
                // moment, so the same seed and phase give the same target. A hash value of 0.75
                // becomes a target of 0.5.
                const auto phaseStep = (uint32_t) std::nearbyint (positiveFraction (t.lfoPhase1) * phaseSteps);
                t.driftTarget = 2.0f * Tank::hashToUnit ((seedIndex << 16) ^ phaseStep ^ driftHashSalt) - 1.0f;
            }

            t.drift += (t.driftTarget - t.drift) * driftSmoothing;
            // The two oscillators run at different rates so their phases keep shifting against
            // each other: at modRate 0.5 the steps are 0.46 and 0.66 times inverseSampleRate.
            t.lfoPhase1 += (0.07f + 0.78f * c.modRate) * t.inverseSampleRate;
            t.lfoPhase2 += (0.11f + 1.1f * c.modRate) * t.inverseSampleRate;

            // One subtraction is enough as long as a step is shorter than a whole cycle.
            if (t.lfoPhase1 >= 1.0f)
                t.lfoPhase1 -= 1.0f;

            if (t.lfoPhase2 >= 1.0f)
                t.lfoPhase2 -= 1.0f;

            const auto drift = t.drift;
            const auto s1 = sine (twoPi * t.lfoPhase1);
            const auto s2 = sine (0.65f * drift + twoPi * t.lfoPhase2);
            // The third modulator has no phase of its own: it is the first oscillator, offset and
            // bent by the second. It moves the early and side allpasses, while the first two move
            // the loops.
            const auto s3 = sine (twoPi * t.lfoPhase1 + 0.37f * s2 + 0.31f);

            // 1. Input: summed, DC-blocked, scaled, written to the predelay and early lines.
            const auto inL = left[i];
            // Both inputs are copied before the outputs overwrite them in place, since the dry mix
            // at the end still needs them.
            const auto inR = stereo ? right[i] : 0.0f;
            // Averaging keeps the level of a signal that is identical in both channels.
            const auto x = stereo ? 0.5f * (inL + inR) : inL;
            auto v = dcBlock (t.inputDc, x) * c.inputGain;
            write (t.preDelayBuffer, v);
            // The early line gets the same sample as the predelay line, so changing the predelay
            // shifts the tail but not the early reflections.
            write (t.earlyBuffer, v);

            if (c.preDelay > undelayedBelowSamples)
            {
                // The write index has already moved on, so an offset of 1 returns the sample just
                // written.
                auto p = (float) t.preDelayBuffer.writeIndex - c.preDelayOffset;

                if (! std::isfinite (p))
                    p = 0.0f;
                else if (p < 0.0f)
                    p += (float) t.preDelayBuffer.size;

                v = t.preDelayBuffer.data[(size_t) std::min (std::max ((int) p, 0), t.preDelayBuffer.size - 1)];
            }

            // 2.-3. Input lowpass and diffusion.
            const auto u = onePoleLowpass (t.inputLowpassState, v, c.bandwidth);
            // The diffused result is used twice: it excites the main loop and feeds the tap
            // diffusers that go directly to the output.
            auto d = allpassStep (t.inputAllpass[0], u, c.inputGains[0], t.inputAllpass[0].delay);
            d = allpassStep (t.inputAllpass[1], d, c.inputGains[1], t.inputAllpass[1].delay);
            d = allpassStep (t.inputAllpass[2], d, c.inputGains[2], t.inputAllpass[2].delay);

            // 4. Early reflections from the undelayed input.
            const auto tap = [&t, &c] (int k) { return sanitise (readClamped (t.earlyBuffer, c.earlyTaps[k])); };
            const auto t1 = tap (0);
            const auto t2 = tap (1);
            const auto t3 = stereo ? tap (2) : 0.0f;
            const auto t4 = tap (3);
            const auto t5 = tap (4);
            auto erL = 0.0f;
            auto erR = 0.0f;

            if constexpr (stereo)
            {
                const auto eL = c.q * ((g[1] + c.k0) * t2 + 0.55f * g[0] * t1 + 0.6f * g[2] * t3 + g[3] * t4 + g[4] * t5);
                const auto eR = c.q * ((g[0] - c.k0) * t2 + g[2] * t3 - t.earlyCrossGain * t.polarity[0] * g[3] * t4 + 0.42f * g[1] * t1 + 0.85f * g[4] * t5);
                // The allpass works on half the channel difference, and its output is added on the
                // left and subtracted on the right. The sum of the two diffuser inputs therefore
                // stays eL + eR; only their difference is smeared.
                const auto y = allpassStep (t.earlyAllpass, sanitise (0.5f * (eL - eR)), t.earlyAllpass.coefficient,
                                            modulatedDelay (t.earlyAllpass, s3, t.earlyAllpassModSamples));
                erL = 0.8f * t.smearDiffuserLeft.process (eL + 0.4f * y);
                erR = 0.8f * t.smearDiffuserRight.process (eR - 0.4f * y);
            }
            else
            {
                const auto eM = c.q * (0.3025f * t1 + 0.35f * t2 + g[3] * t4 + 0.12f * t5);
                const auto y = allpassStep (t.earlyAllpass, sanitise (eM), t.earlyAllpass.coefficient,
                                            modulatedDelay (t.earlyAllpass, s3, t.earlyAllpassModSamples));
                erL = t.smearDiffuserLeft.process (y);
            }

            // 5. Main loop reads.
            const auto loopRead = [&t] (float length) { return sanitise (readClamped (t.loopBuffer, length)); };
            // The main loop is read in full before its new sample is written in step 7. The
            // feedback thus depends only on earlier samples, and moving the write up would shift
            // these taps by one sample.
            const auto a1 = loopRead (c.outputTaps[0]);
            const auto a2 = stereo ? loopRead (c.outputTaps[1]) : 0.0f;
            const auto a3 = loopRead (c.outputTaps[2]);
            const auto a4 = stereo ? loopRead (c.outputTaps[3]) : 0.0f;
            const auto a0 = loopRead (c.loopDelay);
            const auto c1 = loopRead (c.crossTaps[0]);
            // The polarity is applied to the tap itself, so it carries through to the feedback and
            // to the pairs in step 9. Where the polarity of the fourth tap is -1, h3 and h4 swap
            // their sum and difference.
            const auto c2 = t.crossTap2Weight * t.polarity[1] * loopRead (c.crossTaps[1]);
            const auto c3 = loopRead (c.crossTaps[2]);
            const auto c4 = t.polarity[2] * loopRead (c.crossTaps[3]);

            // 6. Loop feedback: damping, a two-band loop gain and the diffused input.
            const auto f = (1.0f - c.crossShare) * a0
                           + c.crossShare * halfRoot2 * (0.7f * halfRoot2 * (c1 + c2) + 0.3f * halfRoot2 * (c3 + c4));
            const auto lp = onePoleLowpass (t.loopLowpassState, f, c.damping);
            // The high band is what the low band leaves over, so equal gains would restore a plain
            // loop gain. With lp = 1, low = 0.25 and gains of 0.9 and 0.6, the sum before softKnee
            // is 0.225 + 0.45 = 0.675.
            const auto low = onePoleLowpass (t.loopSplitState, lp, c.split);
            const auto b = softKnee (c.lowGain * low + c.highGain * (lp - low));
            const auto z = softKnee (b + c.inputToLoop * d);

            // 7. Loop allpasses, two of them modulated.
            auto r = allpassStep (t.tankAllpass[0], z, c.tankGains[0],
                                  modulatedDelay (t.tankAllpass[0], c.modScale * (s1 + 0.18f * drift), t.tankAllpass1ModSamples));
            r = allpassStep (t.tankAllpass[1], r, c.tankGains[1], t.tankAllpass[1].delay);
            // The drift enters here with the opposite sign to the first allpass, and a different
            // oscillator leads, so the two modulated delays do not move in step.
            r = allpassStep (t.tankAllpass[2], r, c.tankGains[2],
                             modulatedDelay (t.tankAllpass[2], c.modScale * (0.63f * s2 - 0.11f * drift), t.tankAllpass3ModSamples));
            // The DC blocker sits inside the loop, where an offset would otherwise recirculate and
            // build up.
            const auto loopSample = dcBlock (t.loopDc, softKnee (r));
            write (t.loopBuffer, loopSample);

            // 8. Late loop fed from the main loop's new sample.
            const auto l0 = sanitise (readClamped (t.lateBuffer, c.lateDelay));
            const auto ll = onePoleLowpass (t.lateLowpassState, l0, t.lateDampingCoef);
            auto late = softKnee (c.lateSend * loopSample + c.lateFeedback * ll);
            late = allpassStep (t.lateAllpass[0], late, lateGain1, modulatedDelay (t.lateAllpass[0], 0.17f * s1, t.lateModSamples));
            late = allpassStep (t.lateAllpass[1], late, lateGain2, modulatedDelay (t.lateAllpass[1], 0.11f * s2, 0.75f * t.lateModSamples));
            write (t.lateBuffer, dcBlock (t.lateDc, softKnee (late)));
            // Unlike l0, these taps are read after the write, so a delay of 1 returns the late
            // sample just stored.
            const auto q1 = sanitise (readClamped (t.lateBuffer, c.lateTap1));
            const auto q2 = sanitise (readClamped (t.lateBuffer, c.lateTap2));

            // 9. Cross-tap pairs.
            const auto h1 = halfRoot2 * (t.crossTapGains[0] * c1 + t.crossTapGains[1] * c2);
            const auto h2 = halfRoot2 * (t.crossTapGains[0] * c1 - t.crossTapGains[1] * c2);
            const auto h3 = halfRoot2 * (c3 + c4);
            const auto h4 = halfRoot2 * (c3 - c4);

            if constexpr (stereo)
            {
                // 10.-11. Mid and side.
                const auto edL = t.tapDiffuserLeft.process (d);
                const auto edR = t.tapDiffuserRight.process (d);
                // Distance reduces the early part more strongly here than in the side signal: at
                // distance 1 the factors are 0.44 and 0.62, against 0.72 and 0.9 at 0.
                const auto mid = c.lateLevel * (0.62f * q1 + 0.38f * q2) + halfRoot2 * w.gamma * (a1 + a2) + halfRoot2 * w.beta * (a3 + a4)
                                 + w.delta * h1 + w.epsilon * h3 + 0.5f * t.earlyDiffuserMix * (edL + edR)
                                 + 0.5f * (0.72f - 0.28f * c.earlyDistance) * c.earlyMix * (erL + erR);
                // Built from the differences of the pairs that the mid signal sums, so whatever
                // two paired taps have in common cancels here.
                const auto side = halfRoot2 * w.kappa * (a1 - a2) + halfRoot2 * w.iota * (a3 - a4) + c.crossMix * (w.rho * h4 + w.lambda * h2)
                                  + t.polarity[0] * (w.sigma + w.tau * c.ambience) * h4 + 0.4f * t.earlyDiffuserMix * (edL - edR)
                                  + 0.5f * (0.9f - 0.28f * c.earlyDistance) * c.earlyMix * (erL - erR)
                                  + 0.15f * c.lateLevel * (q1 - t.polarity[3] * q2);

                // 12. Side network.
                const auto v1 = allpassStep (t.sideAllpass[0], side, sideGain1, t.sideAllpass[0].delay);
                const auto v2 = allpassStep (t.sideAllpass[2], v1, t.sideAllpass[2].coefficient,
                                             modulatedDelay (t.sideAllpass[2], 0.22f * c.modScale * s3, t.sideAllpassModSamples));
                const auto v3 = allpassStep (t.sideAllpass[1], 0.26f * v2 + 0.74f * v1, sideGain2, t.sideAllpass[1].delay);
                // Reduces to v1 + 0.32 * ambience * (v3 - v1): ambience 0 gives v1 alone. The
                // later allpasses still run then, so their lines hold current signal when ambience
                // rises.
                const auto s0 = v1 + c.ambience * ((0.32f * v3 + 0.68f * v1) - v1);
                const auto sl = onePoleLowpass (t.sideLowpassState, s0, t.sideLowpassCoef);

                // 13.-14. Spread and width.
                const auto sideOut = (1.0f - c.sideTone) * s0 + c.sideTone * sl + 0.05f * c.spread * h2;
                const auto midOut = mid + 0.018f * c.spread * h1;
                const auto l = midOut + sideOut;
                const auto rr = midOut - sideOut;
                const auto widthClamped = clampTo (c.width, 0.0f, 2.0f);
                // The matrix gives midOut plus or minus width times sideOut. Width 0 makes both
                // factors 0.5 and the wet signal mono, 1 leaves the channels as they are, and 2
                // gives 1.5 and -0.5, which doubles the side.
                const auto direct = 0.5f * (1.0f + widthClamped);
                const auto crossed = 0.5f * (1.0f - widthClamped);
                const float channel[2] { direct * l + crossed * rr, crossed * l + direct * rr };

                // 15.-16. Tone, presence, saturation and the output mix.
                float wet[2];

                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto o = onePoleLowpass (t.outputLowpassState[ch], channel[ch], t.outputLowpassCoef);
                    const auto toned = (1.0f - c.toneMix) * channel[ch] + c.toneMix * o;
                    const auto e = onePoleLowpass (t.presenceState[ch], toned, t.presenceCoef);
                    // Presence adds back the part above the lowpass. The value is sanitised first
                    // because tanh passes NaN through; tanh then holds the wet signal within -1 to
                    // 1 before the level gains.
                    wet[ch] = std::tanh (sanitise (toned + 0.18f * c.presence * (toned - e)));
                }

                left[i] = c.dryLevel * inL + c.outputGain * c.wetLevel * wet[0];
                right[i] = c.dryLevel * inR + c.outputGain * c.wetLevel * wet[1];
            }
            else
            {
                const auto ed = t.tapDiffuserLeft.process (d);
                // The mono mix takes the sums h1 and h3 but not the differences, and has no side
                // network.
                const auto wet = w.mono2 * a3 + w.mono1 * a1 + w.mono3 * h1 + w.mono4 * h3 + 0.8f * c.earlyMix * erL
                                 + c.lateLevel * (0.62f * q1 + 0.38f * q2) + t.earlyDiffuserMix * ed;
                // Uses the filter states of channel 0, the same ones the stereo kernel uses for
                // its left channel.
                const auto o = onePoleLowpass (t.outputLowpassState[0], wet, t.outputLowpassCoef);
                const auto toned = (1.0f - c.toneMix) * wet + c.toneMix * o;
                const auto e = onePoleLowpass (t.presenceState[0], toned, t.presenceCoef);
                left[i] = c.dryLevel * inL + c.outputGain * c.wetLevel * std::tanh (sanitise (toned + 0.18f * c.presence * (toned - e)));
            }
        }
    };

    // The choice holds for the whole block: a single moving smoother selects the version that
    // reads the controls on every sample.
    if (anyRamping())
        run (std::false_type {});
    else
        run (std::true_type {});
}

// The template is defined in this source file, so both versions are instantiated here for code
// that sees only the declaration.
template void ReverbRack::renderTank<true> (Tank&, float*, float*, int) noexcept;
template void ReverbRack::renderTank<false> (Tank&, float*, float*, int) noexcept;
