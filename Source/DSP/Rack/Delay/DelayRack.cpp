#include "DSP/Rack/Delay/DelayRack.h"

#include "DSP/Common/StereoLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
using rackRamp::BlockRamp;
using rackRamp::counterLength;
using rackRamp::prepareSmoother;
using rackRamp::rampSteps;
using rackRamp::takeBlockRamp;

constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float halfPi = juce::MathConstants<float>::halfPi;

constexpr float lineSeconds = 5.5f;        // room for the longest time plus modulation and drift
constexpr int lineGuardSamples = 7;        // Lagrange reads need three samples beyond the read point
constexpr float minimumReadSamples = 4.0f; // and one before it
constexpr float haasLineSeconds = 0.01f;
constexpr float haasDelaySeconds = 0.008f;

constexpr float timeGlideSeconds = 0.025f;
constexpr float enableFadeSeconds = 0.015f;
constexpr float parameterRampSeconds = 0.023f;
constexpr float onsetGateSeconds = 0.01f;
constexpr float fastDuckSeconds = 0.01f;
constexpr float syncDuckSeconds = 0.012f;
constexpr float crossfadeDuckSeconds = 0.008f;
constexpr float timeGateFreeSeconds = 0.01f;
constexpr float timeGateSyncedSeconds = 0.016f;
constexpr float zeroCrossWaitFreeSeconds = 0.01f;
constexpr float zeroCrossWaitSyncedSeconds = 0.018f;
constexpr float speedSmoothingSeconds = 0.08f;
constexpr float feedbackGateSeconds = 0.15f;
constexpr float crossfadeSeconds = 0.05f;
constexpr float cooldownSeconds = 0.006f;
constexpr float fastHoldSeconds = 0.03f;
constexpr float limiterReleaseSeconds = 0.2f;

constexpr float restingTimeMs = 250.0f;
constexpr float chorusLfoHz = 0.75f;
constexpr float vibratoLfoHz = 0.25f;
constexpr float modulationRangeMs = 2.5f;
constexpr float driftRangeSamples = 0.7f;
constexpr float driftRadiansPerSecond[2] { 0.3455752f, 0.5215044f }; // 0.055 Hz and 0.083 Hz
constexpr float driftStartPhase[2] { 0.0f, 1.1623893f };

constexpr float feedbackHighPassHzAtRest = 60.0f;
constexpr float feedbackHighPassK = 1.4144272f; // 1 / Q for Q = 0.707
constexpr float wetCutoffHz = 7000.0f;
constexpr float darkWetCutoffHz = 4000.0f; // while a synced division changes
constexpr float wetResonance = 0.707f;
constexpr float maxFeedback = 1.5f;
constexpr float maxDrive = 1.5f;

constexpr int steadyChunkSamples = 64; // the steady loop's passes run over chunks of at most this

constexpr float silentAmount = 1.0e-6f;
constexpr float onsetThreshold = 1.0e-5f;
constexpr float zeroCrossThreshold = 1.0e-4f;
constexpr float fastSpeedThreshold = 0.2f;

float wrapPhase (float phase) noexcept
{
    return phase > twoPi ? phase - twoPi : phase;
}

/** sin for a phase in [-3 pi, 3 pi): an odd polynomial on the folded quarter wave, within 1e-5
    of sin. The modulation needs smoothness, not the last ulp, and no division. */
float fastSin (float phase) noexcept
{
    constexpr float pi = juce::MathConstants<float>::pi;

    while (phase > pi)
        phase -= twoPi;

    while (phase < -pi)
        phase += twoPi;

    if (phase > halfPi)
        phase = pi - phase;
    else if (phase < -halfPi)
        phase = -pi - phase;

    const float x2 = phase * phase;
    return phase * (1.0f + x2 * (-0.16666667f + x2 * (0.0083333310f + x2 * (-0.00019840874f + x2 * 2.7525562e-6f))));
}

/** sin and cos of a phase that grows by a fixed step per sample, by rotation. */
struct Rotor
{
    Rotor (float phase, float step) :
        sin0 (std::sin (phase)), cos0 (std::cos (phase)), stepSin (std::sin (step)), stepCos (std::cos (step))
    {
    }

    /** Moves (s, c) on by one step. */
    void advance (float& s, float& c) const noexcept
    {
        const float nextSin = s * stepCos + c * stepSin;
        c = c * stepCos - s * stepSin;
        s = nextSin;
    }

