/*
 * Renders blocks of reverb in place by running one sample loop over the tank's delay lines,
 * filters and modulators. The stereo and mono entry points both go through one render template,
 * which gathers per-call constants, decides between the sample-by-sample and the staged order, and
 * cuts the block into chunks. For a chunk, the smoother values are first turned into control
 * columns; the kernel then reads only those columns and the tank. All state that outlives a call
 * sits in the tank, so successive blocks must use the same one, in order. Within a sample, the
 * order of line reads and writes sets the effective delays.
 */
#include "DSP/Rack/Reverb/ReverbRack.h"
#include "DSP/Rack/Reverb/ReverbRackKernel.h"

#include <cmath>

using namespace reverbPrimitives;
using namespace reverbKernel;

namespace
{
// Filled by position, so the numbers must follow the field order of OutputWeights: beta to tau
// serve the stereo mid and side sums, the last four the mono sum.
constexpr ReverbRackKernel::OutputWeights rackWeights { 0.28f, 0.54f, 0.12f, 0.06f, 0.26f, 0.58f, 0.44f, 0.26f, 0.08f, 0.12f,
                                                        0.64f, 0.24f, 0.12f, 0.06f };
constexpr ReverbRackKernel::OutputWeights plainWeights { 0.23f, 0.48f, 0.17f, 0.12f, 0.22f, 0.52f, 0.5f, 0.34f, 0.1f, 0.14f,
                                                         0.56f, 0.21f, 0.15f, 0.1f };
} // namespace

void ReverbRack::renderStereo (Tank& tank, float* left, float* right, int numSamples) noexcept
{
    ReverbRackKernel::render<true> (tank, left, right, numSamples);
}

// The null right pointer is never dereferenced: each use of it depends on the stereo template
// flag.
void ReverbRack::renderMono (Tank& tank, float* samples, int numSamples) noexcept
{
    ReverbRackKernel::render<false> (tank, samples, nullptr, numSamples);
}

ReverbRackKernel::Fixed ReverbRackKernel::fixedFor (const Tank& t) noexcept
{
    Fixed fixed;
    // Any mode other than 1 gets the plain weights.
    fixed.weights = t.settings.mode == 1 ? &rackWeights : &plainWeights;
    fixed.seedIndex = Tank::seedIndex (t.settings.seed);
    fixed.lateGain1 = scaledCoefficient (t.lateAllpass[0], t.lateAllpass1Scale);
    fixed.lateGain2 = scaledCoefficient (t.lateAllpass[1], t.lateAllpass2Scale);
    fixed.sideGain1 = scaledCoefficient (t.sideAllpass[0], t.sideAllpass1Scale);
    fixed.sideGain2 = scaledCoefficient (t.sideAllpass[1], t.sideAllpass2Scale);
    // The limits keep a linear read and its neighbour inside the line: a buffer of 1000 samples
    // allows delays of 1 to 997. The range is empty for a buffer of fewer than four samples.
    fixed.earlyLimit = (float) (t.earlyBuffer.size - fractionalReadGuard);
    fixed.loopLimit = (float) (t.loopBuffer.size - fractionalReadGuard);
    fixed.lateLimit = (float) (t.lateBuffer.size - fractionalReadGuard);
    fixed.preDelayLimit = (float) (t.preDelayBuffer.size - fractionalReadGuard);
    return fixed;
}

