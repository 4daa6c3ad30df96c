#include "DSP/Rack/Reverb/ReverbRack.h"
#include "DSP/Rack/RackRamp.h"
#include "DSP/Rack/Reverb/ReverbRackBlockOps.h"

#include <algorithm>
#include <cmath>
#include <limits>

using reverbPrimitives::clampTo;
using reverbPrimitives::finiteOrZero;

namespace
{
// Both shimmer paths sit 6 dB down so that the octave never outweighs the tank.
const float shimmerPathScale = std::pow (10.0f, -0.3f);

constexpr float enableSeconds = 0.01f;
constexpr float mixSeconds = 0.023f;
constexpr float startGateSeconds = 0.023f;
constexpr float filterGlideSeconds = 0.023f;
constexpr float predelayGlideSeconds = 0.12f;
constexpr float decayGlideSeconds = 0.11f;
constexpr float shimmerAmountSeconds = 0.1f;
constexpr float gateSeconds = 0.12f;
constexpr double predelayCrossfadeSeconds = 0.06;
constexpr double shimmerHoldSeconds = 0.09; // a new shimmer band must hold still this long
constexpr double recoverySeconds = 0.9;
constexpr double shortestStartWaitSeconds = 0.01;
constexpr double predelayLineSeconds = 0.205;
constexpr int predelayLineGuard = 8;
constexpr int lagrangeGuard = 3; // the 3rd-order read needs three samples beyond its delay

constexpr float defaultPredelayMs = 22.0f;
constexpr float longestPredelayMs = 200.0f;
constexpr float longestStartWaitSeconds = 0.21f;
constexpr float predelayChangeSamples = 4.0f; // smaller moves are not worth a crossfade
constexpr float undelayedBelowSamples = 0.5f;
constexpr float defaultHighPassHz = 100.0f;
constexpr float defaultLowPassHz = 8000.0f;
constexpr float defaultDecay = 0.5f;

constexpr float silentAmount = 0.0001f;
constexpr float settledEnable = 1.0e-6f;
constexpr float wetLimit = 96.0f;

constexpr float shimmerWindowMs = 26.0f;
constexpr float secondVoiceWindowStretch = 1.04f; // the voices' grains never line up
constexpr float secondVoiceBandTop = 0.97f;
constexpr float voiceCrossFeed = 0.08f;
constexpr float shimmerFeedScale = 0.6f;
constexpr float diffusionSendScale = 0.74f;

using rackRamp::BlockRamp;
using rackRamp::takeBlockRamp;

void prepareSmoother (ReverbRack::Smoother& smoother, double sampleRate, float seconds, float value) noexcept
{
    smoother.reset (sampleRate, seconds);
    smoother.setCurrentAndTargetValue (value);
}

int counterLength (double sampleRate, double seconds) noexcept
{
    return std::max (1, (int) std::lround (sampleRate * seconds));
}

bool isSettledAtOrBelow (const ReverbRack::Smoother& smoother, float level) noexcept
{
    return smoother.getCurrentValue() <= level && ! smoother.isSmoothing();
}
} // namespace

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

void ReverbRack::switchOn (float predelayParameterMs, double sampleRate) noexcept
{
    tailActive = false;
    transportRestartPending = false;
    outputGate.setTargetValue (1.0f);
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

    startCounter = std::max (startCounter, shortestWait);
    startGate.setCurrentAndTargetValue (0.0f);
    startGate.setTargetValue (1.0f);
}