    float sin0, cos0, stepSin, stepCos;
};

float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

void DelayRack::setEnabled (bool on) noexcept
{
    wantOn = on;

    // While a restart waits for silence the fade keeps heading down; the restart reopens it.
    const bool open = on && ! restartPending;
    enable.setTargetValue (open ? 1.0f : 0.0f);
    feedbackGate.setTargetValue (open && ! tailActive ? 1.0f : 0.0f);
}

void DelayRack::switchOn() noexcept
{
    tailActive = false;

    if (enable.getCurrentValue() > silentAmount || enable.isSmoothing())
    {
        restartPending = true;
        restartClearsLines = true;
        return;
    }

    restartPending = false;
    startFromSilence (true);
}

void DelayRack::switchOff() noexcept
{
    tailActive = true;
    restartPending = false;
}

void DelayRack::restartForTransport() noexcept
{
    tailActive = false;

    if (enable.getCurrentValue() > silentAmount || enable.isSmoothing())
    {
        // A pending switch-on keeps its clearing of the lines.
        if (! restartPending)
            restartClearsLines = false;

        restartPending = true;
        return;
    }

    startFromSilence (false);
}

void DelayRack::startFromSilence (bool clearLines) noexcept
{
    enable.setCurrentAndTargetValue (0.0f);

    // Lines that keep their echoes must not see the gates snap: the feedback write would step, and
    // the step would be heard one repeat later. Their ramps simply carry on.
    if (! clearLines)
        return;

    // From silence there is nothing to glide through: start at the target time, or the first
    // echoes would be read while the time still sweeps from its previous value.
    timeMs.setCurrentAndTargetValue (timeMs.getTargetValue());
    clear();
    onsetGate.setCurrentAndTargetValue (0.0f);
    onsetArmed = true;
    feedbackGate.setCurrentAndTargetValue (0.0f);
}

void DelayRack::requestTimeChange (float timeSamples, int kind) noexcept
{
    if (! std::isfinite (timeSamples))
        return;

    if (! changePending || std::abs (pendingTime - timeSamples) >= 0.5f)
    {
        pendingTime = timeSamples;
        changePending = true;
    }

    pendingKind = kind;
}

bool DelayRack::isActive() const noexcept
{
    return tailActive || restartPending || enable.isSmoothing() || enable.getTargetValue() > 0.0001f;
}

void DelayRack::prepare (const juce::dsp::ProcessSpec& spec)
{
    maxBlockSize = (int) spec.maximumBlockSize;
    sampleRate = spec.sampleRate;

    const int lineMaxDelay = (int) (sampleRate * (double) lineSeconds);
    lineL.prepare (lineMaxDelay);
    lineR.prepare (lineMaxDelay);
    lineMaxRead = (float) std::max (5, lineMaxDelay + 2 - lineGuardSamples);

    const int haasMaxDelay = (int) (sampleRate * (double) haasLineSeconds);
    haasLine.prepare (haasMaxDelay);
    haasDelaySamples = (float) std::clamp (
        rackRamp::roundAway (rackRamp::secondsToSamples (sampleRate, haasDelaySeconds)), 1, std::max (1, haasMaxDelay));

    prepareSmoother (timeMs, sampleRate, timeGlideSeconds, restingTimeMs);
    prepareSmoother (enable, sampleRate, enableFadeSeconds, 0.0f);
    prepareSmoother (mix, sampleRate, parameterRampSeconds, 0.0f);
    prepareSmoother (feedback, sampleRate, parameterRampSeconds, 0.0f);
    prepareSmoother (levelGain, sampleRate, parameterRampSeconds, 1.0f);
    prepareSmoother (modDepth, sampleRate, parameterRampSeconds, 0.0f);
    prepareSmoother (stereoSpread, sampleRate, parameterRampSeconds, 0.0f);
    prepareSmoother (lfoRateHz, sampleRate, parameterRampSeconds, chorusLfoHz);
    prepareSmoother (onsetGate, sampleRate, onsetGateSeconds, 1.0f);
    prepareSmoother (fastChangeDuck, sampleRate, fastDuckSeconds, 1.0f);
    prepareSmoother (syncChangeDuck, sampleRate, syncDuckSeconds, 1.0f);
    prepareSmoother (crossfadeDuck, sampleRate, crossfadeDuckSeconds, 1.0f);
    prepareSmoother (timeChangeGate, sampleRate, timeGateFreeSeconds, 1.0f);
    prepareSmoother (timeChangeSpeed, sampleRate, speedSmoothingSeconds, 0.0f);
    prepareSmoother (haasMix, sampleRate, parameterRampSeconds, 0.0f);
    prepareSmoother (feedbackGate, sampleRate, feedbackGateSeconds, 0.0f);
    prepareSmoother (feedbackHighPassHz, sampleRate, parameterRampSeconds, feedbackHighPassHzAtRest);

    limiterCeiling = std::pow (10.0f, -0.0005f);
    limiterRelease = (float) (1.0 - std::exp (-1.0 / (sampleRate * (double) limiterReleaseSeconds)));

    fastHoldLength = counterLength (sampleRate, fastHoldSeconds);
    fastDuckLevel = std::pow (10.0f, -0.2f);
    syncDuckLevel = crossfadeDuckLevel = std::pow (10.0f, -0.15f);

    for (int ch = 0; ch < 2; ++ch)
        driftIncrement[ch] = (float) (driftRadiansPerSecond[ch] / sampleRate);

    dryCopy.setSize (2, std::max (1, maxBlockSize), false, false, true);
    wantOn = false;
    restartClearsLines = false;
    lastMixAmount = -1.0f;

    reset();
}

