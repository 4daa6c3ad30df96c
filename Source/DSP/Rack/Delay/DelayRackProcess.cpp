/*
 * Turns each control frame into delayed, saturated, limited and mixed audio. The frame's first
 * piece runs beginFrame, which takes the parameter ramps, completes pending restarts and endings,
 * and decides whether the frame is skipped, steady or needs the full loop; later pieces reuse
 * those decisions, so the pieces must arrive in order. In the full loop each sample updates the
 * time and any crossfade, then the ducks and gates, then reads the echo, feeds the line and mixes.
 * derive turns parameters into safe read ranges and loop gains for both paths. The level is
 * applied last, over dry and wet together.
 */
#include "DSP/Rack/Delay/DelayRack.h"

#include "DSP/Rack/Delay/DelayRackShared.h"

#include <algorithm>
#include <cmath>

// The delay per control frame: the frame's ramps and decisions, the modulation (LFO and drift),
// and the sample loop through the feedback path, the wet filter, the limiter and the mix.

using namespace delayRackShared;

// Computes the per-sample values from raw parameters. speed runs from 0 (time at rest) to 1 (time
// moving fast) and shrinks modulation, drift and feedback, less so when synced. At full spread the
// right channel gets 1.04 times the modulation amplitude and 1.01 times the LFO rate, the left
// 0.96 and 0.99, so the two sides slowly move apart.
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

    // At full spread the offset runs from a quarter turn at depth 0 to half a turn at depth 1.
    d.rightPhaseOffset = spread * halfPi * (1.0f + depth);
    d.spread = spread;
    d.driftAmplitude = (1.0f - v * (syncOn ? 0.85f : 1.0f)) * spread * driftRangeSamples;
    d.speedScale = 1.0f - v * (syncOn ? 0.35f : 0.65f);

    const float amax = std::max (std::abs (d.amplitude[0]), std::abs (d.amplitude[1]));
    // The range is narrowed by the largest modulation and drift swing, so a time inside lo to hi
    // stays readable at both extremes.
    d.lo = amax + minimumReadSamples + d.driftAmplitude;
    d.hi = lineMaxRead - amax - d.driftAmplitude;

    // Written as a negation so that a NaN bound lands here too. If the swing leaves no room,
    // modulation is dropped rather than passing std::clamp a reversed range, which is undefined.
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
        // Above 1 the extra feedback goes mostly into drive, while the loop gain stays below 1. A
        // value of 1.25 gives x = 0.5, loop gain 0.9875 and drive 2. At exactly 1 both branches
        // give 0.98 and 1, so crossing it does not step.
        const float x = std::clamp (2.0f * (fbc - 1.0f), 0.0f, 1.0f);
        d.loopGain = 0.98f + 0.014999986f * x;
        d.drive = 1.0f + 2.0f * x;
    }

    return d;
}

void DelayRack::setWetCutoff (float hz) noexcept
{
    // The full loop calls this for every sample; the early return keeps the tangent to actual
    // changes. The filter states are kept, so a switch to the dark cutoff does not restart the
    // filter.
    if (hz == appliedWetCutoffHz)
        return;

    appliedWetCutoffHz = hz;

    for (auto& filter : wetLowPass)
        filter.setCutoff (sampleRate, hz, wetResonance);
}

forcedinline float DelayRack::readSafe (const RackDelayLine& line, float position) const noexcept
{
    // std::clamp passes NaN through, so it has to be replaced before the clamp. timeClamped is the
    // last time that was held inside the readable range.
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

    // Blends from the left channel's sine to the offset one as spread rises, so switching to
    // stereo moves the right LFO gradually instead of jumping its phase.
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
    // The denominator cannot reach 0, and the result stays within 1 / 0.35, about 2.86, however
    // loud the loop gets. For y = 3 the numerator is 108 and the result 108 / 145.8, about 0.74.
    // If y2 overflows, the division gives NaN, which the check before the push turns into 0.
    y = numerator / (9.0f * y2 + 27.0f + 0.35f * std::abs (numerator));

    // feedbackScale acts on the repeats only: the input x is written even while the gates are
    // shut, so the line already holds it when they open.
    const float write = d.loopGain * y * feedbackScale + x;
    line.push (std::isfinite (write) ? write : 0.0f);

    return lowPass.process (finiteOrZero (echoOut));
}

