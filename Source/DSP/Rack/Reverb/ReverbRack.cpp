/*
 * Switches the reverb on and off, prepares and resets its parts, and steers each control frame. At
 * a frame's first piece beginFrame takes the smoother ramps and decides whether the frame is
 * skipped, waits dry or sounds; every piece then reuses those decisions while its input runs
 * through the predelay and the wet path, and the last piece moves the start wait on. Three gates
 * shape the wet part: the start gate for the wait, the output and shimmer gates for fades and
 * fault recovery. Switching off only begins a fade, and a later frame that finds it settled does
 * the reset.
 */
#include "DSP/Rack/Reverb/ReverbRack.h"
#include "DSP/Rack/RackRamp.h"
#include "DSP/Rack/Reverb/ReverbRackBlockOps.h"
#include "DSP/Rack/Reverb/ReverbRackShared.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The reverb module's lifecycle and its control frame: switching, prepare and reset, the fault
// recovery, and the once-per-frame steps before the signal runs.

using reverbPrimitives::clampTo;
using reverbPrimitives::finiteOrZero;
using namespace reverbRackShared;

void ReverbRack::setMixTarget (float newMix) noexcept
{
    mix.setTargetValue (clampTo (newMix, 0.0f, 1.0f));
}

void ReverbRack::setEnabled (bool shouldBeOn) noexcept
{
    enable.setTargetValue (shouldBeOn ? 1.0f : 0.0f);
}

void ReverbRack::setShimmerAmountTarget (float amount) noexcept
{
    shimmerAmount.setTargetValue (clampTo (amount, 0.0f, 1.0f));
}

// Expects the enable and shimmer targets to be set already, because it reads both to choose
// between carrying on and starting afresh.
void ReverbRack::switchOn (float predelayParameterMs, double sampleRate) noexcept
{
    tailActive = false;
    transportRestartPending = false;
    outputGate.setTargetValue (1.0f);
    // The shimmer's fade from zero matters only when a sounding reverb carries on; from silence
    // the reset below opens both gates at once.
    shimmerGate.setCurrentAndTargetValue (0.0f);
    shimmerGate.setTargetValue (1.0f);

    // The rack raises the enable target before it switches the reverb on, so a fade that has only
    // just started upward from silence counts as silence: only a wet part still fading out (or
    // audible) is carried on without a reset.
    const bool stillSounding = enable.getCurrentValue() > silentAmount
                               || (enable.isSmoothing() && enable.getTargetValue() <= silentAmount);

    if (stillSounding)
    {
        startCounter = 0;
        startGate.setCurrentAndTargetValue (1.0f);
    }
    else
    {
        // The rack sets the shimmer amount before it switches the reverb on: the reset must not
        // lose it, or the shimmer would stay off until the next parameter change.
        const auto shimmerTarget = shimmerAmount.getTargetValue();
        reset();
        shimmerAmount.setCurrentAndTargetValue (shimmerTarget);
        // Adding 0.5 before the floor rounds to the nearest sample: a 22 ms predelay at 48 kHz
        // waits 1056 samples. A predelay below the shortest wait gets that wait instead.
        const auto predelayWait = (int) std::floor ((float) sampleRate * clampTo (predelayParameterMs * 0.001f, 0.0f, longestStartWaitSeconds) + 0.5f);
        const auto shortestWait = std::max (0, (int) std::floor (sampleRate * shortestStartWaitSeconds + 0.5));
        startCounter = std::max (predelayWait, shortestWait);
        startGate.setCurrentAndTargetValue (startCounter >= 1 ? 0.0f : 1.0f);
    }

    // The diffusion stage keeps ringing: only its input is gated, so clearing it would click.
    for (auto& voice : shimmer)
        voice.reset();

    voicesActive = false;
    std::fill (std::begin (shimmerApplied), std::end (shimmerApplied), -1.0f);
}

// Keeps isActive true through tailActive until beginFrame sees the fades settled and resets. The
// enable fade is not started here but by setEnabled.
void ReverbRack::switchOff() noexcept
{
    tailActive = true;
    outputGate.setTargetValue (0.0f);
}