void DelayRack::setTimeState (float samples) noexcept
{
    timeCurrent = timeClamped = timeTarget = crossfadeFrom = crossfadeTo = pendingTime = samples;
}

void DelayRack::resetTimeChangeState() noexcept
{
    crossfadeLength = counterLength (sampleRate, crossfadeSeconds);
    cooldownLength = counterLength (sampleRate, cooldownSeconds);
    crossfadeCounter = cooldownCounter = 0;
    changePending = false;
    pendingKind = activeKind = timeJump;
    syncGlideCounter = fastHoldCounter = 0;
    alignRightPhasePending = oldHeadOwnsPhase = false;

    for (int ch = 0; ch < 2; ++ch)
    {
        zeroCrossWait[ch] = false;
        zeroCrossCounter[ch] = 0;
        lastWet[ch] = 0.0f;
    }
}

void DelayRack::resetGates() noexcept
{
    for (auto* gate : { &fastChangeDuck, &syncChangeDuck, &crossfadeDuck, &timeChangeGate, &onsetGate })
        gate->setCurrentAndTargetValue (1.0f);

    onsetArmed = false;
    timeChangeSpeed.setCurrentAndTargetValue (0.0f);
}

void DelayRack::reset() noexcept
{
    timeMs.setCurrentAndTargetValue (restingTargetMs());
    clear();
    restartPending = false;
    feedbackHighPassHz.setCurrentAndTargetValue (feedbackHighPassHzAtRest);
    lastFilterRate = 0.0; // the next block recomputes the high-pass
    lastFilterHz = -1.0f;
    dryCopy.clear();
    prevStereoMode = false;
    prevChannels = 0;
}

float DelayRack::restingTargetMs() const noexcept
{
    return timeMs.getTargetValue() > 1.0f ? timeMs.getTargetValue() : restingTimeMs;
}

void DelayRack::clear() noexcept
{
    setTimeState ((float) (std::max (sampleRate, 1.0) * restingTargetMs() / 1000.0));
    resetTimeChangeState();
    tailActive = false;

    resetGates();

    lineL.reset();
    lineR.reset();
    haasLine.reset();

    for (auto& filter : feedbackHighPass)
        filter.reset();

    for (auto& filter : wetLowPass)
    {
        filter.setCutoff (sampleRate, wetCutoffHz, wetResonance);
        filter.reset();
    }
    appliedWetCutoffHz = wetCutoffHz;

    limiterGain[0] = limiterGain[1] = 1.0f;

    for (int ch = 0; ch < 2; ++ch)
    {
        lfoPhase[ch] = 0.0f;
        driftPhase[ch] = driftStartPhase[ch];
    }
}