void ReverbRack::updateParameters (const BlockParameters& p, const juce::dsp::ProcessSpec&) noexcept
{
    predelayMs = clampTo (p.reverbRackPredelay, 0.0f, longestPredelayMs);
    predelaySmoothedMs.setTargetValue (predelayMs);

    highPassHz.setTargetValue (clampTo (p.reverbRackHpf, 20.0f, 20000.0f));
    lowPassHz.setTargetValue (clampTo (p.reverbRackLpf, 100.0f, 20000.0f));

    decay.setTargetValue (bentDecayAmount (p.reverbRackDecay));

    writeVoicingTable (base);
    writeVoicingTable (voicing);
}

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

    scratch.assign ((size_t) numScratchRows * (size_t) (maxBlockSize + scratchPadding), 0.0f);

    const auto rate = (float) std::max (sampleRate, 1.0);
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
    predelayDelayA = predelayDelayB = predelayTarget = predelayCrossfadeTo = (float) (sampleRate * defaultPredelayMs / 1000.0);
    predelayCrossfadeLength = counterLength (sampleRate, predelayCrossfadeSeconds);
    predelayCrossfadeCounter = 0;
    predelayUsesA = true;
    predelayChangePending = false;
    shimmerHoldLength = counterLength (sampleRate, shimmerHoldSeconds);
    shimmerHold = 0;

    target = preparedRecord();
    tank.prepare (sampleRate);
    tank.setSettings (target);
    base = target;
    voicing = target;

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
    lastHighPassHz = lastLowPassHz = -1.0f;
    std::fill (std::begin (shimmerApplied), std::end (shimmerApplied), -1.0f);
    std::fill (std::begin (shimmerRequested), std::end (shimmerRequested), -1.0f);
}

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
    predelayDelayA = predelayDelayB = predelayCrossfadeTo = predelayTarget;
    predelaySmoothedMs.setCurrentAndTargetValue (predelayMs);
    predelayUsesA = true;
    predelayChangePending = false;
    clearCaches();
}

void ReverbRack::configureVoices (float bandLowHz, float bandHighHz) noexcept
{
    shimmer[0].reset();
    shimmer[0].setWindowMs (shimmerWindowMs);
    shimmer[0].setBand (bandLowHz, bandHighHz);
    shimmer[1].reset();
    shimmer[1].setWindowMs (shimmerWindowMs * secondVoiceWindowStretch);
    shimmer[1].setBand (bandLowHz, secondVoiceBandTop * bandHighHz);
}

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

    countDownFaultHold (length);

    // A transport restart waits only once the previous frame has faded the wet part out.
    if (transportRestartPending && isSettledAtOrBelow (startGate, silentAmount))
    {
        transportRestartPending = false;
        startCounter = std::max (startCounter, std::max (0, (int) std::floor (sampleRate * shortestStartWaitSeconds + 0.5)));
    }

    auto& ramps = frameRamps;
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

    if (tailActive && enable.getCurrentValue() <= settledEnable && enable.getTargetValue() <= settledEnable
        && outputGate.getCurrentValue() <= silentAmount && ! enable.isSmoothing() && ! outputGate.isSmoothing())
    {
        reset();
        frameSkipped = true;
        return;
    }

    frameWaiting = startCounter > 0;

    if (frameWaiting)
        startGate.setTargetValue (0.0f);

    startPredelayCrossfade();

    // Tone and shimmer values of this frame.
    const auto highPassBase = clampTo (ramps.highPassHz.average(), 20.0f, 4000.0f);
    const auto lowPassBase = clampTo (ramps.lowPassHz.average(), highPassBase + 20.0f, 20000.0f);
    const auto decayAmount = clampTo (ramps.decay.average(), 0.0f, 1.0f);
    const auto shimmerLevel = clampTo (ramps.shimmerAmount.average(), 0.0f, 1.0f);
    const auto openness = std::pow (decayAmount, 1.1f); // long tails get a wider wet band
    const auto highPassFrequency = clampTo ((1.0f - 0.34f * openness) * highPassBase, 20.0f, 4000.0f);
    const auto lowPassFrequency = clampTo (lowPassBase + 1800.0f * openness, highPassFrequency + 20.0f, 20000.0f);
    const auto bandLow = clampTo (1.1f * highPassBase + 140.0f, 90.0f, 2600.0f);
    const auto bandHigh = clampTo (0.62f * lowPassBase, bandLow + 300.0f, 7600.0f);

    requestShimmerBand (bandLow, bandHigh, length);
    buildTarget (decayAmount);

    if (target != tank.getSettings())
        tank.setSettings (target);

    updateWetFilters (highPassFrequency, lowPassFrequency, sampleRate);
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

    if (n == 0 || block.getNumChannels() == 0 || n > maxBlockSize || channelCount == 0)
        return;

    juce::ScopedNoDenormals noDenormals;
    const auto sampleRate = spec.sampleRate;

    if (frame.startsFrame())
        beginFrame (sampleRate, frame.length);

    if (frameSkipped)
        return;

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
            startCounter = std::max (0, startCounter - frame.length);

            if (startCounter == 0)
                startGate.setTargetValue (1.0f);
        }

        return; // the frame stays dry; the tank and the lines have taken the input
    }

    fault = guardWet (ramps) || fault;

    if (fault && recoveryHold < 1)
        recoverFromFault (sampleRate);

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

    if (recoveryHold == 0)
    {
        outputGate.setTargetValue (1.0f);
        shimmerGate.setTargetValue (1.0f);
    }
}