void ReverbRack::restartForTransport (double sampleRate) noexcept
{
    const auto shortestWait = std::max (0, (int) std::floor (sampleRate * shortestStartWaitSeconds + 0.5));

    // Cutting a sounding wet part would click: it fades out over the start gate's ramp first, and
    // the wait begins once the gate has closed (see process).
    if (startGate.getCurrentValue() > silentAmount && startCounter == 0 && enable.getCurrentValue() > silentAmount)
    {
        transportRestartPending = true;
        startGate.setTargetValue (0.0f);
        return;
    }

    // Taking the larger count keeps a longer predelay wait that is already running from being cut
    // short.
    startCounter = std::max (startCounter, shortestWait);
    startGate.setCurrentAndTargetValue (0.0f);
    startGate.setTargetValue (1.0f);
}

void ReverbRack::updateParameters (const BlockParameters& p, const juce::dsp::ProcessSpec&) noexcept
{
    // Kept beside the smoothed value so that reset can jump straight to the current setting
    // instead of gliding to it.
    predelayMs = clampTo (p.reverbRackPredelay, 0.0f, longestPredelayMs);
    predelaySmoothedMs.setTargetValue (predelayMs);

    highPassHz.setTargetValue (clampTo (p.reverbRackHpf, 20.0f, 20000.0f));
    lowPassHz.setTargetValue (clampTo (p.reverbRackLpf, 100.0f, 20000.0f));

    decay.setTargetValue (bentDecayAmount (p.reverbRackDecay));

    writeVoicingTable (base);
    writeVoicingTable (voicing);
}

// The enable target covers normal running, its smoothing the fades, and tailActive the time from
// switching off to the final reset. The start gate and the pending restart keep frames coming
// until a transport restart has finished.
bool ReverbRack::isActive() const noexcept
{
    return tailActive || enable.isSmoothing() || enable.getTargetValue() > silentAmount || startGate.isSmoothing()
           || transportRestartPending;
}

void ReverbRack::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto sampleRate = spec.sampleRate;
    maxBlockSize = (int) spec.maximumBlockSize;
    channelCount = (int) spec.numChannels;

    for (auto* buffer : { &feedBuffer, &dryBuffer, &diffusionBuffer })
    {
        buffer->setSize (channelCount, maxBlockSize);
        buffer->clear();
    }

    for (auto* line : { &predelayA, &predelayB })
    {
        line->setMaximumDelayInSamples ((int) std::ceil (sampleRate * predelayLineSeconds) + predelayLineGuard);
        line->prepare (channelCount);
    }

    // One allocation holds all the rows: for blocks of 512 samples, nine rows of 520 floats.
    // scratchRow relies on this same row length.
    scratch.assign ((size_t) numScratchRows * (size_t) (maxBlockSize + scratchPadding), 0.0f);

    // The floor of one keeps a zero sample rate from dividing by zero.
    const auto rate = (float) std::max (sampleRate, 1.0);
    // The high-pass keeps the exponential itself, the low-pass one minus it, so the two are not
    // interchangeable: at 48 kHz a 1000 Hz corner would give about 0.877 and 0.123.
    highPassCoefficient = std::exp (-juce::MathConstants<float>::twoPi * defaultHighPassHz / rate);
    lowPassCoefficient = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * defaultLowPassHz / rate);

    for (int ch = 0; ch < 2; ++ch)
        highPassLastInput[ch] = highPassLastOutput[ch] = lowPassLastOutput[ch] = 0.0f;

    for (auto& voice : shimmer)
        voice.prepare (sampleRate);

    prepareSmoother (enable, sampleRate, enableSeconds, 0.0f);
    prepareSmoother (mix, sampleRate, mixSeconds, 0.0f);
    prepareSmoother (startGate, sampleRate, startGateSeconds, 1.0f);
    prepareSmoother (highPassHz, sampleRate, filterGlideSeconds, defaultHighPassHz);
    prepareSmoother (lowPassHz, sampleRate, filterGlideSeconds, defaultLowPassHz);
    prepareSmoother (predelaySmoothedMs, sampleRate, predelayGlideSeconds, defaultPredelayMs);
    prepareSmoother (decay, sampleRate, decayGlideSeconds, defaultDecay);
    prepareSmoother (shimmerAmount, sampleRate, shimmerAmountSeconds, 0.0f);

    predelayMs = defaultPredelayMs;
    // All delays start equal, so no crossfade is due between the two lines.
    predelayDelayA = predelayDelayB = predelayTarget = predelayCrossfadeTo = (float) (sampleRate * defaultPredelayMs / 1000.0);
    predelayCrossfadeLength = counterLength (sampleRate, predelayCrossfadeSeconds);
    predelayCrossfadeCounter = 0;
    predelayUsesA = true;
    predelayChangePending = false;
    shimmerHoldLength = counterLength (sampleRate, shimmerHoldSeconds);
    shimmerHold = 0;

    // The tank and target start from the same record, which lets beginFrame hand over a new one
    // only when the two differ.
    target = preparedRecord();
    tank.prepare (sampleRate);
    tank.setSettings (target);
    base = target;
    voicing = target;

    // The stage gives wet signal only, and full width makes its cross-channel gain zero. Inside
    // CombAllpassReverb these values become a comb feedback of 0.8 * 0.28 + 0.7 = 0.924 and a
    // damping of 0.44 * 0.4 = 0.176.
    diffusionParameters.roomSize = 0.8f;
    diffusionParameters.damping = 0.44f;
    diffusionParameters.wetLevel = 1.0f;
    diffusionParameters.dryLevel = 0.0f;
    diffusionParameters.width = 1.0f;
    diffusionParameters.freezeMode = 0.0f;
    diffusion.setSampleRate (sampleRate);
    diffusion.setParameters (diffusionParameters);

    prepareSmoother (outputGate, sampleRate, gateSeconds, 1.0f);
    prepareSmoother (shimmerGate, sampleRate, gateSeconds, 1.0f);
    lastGoodWet[0] = lastGoodWet[1] = 0.0f;
    recoveryLength = counterLength (sampleRate, recoverySeconds);
    recoveryHold = 0;
    startCounter = 0;
    tailActive = false;
    transportRestartPending = false;

    clearCaches();
    voicesActive = false;
}