// Mono callers pass null for right. The staging choice and the ramp check are made once, before
// any smoother moves, and hold for the whole call.
template <bool stereo>
void ReverbRackKernel::render (Tank& t, float* left, float* right, int numSamples, bool mayStage) noexcept
{
    // Decaying feedback would otherwise sink into denormal numbers, which are slow to compute
    // with.
    juce::ScopedNoDenormals noDenormals;

    if (numSamples <= 0)
        return;

    const auto fixed = fixedFor (t);
    auto& c = t.kernelScratch->controls;
    // Must cover every smoother that readControls takes. One left out while ramping would advance
    // a single step per call and stay frozen for the rest of the block; one listed needlessly only
    // costs speed.
    const auto isRamping = [&t]
    {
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

    // Asked before readControls advances anything, because the answer has to hold for all values
    // the ramps still pass through in this call.
    const bool staged = mayStage && canRenderStaged<stereo> (t, fixed);

    // A settled smoother returns its target on every step, so without a ramp one reading serves
    // the whole block and the loops below see constants.
    const auto run = [&] (auto settled)
    {
        // The flag arrives as a type, so it is a compile-time constant and each kernel is
        // instantiated once for constant and once for per-sample controls.
        constexpr bool isSettled = decltype (settled)::value;

        // Fills only entry 0 of the columns; the settled kernels must therefore index them with 0.
        if constexpr (isSettled)
            readControls<stereo> (t, fixed, c, 1);

        // 150 samples run as chunks of 64, 64 and 22; the columns have no room for a longer piece.
        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const auto n = std::min (chunkSize, numSamples - start);
            auto* chunkRight = stereo ? right + start : nullptr;

            // Advancing by n, not by chunkSize, keeps the ramps in step with the audio when the
            // last chunk is short.
            if constexpr (! isSettled)
                readControls<stereo> (t, fixed, c, n);

            if (staged)
                renderStaged<stereo, isSettled> (t, c, fixed, left + start, chunkRight, n);
            else
                renderSamples<stereo, isSettled> (t, c, fixed, left + start, chunkRight, n);
        }
    };

    if (isRamping())
        run (std::false_type {});
    else
        run (std::true_type {});
}