void ReverbRack::requestPredelay (float smoothedMs, double sampleRate) noexcept
{
    const auto ms = clampTo (smoothedMs, 0.0f, longestPredelayMs);
    const auto samples = clampTo ((float) std::max (sampleRate, 1.0) * ms / 1000.0f, 0.0f, longestPredelaySamples());
    const auto sounding = predelayUsesA ? predelayDelayA : predelayDelayB;
    const auto reference = predelayCrossfadeCounter > 0 ? predelayCrossfadeTo : sounding;

    if (std::abs (samples - reference) > predelayChangeSamples)
        predelayChangePending = true;

    predelayTarget = samples;
}

float ReverbRack::longestPredelaySamples() const noexcept
{
    return (float) (predelayA.getMaximumDelayInSamples() - lagrangeGuard);
}

void ReverbRack::takeInput (const juce::dsp::AudioBlock<float>& block, const BlockRamps& ramps) noexcept
{
    const auto numBlockChannels = (int) block.getNumChannels();
    auto* gains = scratchRow (enableGains);
    reverbBlockOps::rampValues (ramps.enable, ramps.n, true, gains, ramps.offset, ramps.length);

    for (int ch = 0; ch < channelCount; ++ch)
        reverbBlockOps::takeFinite (block.getChannelPointer ((size_t) std::min (ch, numBlockChannels - 1)), gains,
                                    dryBuffer.getWritePointer (ch), feedBuffer.getWritePointer (ch), ramps.n);
}

void ReverbRack::startPredelayCrossfade() noexcept
{
    // Two lines, so that a new delay is reached by a crossfade rather than a jump. A change that
    // arrives while a crossfade runs waits for it to end: moving the line that is fading in would
    // put a jump into the tank's input. Checked at frame starts only.
    if (predelayChangePending && predelayCrossfadeCounter <= 0)
    {
        const auto idleDelay = clampTo (predelayTarget, 0.0f, longestPredelaySamples());
        (predelayUsesA ? predelayDelayB : predelayDelayA) = idleDelay;
        predelayCrossfadeTo = idleDelay;
        predelayCrossfadeCounter = predelayCrossfadeLength;
        predelayChangePending = false;
    }
}