DelayRack::Derived DelayRack::derive (float fb, float depth, float ms, float spread, float speed, float rateHz) const noexcept
{
    Derived d;
    const float v = std::clamp (speed, 0.0f, 1.0f);
    const float sr = (float) sampleRate;

    const float amplitude = (1.0f - v * (syncOn ? 0.65f : 0.85f)) * depth * modulationRangeMs * sr / 1000.0f;
    d.amplitude[0] = (1.0f - 0.04f * spread) * amplitude;
    d.amplitude[1] = (1.0f + 0.04f * spread) * amplitude;

    const float w = rateHz * twoPi / sr;
    d.phaseIncrement[0] = (1.0f - 0.01f * spread) * w;
    d.phaseIncrement[1] = (1.0f + 0.01f * spread) * w;

    d.rightPhaseOffset = spread * halfPi * (1.0f + depth);
    d.spread = spread;
    d.driftAmplitude = (1.0f - v * (syncOn ? 0.85f : 1.0f)) * spread * driftRangeSamples;
    d.speedScale = 1.0f - v * (syncOn ? 0.35f : 0.65f);

    const float amax = std::max (std::abs (d.amplitude[0]), std::abs (d.amplitude[1]));
    d.lo = amax + minimumReadSamples + d.driftAmplitude;
    d.hi = lineMaxRead - amax - d.driftAmplitude;

    if (! (d.hi > d.lo))
    {
        d.amplitude[0] = d.amplitude[1] = 0.0f;
        d.lo = minimumReadSamples;
        d.hi = lineMaxRead;
    }

    // The targets are finite, but the read time is what indexes the line: never let it be NaN.
    const float wanted = ms * sr / 1000.0f;
    d.time = std::clamp (std::isfinite (wanted) ? wanted : timeClamped, d.lo, d.hi);

    const float fbc = std::clamp (fb, 0.0f, maxFeedback);

    if (fbc <= 1.0f)
    {
        d.loopGain = 0.98f * fbc;
        d.drive = 1.0f;
    }
    else
    {
        const float x = std::clamp (2.0f * (fbc - 1.0f), 0.0f, 1.0f);
        d.loopGain = 0.98f + 0.014999986f * x;
        d.drive = 1.0f + 2.0f * x;
    }

    return d;
}

void DelayRack::updateFeedbackHighPass (float cutoffHz) noexcept
{
    const float g = std::tan (juce::MathConstants<float>::pi * cutoffHz / (float) std::max (sampleRate, 1.0));
    const float a = 1.0f / (1.0f + feedbackHighPassK * g + g * g);

    for (auto& filter : feedbackHighPass)
    {
        filter.b0 = a;
        filter.b1 = -2.0f * a;
        filter.b2 = a;
        filter.a1 = 2.0f * (g * g - 1.0f) * a;
        filter.a2 = (1.0f - feedbackHighPassK * g + g * g) * a;
    }
}

void DelayRack::setWetCutoff (float hz) noexcept
{
    if (hz == appliedWetCutoffHz)
        return;

    appliedWetCutoffHz = hz;

    for (auto& filter : wetLowPass)
        filter.setCutoff (sampleRate, hz, wetResonance);
}

void DelayRack::WetLowPass::setCutoff (double rate, float hz, float resonance) noexcept
{
    // JUCE's update, with its mix of double and float steps.
    g = (float) std::tan (juce::MathConstants<double>::pi * (double) hz / rate);
    const auto r2 = (float) (1.0 / (double) resonance);
    h = (float) (1.0 / (1.0 + (double) (r2 * g) + (double) (g * g)));
    gPlusR2 = g + r2;
}

forcedinline float DelayRack::readSafe (const RackDelayLine& line, float position) const noexcept
{
    if (! std::isfinite (position))
        position = timeClamped;

    return line.readLagrange (std::clamp (position, minimumReadSamples, lineMaxRead));
}

float DelayRack::lfoValue (int channel, float phase, const Derived& d) const noexcept
{
    if (d.amplitude[channel] == 0.0f)
        return 0.0f;

    const float base = fastSin (phase);

    if (channel == 0 || d.spread == 0.0f)
        return base;

    return base + (fastSin (phase + d.rightPhaseOffset) - base) * d.spread;
}

forcedinline float DelayRack::feedAndFilter (Biquad& highPass,
                                             WetLowPass& lowPass,
                                             RackDelayLine& line,
                                             float x,
                                             float echo,
                                             float echoOut,
                                             const Derived& d,
                                             float feedbackScale) noexcept
{
    // The loop is fed from the crossfaded echo, also during a time jump: feeding it from the old
    // head alone would switch heads at the end of the crossfade and write a step into the line,
    // heard one repeat later.
    float y = finiteOrZero (highPass.process (echo));
    y = finiteOrZero (y * std::min (d.drive, maxDrive));

    // y (y^2 + 27) / (9 y^2 + 27), then y / (1 + 0.35 |y|), folded into one division.
    const float y2 = y * y;
    const float numerator = y * (y2 + 27.0f);
    y = numerator / (9.0f * y2 + 27.0f + 0.35f * std::abs (numerator));

    const float write = d.loopGain * y * feedbackScale + x;
    line.push (std::isfinite (write) ? write : 0.0f);

    return lowPass.process (finiteOrZero (echoOut));
}

