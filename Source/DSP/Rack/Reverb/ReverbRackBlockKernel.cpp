/*
 * Renders the reverb for one chunk of samples in stages, four samples at a time where no value
 * depends on the sample before it, and decides whether the current delays allow this. The gate has
 * to accept the tank first, because the renderer does not check the delays again. Data moves
 * between stages through scratch arrays in the tank: input and early reflections, line reads,
 * loop, output network, late loop, then tone and mix. Filter state is copied from the tank into
 * locals, advanced in scalar loops and stored back. Without SSE the gate refuses every tank and
 * the renderer does nothing.
 */
#include "DSP/Rack/Reverb/ReverbRackKernel.h"
#include "DSP/Rack/Reverb/ReverbRackStagedSteps.h"

#include <cmath>
#include <limits>

// The staged kernel runs each step of the per-sample order (ReverbRackKernels.cpp) over a whole
// chunk before the next step. That is the same computation wherever no step needs, at sample k, a
// value that a later step writes at a sample before k:
// - the main and late lines are read, feedback and output taps alike, at least a chunk behind
//   their write positions, so all of a chunk's reads may come before its writes (canRenderStaged
//   checks this for every value the smoothers can take);
// - every allpass and diffuser stage owns its line and runs in stretches shorter than its delay;
// - the early taps read the input line after the chunk's writes, at least two samples behind;
// - one-pole filters, DC blockers and the modulators keep their sample order in plain loops.
// Floating-point operations, their order and their operands are those of the per-sample code.

#if REVERB_PRIMITIVES_USE_SSE

using namespace reverbKernel;
using namespace reverbStaged;
namespace simd = reverbSimd;
using simd::Operand;
using simd::Vec;

namespace
{
/** A read after the chunk's writes must stay behind the newest of them. */
constexpr float shortestTapAfterWrite = 3.0f;

// Tests both ends of a smoother's path, its current value and its target, so a value gliding from
// one to the other stays inside lo..hi too. With lo 3, hi 1000 and limit 2000, a glide from 2 to
// 500 is refused although its target fits.
bool delayStaysWithin (const ReverbRackTank::Smoother& smoother, float limit, float lo, float hi) noexcept
{
    // Clamped to the range from 1 to limit before testing, so a value beyond the limit is judged
    // as the limit itself.
    const auto a = reverbPrimitives::clampTo (smoother.getCurrentValue(), 1.0f, limit);
    const auto b = reverbPrimitives::clampTo (smoother.getTargetValue(), 1.0f, limit);
    return a >= lo && b >= lo && a <= hi && b <= hi; // false for a NaN
}
} // namespace

// Answers for one channel layout. The template argument must match the later renderStaged call,
// since mono skips the taps that the mono renderer never reads. The predelay line needs no test:
// stage A writes and reads it sample by sample.
template <bool stereo>
bool ReverbRackKernel::canRenderStaged (const Tank& t, const Fixed& fixed) noexcept
{
    // Short lines are refused first, before the early line's size is used to work out the longest
    // tap it permits.
    if (t.earlyBuffer.size < shortestStagedLine || t.loopBuffer.size < shortestStagedLine ||
        t.lateBuffer.size < shortestStagedLine)
        return false;

    // The loops' lines, read ahead of the chunk's writes, must give what was written before the
    // chunk; the early taps, read after the chunk's writes, must neither reach the newest of them
    // nor be lapped by them.
    constexpr auto feedbackBehind = (float) chunkSize + 3.0f;
    // No upper bound is tested for the loop and late lines; their delays are held down only by the
    // clamp to loopLimit or lateLimit.
    constexpr auto unlimited = std::numeric_limits<float>::max();
    // A chunk's writes replace the oldest values in the early line, so a long tap could find new
    // data where it expects old. A line of 4096 with a chunk of 32 would allow taps up to 4060.
    const auto earlyLongest = (float) (t.earlyBuffer.size - chunkSize - 4);
    bool holds = delayStaysWithin (t.loopDelay, fixed.loopLimit, feedbackBehind, unlimited) &&
                 delayStaysWithin (t.lateDelay, fixed.lateLimit, feedbackBehind, unlimited) &&
                 delayStaysWithin (t.lateTap1, fixed.lateLimit, feedbackBehind, unlimited) &&
                 delayStaysWithin (t.lateTap2, fixed.lateLimit, feedbackBehind, unlimited);

    // Mono output uses loop taps 0 and 2 only, so taps 1 and 3 may hold any delay there without
    // blocking the staged path.
    for (int i = 0; i < 4; ++i)
        holds =
            holds && delayStaysWithin (t.crossTap[i], fixed.loopLimit, feedbackBehind, unlimited) &&
            ((! stereo && i % 2 == 1) || delayStaysWithin (t.outputTap[i], fixed.loopLimit, feedbackBehind, unlimited));

    // Early tap 2 is not read in mono, matching the same exception where stage B reads the taps.
    for (int i = 0; i < 5; ++i)
        holds = holds && ((! stereo && i == 2) ||
                          delayStaysWithin (t.earlyTap[i], fixed.earlyLimit, shortestTapAfterWrite, earlyLongest));

    return holds;
}