void ReverbRack::runPredelay (int n) noexcept
{
    const auto longestDelay = longestPredelaySamples();

    // Both lines hold their delays for the whole block, so their interpolation is worked out once.
    const auto tapA = predelayA.tapFor (clampTo (predelayDelayA, 1.0f, longestDelay));
    const auto tapB = predelayB.tapFor (clampTo (predelayDelayB, 1.0f, longestDelay));
    auto* const* feed = feedBuffer.getArrayOfWritePointers();

    if (predelayCrossfadeCounter <= 0 && runSteadyPredelay (n, predelayUsesA ? tapA : tapB))
        return;

    for (int i = 0; i < n; ++i)
    {
        const bool crossfading = predelayCrossfadeCounter > 0;
        auto keep = 1.0f;
        auto take = 0.0f;

        if (crossfading)
        {
            const auto progress = clampTo (1.0f - (float) predelayCrossfadeCounter / (float) predelayCrossfadeLength, 0.0f, 1.0f);
            keep = std::cos (progress * juce::MathConstants<float>::halfPi);
            take = std::sin (progress * juce::MathConstants<float>::halfPi);
        }

        auto& soundingLine = predelayUsesA ? predelayA : predelayB;
        auto& idleLine = predelayUsesA ? predelayB : predelayA;
        const auto soundingDelay = predelayUsesA ? predelayDelayA : predelayDelayB;
        const auto idleDelay = predelayUsesA ? predelayDelayB : predelayDelayA;
        const auto& soundingTap = predelayUsesA ? tapA : tapB;
        const auto& idleTap = predelayUsesA ? tapB : tapA;

        for (int ch = 0; ch < channelCount; ++ch)
        {
            auto& sample = feed[ch][i];
            const auto x = finiteOrZero (sample);

            // A line whose delay rounds to nothing passes the sample straight through; its read
            // position still moves on, as does the idle line's when no crossfade needs its value.
            const auto readLine = [x, ch] (PredelayLine& line, float delaySamples, const PredelayLine::Tap& tap)
            {
                auto v = x;

                if (delaySamples > undelayedBelowSamples)
                {
                    v = line.read (ch, tap);

                    if (! std::isfinite (v))
                        v = x;
                }

                line.advance (ch);
                return v;
            };

            const auto sounding = readLine (soundingLine, soundingDelay, soundingTap);
            auto out = sounding;

            if (crossfading)
                out = sounding * keep + readLine (idleLine, idleDelay, idleTap) * take;
            else
                idleLine.advance (ch);

            predelayA.push (ch, x);
            predelayB.push (ch, x);
            sample = std::isfinite (out) ? out : x;
        }

        if (crossfading && --predelayCrossfadeCounter == 0)
            predelayUsesA = ! predelayUsesA;
    }
}

bool ReverbRack::runSteadyPredelay (int n, const PredelayLine::Tap& tap) noexcept
{
    // Without a crossfade only the sounding line is read; when its delay reaches further back than
    // the block, all of the block's reads can come before its pushes.
    auto& soundingLine = predelayUsesA ? predelayA : predelayB;
    auto& idleLine = predelayUsesA ? predelayB : predelayA;
    const bool delayed = (predelayUsesA ? predelayDelayA : predelayDelayB) > undelayedBelowSamples;

    for (int ch = 0; ch < channelCount; ++ch)
        if (delayed && ! soundingLine.readsOnlyEarlierPushes (ch, tap, n))
            return false;

    auto* reads = scratchRow (predelayReads);
    auto* gather = scratchRow (predelayGather);

    for (int ch = 0; ch < channelCount; ++ch)
    {
        auto* feed = feedBuffer.getWritePointer (ch);

        for (int i = 0; i < n; ++i)
            feed[i] = finiteOrZero (feed[i]);

        if (delayed)
            soundingLine.readBlock (ch, tap, reads, n, gather);

        soundingLine.advance (ch, n);
        idleLine.advance (ch, n);
        predelayA.pushBlock (ch, feed, n);
        predelayB.pushBlock (ch, feed, n);

        if (delayed)
            for (int i = 0; i < n; ++i)
                feed[i] = std::isfinite (reads[i]) ? reads[i] : feed[i];
    }

    return true;
}

void ReverbRack::requestShimmerBand (float bandLow, float bandHigh, int n) noexcept
{
    if (std::abs (shimmerWindowMs - shimmerRequested[0]) > 0.2f || std::abs (bandLow - shimmerRequested[1]) > 3.0f
        || std::abs (bandHigh - shimmerRequested[2]) > 6.0f)
    {
        shimmerRequested[0] = shimmerWindowMs;
        shimmerRequested[1] = bandLow;
        shimmerRequested[2] = bandHigh;
        shimmerHold = shimmerHoldLength;
    }
    else
    {
        shimmerHold = std::max (0, shimmerHold - n);
    }
}