forcedinline float DelayRack::limitAndMix (float w, float& limiter, float dry, float x, float dryGain, float wetGain) const noexcept
{
    const float level = std::abs (w);

    if (level > limiterCeiling && limiter > limiterCeiling / (level + 1.0e-12f))
        limiter = limiterCeiling / (level + 1.0e-12f);
    else
        limiter += (1.0f - limiter) * limiterRelease;

    return dryGain * (std::isfinite (dry) ? dry : x) + wetGain * (w * limiter);
}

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

void DelayRack::applyLevel (float* const* out, int c, int n, const BlockRamp& level, const BlockRamp& enabled,
                            const RackFrame& frame) noexcept
{
    // The level belongs to the running delay: it follows the enable fade back to unity, so neither
    // switching on nor the end of a switch-off fade can jump.
    if (std::abs (level.first - 1.0f) <= silentAmount && std::abs (level.last - 1.0f) <= silentAmount)
        return;

    const float step = frame.length > 1 ? 1.0f / (float) (frame.length - 1) : 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const float t = (float) (frame.offset + i) * step;
        const float gain = 1.0f + (level.at (t) - 1.0f) * std::clamp (enabled.at (t), 0.0f, 1.0f);

        for (int ch = 0; ch < c; ++ch)
            out[ch][i] *= gain;
    }
}

void DelayRack::process (const juce::dsp::ProcessContextReplacing<float>& context,
                         const juce::dsp::ProcessSpec& spec,
                         bool modulationVibrato,
                         bool stereo) noexcept
{
    process (context, spec, modulationVibrato, stereo, RackFrame::whole ((int) context.getOutputBlock().getNumSamples()));
}