void ReverbRack::clearCaches() noexcept
{
    // The filter frequencies are clamped to 20 Hz and above, so minus one can never pass for a
    // current value.
    lastHighPassHz = lastLowPassHz = -1.0f;
    std::fill (std::begin (shimmerApplied), std::end (shimmerApplied), -1.0f);
    std::fill (std::begin (shimmerRequested), std::end (shimmerRequested), -1.0f);
}

// Clears everything that holds sound and opens the gates, but leaves enable, mix, the filter and
// decay glides and the tank's record alone. It zeroes the shimmer amount, so a caller that still
// needs it must save it first, as switchOn does.
void ReverbRack::reset() noexcept
{
    tailActive = false;
    transportRestartPending = false;
    tank.reset();
    diffusion.reset();
    predelayA.reset();
    predelayB.reset();

    for (auto& voice : shimmer)
        voice.reset();

    for (int ch = 0; ch < 2; ++ch)
        highPassLastInput[ch] = highPassLastOutput[ch] = lowPassLastOutput[ch] = lastGoodWet[ch] = 0.0f;

    startGate.setCurrentAndTargetValue (1.0f);
    feedBuffer.clear();
    dryBuffer.clear();
    diffusionBuffer.clear();
    shimmerAmount.setCurrentAndTargetValue (0.0f);
    outputGate.setCurrentAndTargetValue (1.0f);
    shimmerGate.setCurrentAndTargetValue (1.0f);

    recoveryHold = 0;
    startCounter = 0;
    voicesActive = false;
    predelayCrossfadeCounter = 0;
    shimmerHold = 0;
    // Both lines are empty by now, so they can jump to the newest delay and drop a running
    // crossfade without a click.
    predelayDelayA = predelayDelayB = predelayCrossfadeTo = predelayTarget;
    predelaySmoothedMs.setCurrentAndTargetValue (predelayMs);
    predelayUsesA = true;
    predelayChangePending = false;
    clearCaches();
}