void ReverbRack::updateWetFilters (float highPassFrequency, float lowPassFrequency, double sampleRate) noexcept
{
    const auto rate = (float) std::max (sampleRate, 1.0);

    if (std::abs (highPassFrequency - lastHighPassHz) > 4.0f)
    {
        highPassCoefficient = std::exp (-juce::MathConstants<float>::twoPi * highPassFrequency / rate);
        lastHighPassHz = highPassFrequency;
    }

    if (std::abs (lowPassFrequency - lastLowPassHz) > 8.0f)
    {
        lowPassCoefficient = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * lowPassFrequency / rate);
        lastLowPassHz = lowPassFrequency;
    }
}

void ReverbRack::updateShimmerVoices (bool shimmerOn, float bandLow, float bandHigh, BlockRamps& ramps) noexcept
{
    const bool reconfigure = std::abs (shimmerWindowMs - shimmerApplied[0]) > 0.25f
                             || std::abs (bandLow - shimmerApplied[1]) > 4.0f || std::abs (bandHigh - shimmerApplied[2]) > 8.0f;
    const auto markApplied = [this, bandLow, bandHigh]
    {
        shimmerApplied[0] = shimmerWindowMs;
        shimmerApplied[1] = bandLow;
        shimmerApplied[2] = bandHigh;
    };

    if (! shimmerOn && voicesActive)
    {
        for (auto& voice : shimmer)
            voice.reset();

        voicesActive = false;
    }

    // A new band is applied only once it has held still and the shimmer gate has closed.
    if (reconfigure && shimmerHold < 1)
    {
        if (! shimmerOn || isSettledAtOrBelow (shimmerGate, silentAmount))
        {
            // The diffusion stage is left ringing: it does not depend on the band, and clearing
            // its tail would click.
            configureVoices (bandLow, bandHigh);
            shimmerGate.setCurrentAndTargetValue (0.0f);
            shimmerGate.setTargetValue (shimmerOn ? 1.0f : 0.0f);
            markApplied();
        }
        else
        {
            shimmerGate.setTargetValue (0.0f);
        }
    }
    else if (shimmerOn)
    {
        if (isSettledAtOrBelow (shimmerGate, silentAmount) && shimmerGate.getTargetValue() <= silentAmount)
            shimmerGate.setTargetValue (1.0f);
    }
    else
    {
        shimmerGate.setTargetValue (0.0f);
    }

    if (shimmerOn && ! voicesActive)
    {
        configureVoices (bandLow, bandHigh);
        shimmerGate.setCurrentAndTargetValue (0.0f);
        shimmerGate.setTargetValue (1.0f);
        voicesActive = true;
        markApplied();
        ramps.shimmerGate = {}; // the voices start silent in this block
    }
}