void DelayRack::beginFrame (int c, int n, bool modulationVibrato, bool stereo) noexcept
{
    frameSkipped = false;

    if ((prevChannels == 1 && c == 2) || (prevChannels == 2 && c == 1))
    {
        lineR.reset();
        feedbackHighPass[1].reset();
        haasLine.reset();
        lfoPhase[1] = lfoPhase[0];
    }
    prevChannels = c;

    if (stereo != prevStereoMode)
    {
        prevStereoMode = stereo;

        if (changePending)
            alignRightPhasePending = true;
        else
            lfoPhase[1] = lfoPhase[0];
    }

    haasMix.setTargetValue (stereo ? 1.0f : 0.0f);
    stereoSpread.setTargetValue (stereo ? 1.0f : 0.0f);
    lfoRateHz.setTargetValue (modulationVibrato ? vibratoLfoHz : chorusLfoHz);

    rEnable = takeBlockRamp (enable, n);
    rMix = takeBlockRamp (mix, n);
    rFeedback = takeBlockRamp (feedback, n);
    rLevel = takeBlockRamp (levelGain, n);
    rDepth = takeBlockRamp (modDepth, n);
    rTime = takeBlockRamp (timeMs, n);
    rHaas = takeBlockRamp (haasMix, n);
    rFeedbackGate = takeBlockRamp (feedbackGate, n);
    rSpread = takeBlockRamp (stereoSpread, n);
    rRate = takeBlockRamp (lfoRateHz, n);
    const BlockRamp rHighPass = takeBlockRamp (feedbackHighPassHz, n);

    const double blockSeconds = sampleRate > 1.0 ? (double) n / sampleRate : 0.0;
    const double speedMsPerSecond = blockSeconds > 1.0e-9 ? std::abs (rTime.last - rTime.first) / blockSeconds : 0.0;
    const double speedLo = syncOn ? 60.0 : 30.0;
    const double speedHi = syncOn ? 240.0 : 140.0;
    timeChangeSpeed.setTargetValue ((float) std::clamp ((speedMsPerSecond - speedLo) / (speedHi - speedLo), 0.0, 1.0));
    rSpeed = takeBlockRamp (timeChangeSpeed, n);

    const float highPassHz = sampleRate <= 1.0 ? 20.0f : std::clamp (rHighPass.last, 20.0f, 20000.0f);

    if (sampleRate != lastFilterRate || std::abs (highPassHz - lastFilterHz) > 0.01f)
    {
        updateFeedbackHighPass (highPassHz);
        lastFilterRate = sampleRate;
        lastFilterHz = highPassHz;
    }

    m0 = std::clamp (rMix.first * rEnable.first, 0.0f, 1.0f);
    m1 = std::clamp (rMix.last * rEnable.last, 0.0f, 1.0f);

    if (tailActive && std::clamp (0.5f * (m0 + m1), 0.0f, 1.0f) <= silentAmount && ! enable.isSmoothing())
    {
        clear();
        tailActive = false;
    }

    const bool enableSilent = rEnable.first <= silentAmount && rEnable.last <= silentAmount;

    // A restart that keeps the lines runs this block too: skipping it would leave a block-long gap
    // in what the lines hold, heard one repeat later.
    bool keepWriting = false;

    if (restartPending && enableSilent && ! enable.isSmoothing())
    {
        keepWriting = ! restartClearsLines;
        restartPending = false;
        startFromSilence (restartClearsLines);
        restartClearsLines = false;
        setEnabled (wantOn);
    }

    if (enableSilent && ! keepWriting)
    {
        limiterGain[0] = limiterGain[1] = 1.0f;
        frameSkipped = true;
        return;
    }

    flat = rFeedback.isFlat() && rDepth.isFlat() && rTime.isFlat() && rSpread.isFlat() && rSpeed.isFlat() && rRate.isFlat();
    frameDerived = derive (rFeedback.first, rDepth.first, rTime.first, rSpread.first, rSpeed.first, rRate.first);
    positionStep = n > 1 ? 1.0f / (float) (n - 1) : 0.0f;

    // Most frames change nothing but the signal: no crossfade, no duck or gate moving, no ramp.
    // They skip the per-sample bookkeeping and run each channel in one tight loop.
    const bool fastSpeed = ! syncOn && std::max (rSpeed.first, rSpeed.last) >= fastSpeedThreshold;
    steadyFrame = isSteady (flat) && ! fastSpeed && rFeedbackGate.isFlat() && rHaas.isFlat() && m0 == m1;

    if (steadyFrame)
    {
        setWetCutoff (wetCutoffHz);

        if (m0 != lastMixAmount)
        {
            lastMixAmount = m0;
            mixDryGain = std::cos (m0 * halfPi);
            mixWetGain = std::sin (m0 * halfPi);
        }
    }
}