// n must not exceed the column size. The raw columns are borrowed from the staged kernel's
// signals, so nothing may be kept in them once this returns.
template <bool stereo>
void ReverbRackKernel::readControls (Tank& t, const Fixed& fixed, Controls& c, int n) noexcept
{
    // Smoother by smoother: each is independent of the others, and a settled one gives its target
    // at every step. The staged kernel's signals are free until the chunk renders.
    auto& raw = t.kernelScratch->signals;
    // The state is tested once per chunk: a ramp that ends midway keeps being stepped and yields
    // its target for the remaining samples.
    const auto take = [n] (Tank::Smoother& smoother, float* out)
    {
        if (smoother.isSmoothing())
        {
            for (int k = 0; k < n; ++k)
                out[k] = smoother.getNextValue();
        }
        else
        {
            std::fill (out, out + n, smoother.getTargetValue());
        }
    };
    // Establishes the precondition of readClamped, which does not check its delay. The lower bound
    // of 1 is the newest sample.
    const auto limitTo = [n] (float* values, float limit)
    {
        for (int k = 0; k < n; ++k)
            values[k] = clampTo (values[k], 1.0f, limit);
    };

    take (t.modRateRamp, c.modRate);
    take (t.inputGainRamp, c.inputGain);
    take (t.preDelaySamples, c.preDelay);

    // Rounding makes the predelay a whole-sample read: 100.4 becomes 100. The unrounded column
    // stays as it is because predelayed compares it with half a sample; at 0.3 the offset is 1,
    // yet the line is bypassed.
    for (int k = 0; k < n; ++k)
        c.preDelayOffset[k] = std::round (clampTo (c.preDelay[k], 1.0f, fixed.preDelayLimit));

    take (t.inputBandwidthRamp, raw.a1);
    take (t.inputDiffusionRamp, raw.a2);

    for (int k = 0; k < n; ++k)
    {
        // With a base of 1, a ramp value of 0.5 gives 0.7 + 0.23 = 0.93, while 1 gives 1.16 and is
        // cut to 0.995.
        c.bandwidth[k] = clampTo ((0.7f + 0.46f * raw.a1[k]) * t.inputLowpassBase, 0.2f, 0.995f);
        const auto diffusion = raw.a2[k];
        // At diffusion 1 the three scales are 1.05, 1.08 and 1.12, so a gain can exceed its stored
        // coefficient; scaledCoefficient then holds its magnitude to 0.999, below the point where
        // the allpass feedback stops decaying.
        c.inputGains[0][k] = scaledCoefficient (t.inputAllpass[0], 0.82f + 0.23f * diffusion);
        c.inputGains[1][k] = scaledCoefficient (t.inputAllpass[1], 0.86f + 0.22f * diffusion);
        c.inputGains[2][k] = scaledCoefficient (t.inputAllpass[2], 0.78f + 0.34f * diffusion);
    }

    // Columns skipped in mono keep old contents, so a new mono read of such a tap must also lift
    // the condition here.
    for (int i = 0; i < 5; ++i)
    {
        if (stereo || i != 2) // the mono kernel does not read early tap 3
        {
            take (t.earlyTap[i], c.earlyTaps[i]);
            limitTo (c.earlyTaps[i], fixed.earlyLimit);
        }
    }

    take (t.earlyDistanceRamp, c.earlyDistance);

    // Distance 0 gives an early level of 1.18, distance 1 gives 0.78.
    for (int k = 0; k < n; ++k)
        c.q[k] = 1.18f - 0.4f * c.earlyDistance[k];

    if constexpr (stereo)
    {
        take (t.ambienceRamp, c.ambience);

        // Runs from 0.011 at ambience 0 to 0.036 at 1; the kernel adds it to one channel's
        // second-tap gain and subtracts it from the other's.
        for (int k = 0; k < n; ++k)
            c.k0[k] = 0.1f * (0.11f + 0.25f * c.ambience[k]);
    }

    for (int i = 0; i < 4; ++i)
    {
        if (stereo || i % 2 == 0) // the mono kernel does not read output taps 2 and 4
        {
            take (t.outputTap[i], c.outputTaps[i]);
            limitTo (c.outputTaps[i], fixed.loopLimit);
        }
    }

    take (t.loopDelay, c.loopDelay);
    limitTo (c.loopDelay, fixed.loopLimit);

    for (int i = 0; i < 4; ++i)
    {
        take (t.crossTap[i], c.crossTaps[i]);
        limitTo (c.crossTaps[i], fixed.loopLimit);
    }

    take (t.decayShape, raw.a3);
    take (t.tailToneRamp, raw.a4);
    take (t.dampingCoef, raw.a0);
    take (t.crossoverRamp, raw.c1);
    take (t.tankDiffusionRamp, raw.c2);

    for (int k = 0; k < n; ++k)
    {
        const auto shape = raw.a3[k];
        // Shape 0 takes 8 % of the loop feedback from the cross taps, shape 1 none.
        c.crossShare[k] = 0.08f * (1.0f - shape);
        // For example, tone 0.5, coefficient 0.6 and shape 0 give 0.99 x 0.6 = 0.594. The bounds
        // keep the filter moving and its coefficient below 1.
        c.damping[k] = clampTo ((1.12f - 0.26f * raw.a4[k]) * raw.a0[k] * (1.0f + 0.16f * shape), 0.08f, 0.995f);
        c.split[k] = clampTo (0.01f + 0.21f * raw.c1[k], 0.001f, 0.995f);

        const auto tankDiffusion = raw.c2[k];
        // Does not depend on diffusion, but is still written per sample so that the three gains
        // are indexed alike.
        c.tankGains[0][k] = scaledCoefficient (t.tankAllpass[0], t.tankAllpassCap[0]);
        c.tankGains[1][k] = scaledCoefficient (t.tankAllpass[1], (0.86f + 0.24f * tankDiffusion) * t.tankAllpassCap[1]);
        c.tankGains[2][k] = scaledCoefficient (t.tankAllpass[2], (0.84f + 0.28f * tankDiffusion) * t.tankAllpassCap[2]);
    }

    take (t.lowLoopGain, c.lowGain);
    take (t.highLoopGain, c.highGain);
    take (t.loopInputGain, c.inputToLoop);
    take (t.modScale, c.modScale);

    take (t.lateDelay, c.lateDelay);
    limitTo (c.lateDelay, fixed.lateLimit);
    take (t.lateSendRamp, c.lateSend);
    take (t.lateFeedback, c.lateFeedback);
    take (t.lateTap1, c.lateTap1);
    limitTo (c.lateTap1, fixed.lateLimit);
    take (t.lateTap2, c.lateTap2);
    limitTo (c.lateTap2, fixed.lateLimit);
    take (t.lateLevelRamp, c.lateLevel);
    take (t.earlyMix, c.earlyMix);

    if constexpr (stereo)
    {
        take (t.crossMix, c.crossMix);
        take (t.widthRamp, c.width);
        take (t.spread, raw.c3);

        // Needs the width column filled first. The factor is 0.35 at width 0, 0.675 at 1 and 1 at
        // 2.
        for (int k = 0; k < n; ++k)
            c.spread[k] = (0.35f + 0.325f * c.width[k]) * raw.c3[k];

        take (t.sideToneMix, c.sideTone);
    }

    take (t.outputToneMix, c.toneMix);
    take (t.presenceAmount, c.presence);
    take (t.dryLevelRamp, c.dryLevel);
    take (t.wetLevelRamp, c.wetLevel);
    take (t.outputGain, c.outputGain);
}

