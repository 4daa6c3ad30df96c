/*
 * Starts, stops and restarts the delay without clicks, and sets up its state for a sample rate. A
 * start takes effect at once only if the enable fade is silent. Otherwise it sets restartPending,
 * setEnabled keeps the fade heading down, and beginFrame completes the restart once the fade is
 * silent. startFromSilence leaves the fade at 0, so setEnabled has to follow before echoes can be
 * heard. prepare sets the sample rate first, since the line lengths, ramps and coefficients after
 * it depend on it, and ends in reset, which goes through clear.
 */
#include "DSP/Rack/Delay/DelayRack.h"

#include "DSP/Rack/Delay/DelayRackShared.h"

#include <algorithm>
#include <cmath>

// The delay's lifecycle: prepare and reset, switching on and off, the restarts, and the filter designs.

using namespace delayRackShared;

void DelayRack::setEnabled (bool on) noexcept
{
    // Kept because beginFrame passes it back in when a pending restart completes, so the latest
    // wish counts even if it changed during the fade-out.
    wantOn = on;

    // While a restart waits for silence the fade keeps heading down; the restart reopens it.
    const bool open = on && ! restartPending;
    enable.setTargetValue (open ? 1.0f : 0.0f);
    // An ending delay stops feeding itself even if on is true. switchOn and switchOff change
    // tailActive, so they must run before this call to count here.
    feedbackGate.setTargetValue (open && ! tailActive ? 1.0f : 0.0f);
}

void DelayRack::switchOn() noexcept
{
    tailActive = false;

    if (enable.getCurrentValue() > silentAmount || enable.isSmoothing())
    {
        restartPending = true;
        // Overrides a waiting transport restart that would have kept the lines.
        restartClearsLines = true;
        return;
    }

    restartPending = false;
    startFromSilence (true);
}

void DelayRack::switchOff() noexcept
{
    // Only marks the state: setEnabled moves the fade, and beginFrame clears the lines once it has
    // finished.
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
    // Must come after clear, whose resetGates opens this gate and disarms the onset. The gate now
    // stays shut until the sample loop meets an echo above onsetThreshold.
    onsetGate.setCurrentAndTargetValue (0.0f);
    onsetArmed = true;
    feedbackGate.setCurrentAndTargetValue (0.0f);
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
    // Upper limit for read positions: readSafe clamps to it, and derive keeps room for modulation
    // and drift below it.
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

    // 10^(-0.0005) is about 0.99885, or -0.01 dB.
    limiterCeiling = std::pow (10.0f, -0.0005f);
    // One-pole coefficient: after limiterReleaseSeconds the gain has closed about 63% of its
    // distance to 1.
    limiterRelease = (float) (1.0 - std::exp (-1.0 / (sampleRate * (double) limiterReleaseSeconds)));

    fastHoldLength = counterLength (sampleRate, fastHoldSeconds);
    // 10^(-0.2) is about 0.63 (-4 dB); the two levels below are about 0.71 (-3 dB).
    fastDuckLevel = std::pow (10.0f, -0.2f);
    syncDuckLevel = crossfadeDuckLevel = std::pow (10.0f, -0.15f);

    for (int ch = 0; ch < 2; ++ch)
        driftIncrement[ch] = (float) (driftRadiansPerSecond[ch] / sampleRate);

    dryCopy.setSize (2, std::max (1, maxBlockSize), false, false, true);
    wantOn = false;
    restartClearsLines = false;
    // Outside the mix range of 0 to 1, so the first processed frame has to compute its mix gains.
    lastMixAmount = -1.0f;

    reset();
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
    // 0 matches neither side of beginFrame's mono/stereo test, so the first frame after a reset is
    // not taken for a channel change.
    prevChannels = 0;
}

void DelayRack::clear() noexcept
{
    // Milliseconds to samples: 500 ms at 48 kHz gives 24000.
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
    // Must match the cutoff just set, because setWetCutoff returns early when asked for this
    // value.
    appliedWetCutoffHz = wetCutoffHz;

    limiterGain[0] = limiterGain[1] = 1.0f;

    for (int ch = 0; ch < 2; ++ch)
    {
        lfoPhase[ch] = 0.0f;
        driftPhase[ch] = driftStartPhase[ch];
    }
}

void DelayRack::updateFeedbackHighPass (float cutoffHz) noexcept
{
    // Bilinear design: the tangent warps the cutoff so that it lands on cutoffHz at this sample
    // rate. The numerator a, -2a, a sums to 0, which removes DC from the feedback loop.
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

void DelayRack::WetLowPass::setCutoff (double rate, float hz, float resonance) noexcept
{
    // JUCE's update, with its mix of double and float steps.
    g = (float) std::tan (juce::MathConstants<double>::pi * (double) hz / rate);
    const auto r2 = (float) (1.0 / (double) resonance);
    h = (float) (1.0 / (1.0 + (double) (r2 * g) + (double) (g * g)));
    // s1 and s2 stay as they are, so the cutoff can change while audio runs.
    gPlusR2 = g + r2;
}