// Processes left, and right when stereo, in place. Call it only after canRenderStaged<stereo> has
// returned true for this tank, and with n no larger than chunkSize, the distance that check allows
// for. With settled true, only entry 0 of each control column is used, for the whole chunk;
// otherwise there must be an entry for each sample. In mono, right is never dereferenced.
template <bool stereo, bool settled>
void ReverbRackKernel::renderStaged (Tank& t, const Controls& c, const Fixed& fixed, float* left, float* right,
                                     int n) noexcept
{
    using simd::add;
    using simd::load;
    using simd::mul;
    using simd::splat;
    using simd::store;
    using simd::sub;

    // Many of these arrays serve several stages, so moving a stage can feed it another one's data.
    // Vector loops step by four and run past n when n is not a multiple of four: n = 30 also
    // computes 30 and 31, so signal arrays and unsettled control columns need room for the
    // rounded-up count.
    auto& s = t.kernelScratch->signals;
    const auto& w = *fixed.weights;
    const auto& g = t.earlyTapGains;
    // Wraps a control column for vector use: per-sample values while controls move, or the first
    // entry repeated once they have settled.
    const auto column = [] (const float* values) { return Operand{values, ! settled}; };

    // A. Modulators, input, predelay and input lowpass, sample by sample.
    const auto earlyStart = t.earlyBuffer.writeIndex;
    {
        // The modulators and filters work on local copies; their state reaches the tank only
        // through the keep calls and the assignment after the loop.
        auto modulators = modulatorsOf (t, fixed.seedIndex);
        DcBlocker inputDc (t.inputDc);
        OnePole inputLowpass (t.inputLowpassState);

        for (int i = 0; i < n; ++i)
        {
            // The scalar counterpart of column: settled controls are read from entry 0 for each
            // sample.
            const auto k = settled ? 0 : i;
            modulators.advance (c.modRate[k]);
            s.phase1[i] = modulators.phase1;
            s.phase2[i] = modulators.phase2;
            s.drift[i] = modulators.drift;

            // The dry input is saved here because the final mix needs it.
            const auto inL = left[i];
            const auto inR = stereo ? right[i] : 0.0f;
            s.inL[i] = inL;
            s.inR[i] = inR;
            // Stereo input is averaged to one feed for the tank: 0.8 left and 0.4 right give 0.6.
            const auto x = stereo ? 0.5f * (inL + inR) : inL;
            // DC is removed before the gain, so inputGain changes do not disturb the blocker's
            // state.
            auto v = inputDc (x) * c.inputGain[k];
            // Both lines receive the same value before the predelay is applied, so the early taps
            // are timed from the input and are not shifted by preDelay.
            write (t.preDelayBuffer, v);
            write (t.earlyBuffer, v);

            v = predelayed (t.preDelayBuffer, c.preDelay[k], c.preDelayOffset[k], v);

            s.u[i] = inputLowpass (v, c.bandwidth[k]);
        }

        keepModulators (t, modulators);
        inputDc.keep (t.inputDc);
        t.inputLowpassState = inputLowpass.state;
    }

    // B. Modulation signals, input diffusion and the early reflections.
    for (int k = 0; k < n; k += 4)
    {
        // Phases count in cycles, so multiplying by twoPi gives radians; a phase of 0.25 lands on
        // the sine's peak.
        const auto phase1 = mul (splat (twoPi), load (s.phase1 + k));
        // Drift shifts this sine's phase by up to 0.65 radians per unit, so it is not a pure tone
        // at the second rate.
        const auto s2 =
            simd::sine (add (mul (splat (0.65f), load (s.drift + k)), mul (splat (twoPi), load (s.phase2 + k))));
        store (s.s1 + k, simd::sine (phase1));
        store (s.s2 + k, s2);
        // The third signal is the first phase bent by s2, which is why s2 has to be computed
        // before it.
        store (s.s3 + k, simd::sine (add (add (phase1, mul (splat (0.37f), s2)), splat (0.31f))));
    }

    // The input diffusion is a chain: u through pingA and pingB into d. The result d is used twice
    // in stage E, by the loop input and by the tap diffusers, so it must survive until then.
    allpassRun (t.inputAllpass[0], s.u, column (c.inputGains[0]), constant (t.inputAllpass[0].delay), s.pingA, s.delay,
                s.stored, s.taken, n);
    allpassRun (t.inputAllpass[1], s.pingA, column (c.inputGains[1]), constant (t.inputAllpass[1].delay), s.pingB,
                s.delay, s.stored, s.taken, n);
    allpassRun (t.inputAllpass[2], s.pingB, column (c.inputGains[2]), constant (t.inputAllpass[2].delay), s.d, s.delay,
                s.stored, s.taken, n);

    {
        // The early line is read after the chunk's writes, as each sample reads after its own.
        const auto first = wrapForward (earlyStart, 1, t.earlyBuffer.size);
        // The fifth tap goes to a0, so the order here must agree with the loads below. earlyStart
        // was taken before stage A moved the write position; using the present writeIndex instead
        // would shift every tap by the chunk's length.
        float* taps[5]{s.a1, s.a2, s.a3, s.a4, s.a0};

        for (int i = 0; i < 5; ++i)
            if (stereo || i != 2)
                readLine (t.earlyBuffer, first, column (c.earlyTaps[i]), taps[i], n);

        // s.delay is shared by all modulated allpasses. It has to be filled directly before the
        // run that uses it, as the other runs are handed the same array as scratch.
        modulatedDelays (t.earlyAllpass.delay, t.earlyAllpassModSamples, s.delay, n,
                         [&s] (int k) { return load (s.s3 + k); });

        if constexpr (stereo)
        {
            // g0 and g1 swap roles between the sides: on the left they weight taps 1 and 2, on the
            // right taps 2 and 1.
            const auto g0 = splat (g[0]), g1 = splat (g[1]), g2 = splat (g[2]), g3 = splat (g[3]), g4 = splat (g[4]);
            const auto w1 = splat (0.55f * g[0]), w3 = splat (0.6f * g[2]), r1 = splat (0.42f * g[1]),
                       r5 = splat (0.85f * g[4]);
            const auto crossWeight = splat (t.earlyCrossGain * t.polarity[0] * g[3]);

            for (int k = 0; k < n; k += 4)
            {
                const auto t1 = load (s.a1 + k), t2 = load (s.a2 + k), t3 = load (s.a3 + k), t4 = load (s.a4 + k),
                           t5 = load (s.a0 + k);
                const auto k0 = column (c.k0).at (k);
                const auto q = column (c.q).at (k);
                // k0 moves tap 2 between the sides without changing its total weight. With g0 0.5,
                // g1 0.4 and k0 0.1, the left weight is 0.5 and the right 0.4, still 0.9 together.
                auto eL = add (mul (add (g1, k0), t2), mul (w1, t1));
                eL = add (add (add (eL, mul (w3, t3)), mul (g3, t4)), mul (g4, t5));
                auto eR = add (mul (sub (g0, k0), t2), mul (g2, t3));
                // Tap 4 is subtracted on the right but added on the left, so a positive
                // crossWeight puts it in opposite polarity on the two sides.
                eR = add (add (sub (eR, mul (crossWeight, t4)), mul (r1, t1)), mul (r5, t5));
                eL = mul (q, eL);
                eR = mul (q, eR);
                store (s.eL + k, eL);
                store (s.eR + k, eR);
                // Half the left-right difference feeds the allpass. It is sanitised first because
                // the allpass stores its input in a line, from which a bad value would return.
                store (s.pingA + k, simd::sanitise (mul (splat (0.5f), sub (eL, eR))));
            }

            allpassRun (t.earlyAllpass, s.pingA, constant (t.earlyAllpass.coefficient), Operand{s.delay, true}, s.y,
                        s.delay, s.stored, s.taken, n);

            for (int k = 0; k < n; k += 4)
            {
                // Adding y on the left and subtracting it on the right widens the reflections but
                // leaves their sum alone: eL 1.0, eR 0.2 and a scaled y of 0.16 give 1.16 and
                // 0.04, still 1.2 together.
                const auto y = mul (splat (0.4f), load (s.y + k));
                store (s.erL + k, add (load (s.eL + k), y));
                store (s.erR + k, sub (load (s.eR + k), y));
            }

            // The smear stages overwrite the ping arrays, so each side keeps its result apart.
            simd::copyRun (smearStagesRun (t.smearDiffuserLeft, s.erL, s, n), s.eL, n);
            // eL and eR can be overwritten here, as the loop above has already folded them into
            // erL and erR.
            simd::copyRun (smearStagesRun (t.smearDiffuserRight, s.erR, s, n), s.eR, n);
        }
        else
        {
            const auto g3 = splat (g[3]);

            for (int k = 0; k < n; k += 4)
            {
                // Mono has its own fixed weights and leaves out a3, which was not read for it.
                auto eM = add (mul (splat (0.3025f), load (s.a1 + k)), mul (splat (0.35f), load (s.a2 + k)));
                eM = add (add (eM, mul (g3, load (s.a4 + k))), mul (splat (0.12f), load (s.a0 + k)));
                store (s.pingA + k, simd::sanitise (mul (column (c.q).at (k), eM)));
            }

            // In mono the whole early signal passes through this allpass, whereas stereo sends
            // only the side difference through it.
            allpassRun (t.earlyAllpass, s.pingA, constant (t.earlyAllpass.coefficient), Operand{s.delay, true}, s.y,
                        s.delay, s.stored, s.taken, n);
            simd::copyRun (smearStagesRun (t.smearDiffuserLeft, s.y, s, n), s.eL, n);
        }
    }

    // C. Every read of the main and late lines, ahead of the chunk's writes.
    {
        const auto first = t.loopBuffer.writeIndex;
        // From here a1 to a4 and a0 hold loop reads instead of early taps, so stage B must be
        // finished with them. Reads start at writeIndex, which stage F has not yet moved.
        readLine (t.loopBuffer, first, column (c.outputTaps[0]), s.a1, n);
        readLine (t.loopBuffer, first, column (c.outputTaps[2]), s.a3, n);

        if constexpr (stereo)
        {
            readLine (t.loopBuffer, first, column (c.outputTaps[1]), s.a2, n);
            readLine (t.loopBuffer, first, column (c.outputTaps[3]), s.a4, n);
        }

        readLine (t.loopBuffer, first, column (c.loopDelay), s.a0, n);
        readLine (t.loopBuffer, first, column (c.crossTaps[0]), s.c1, n);
        readLine (t.loopBuffer, first, column (c.crossTaps[1]), s.c2, n);
        readLine (t.loopBuffer, first, column (c.crossTaps[2]), s.c3, n);
        readLine (t.loopBuffer, first, column (c.crossTaps[3]), s.c4, n);

        // The late line's output taps lie more than a chunk behind its feedback write, so reading them
        // ahead of the writes gives what each sample reads after its own.
        const auto lateFirst = t.lateBuffer.writeIndex;
        // The feedback read starts at the write position itself, the output taps one place later,
        // because in per-sample order the feedback is read before the late line's write and the
        // taps after it.
        readLine (t.lateBuffer, lateFirst, column (c.lateDelay), s.l0, n);
        readLine (t.lateBuffer, wrapForward (lateFirst, 1, t.lateBuffer.size), column (c.lateTap1), s.q1, n);
        readLine (t.lateBuffer, wrapForward (lateFirst, 1, t.lateBuffer.size), column (c.lateTap2), s.q2, n);

        const auto weight2 = splat (t.crossTap2Weight * t.polarity[1]);
        const auto weight4 = splat (t.polarity[2]);

        for (int k = 0; k < n; k += 4)
        {
            const auto c2 = mul (weight2, load (s.c2 + k));
            const auto c4 = mul (weight4, load (s.c4 + k));
            // The signed, weighted taps are stored back, so the feedback mix here and the pairs
            // lambda later see the same values. Applying the weights again in pairs would count
            // them twice.
            store (s.c2 + k, c2);
            store (s.c4 + k, c4);

            // crossShare fades the feedback from the main loop read to the cross taps. Taking
            // halfRoot2 as 0.7071, four cross taps of 1 give a cross of 1.414 and, scaled again,
            // 1.0, so a loop read of 1 stays at 1 for any share.
            const auto share = column (c.crossShare).at (k);
            const auto cross = add (mul (splat (0.7f * halfRoot2), add (load (s.c1 + k), c2)),
                                    mul (splat (0.3f * halfRoot2), add (load (s.c3 + k), c4)));
            store (s.f + k,
                   add (mul (sub (splat (1.0f), share), load (s.a0 + k)), mul (mul (share, splat (halfRoot2)), cross)));
        }
    }

    // D. Smear lowpasses, the loop's damping and band split, the late loop's lowpass.
    {
        SmearLowpass smearL (t.smearDiffuserLeft), smearR (t.smearDiffuserRight);
        OnePole loopLowpass (t.loopLowpassState), loopSplit (t.loopSplitState), lateLowpass (t.lateLowpassState);
        const auto lateDamping = t.lateDampingCoef;

        for (int i = 0; i < n; ++i)
        {
            const auto k = settled ? 0 : i;

            if constexpr (stereo)
            {
                // Stereo takes its factor of 0.8 here; mono applies the same factor later,
                // together with earlyMix in the wet sum.
                s.erL[i] = 0.8f * smearL (s.eL[i]);
                s.erR[i] = 0.8f * smearR (s.eR[i]);
            }
            else
            {
                s.erL[i] = smearL (s.eL[i]);
            }

            const auto lp = loopLowpass (s.f[i], c.damping[k]);
            s.lp[i] = lp;
            // The split filter runs on the damped signal, so that stage E can recover the high
            // band as lp minus low.
            s.low[i] = loopSplit (lp, c.split[k]);
            s.ll[i] = lateLowpass (s.l0[i], lateDamping);
        }

        t.smearDiffuserLeft.lowpassState = smearL.state;
        // In mono the right smear filter is never run, and its state in the tank is left as it
        // was.
        t.smearDiffuserRight.lowpassState = stereo ? smearR.state : t.smearDiffuserRight.lowpassState;
        t.loopLowpassState = loopLowpass.state;
        t.loopSplitState = loopSplit.state;
        t.lateLowpassState = lateLowpass.state;
    }

    // E. Loop gains, the diffused input and the loop allpasses; the output network up to the side.
    for (int k = 0; k < n; k += 4)
    {
        const auto lp = load (s.lp + k);
        const auto low = load (s.low + k);
        // Each band gets its own gain: lp 1.0, low 0.6, lowGain 0.9 and highGain 0.5 give 0.54 +
        // 0.2 = 0.74 before the knee. The recirculated part is limited first and the sum with the
        // new input again, so neither enters the allpasses unlimited.
        const auto b = simd::softKnee (
            add (mul (column (c.lowGain).at (k), low), mul (column (c.highGain).at (k), sub (lp, low))));
        store (s.z + k, simd::softKnee (add (b, mul (column (c.inputToLoop).at (k), load (s.d + k)))));
    }

    // The first and third loop allpasses are modulated, by s1 and s2, with drift entering at
    // opposite signs, so their delays do not follow each other. The middle one keeps a constant
    // delay.
    modulatedDelays (
        t.tankAllpass[0].delay, t.tankAllpass1ModSamples, s.delay, n,
        [&] (int k)
        { return mul (column (c.modScale).at (k), add (load (s.s1 + k), mul (splat (0.18f), load (s.drift + k)))); });
    allpassRun (t.tankAllpass[0], s.z, column (c.tankGains[0]), Operand{s.delay, true}, s.pingA, s.delay, s.stored,
                s.taken, n);
    allpassRun (t.tankAllpass[1], s.pingA, column (c.tankGains[1]), constant (t.tankAllpass[1].delay), s.pingB, s.delay,
                s.stored, s.taken, n);
    // These delays can only be computed after the second allpass has run, since that run receives
    // s.delay as scratch.
    modulatedDelays (t.tankAllpass[2].delay, t.tankAllpass3ModSamples, s.delay, n,
                     [&] (int k)
                     {
                         return mul (column (c.modScale).at (k), sub (mul (splat (0.63f), load (s.s2 + k)),
                                                                      mul (splat (0.11f), load (s.drift + k))));
                     });
    allpassRun (t.tankAllpass[2], s.pingB, column (c.tankGains[2]), Operand{s.delay, true}, s.r, s.delay, s.stored,
                s.taken, n);

    for (int k = 0; k < n; k += 4)
        store (s.r + k, simd::softKnee (load (s.r + k)));

    // Only the first two cross taps get an extra output gain; the feedback mix in stage C used
    // them without it.
    const auto crossGain1 = splat (t.crossTapGains[0]);
    const auto crossGain2 = splat (t.crossTapGains[1]);
    // Turns the cross taps into scaled sums (h1, h3) and differences (h2, h4). Equal inputs cancel
    // in the differences. Stage G calls it again for the spread, so c1 to c4 must stay intact
    // until then.
    const auto pairs = [&] (int k, Vec& h1, Vec& h2, Vec& h3, Vec& h4)
    {
        const auto c1 = mul (crossGain1, load (s.c1 + k));
        const auto c2 = mul (crossGain2, load (s.c2 + k));
        const auto c3 = load (s.c3 + k);
        const auto c4 = load (s.c4 + k);
        h1 = mul (splat (halfRoot2), add (c1, c2));
        h2 = mul (splat (halfRoot2), sub (c1, c2));
        h3 = mul (splat (halfRoot2), add (c3, c4));
        h4 = mul (splat (halfRoot2), sub (c3, c4));
    };
    // The two late taps are blended with weights that add up to 1: both at 0.5 with a lateLevel of
    // 0.4 give 0.2. They come from stage C, so the late line's new samples are not needed here.
    const auto lateMix = [&] (int k)
    {
        return mul (column (c.lateLevel).at (k),
                    add (mul (splat (0.62f), load (s.q1 + k)), mul (splat (0.38f), load (s.q2 + k))));
    };

    // The left diffuser serves mono as well; in stereo both diffusers are fed the same d and
    // differ only through their own stages.
    tapDiffuserRun (t.tapDiffuserLeft, s.d, s.edL, s, n);

    if constexpr (stereo)
    {
        tapDiffuserRun (t.tapDiffuserRight, s.d, s.edR, s, n);
        const auto diffuserMid = splat (0.5f * t.earlyDiffuserMix);
        const auto diffuserSide = splat (0.4f * t.earlyDiffuserMix);
        // halfRoot2 is folded into the weights of the plain tap sums and differences. delta,
        // epsilon, rho and lambda go without it, because pairs has already scaled the values they
        // multiply.
        const auto gamma = splat (halfRoot2 * w.gamma), beta = splat (halfRoot2 * w.beta), delta = splat (w.delta);
        const auto epsilon = splat (w.epsilon), kappa = splat (halfRoot2 * w.kappa), iota = splat (halfRoot2 * w.iota);
        const auto rho = splat (w.rho), lambda = splat (w.lambda), sigma = splat (w.sigma), tau = splat (w.tau);
        const auto polarity0 = splat (t.polarity[0]), polarity3 = splat (t.polarity[3]);

        for (int k = 0; k < n; k += 4)
        {
            Vec h1, h2, h3, h4;
            pairs (k, h1, h2, h3, h4);
            const auto a1 = load (s.a1 + k), a2 = load (s.a2 + k), a3 = load (s.a3 + k), a4 = load (s.a4 + k);
            const auto edL = load (s.edL + k), edR = load (s.edR + k), erL = load (s.erL + k), erR = load (s.erR + k);
            // A larger earlyDistance lowers the reflections, the mid more than the side: from 0 to
            // 1 the mid factor falls from 0.36 to 0.22 and the side factor from 0.45 to 0.31, both
            // before earlyMix.
            const auto distance = mul (splat (0.28f), column (c.earlyDistance).at (k));
            const auto earlyMix = column (c.earlyMix).at (k);

            auto mid = add (lateMix (k), mul (gamma, add (a1, a2)));
            mid = add (add (add (mid, mul (beta, add (a3, a4))), mul (delta, h1)), mul (epsilon, h3));
            mid = add (add (mid, mul (diffuserMid, add (edL, edR))),
                       mul (mul (mul (splat (0.5f), sub (splat (0.72f), distance)), earlyMix), add (erL, erR)));
            store (s.mid + k, mid);

            // h4 enters the side twice, once under crossMix and once under this weight, which
            // keeps its sigma part even when ambience is 0.
            const auto ambienceWeight = mul (polarity0, add (sigma, mul (tau, column (c.ambience).at (k))));
            auto side = add (mul (kappa, sub (a1, a2)), mul (iota, sub (a3, a4)));
            side = add (side, mul (column (c.crossMix).at (k), add (mul (rho, h4), mul (lambda, h2))));
            side = add (add (side, mul (ambienceWeight, h4)), mul (diffuserSide, sub (edL, edR)));
            side = add (side, mul (mul (mul (splat (0.5f), sub (splat (0.9f), distance)), earlyMix), sub (erL, erR)));
            // polarity3 decides whether equal late taps cancel in the side (+1) or reinforce each
            // other (-1).
            const auto lateSide = sub (load (s.q1 + k), mul (polarity3, load (s.q2 + k)));
            store (s.side + k, add (side, mul (mul (splat (0.15f), column (c.lateLevel).at (k)), lateSide)));
        }

        // The side allpasses run in the order 0, 2, 1, and each needs the one before: v1 feeds the
        // modulated stage, and a blend of v1 and v2 feeds the last.
        allpassRun (t.sideAllpass[0], s.side, constant (fixed.sideGain1), constant (t.sideAllpass[0].delay), s.v1,
                    s.delay, s.stored, s.taken, n);
        modulatedDelays (t.sideAllpass[2].delay, t.sideAllpassModSamples, s.delay, n,
                         [&] (int k)
                         { return mul (mul (splat (0.22f), column (c.modScale).at (k)), load (s.s3 + k)); });
        allpassRun (t.sideAllpass[2], s.v1, constant (t.sideAllpass[2].coefficient), Operand{s.delay, true}, s.v2,
                    s.delay, s.stored, s.taken, n);

        for (int k = 0; k < n; k += 4)
            store (s.pingA + k, add (mul (splat (0.26f), load (s.v2 + k)), mul (splat (0.74f), load (s.v1 + k))));

        allpassRun (t.sideAllpass[1], s.pingA, constant (fixed.sideGain2), constant (t.sideAllpass[1].delay), s.v3,
                    s.delay, s.stored, s.taken, n);

        for (int k = 0; k < n; k += 4)
        {
            const auto v1 = load (s.v1 + k);
            // Equals 0.32 * (v3 - v1) on paper; shortening it would change the rounding. With v1
            // 0.5, v3 1.0 and ambience 0.5, moved is 0.16 and s0 is 0.58. At ambience 0 the result
            // is v1, though all three stages have still run and kept their lines current.
            const auto moved = sub (add (mul (splat (0.32f), load (s.v3 + k)), mul (splat (0.68f), v1)), v1);
            store (s.s0 + k, add (v1, mul (column (c.ambience).at (k), moved)));
        }
    }
    else
    {
        const auto mono1 = splat (w.mono1), mono2 = splat (w.mono2), mono3 = splat (w.mono3), mono4 = splat (w.mono4);

        for (int k = 0; k < n; k += 4)
        {
            Vec h1, h2, h3, h4;
            pairs (k, h1, h2, h3, h4);
            // Mono has no side signal or width step, so this sum goes straight to channelL for the
            // tone stage. Only h1 and h3 of the pairs are used.
            auto wet = add (mul (mono2, load (s.a3 + k)), mul (mono1, load (s.a1 + k)));
            wet = add (add (wet, mul (mono3, h1)), mul (mono4, h3));
            wet = add (wet, mul (mul (splat (0.8f), column (c.earlyMix).at (k)), load (s.erL + k)));
            wet = add (add (wet, lateMix (k)), mul (splat (t.earlyDiffuserMix), load (s.edL + k)));
            store (s.channelL + k, wet);
        }
    }

    // F. The loop's DC blocker and write; the side lowpass.
    {
        DcBlocker loopDc (t.loopDc);
        OnePole sideLowpass (t.sideLowpassState);
        const auto sideCoefficient = t.sideLowpassCoef;

        for (int i = 0; i < n; ++i)
        {
            // DC is removed inside the loop, so an offset cannot build up as the signal
            // recirculates. The result is also kept in an array, because stage G sends it to the
            // late loop.
            const auto loopSample = loopDc (s.r[i]);
            s.loopSample[i] = loopSample;
            // Each write moves the loop line's writeIndex, so no read from stage C may be moved
            // below this point.
            write (t.loopBuffer, loopSample);

            if constexpr (stereo)
                s.sl[i] = sideLowpass (s.s0[i], sideCoefficient);
        }

        loopDc.keep (t.loopDc);

        if constexpr (stereo)
            t.sideLowpassState = sideLowpass.state;
    }

    // G. Late loop allpasses; spread and width.
    for (int k = 0; k < n; k += 4)
    {
        // The late loop is fed by the loop samples just written plus its own damped feedback from
        // stage D, so both must be ready before this.
        const auto send = mul (column (c.lateSend).at (k), load (s.loopSample + k));
        store (s.late + k, simd::softKnee (add (send, mul (column (c.lateFeedback).at (k), load (s.ll + k)))));
    }

    modulatedDelays (t.lateAllpass[0].delay, t.lateModSamples, s.delay, n,
                     [&s] (int k) { return mul (splat (0.17f), load (s.s1 + k)); });
    allpassRun (t.lateAllpass[0], s.late, constant (fixed.lateGain1), Operand{s.delay, true}, s.pingA, s.delay,
                s.stored, s.taken, n);
    // The second late allpass moves less, with three quarters of the depth and a smaller share of
    // s2, and independently of the first, which follows s1.
    modulatedDelays (t.lateAllpass[1].delay, 0.75f * t.lateModSamples, s.delay, n,
                     [&s] (int k) { return mul (splat (0.11f), load (s.s2 + k)); });
    // The result goes back into s.late, whose earlier contents the first allpass has already
    // consumed.
    allpassRun (t.lateAllpass[1], s.pingA, constant (fixed.lateGain2), Operand{s.delay, true}, s.late, s.delay,
                s.stored, s.taken, n);

    for (int k = 0; k < n; k += 4)
        store (s.late + k, simd::softKnee (load (s.late + k)));

    if constexpr (stereo)
    {
        for (int k = 0; k < n; k += 4)
        {
            Vec h1, h2, h3, h4;
            pairs (k, h1, h2, h3, h4);
            const auto sideTone = column (c.sideTone).at (k);
            const auto spread = column (c.spread).at (k);
            // sideTone fades the side from its unfiltered form to the lowpassed one.
            auto sideOut = add (mul (sub (splat (1.0f), sideTone), load (s.s0 + k)), mul (sideTone, load (s.sl + k)));
            sideOut = add (sideOut, mul (mul (splat (0.05f), spread), h2));
            const auto midOut = add (load (s.mid + k), mul (mul (splat (0.018f), spread), h1));
            const auto l = add (midOut, sideOut);
            const auto rr = sub (midOut, sideOut);
            // Width is held to 0..2. At 0 both outputs are the average of l and rr, at 1 they pass
            // unchanged, and at 2 the factors are 1.5 and -0.5: l 1.0 and rr 0.5 become 1.25 and
            // 0.25. The sum stays 1.5 in each case.
            const auto width = simd::clampTo (column (c.width).at (k), _mm_setzero_ps(), splat (2.0f));
            const auto direct = mul (splat (0.5f), add (splat (1.0f), width));
            const auto crossed = mul (splat (0.5f), sub (splat (1.0f), width));
            store (s.channelL + k, add (mul (direct, l), mul (crossed, rr)));
            store (s.channelR + k, add (mul (crossed, l), mul (direct, rr)));
        }
    }

    // H. The late loop's DC blocker and write; tone and presence.
    {
        DcBlocker lateDc (t.lateDc);
        OnePole toneL (t.outputLowpassState[0]), toneR (t.outputLowpassState[1]);
        OnePole presenceL (t.presenceState[0]), presenceR (t.presenceState[1]);
        const auto toneCoefficient = t.outputLowpassCoef;
        const auto presenceCoefficient = t.presenceCoef;

        for (int i = 0; i < n; ++i)
        {
            const auto k = settled ? 0 : i;
            // Writing the late line waits until here because stage C's feedback and output reads
            // both needed it as it was before the chunk.
            write (t.lateBuffer, lateDc (s.late[i]));

            const auto toneMix = c.toneMix[k];
            const auto presence = 0.18f * c.presence[k];
            const auto channelL = s.channelL[i];
            // The lowpass advances even when toneMix is 0, so its state is current when the tone
            // is turned up again.
            const auto tonedL = (1.0f - toneMix) * channelL + toneMix * toneL (channelL, toneCoefficient);
            // Presence adds back part of what its lowpass removes: a toned value of 0.5, a lowpass
            // output of 0.3 and full presence give 0.5 + 0.18 * 0.2 = 0.536. The result is
            // sanitised before it reaches the saturation.
            s.wetL[i] =
                reverbPrimitives::sanitise (tonedL + presence * (tonedL - presenceL (tonedL, presenceCoefficient)));

            if constexpr (stereo)
            {
                const auto channelR = s.channelR[i];
                const auto tonedR = (1.0f - toneMix) * channelR + toneMix * toneR (channelR, toneCoefficient);
                s.wetR[i] =
                    reverbPrimitives::sanitise (tonedR + presence * (tonedR - presenceR (tonedR, presenceCoefficient)));
            }
        }

        lateDc.keep (t.lateDc);
        t.outputLowpassState[0] = toneL.state;
        t.presenceState[0] = presenceL.state;

        // Mono leaves the right channel's filter states untouched, since toneR and presenceR were
        // never run.
        if constexpr (stereo)
        {
            t.outputLowpassState[1] = toneR.state;
            t.presenceState[1] = presenceR.state;
        }
    }

    // I. Saturation and the output mix.
    for (int k = 0; k < n; k += 4)
    {
        // The dry path skips both the saturation and outputGain. The wet gains come after tanh, so
        // raising them makes the reverb louder without driving it harder.
        const auto dry = column (c.dryLevel).at (k);
        const auto wetGain = mul (column (c.outputGain).at (k), column (c.wetLevel).at (k));
        store (s.wetL + k, add (mul (dry, load (s.inL + k)), mul (wetGain, simd::tanh (load (s.wetL + k)))));

        if constexpr (stereo)
            store (s.wetR + k, add (mul (dry, load (s.inR + k)), mul (wetGain, simd::tanh (load (s.wetR + k)))));
    }

    // The caller's buffers are first written here, after every stage is done with them.
    simd::copyRun (s.wetL, left, n);

    if constexpr (stereo)
        simd::copyRun (s.wetR, right, n);
}