void DelayRack::process (const juce::dsp::ProcessContextReplacing<float>& context,
                         const juce::dsp::ProcessSpec&,
                         bool modulationVibrato,
                         bool stereo,
                         const RackFrame& frame) noexcept
{
    auto& block = context.getOutputBlock();
    const int c = (int) std::min<size_t> (block.getNumChannels(), 2);
    const int n = (int) block.getNumSamples();

    if (n <= 0 || c <= 0 || n > maxBlockSize)
        return;

    if (frame.startsFrame())
        beginFrame (c, frame.length, modulationVibrato, stereo);

    if (frameSkipped)
        return;

    juce::ScopedNoDenormals noDenormals;

    for (int ch = 0; ch < c; ++ch)
        dryCopy.copyFrom (ch, 0, block.getChannelPointer ((size_t) ch), n);

    if (c == 1)
        dryCopy.clear (1, 0, n);

    Derived d = frameDerived;

    float* out[2] { block.getChannelPointer (0), c > 1 ? block.getChannelPointer (1) : nullptr };
    const float* dry[2] { dryCopy.getReadPointer (0), dryCopy.getReadPointer (1) };
    RackDelayLine* lines[2] { &lineL, &lineR };

    if (steadyFrame)
    {
        const float onset = onsetGate.getCurrentValue();
        processSteady (out, dry, c, n, d, rFeedbackGate.first * d.speedScale * onset, onset, mixDryGain, mixWetGain,
                       std::clamp (rHaas.first, 0.0f, 1.0f), frame.startsFrame());
        applyLevel (out, c, n, rLevel, rEnable, frame);
        return;
    }

    // Working copies: the loop stores floats into the output and the lines, which the compiler must
    // otherwise assume could overwrite these members.
    float phase[2] { lfoPhase[0], lfoPhase[1] };
    float drifts[2] { driftPhase[0], driftPhase[1] };
    float limiter[2] { limiterGain[0], limiterGain[1] };
    float previousWet[2] { lastWet[0], lastWet[1] };
    float mixAmount = lastMixAmount, dryGain = mixDryGain, wetGain = mixWetGain;

    for (int i = 0; i < n; ++i)
    {
        const float t = (float) (frame.offset + i) * positionStep;

        if (! flat)
            d = derive (rFeedback.at (t), rDepth.at (t), rTime.at (t), rSpread.at (t), rSpeed.at (t), rRate.at (t));

        const float v = std::clamp (rSpeed.at (t), 0.0f, 1.0f);

        timeClamped = std::clamp (timeCurrent, d.lo, d.hi);
        timeTarget = crossfadeCounter > 0 ? crossfadeTo : d.time;

        if (changePending && crossfadeCounter == 0 && cooldownCounter == 0)
        {
            crossfadeFrom = timeClamped;
            crossfadeTo = std::clamp (pendingTime, d.lo, d.hi);
            timeTarget = crossfadeTo;
            changePending = false;
            activeKind = pendingKind;
            crossfadeLength = counterLength (sampleRate, crossfadeSeconds);
            crossfadeCounter = crossfadeLength;
            cooldownCounter = std::max (cooldownLength, crossfadeLength + cooldownLength);

            if (activeKind == timeJump)
            {
                // The echoes and the feedback duck quickly (not at once: that would click) and
                // reopen once the old echo has crossed zero.
                const float gateNow = timeChangeGate.getCurrentValue();
                timeChangeGate.reset (rampSteps (sampleRate, syncOn ? timeGateSyncedSeconds : timeGateFreeSeconds));
                timeChangeGate.setCurrentAndTargetValue (gateNow);
                timeChangeGate.setTargetValue (0.0f);

                // lastWet keeps the echo of the previous sample: starting it at 0 would count the
                // first sample as a zero crossing and end the wait at once.
                for (int ch = 0; ch < 2; ++ch)
                {
                    zeroCrossWait[ch] = true;
                    zeroCrossCounter[ch] =
                        counterLength (sampleRate, syncOn ? zeroCrossWaitSyncedSeconds : zeroCrossWaitFreeSeconds);
                }
            }
            else
            {
                timeChangeGate.setCurrentAndTargetValue (1.0f);
            }

            if (alignRightPhasePending)
            {
                oldHeadPhase = phase[1];
                phase[1] = phase[0];
                oldHeadOwnsPhase = true;
                alignRightPhasePending = false;
            }
        }

        const bool crossfading = crossfadeCounter > 0;
        float oldHeadGain = 0.0f;
        float newHeadGain = 1.0f;

        if (! crossfading)
        {
            timeTarget = timeClamped = timeCurrent = d.time;
        }
        else
        {
            const float p = std::clamp (1.0f - (float) crossfadeCounter / (float) std::max (1, crossfadeLength), 0.0f, 1.0f);
            oldHeadGain = std::cos (p * halfPi);
            newHeadGain = std::sin (p * halfPi);
            timeCurrent = std::clamp (crossfadeFrom + (crossfadeTo - crossfadeFrom) * p, d.lo, d.hi);
        }

        bool fast;

        if (! syncOn && v >= fastSpeedThreshold)
        {
            fastHoldCounter = fastHoldLength;
            fast = true;
        }
        else
        {
            if (fastHoldCounter > 0)
                --fastHoldCounter;

            fast = fastHoldCounter > 0;
        }

        const bool syncCrossfade = syncOn && crossfading;
        const bool timeCrossfade = crossfading && activeKind == timeJump;
        const bool dark = syncOn && activeKind == timeJump && (crossfading || syncGlideCounter > 0);

        if (syncGlideCounter > 0)
            --syncGlideCounter;

        fastChangeDuck.setTargetValue (fast ? fastDuckLevel : 1.0f);
        syncChangeDuck.setTargetValue (syncCrossfade ? syncDuckLevel : 1.0f);
        crossfadeDuck.setTargetValue (timeCrossfade ? crossfadeDuckLevel : 1.0f);
        const float duckFast = fastChangeDuck.getNextValue();
        const float duckSync = syncChangeDuck.getNextValue();
        const float duckCrossfade = crossfadeDuck.getNextValue();
        const float gate = timeCrossfade ? timeChangeGate.getNextValue() : 1.0f;
        const float onset = onsetGate.getNextValue();

        const float feedbackScale = rFeedbackGate.at (t) * d.speedScale * onset * duckSync * duckCrossfade * gate;
        const float echoDuck = duckFast * duckSync * duckCrossfade;

        float drift[2] { 0.0f, 0.0f };

        for (int k = 0; k < 2; ++k)
        {
            drifts[k] = wrapPhase (drifts[k] + driftIncrement[k]);

            if (d.driftAmplitude != 0.0f)
                drift[k] = d.driftAmplitude * fastSin (drifts[k]);
        }

        setWetCutoff (dark ? darkWetCutoffHz : wetCutoffHz);

        const float m = std::clamp (m0 + (m1 - m0) * t, 0.0f, 1.0f);

        if (m != mixAmount)
        {
            mixAmount = m;
            dryGain = std::cos (m * halfPi);
            wetGain = std::sin (m * halfPi);
        }

        const float haas = std::clamp (rHaas.at (t), 0.0f, 1.0f);
        const float inputLeft = finiteOrZero (out[0][i]);

        for (int ch = 0; ch < c; ++ch)
        {
            const float raw = out[ch][i];
            const float x = ch == 0 ? inputLeft : (std::isfinite (raw) ? raw : inputLeft);
            auto& line = *lines[ch];

            phase[ch] = wrapPhase (phase[ch] + d.phaseIncrement[ch]);
            const float modulation = lfoValue (ch, phase[ch], d) * d.amplitude[ch];

            float echo;

            if (! crossfading)
            {
                echo = readSafe (line, drift[ch] + d.time + modulation);
            }
            else
            {
                const float oldModulation =
                    (ch == 1 && oldHeadOwnsPhase) ? lfoValue (1, oldHeadPhase, d) * d.amplitude[1] : modulation;
                const float oldHead = readSafe (line, drift[ch] + crossfadeFrom + oldModulation);
                const float newHead = readSafe (line, drift[ch] + crossfadeTo + modulation);
                echo = oldHead * oldHeadGain + newHead * newHeadGain;
            }

            float echoOut = echo;

            if (ch == 1)
            {
                const float h = haasLine.readLinear (haasDelaySamples);
                haasLine.push (echo);
                echoOut = (1.0f - haas) * echo + haas * h;
            }

            const float l = feedAndFilter (feedbackHighPass[ch], wetLowPass[ch], line, x, echo, echoOut, d, feedbackScale);

            if (onsetArmed && std::abs (l) > onsetThreshold)
            {
                onsetArmed = false;
                onsetGate.setTargetValue (1.0f);
            }

            float w = l * onset * echoDuck;

            if (timeCrossfade)
            {
                if (zeroCrossWait[ch]
                    && (std::abs (l) < zeroCrossThreshold || (previousWet[ch] <= 0.0f && l > 0.0f)
                        || (previousWet[ch] >= 0.0f && l < 0.0f)))
                    zeroCrossWait[ch] = false;

                w *= gate;
            }

            previousWet[ch] = l;
            out[ch][i] = limitAndMix (w, limiter[ch], dry[ch][i], x, dryGain, wetGain);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            if (zeroCrossWait[ch] && --zeroCrossCounter[ch] <= 0)
                zeroCrossWait[ch] = false;
        }

        if (timeCrossfade && ! zeroCrossWait[0] && ! zeroCrossWait[1] && timeChangeGate.getTargetValue() < 0.999f)
            timeChangeGate.setTargetValue (1.0f);

        if (oldHeadOwnsPhase)
            oldHeadPhase = wrapPhase (oldHeadPhase + d.phaseIncrement[1]);

        if (crossfading && --crossfadeCounter == 0)
        {
            timeClamped = timeCurrent = crossfadeFrom = crossfadeTo;
            activeKind = timeJump;
            oldHeadOwnsPhase = false;
        }

        if (cooldownCounter > 0)
            --cooldownCounter;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        lfoPhase[ch] = phase[ch];
        driftPhase[ch] = drifts[ch];
        limiterGain[ch] = limiter[ch];
        lastWet[ch] = previousWet[ch];
    }

    lastMixAmount = mixAmount;
    mixDryGain = dryGain;
    mixWetGain = wetGain;

    applyLevel (out, c, n, rLevel, rEnable, frame);
}