// Clears the stages after the predelay, where a bad value could keep circulating, and holds the
// wet part shut for recoveryLength samples. The predelay lines, the enable fade and the start gate
// carry on, so the reverb returns without a new start wait.
void ReverbRack::recoverFromFault (double sampleRate) noexcept
{
    recoveryHold = recoveryLength;
    tank.reset();
    diffusion.reset();
    diffusionBuffer.clear();

    for (auto& voice : shimmer)
        voice.reset();

    voicesActive = false;

    for (int ch = 0; ch < 2; ++ch)
        highPassLastInput[ch] = highPassLastOutput[ch] = lowPassLastOutput[ch] = lastGoodWet[ch] = 0.0f;

    // Both gates stay closed until countDownFaultHold raises their targets.
    prepareSmoother (outputGate, sampleRate, gateSeconds, 0.0f);
    prepareSmoother (shimmerGate, sampleRate, gateSeconds, 0.0f);
    std::fill (std::begin (shimmerApplied), std::end (shimmerApplied), -1.0f);
    std::fill (std::begin (shimmerRequested), std::end (shimmerRequested), -1.0f);
    shimmerHold = 0;
}

void ReverbRack::process (const juce::dsp::ProcessContextReplacing<float>& context, const juce::dsp::ProcessSpec& spec) noexcept
{
    process (context, spec, RackFrame::whole ((int) context.getOutputBlock().getNumSamples()));
}

void ReverbRack::beginFrame (double sampleRate, int length) noexcept
{
    frameSkipped = frameWaiting = frameFault = false;

    // Comes before the ramps are taken, so that gates reopened by the end of the hold already rise
    // in this frame.
    countDownFaultHold (length);

    // A transport restart waits only once the previous frame has faded the wet part out.
    if (transportRestartPending && isSettledAtOrBelow (startGate, silentAmount))
    {
        transportRestartPending = false;
        startCounter = std::max (startCounter, std::max (0, (int) std::floor (sampleRate * shortestStartWaitSeconds + 0.5)));
    }

    auto& ramps = frameRamps;
    // These values describe the whole frame; process narrows its own copy to each piece.
    ramps.n = ramps.length = length;
    ramps.offset = 0;
    ramps.enable = takeBlockRamp (enable, length);
    ramps.mix = takeBlockRamp (mix, length);
    ramps.startGate = takeBlockRamp (startGate, length);
    ramps.highPassHz = takeBlockRamp (highPassHz, length);
    ramps.lowPassHz = takeBlockRamp (lowPassHz, length);
    ramps.predelayMs = takeBlockRamp (predelaySmoothedMs, length);
    ramps.decay = takeBlockRamp (decay, length);
    ramps.shimmerAmount = takeBlockRamp (shimmerAmount, length);
    ramps.outputGate = takeBlockRamp (outputGate, length);
    ramps.shimmerGate = takeBlockRamp (shimmerGate, length);

    requestPredelay (ramps.predelayMs.average(), sampleRate);

    // The tail ends only when both the enable fade and the output gate have come to rest at
    // silence; a reset while either still moved would cut off audible sound.
    if (tailActive && enable.getCurrentValue() <= settledEnable && enable.getTargetValue() <= settledEnable
        && outputGate.getCurrentValue() <= silentAmount && ! enable.isSmoothing() && ! outputGate.isSmoothing())
    {
        reset();
        frameSkipped = true;
        return;
    }

    frameWaiting = startCounter > 0;

    // switchOn and restartForTransport can leave the gate's target at one, so it is sent back to
    // zero in every waiting frame until the count runs out.
    if (frameWaiting)
        startGate.setTargetValue (0.0f);

    startPredelayCrossfade();

    // Tone and shimmer values of this frame.
    const auto highPassBase = clampTo (ramps.highPassHz.average(), 20.0f, 4000.0f);
    const auto lowPassBase = clampTo (ramps.lowPassHz.average(), highPassBase + 20.0f, 20000.0f);
    const auto decayAmount = clampTo (ramps.decay.average(), 0.0f, 1.0f);
    const auto shimmerLevel = clampTo (ramps.shimmerAmount.average(), 0.0f, 1.0f);
    const auto openness = std::pow (decayAmount, 1.1f); // long tails get a wider wet band
    // At full decay openness is 1: a 200 Hz high-pass drops to 132 Hz and an 8000 Hz low-pass
    // rises to 9800 Hz.
    const auto highPassFrequency = clampTo ((1.0f - 0.34f * openness) * highPassBase, 20.0f, 4000.0f);
    const auto lowPassFrequency = clampTo (lowPassBase + 1800.0f * openness, highPassFrequency + 20.0f, 20000.0f);
    // The shimmer band follows the unwidened corners: 200 Hz and 8000 Hz give 360 to 4960 Hz. A
    // low-pass of 500 Hz would put the top at 310 Hz, so it is raised to 660 Hz, 300 above the
    // bottom.
    const auto bandLow = clampTo (1.1f * highPassBase + 140.0f, 90.0f, 2600.0f);
    const auto bandHigh = clampTo (0.62f * lowPassBase, bandLow + 300.0f, 7600.0f);

    requestShimmerBand (bandLow, bandHigh, length);
    buildTarget (decayAmount);

    if (target != tank.getSettings())
        tank.setSettings (target);

    updateWetFilters (highPassFrequency, lowPassFrequency, sampleRate);
    // Takes the ramps by non-const reference, so it gets frameRamps itself: a change made there
    // reaches every piece of the frame.
    updateShimmerVoices (shimmerLevel > silentAmount, bandLow, bandHigh, ramps);

    frameShimmerFeed = shimmerLevel * shimmerFeedScale * shimmerPathScale;
    frameDiffusionSend = shimmerLevel * diffusionSendScale * shimmerPathScale;
}