bool ReverbRack::renderWet (float shimmerFeedLevel, float diffusionSendLevel, const BlockRamps& ramps) noexcept
{
    const auto n = ramps.n;
    const auto wetChannels = std::min (channelCount, 2);
    auto* feedL = feedBuffer.getWritePointer (0);
    auto* feedR = wetChannels > 1 ? feedBuffer.getWritePointer (1) : nullptr;
    const auto* dryL = dryBuffer.getReadPointer (0);
    const auto* dryR = wetChannels > 1 ? dryBuffer.getReadPointer (1) : nullptr;
    auto* gains = scratchRow (shimmerGains);
    reverbBlockOps::rampValues (ramps.shimmerGate, n, true, gains, ramps.offset, ramps.length);

    // The shimmer voices feed the tank's input. The diffusion buffer is free until the send below.
    if (voicesActive)
    {
        auto* voiceL = diffusionBuffer.getWritePointer (0);
        auto* voiceR = feedR != nullptr ? diffusionBuffer.getWritePointer (1) : nullptr;

        if (feedR != nullptr)
        {
            reverbBlockOps::crossFeed (dryL, dryR, voiceCrossFeed, voiceL, n);
            reverbBlockOps::crossFeed (dryR, dryL, voiceCrossFeed, voiceR, n);
            ShimmerVoice::processPair (shimmer[0], shimmer[1], voiceL, voiceR, voiceL, voiceR, n);
            reverbBlockOps::addScaled (feedL, voiceL, shimmerFeedLevel, gains, n);
            reverbBlockOps::addScaled (feedR, voiceR, shimmerFeedLevel, gains, n);
        }
        else
        {
            shimmer[0].process (dryL, voiceL, n);
            reverbBlockOps::addScaled (feedL, voiceL, shimmerFeedLevel, gains, n);
        }
    }

    if (feedR != nullptr)
        renderStereo (tank, feedL, feedR, n);
    else
        renderMono (tank, feedL, n);

    // The diffusion stage on a shimmer-dependent copy of the tank's output. It would keep a
    // non-finite sample circulating for good, so none enters.
    for (int ch = 0; ch < wetChannels; ++ch)
        reverbBlockOps::scaleFinite (feedBuffer.getReadPointer (ch), diffusionSendLevel, gains, diffusionBuffer.getWritePointer (ch), n);

    if (feedR != nullptr)
        diffusion.processStereo (diffusionBuffer.getWritePointer (0), diffusionBuffer.getWritePointer (1), n);
    else
        diffusion.processMono (diffusionBuffer.getWritePointer (0), n);

    // One-pole high- and low-pass on the sum. A non-finite sample there is a fault: it is zeroed
    // for the filters and reported, as the wet guard could no longer see it once filtered.
    const auto fault = reverbBlockOps::wetFilters (feedBuffer.getArrayOfWritePointers(), diffusionBuffer.getArrayOfReadPointers(),
                                                   wetChannels, highPassCoefficient, lowPassCoefficient, highPassLastInput,
                                                   highPassLastOutput, lowPassLastOutput, n);

    for (int ch = wetChannels; ch < channelCount; ++ch)
        feedBuffer.copyFrom (ch, 0, feedBuffer, ch % 2, 0, n);

    return fault;
}

bool ReverbRack::guardWet (const BlockRamps& ramps) noexcept
{
    auto* gates = scratchRow (outputGates);
    reverbBlockOps::rampValues (ramps.outputGate, ramps.n, true, gates, ramps.offset, ramps.length);
    bool fault = false;

    for (int ch = 0; ch < channelCount; ++ch)
        fault = reverbBlockOps::guard (feedBuffer.getWritePointer (ch), gates, wetLimit, lastGoodWet[std::min (ch, 1)], ramps.n) || fault;

    return fault;
}

void ReverbRack::mixOut (const juce::dsp::AudioBlock<float>& block, const BlockRamps& ramps) noexcept
{
    // Equal-power mix; the enable fade returns the output to the dry signal.
    const auto n = ramps.n;
    const auto outputChannels = std::min ((int) block.getNumChannels(), 2);
    auto* amounts = scratchRow (mixAmounts);
    auto* starts = scratchRow (startGates);
    auto* dry = scratchRow (dryGains);
    auto* wet = scratchRow (wetGains);
    auto* enables = scratchRow (enableGains);
    reverbBlockOps::rampValues (ramps.mix, n, true, amounts, ramps.offset, ramps.length);
    reverbBlockOps::rampValues (ramps.startGate, n, false, starts, ramps.offset, ramps.length);
    reverbBlockOps::rampValues (ramps.enable, n, true, enables, ramps.offset, ramps.length);

    auto lastAmount = std::numeric_limits<float>::quiet_NaN();
    auto wetGain = 0.0f;
    auto dryGain = 1.0f;

    for (int i = 0; i < n; ++i)
    {
        const auto amount = clampTo (amounts[i] * starts[i], 0.0f, 1.0f);

        if (! (amount == lastAmount))
        {
            wetGain = std::sin (amount * juce::MathConstants<float>::halfPi);
            dryGain = std::cos (amount * juce::MathConstants<float>::halfPi);
            lastAmount = amount;
        }

        dry[i] = dryGain;
        wet[i] = wetGain;
    }

    for (int ch = 0; ch < outputChannels; ++ch)
        reverbBlockOps::mix (block.getChannelPointer ((size_t) ch), feedBuffer.getReadPointer (std::min (ch, channelCount - 1)), dry, wet,
                             enables, n);
}
