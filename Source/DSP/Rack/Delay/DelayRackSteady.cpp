#include "DSP/Rack/Delay/DelayRack.h"

#include "DSP/Common/StereoLanes.h"
#include "DSP/Rack/Delay/DelayRackShared.h"

#include <algorithm>
#include <cmath>

// The delay's steady frames: both channels side by side in one tight loop, the LFO and the drift
// as rotating phasors.

using namespace delayRackShared;

bool DelayRack::isSteady (bool rampsFlat) const noexcept
{
    const auto settled = [] (const Smoother& s) { return ! s.isSmoothing() && s.getTargetValue() == 1.0f; };

    return rampsFlat && ! changePending && crossfadeCounter == 0 && fastHoldCounter == 0 && syncGlideCounter == 0
           && ! onsetArmed && ! onsetGate.isSmoothing() && ! zeroCrossWait[0] && ! zeroCrossWait[1]
           && settled (fastChangeDuck) && settled (syncChangeDuck) && settled (crossfadeDuck);
}

void DelayRack::processSteady (float* const* out,
                               const float* const* dry,
                               int c,
                               int n,
                               const Derived& d,
                               float feedbackScale,
                               float onset,
                               float dryGain,
                               float wetGain,
                               float haas,
                               bool startsFrame) noexcept
{
    using namespace stereoLanes;

    // Both channels side by side, lane 0 left and lane 1 right, each doing the general path's
    // operations in its order (feedAndFilter, limitAndMix, readSafe): the same bits, half the
    // instructions. In a mono block the right lane runs idle and nothing of it is kept.
    RackDelayLine* lines[2] { &lineL, &lineR };
    const bool right = c > 1;

    // With every rate fixed for the block, the LFO and the drift are rotating phasors: a few
    // multiplies per sample instead of sines. The phases advance alongside and stay the state.
    const Rotor lfoL (lfoPhase[0], d.phaseIncrement[0]), lfoR (lfoPhase[1], d.phaseIncrement[1]);
    const Rotor wanderL (driftPhase[0], driftIncrement[0]), wanderR (driftPhase[1], driftIncrement[1]);
    const Lanes lfoStepSin = pair (lfoL.stepSin, lfoR.stepSin), lfoStepCos = pair (lfoL.stepCos, lfoR.stepCos);
    const Lanes driftStepSin = pair (wanderL.stepSin, wanderR.stepSin);
    const Lanes driftStepCos = pair (wanderL.stepCos, wanderR.stepCos);
    Lanes lfoSin = pair (lfoL.sin0, lfoR.sin0), lfoCos = pair (lfoL.cos0, lfoR.cos0);
    Lanes driftSin = pair (wanderL.sin0, wanderR.sin0), driftCos = pair (wanderL.cos0, wanderR.cos0);

    // The phasors start from the phases at the frame's start and run on through its pieces.
    if (! startsFrame)
    {
        lfoSin = pair (steadyPhasors[0][0], steadyPhasors[0][1]);
        lfoCos = pair (steadyPhasors[1][0], steadyPhasors[1][1]);
        driftSin = pair (steadyPhasors[2][0], steadyPhasors[2][1]);
        driftCos = pair (steadyPhasors[3][0], steadyPhasors[3][1]);
    }

    // Only the right head reads at the stereo offset.
    const bool offsetHead = right && d.spread != 0.0f;
    const Mask offsetLane = { 0, offsetHead ? -1 : 0, 0, 0 };
    const Mask haasLane = { 0, right ? -1 : 0, 0, 0 };
    const Lanes offsetCos = broadcast (offsetHead ? std::cos (d.rightPhaseOffset) : 1.0f);
    const Lanes offsetSin = broadcast (offsetHead ? std::sin (d.rightPhaseOffset) : 0.0f);
    const Lanes amplitude = pair (d.amplitude[0], d.amplitude[1]);

    const Lanes spread = broadcast (d.spread), driftAmplitude = broadcast (d.driftAmplitude), time = broadcast (d.time);
    const Lanes readLo = broadcast (minimumReadSamples), readHi = broadcast (lineMaxRead);
    const int haasWhole = (int) haasDelaySamples;
    const float haasFrac = haasDelaySamples - (float) haasWhole;
    const Lanes fallbackTime = broadcast (timeClamped);

    const auto& hp = feedbackHighPass[0]; // both channels share the design
    const Lanes hpB0 = broadcast (hp.b0), hpB1 = broadcast (hp.b1), hpB2 = broadcast (hp.b2);
    const Lanes hpA1 = broadcast (hp.a1), hpA2 = broadcast (hp.a2);
    Lanes hpS1 = pair (feedbackHighPass[0].s1, feedbackHighPass[1].s1);
    Lanes hpS2 = pair (feedbackHighPass[0].s2, feedbackHighPass[1].s2);

    const auto& lp = wetLowPass[0];
    const Lanes lpG = broadcast (lp.g), lpH = broadcast (lp.h), lpGPlusR2 = broadcast (lp.gPlusR2);
    Lanes lpS1 = pair (wetLowPass[0].s1, wetLowPass[1].s1);
    Lanes lpS2 = pair (wetLowPass[0].s2, wetLowPass[1].s2);

    const Lanes drive = broadcast (std::min (d.drive, maxDrive));
    const Lanes loopGain = broadcast (d.loopGain), scale = broadcast (feedbackScale);
    const Lanes ceiling = broadcast (limiterCeiling), release = broadcast (limiterRelease);
    Lanes limiter = pair (limiterGain[0], limiterGain[1]);
    Lanes l = pair (lastWet[0], lastWet[1]);

    // The input comes from the dry copy: the output is written as the loops go.
    const auto inputAt = [dry] (int i)
    {
        const float inputLeft = finiteOrZero (dry[0][i]);
        const Lanes input = pair (dry[0][i], dry[1][i]);
        return select (isFinite (input), input, broadcast (inputLeft));
    };

    // Passes over chunks: the reads (LFO and drift, positions, Lagrange), the feedback loop, then
    // the Haas copy, the wet filter, limiter and mix. Short loop bodies let the processor overlap samples, which
    // one long body with its divisions on the chain did not. A chunk ends before a read would reach
    // a sample the chunk itself writes, so every read sees what the sample-by-sample order sees.
    // The reads work on two samples at once, both channels of each side by side in the four lanes.
    const Lanes amplitudes = join (amplitude, amplitude);
    const Mask offsetLanes = { 0, offsetLane[1], 0, offsetLane[1] };

    Lanes lfoSins[steadyChunkSamples], lfoCoss[steadyChunkSamples];
    Lanes driftSins[steadyChunkSamples], driftCoss[steadyChunkSamples];
    Lanes positions[steadyChunkSamples / 2], echoes[steadyChunkSamples];

    for (int done = 0; done < n;)
    {
        const int most = std::min (steadyChunkSamples, n - done);

        // The phasors, a recursion, sample by sample.
        for (int k = 0; k < most; ++k)
        {
            const Lanes nextLfoSin = lfoSin * lfoStepCos + lfoCos * lfoStepSin;
            lfoCos = lfoCos * lfoStepCos - lfoSin * lfoStepSin;
            lfoSin = nextLfoSin;
            const Lanes nextDriftSin = driftSin * driftStepCos + driftCos * driftStepSin;
            driftCos = driftCos * driftStepCos - driftSin * driftStepSin;
            driftSin = nextDriftSin;
            lfoSins[k] = lfoSin;
            lfoCoss[k] = lfoCos;
            driftSins[k] = driftSin;
            driftCoss[k] = driftCos;
        }

        // The read positions, two samples at a time; an odd chunk's last pair repeats its sample.
        for (int k = 0; k < most; k += 2)
        {
            const int next = std::min (k + 1, most - 1);
            const Lanes s = join (lfoSins[k], lfoSins[next]), co = join (lfoCoss[k], lfoCoss[next]);
            const Lanes offsetModulation = s + (s * offsetCos + co * offsetSin - s) * spread;
            const Lanes modulation = select (offsetLanes, offsetModulation, s);
            const Lanes position = driftAmplitude * join (driftSins[k], driftSins[next]) + time + modulation * amplitudes;
            positions[k / 2] = clamp (select (isFinite (position), position, fallbackTime), readLo, readHi);
        }

        // readLagrange's whole part: a clamped position is at least 4, so its shift by one sample
        // always applies. The chunk ends before a sample whose read would reach the chunk's own
        // writes: the lines have not been written for the `length` samples before it yet.
        int length = 0;

        for (; length < most; ++length)
        {
            const auto& position = positions[length / 2];
            const int lane = (length & 1) * 2;

            if ((int) position[lane] - 1 <= length || (right && (int) position[lane + 1] - 1 <= length))
                break;
        }

        lfoSin = lfoSins[length - 1];
        lfoCos = lfoCoss[length - 1];
        driftSin = driftSins[length - 1];
        driftCos = driftCoss[length - 1];

        // The taps of both lines for two samples, and their Lagrange weights in one vector.
        for (int k = 0; k < length; k += 2)
        {
            const int next = std::min (k + 1, length - 1);
            const Lanes position = next == k ? join (positions[k / 2], positions[k / 2]) : positions[k / 2];
            const Mask whole = __builtin_convertvector (position, Mask) - 1;
            const Lanes frac = position - __builtin_convertvector (whole + 1, Lanes) + 1.0f;

            Lanes v4 = lineL.lagrangeTapsOldestFirst<Lanes> (whole[0] - k);
            Lanes v3 = right ? lineR.lagrangeTapsOldestFirst<Lanes> (whole[1] - k) : broadcast (0.0f);
            Lanes v2 = lineL.lagrangeTapsOldestFirst<Lanes> (whole[2] - next);
            Lanes v1 = right ? lineR.lagrangeTapsOldestFirst<Lanes> (whole[3] - next) : broadcast (0.0f);
            transpose (v4, v3, v2, v1);

            const Lanes echo = RackDelayLine::lagrange (frac, v1, v2, v3, v4);
            echoes[k] = lowPair (echo);
            echoes[next] = next == k ? echoes[k] : highPair (echo);
        }

        // feedAndFilter's loop part
        for (int k = 0; k < length; ++k)
        {
            const Lanes echo = echoes[k];
            const Lanes highPassed = echo * hpB0 + hpS1;
            hpS1 = hpB1 * echo - hpA1 * highPassed + hpS2;
            hpS2 = hpB2 * echo - hpA2 * highPassed;
            Lanes y = finiteOrZero (finiteOrZero (highPassed) * drive);
            const Lanes y2 = y * y;
            const Lanes numerator = y * (y2 + 27.0f);
            y = numerator / (9.0f * y2 + 27.0f + 0.35f * abs (numerator));
            const Lanes write = finiteOrZero (loopGain * y * scale + inputAt (done + k));

            for (int ch = 0; ch < c; ++ch)
                lines[ch]->push (write[ch]);
        }

        // feedAndFilter's wet low-pass, then limitAndMix; its dry fallback is x itself, which is
        // the dry sample wherever that is finite.
        for (int k = 0; k < length; ++k)
        {
            Lanes echoOut = echoes[k];

            if (right)
            {
                const float h = haasLine.readLinear (haasWhole, haasFrac);
                haasLine.push (echoOut[1]);
                echoOut = select (haasLane, (1.0f - haas) * echoOut + haas * broadcast (h), echoOut);
            }

            const Lanes wet = finiteOrZero (echoOut);
            const Lanes highPass = lpH * (wet - lpS1 * lpGPlusR2 - lpS2);
            const Lanes bandPass = highPass * lpG + lpS1;
            lpS1 = highPass * lpG + bandPass;
            const Lanes lowPass = bandPass * lpG + lpS2;
            lpS2 = bandPass * lpG + lowPass;
            l = lowPass;

            const Lanes w = l * onset;
            const Lanes level = abs (w);
            const Lanes hold = ceiling / (level + 1.0e-12f);
            limiter = select ((level > ceiling) & (limiter > hold), hold, limiter + (1.0f - limiter) * release);
            const Lanes mixed = dryGain * inputAt (done + k) + wetGain * (w * limiter);

            for (int ch = 0; ch < c; ++ch)
                out[ch][done + k] = mixed[ch];
        }

        done += length;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        steadyPhasors[0][ch] = lfoSin[ch];
        steadyPhasors[1][ch] = lfoCos[ch];
        steadyPhasors[2][ch] = driftSin[ch];
        steadyPhasors[3][ch] = driftCos[ch];
    }

    for (int ch = 0; ch < c; ++ch)
    {
        float phase = lfoPhase[ch];
        float drift = driftPhase[ch];

        for (int i = 0; i < n; ++i)
        {
            phase = wrapPhase (phase + d.phaseIncrement[ch]);
            drift = wrapPhase (drift + driftIncrement[ch]);
        }

        lfoPhase[ch] = phase;
        driftPhase[ch] = drift;
        limiterGain[ch] = limiter[ch];
        lastWet[ch] = l[ch];
        feedbackHighPass[ch].s1 = hpS1[ch];
        feedbackHighPass[ch].s2 = hpS2[ch];
        wetLowPass[ch].s1 = lpS1[ch];
        wetLowPass[ch].s2 = lpS2[ch];
    }

    // The right drift and LFO run on in a mono block only where the general path runs them.
    if (c == 1)
        for (int i = 0; i < n; ++i)
            driftPhase[1] = wrapPhase (driftPhase[1] + driftIncrement[1]);

    timeTarget = timeClamped = timeCurrent = d.time;
    cooldownCounter = std::max (0, cooldownCounter - n);
}