void ReverbRack::process (const juce::dsp::ProcessContextReplacing<float>& context,
                          const juce::dsp::ProcessSpec& spec,
                          const RackFrame& frame) noexcept
{
    auto& block = context.getOutputBlock();
    const auto n = (int) block.getNumSamples();

    // The working buffers hold maxBlockSize samples, so a longer block is left untouched rather
    // than written past their ends.
    if (n == 0 || block.getNumChannels() == 0 || n > maxBlockSize || channelCount == 0)
        return;

    juce::ScopedNoDenormals noDenormals;
    const auto sampleRate = spec.sampleRate;

    if (frame.startsFrame())
        beginFrame (sampleRate, frame.length);

    if (frameSkipped)
        return;

    // A copy per piece: when a frame of 64 comes as 40 and 24 samples, the second piece reads its
    // ramps from offset 40.
    auto ramps = frameRamps;
    ramps.n = n;
    ramps.offset = frame.offset;

    takeInput (block, ramps);
    runPredelay (n);

    bool fault = renderWet (frameShimmerFeed, frameDiffusionSend, ramps);

    if (frameWaiting)
    {
        if (frame.endsFrame())
        {
            // Counts whole frames, so the wait rounds up: 480 samples in frames of 64 last eight
            // frames. The gate's new target takes effect in the next frame's ramps.
            startCounter = std::max (0, startCounter - frame.length);

            if (startCounter == 0)
                startGate.setTargetValue (1.0f);
        }

        return; // the frame stays dry; the tank and the lines have taken the input
    }

    // guardWet stands first so that it runs even when renderWet has already reported a fault.
    fault = guardWet (ramps) || fault;

    // A further fault during the hold neither restarts the count nor clears the stages again.
    if (fault && recoveryHold < 1)
        recoverFromFault (sampleRate);

    // A fault stays set for the rest of the frame, because the ramps taken at its start know
    // nothing of the gates closed since. The mix still runs, so the dry part comes through.
    frameFault = frameFault || fault;

    if (frameFault)
        feedBuffer.clear();

    mixOut (block, ramps);
}

void ReverbRack::countDownFaultHold (int n) noexcept
{
    if (recoveryHold <= 0)
        return;

    recoveryHold = std::max (0, recoveryHold - n);

    // Reached once per hold, as the early return above skips later frames; the gates then fade
    // open instead of jumping.
    if (recoveryHold == 0)
    {
        outputGate.setTargetValue (1.0f);
        shimmerGate.setTargetValue (1.0f);
    }
}