forcedinline float DelayRack::limitAndMix (float w, float& limiter, float dry, float x, float dryGain, float wetGain) const noexcept
{
    const float level = std::abs (w);

    // Instant attack, slow release: a peak above the ceiling pulls the gain down within the same
    // sample, otherwise it creeps back towards 1. A level of 2 needs a gain of about 0.4994. Only
    // the wet signal is limited.
    if (level > limiterCeiling && limiter > limiterCeiling / (level + 1.0e-12f))
        limiter = limiterCeiling / (level + 1.0e-12f);
    else
        limiter += (1.0f - limiter) * limiterRelease;

    return dryGain * (std::isfinite (dry) ? dry : x) + wetGain * (w * limiter);
}

void DelayRack::applyLevel (float* const* out, int c, int n, const BlockRamp& level, const BlockRamp& enabled,
                            const RackFrame& frame) noexcept
{
    // The level belongs to the running delay: it follows the enable fade back to unity, so neither
    // switching on nor the end of a switch-off fade can jump.
    if (std::abs (level.first - 1.0f) <= silentAmount && std::abs (level.last - 1.0f) <= silentAmount)
        return;

    // t runs over the whole frame, not the piece, so the ramp continues across piece borders.
    const float step = frame.length > 1 ? 1.0f / (float) (frame.length - 1) : 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const float t = (float) (frame.offset + i) * step;
        // With a level of 0.5 and the enable fade halfway, the gain is 1 - 0.5 * 0.5 = 0.75.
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

    // The right channel's line and filters did not run in mono, so their old content must not
    // return when stereo does. Its LFO joins the left one's phase.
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

        // With a crossfade waiting, the realignment is left to its start, where the old head can
        // keep the old phase. For that, the change has to be requested before this frame begins.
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
    // Average glide speed over the frame. Moving 1 ms in 480 samples at 48 kHz is 100 ms per
    // second, which maps to about 0.64 when free and 0.22 when synced. It needs rTime, so
    // timeChangeSpeed is the last ramp taken.
    const double speedMsPerSecond = blockSeconds > 1.0e-9 ? std::abs (rTime.last - rTime.first) / blockSeconds : 0.0;
    const double speedLo = syncOn ? 60.0 : 30.0;
    const double speedHi = syncOn ? 240.0 : 140.0;
    timeChangeSpeed.setTargetValue ((float) std::clamp ((speedMsPerSecond - speedLo) / (speedHi - speedLo), 0.0, 1.0));
    rSpeed = takeBlockRamp (timeChangeSpeed, n);

    const float highPassHz = sampleRate <= 1.0 ? 20.0f : std::clamp (rHighPass.last, 20.0f, 20000.0f);

    // The tangent is recomputed only for a new rate or a move of more than 0.01 Hz. The values set
    // by reset force the first update.
    if (sampleRate != lastFilterRate || std::abs (highPassHz - lastFilterHz) > 0.01f)
    {
        updateFeedbackHighPass (highPassHz);
        lastFilterRate = sampleRate;
        lastFilterHz = highPassHz;
    }

    // The enable fade acts through the mix: at 0 the dry gain is cos(0) = 1 and the wet gain 0, so
    // a disabled delay passes the input through.
    m0 = std::clamp (rMix.first * rEnable.first, 0.0f, 1.0f);
    m1 = std::clamp (rMix.last * rEnable.last, 0.0f, 1.0f);

    // The tail ends only when the mix is silent and the fade has stopped moving; clearing earlier
    // would cut off echoes that can still be heard.
    if (tailActive && std::clamp (0.5f * (m0 + m1), 0.0f, 1.0f) <= silentAmount && ! enable.isSmoothing())
    {
        clear();
        tailActive = false;
    }

    // Both ends must be silent, so a frame in which a fade-in begins is still processed.
    const bool enableSilent = rEnable.first <= silentAmount && rEnable.last <= silentAmount;

    // A restart that keeps the lines runs this block too: skipping it would leave a block-long gap
    // in what the lines hold, heard one repeat later.
    bool keepWriting = false;

    if (restartPending && enableSilent && ! enable.isSmoothing())
    {
        keepWriting = ! restartClearsLines;
        // Cleared before setEnabled, which would otherwise hold the fade shut. rEnable was taken
        // earlier, so this frame stays silent and the fade opens from the next one.
        restartPending = false;
        startFromSilence (restartClearsLines);
        restartClearsLines = false;
        setEnabled (wantOn);
    }

    if (enableSilent && ! keepWriting)
    {
        limiterGain[0] = limiterGain[1] = 1.0f;
        // Later pieces of this frame return early as well. Processing is in place, so the
        // untouched buffer is the dry signal.
        frameSkipped = true;
        return;
    }

    flat = rFeedback.isFlat() && rDepth.isFlat() && rTime.isFlat() && rSpread.isFlat() && rSpeed.isFlat() && rRate.isFlat();
    // Used for the whole frame when the ramps are flat; otherwise the loop derives anew for each
    // sample.
    frameDerived = derive (rFeedback.first, rDepth.first, rTime.first, rSpread.first, rSpeed.first, rRate.first);
    positionStep = n > 1 ? 1.0f / (float) (n - 1) : 0.0f;

    // Most frames change nothing but the signal: no crossfade, no duck or gate moving, no ramp.
    // They skip the per-sample bookkeeping and run each channel in one tight loop.
    const bool fastSpeed = ! syncOn && std::max (rSpeed.first, rSpeed.last) >= fastSpeedThreshold;
    steadyFrame = isSteady (flat) && ! fastSpeed && rFeedbackGate.isFlat() && rHaas.isFlat() && m0 == m1;

    if (steadyFrame)
    {
        setWetCutoff (wetCutoffHz);

        // Equal-power gains, computed only when the mix changes. A mix of 0.5 gives about 0.707
        // for both.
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

    // dryCopy was sized for maxBlockSize in prepare. A longer block is left unprocessed, because
    // growing the buffer would allocate on the audio thread.
    if (n <= 0 || c <= 0 || n > maxBlockSize)
        return;

    if (frame.startsFrame())
        beginFrame (c, frame.length, modulationVibrato, stereo);

    if (frameSkipped)
        return;

    // Decaying echoes end in denormal floats, which can be very slow to compute; they are flushed
    // to 0 for this scope.
    juce::ScopedNoDenormals noDenormals;

    // The output overwrites the input, so the dry signal has to be saved first.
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
        // Position within the frame: sample 0 of a piece at offset 32 in a 64-sample frame has t =
        // 32 / 63, about 0.51.
        const float t = (float) (frame.offset + i) * positionStep;

        if (! flat)
            d = derive (rFeedback.at (t), rDepth.at (t), rTime.at (t), rSpread.at (t), rSpeed.at (t), rRate.at (t));

        const float v = std::clamp (rSpeed.at (t), 0.0f, 1.0f);

        // lo and hi move with depth and drift, so the old time is fitted to this sample's range
        // before a crossfade can start from it.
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
            // The cooldown is counted from the start of the crossfade, so it leaves cooldownLength
            // samples of rest after the end before a waiting request can begin.
            cooldownCounter = std::max (cooldownLength, crossfadeLength + cooldownLength);

            if (activeKind == timeJump)
            {
                // The echoes and the feedback duck quickly (not at once: that would click) and
                // reopen once the old echo has crossed zero.
                const float gateNow = timeChangeGate.getCurrentValue();
                timeChangeGate.reset (rampSteps (sampleRate, syncOn ? timeGateSyncedSeconds : timeGateFreeSeconds));
                // The value is saved and put back around the new ramp length, so a gate caught
                // while reopening fades down from where it stands.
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
            // Without a crossfade the read time follows the glide directly.
            timeTarget = timeClamped = timeCurrent = d.time;
        }
        else
        {
            // p is 0 on the first sample, where only the old head is heard. Halfway both gains are
            // about 0.707, which keeps the power level for unrelated signals. The heads themselves
            // stay at crossfadeFrom and crossfadeTo; timeCurrent only reports a time between them.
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

            // Keeps the duck down after the time slows, so it does not flutter around the
            // threshold. With a hold length of 3, two more samples count as fast after the last
            // one above it.
            fast = fastHoldCounter > 0;
        }

        const bool syncCrossfade = syncOn && crossfading;
        const bool timeCrossfade = crossfading && activeKind == timeJump;
        // activeKind returns to timeJump after every crossfade, so a synced glide darkens the
        // echoes without a crossfade too, while modulation and stereo changes do not.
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

        // The fast-change duck is left out here: it lowers the echoes being heard, but not the
        // ones written back for later repeats.
        const float feedbackScale = rFeedbackGate.at (t) * d.speedScale * onset * duckSync * duckCrossfade * gate;
        const float echoDuck = duckFast * duckSync * duckCrossfade;

        float drift[2] { 0.0f, 0.0f };

        for (int k = 0; k < 2; ++k)
        {
            // The drift phases advance even when drift is off, so it resumes in motion instead of
            // from a frozen position.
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
        // Read before channel 0 is overwritten below, since the right channel falls back to it
        // when its own input is not finite.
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
                // The two heads share the drift but read at fixed times. After a stereo change the
                // right channel's old head also keeps its former LFO phase, so its position does
                // not jump.
                const float oldHead = readSafe (line, drift[ch] + crossfadeFrom + oldModulation);
                const float newHead = readSafe (line, drift[ch] + crossfadeTo + modulation);
                echo = oldHead * oldHeadGain + newHead * newHeadGain;
            }

            float echoOut = echo;

            if (ch == 1)
            {
                const float h = haasLine.readLinear (haasDelaySamples);
                // The short line is fed even when haas is 0, so it already holds the echo when
                // stereo fades in. Only the heard signal is delayed; the feedback takes the
                // undelayed echo.
                haasLine.push (echo);
                echoOut = (1.0f - haas) * echo + haas * h;
            }

            const float l = feedAndFilter (feedbackHighPass[ch], wetLowPass[ch], line, x, echo, echoOut, d, feedbackScale);

            // Tested on l, before the gates: w is still 0 while the onset gate is shut and could
            // never open it.
            if (onsetArmed && std::abs (l) > onsetThreshold)
            {
                onsetArmed = false;
                onsetGate.setTargetValue (1.0f);
            }

            float w = l * onset * echoDuck;

            if (timeCrossfade)
            {
                // The wait ends when the echo is nearly silent or changes sign, such as from -0.2
                // to 0.1, where the jump is least audible.
                if (zeroCrossWait[ch]
                    && (std::abs (l) < zeroCrossThreshold || (previousWet[ch] <= 0.0f && l > 0.0f)
                        || (previousWet[ch] >= 0.0f && l < 0.0f)))
                    zeroCrossWait[ch] = false;

                w *= gate;
            }

            // Stores the echo before ducking and gating, since a shut gate would give 0 and pass
            // for a zero crossing.
            previousWet[ch] = l;
            out[ch][i] = limitAndMix (w, limiter[ch], dry[ch][i], x, dryGain, wetGain);
        }

        // Runs for both channels even in mono: both waits were set, and the right one can then end
        // only by its countdown. The limit also releases an echo that never crosses zero.
        for (int ch = 0; ch < 2; ++ch)
        {
            if (zeroCrossWait[ch] && --zeroCrossCounter[ch] <= 0)
                zeroCrossWait[ch] = false;
        }

        // The target check makes this happen once; afterwards the gate is already heading for 1.
        if (timeCrossfade && ! zeroCrossWait[0] && ! zeroCrossWait[1] && timeChangeGate.getTargetValue() < 0.999f)
            timeChangeGate.setTargetValue (1.0f);

        // The old phase keeps turning, so the outgoing head goes on modulating until it has faded
        // out.
        if (oldHeadOwnsPhase)
            oldHeadPhase = wrapPhase (oldHeadPhase + d.phaseIncrement[1]);

        if (crossfading && --crossfadeCounter == 0)
        {
            // From the next sample the read time is d.time again, so timeMs must have reached the
            // requested time by now or the read position steps.
            timeClamped = timeCurrent = crossfadeFrom = crossfadeTo;
            activeKind = timeJump;
            oldHeadOwnsPhase = false;
        }

        if (cooldownCounter > 0)
            --cooldownCounter;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        // Writes the working copies back. Without this, the next piece would restart from old
        // phases and gains.
        lfoPhase[ch] = phase[ch];
        driftPhase[ch] = drifts[ch];
        limiterGain[ch] = limiter[ch];
        lastWet[ch] = previousWet[ch];
    }

    // These three belong together: a steady frame reuses the gains whenever its mix equals
    // lastMixAmount.
    lastMixAmount = mixAmount;
    mixDryGain = dryGain;
    mixWetGain = wetGain;

    applyLevel (out, c, n, rLevel, rEnable, frame);
}