#else

// Builds without the SSE primitives refuse every tank, which tells the caller to render another
// way.
template <bool stereo>
bool ReverbRackKernel::canRenderStaged (const Tank&, const Fixed&) noexcept
{
    return false;
}

// Leaves the buffers and the tank as they are, so calling it without asking canRenderStaged first
// would pass the input through unprocessed.
template <bool stereo, bool settled>
void ReverbRackKernel::renderStaged (Tank&, const Controls&, const Fixed&, float*, float*, int) noexcept
{
}

#endif

// The template bodies live in this source file, so other translation units can link only to the
// combinations instantiated here. All pairings of stereo and settled are listed; a new template
// parameter would need its own entries.
template bool ReverbRackKernel::canRenderStaged<true> (const Tank&, const Fixed&) noexcept;
template bool ReverbRackKernel::canRenderStaged<false> (const Tank&, const Fixed&) noexcept;
template void ReverbRackKernel::renderStaged<true, true> (Tank&, const Controls&, const Fixed&, float*, float*,
                                                          int) noexcept;
template void ReverbRackKernel::renderStaged<true, false> (Tank&, const Controls&, const Fixed&, float*, float*,
                                                           int) noexcept;
template void ReverbRackKernel::renderStaged<false, true> (Tank&, const Controls&, const Fixed&, float*, float*,
                                                           int) noexcept;
template void ReverbRackKernel::renderStaged<false, false> (Tank&, const Controls&, const Fixed&, float*, float*,
                                                            int) noexcept;