// Renders at most one chunk from columns already filled by readControls. The settled flag must
// match how they were filled, since it decides whether entry 0 or entry i is read.
template <bool stereo, bool settled>
void ReverbRackKernel::renderSamples (Tank& t, const Controls& c, const Fixed& fixed, float* left, float* right, int numSamples) noexcept
{
    const auto& w = *fixed.weights;
    const auto& g = t.earlyTapGains;
    // A working copy; the tank's own modulators stay stale until keepModulators writes it back
    // after the loop.
    auto modulators = modulatorsOf (t, fixed.seedIndex);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = settled ? 0 : i;

        // Exactly once per sample, before the sines, so the phases do not depend on how a block is
        // cut.
        modulators.advance (c.modRate[k]);
        const auto drift = modulators.drift;
        const auto s1 = sine (twoPi * modulators.phase1);
        // Drift shifts this phase, and the result in turn bends s3, so the three must be computed
        // in this order.
        const auto s2 = sine (0.65f * drift + twoPi * modulators.phase2);
        const auto s3 = sine (twoPi * modulators.phase1 + 0.37f * s2 + 0.31f);

        // 1. Input: summed, DC-blocked, scaled, written to the predelay and early lines.
        const auto inL = left[i];
        // The inputs are held in locals because the output overwrites the same buffers, while the
        // dry mix still needs them, without the DC block or the input gain.
        const auto inR = stereo ? right[i] : 0.0f;
        const auto x = stereo ? 0.5f * (inL + inR) : inL;
        auto v = dcBlock (t.inputDc, x) * c.inputGain[k];
        // Written before it is read, so a predelay offset of 1 returns this very sample. The early
        // line gets the same value, ahead of the predelay.
        write (t.preDelayBuffer, v);
        write (t.earlyBuffer, v);

        v = predelayed (t.preDelayBuffer, c.preDelay[k], c.preDelayOffset[k], v);

        // 2.-3. Input lowpass and diffusion.
        const auto u = onePoleLowpass (t.inputLowpassState, v, c.bandwidth[k]);
        // Three allpasses in series. The final d feeds both the main loop and the tap diffusers of
        // the output.
        auto d = allpassStep (t.inputAllpass[0], u, c.inputGains[0][k], t.inputAllpass[0].delay);
        d = allpassStep (t.inputAllpass[1], d, c.inputGains[1][k], t.inputAllpass[1].delay);
        d = allpassStep (t.inputAllpass[2], d, c.inputGains[2][k], t.inputAllpass[2].delay);

        // 4. Early reflections from the undelayed input.
        const auto tap = [&t, &c, k] (int n) { return sanitise (readClamped (t.earlyBuffer, c.earlyTaps[n][k])); };
        const auto t1 = tap (0);
        const auto t2 = tap (1);
        const auto t3 = stereo ? tap (2) : 0.0f;
        const auto t4 = tap (3);
        const auto t5 = tap (4);
        auto erL = 0.0f;
        auto erR = 0.0f;

        if constexpr (stereo)
        {
            const auto eL = c.q[k] * ((g[1] + c.k0[k]) * t2 + 0.55f * g[0] * t1 + 0.6f * g[2] * t3 + g[3] * t4 + g[4] * t5);
            const auto eR = c.q[k] * ((g[0] - c.k0[k]) * t2 + g[2] * t3 - t.earlyCrossGain * t.polarity[0] * g[3] * t4 + 0.42f * g[1] * t1 + 0.85f * g[4] * t5);
            // Only half the channel difference is diffused; y is added left and subtracted right,
            // so it cancels in the sum of the two smear diffuser inputs.
            const auto y = allpassStep (t.earlyAllpass, sanitise (0.5f * (eL - eR)), t.earlyAllpass.coefficient,
                                        modulatedDelay (t.earlyAllpass, s3, t.earlyAllpassModSamples));
            erL = 0.8f * t.smearDiffuserLeft.process (eL + 0.4f * y);
            erR = 0.8f * t.smearDiffuserRight.process (eR - 0.4f * y);
        }
        else
        {
            // Mono has no side signal, so the whole early sum passes through the allpass, with
            // nothing led around it; erR stays 0.
            const auto eM = c.q[k] * (0.3025f * t1 + 0.35f * t2 + g[3] * t4 + 0.12f * t5);
            const auto y = allpassStep (t.earlyAllpass, sanitise (eM), t.earlyAllpass.coefficient,
                                        modulatedDelay (t.earlyAllpass, s3, t.earlyAllpassModSamples));
            erL = t.smearDiffuserLeft.process (y);
        }

        // 5. Main loop reads.
        const auto loopRead = [&t] (float length) { return sanitise (readClamped (t.loopBuffer, length)); };
        // All main-loop reads come before this sample's write, so a length of 1 means the previous
        // sample. Reading after the write would shorten each of them by one sample.
        const auto a1 = loopRead (c.outputTaps[0][k]);
        const auto a2 = stereo ? loopRead (c.outputTaps[1][k]) : 0.0f;
        const auto a3 = loopRead (c.outputTaps[2][k]);
        const auto a4 = stereo ? loopRead (c.outputTaps[3][k]) : 0.0f;
        const auto a0 = loopRead (c.loopDelay[k]);
        const auto c1 = loopRead (c.crossTaps[0][k]);
        const auto c2 = t.crossTap2Weight * t.polarity[1] * loopRead (c.crossTaps[1][k]);
        const auto c3 = loopRead (c.crossTaps[2][k]);
        const auto c4 = t.polarity[2] * loopRead (c.crossTaps[3][k]);

        // 6. Loop feedback: damping, a two-band loop gain and the diffused input.
        const auto f = (1.0f - c.crossShare[k]) * a0
                       + c.crossShare[k] * halfRoot2 * (0.7f * halfRoot2 * (c1 + c2) + 0.3f * halfRoot2 * (c3 + c4));
        // In f, halfRoot2 squared is 0.5, so within the cross share c1 + c2 weigh 0.35 and c3 + c4
        // weigh 0.15.
        const auto lp = onePoleLowpass (t.loopLowpassState, f, c.damping[k]);
        const auto low = onePoleLowpass (t.loopSplitState, lp, c.split[k]);
        // The two bands add back up to lp, so equal gains act as one plain loop gain: 0.9 and 0.9
        // give 0.9 lp.
        const auto b = softKnee (c.lowGain[k] * low + c.highGain[k] * (lp - low));
        const auto z = softKnee (b + c.inputToLoop[k] * d);

        // 7. Loop allpasses, two of them modulated.
        auto r = allpassStep (t.tankAllpass[0], z, c.tankGains[0][k],
                              modulatedDelay (t.tankAllpass[0], c.modScale[k] * (s1 + 0.18f * drift), t.tankAllpass1ModSamples));
        // The middle allpass keeps a fixed delay; its neighbours are modulated from different
        // sines, with drift entering at opposite signs.
        r = allpassStep (t.tankAllpass[1], r, c.tankGains[1][k], t.tankAllpass[1].delay);
        r = allpassStep (t.tankAllpass[2], r, c.tankGains[2][k],
                         modulatedDelay (t.tankAllpass[2], c.modScale[k] * (0.63f * s2 - 0.11f * drift), t.tankAllpass3ModSamples));
        const auto loopSample = dcBlock (t.loopDc, softKnee (r));
        // Closes the loop. The DC block sits inside it, so an offset cannot build up from one
        // round to the next.
        write (t.loopBuffer, loopSample);

        // 8. Late loop fed from the main loop's new sample.
        const auto l0 = sanitise (readClamped (t.lateBuffer, c.lateDelay[k]));
        const auto ll = onePoleLowpass (t.lateLowpassState, l0, t.lateDampingCoef);
        // Uses the loop sample just made, so the late loop does not lag the main loop by an extra
        // sample.
        auto late = softKnee (c.lateSend[k] * loopSample + c.lateFeedback[k] * ll);
        late = allpassStep (t.lateAllpass[0], late, fixed.lateGain1, modulatedDelay (t.lateAllpass[0], 0.17f * s1, t.lateModSamples));
        late = allpassStep (t.lateAllpass[1], late, fixed.lateGain2, modulatedDelay (t.lateAllpass[1], 0.11f * s2, 0.75f * t.lateModSamples));
        // Unlike the main loop, the late line is written before its output taps are read: a tap of
        // 1 is the newest sample, while lateDelay was read ahead of the write.
        write (t.lateBuffer, dcBlock (t.lateDc, softKnee (late)));
        const auto q1 = sanitise (readClamped (t.lateBuffer, c.lateTap1[k]));
        const auto q2 = sanitise (readClamped (t.lateBuffer, c.lateTap2[k]));

        // 9. Cross-tap pairs.
        const auto h1 = halfRoot2 * (t.crossTapGains[0] * c1 + t.crossTapGains[1] * c2);
        // Sum and difference of one pair: the sums h1 and h3 go to the mid and mono outputs, the
        // differences h2 and h4 to the side.
        const auto h2 = halfRoot2 * (t.crossTapGains[0] * c1 - t.crossTapGains[1] * c2);
        const auto h3 = halfRoot2 * (c3 + c4);
        const auto h4 = halfRoot2 * (c3 - c4);

        if constexpr (stereo)
        {
            // 10.-11. Mid and side.
            const auto edL = t.tapDiffuserLeft.process (d);
            const auto edR = t.tapDiffuserRight.process (d);
            const auto mid = c.lateLevel[k] * (0.62f * q1 + 0.38f * q2) + halfRoot2 * w.gamma * (a1 + a2) + halfRoot2 * w.beta * (a3 + a4)
                             + w.delta * h1 + w.epsilon * h3 + 0.5f * t.earlyDiffuserMix * (edL + edR)
                             + 0.5f * (0.72f - 0.28f * c.earlyDistance[k]) * c.earlyMix[k] * (erL + erR);
            // Built mostly from differences, so equal left and right parts cancel here and remain
            // in mid alone.
            const auto side = halfRoot2 * w.kappa * (a1 - a2) + halfRoot2 * w.iota * (a3 - a4) + c.crossMix[k] * (w.rho * h4 + w.lambda * h2)
                              + t.polarity[0] * (w.sigma + w.tau * c.ambience[k]) * h4 + 0.4f * t.earlyDiffuserMix * (edL - edR)
                              + 0.5f * (0.9f - 0.28f * c.earlyDistance[k]) * c.earlyMix[k] * (erL - erR)
                              + 0.15f * c.lateLevel[k] * (q1 - t.polarity[3] * q2);

            // 12. Side network.
            const auto v1 = allpassStep (t.sideAllpass[0], side, fixed.sideGain1, t.sideAllpass[0].delay);
            // The allpasses run in the order 0, 2, 1; the last one takes a blend of the first two
            // outputs.
            const auto v2 = allpassStep (t.sideAllpass[2], v1, t.sideAllpass[2].coefficient,
                                         modulatedDelay (t.sideAllpass[2], 0.22f * c.modScale[k] * s3, t.sideAllpassModSamples));
            const auto v3 = allpassStep (t.sideAllpass[1], 0.26f * v2 + 0.74f * v1, fixed.sideGain2, t.sideAllpass[1].delay);
            // Reduces to v1 + 0.32 x ambience x (v3 - v1). At ambience 0 only v1 is heard, but the
            // later allpasses still run and keep their lines current.
            const auto s0 = v1 + c.ambience[k] * ((0.32f * v3 + 0.68f * v1) - v1);
            const auto sl = onePoleLowpass (t.sideLowpassState, s0, t.sideLowpassCoef);

            // 13.-14. Spread and width.
            const auto sideOut = (1.0f - c.sideTone[k]) * s0 + c.sideTone[k] * sl + 0.05f * c.spread[k] * h2;
            const auto midOut = mid + 0.018f * c.spread[k] * h1;
            const auto l = midOut + sideOut;
            const auto rr = midOut - sideOut;
            // The matrix below yields mid plus or minus width x side: width 1 gives 1 and 0 and
            // changes nothing, 0 gives 0.5 and 0.5 and makes both channels equal, 2 gives 1.5 and
            // -0.5 and doubles the side.
            const auto widthClamped = clampTo (c.width[k], 0.0f, 2.0f);
            const auto direct = 0.5f * (1.0f + widthClamped);
            const auto crossed = 0.5f * (1.0f - widthClamped);
            const float channel[2] { direct * l + crossed * rr, crossed * l + direct * rr };

            // 15.-16. Tone, presence, saturation and the output mix.
            float wet[2];

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto o = onePoleLowpass (t.outputLowpassState[ch], channel[ch], t.outputLowpassCoef);
                const auto toned = (1.0f - c.toneMix[k]) * channel[ch] + c.toneMix[k] * o;
                const auto e = onePoleLowpass (t.presenceState[ch], toned, t.presenceCoef);
                // Presence adds back up to 18 % of what the filter removed, for an amount of 1.
                // Sanitising comes first so that the tanh gets a clean value.
                wet[ch] = saturate (sanitise (toned + 0.18f * c.presence[k] * (toned - e)));
            }

            // The output gain scales the wet part only; the dry level alone sets the dry part.
            left[i] = c.dryLevel[k] * inL + c.outputGain[k] * c.wetLevel[k] * wet[0];
            right[i] = c.dryLevel[k] * inR + c.outputGain[k] * c.wetLevel[k] * wet[1];
        }
        else
        {
            // Mono uses the left diffuser and filter states of index 0; the right-hand ones are
            // left untouched.
            const auto ed = t.tapDiffuserLeft.process (d);
            const auto wet = w.mono2 * a3 + w.mono1 * a1 + w.mono3 * h1 + w.mono4 * h3 + 0.8f * c.earlyMix[k] * erL
                             + c.lateLevel[k] * (0.62f * q1 + 0.38f * q2) + t.earlyDiffuserMix * ed;
            const auto o = onePoleLowpass (t.outputLowpassState[0], wet, t.outputLowpassCoef);
            const auto toned = (1.0f - c.toneMix[k]) * wet + c.toneMix[k] * o;
            const auto e = onePoleLowpass (t.presenceState[0], toned, t.presenceCoef);
            left[i] = c.dryLevel[k] * inL + c.outputGain[k] * c.wetLevel[k] * saturate (sanitise (toned + 0.18f * c.presence[k] * (toned - e)));
        }
    }

    // Without this, the next chunk would repeat the same modulation.
    keepModulators (t, modulators);
}

// The template bodies are defined in this source file, so both layouts are instantiated here for
// callers elsewhere to link against.
template void ReverbRackKernel::render<true> (Tank&, float*, float*, int, bool) noexcept;
template void ReverbRackKernel::render<false> (Tank&, float*, float*, int, bool) noexcept;
