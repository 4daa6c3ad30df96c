/*
 * Blends dry input with a modulated-delay wet signal in place, gated by three gains that are
 * multiplied together: mix, on-fade and position-fade. The control calls mostly just set flags,
 * counters and fade targets; the first piece of a control frame turns these into ramps in
 * beginFrame, and process then applies the ramps to the samples. Call prepare first, and deliver a
 * frame's pieces in order, since later pieces reuse what the first one decided. The engines keep
 * running through a start wait, so their delay lines hold real signal before the fade-in.
 */
#include "DSP/Rack/Chorus/ChorusRack.h"

#include <algorithm>
#include <cmath>

namespace
{
using rackRamp::BlockRamp;
using rackRamp::prepareSmoother;
using rackRamp::takeBlockRamp;

constexpr float halfPi = juce::MathConstants<float>::halfPi;

constexpr float parameterRampSeconds = 0.023f;
constexpr float onFadeSeconds = 0.02f;
constexpr float orderFadeSeconds = 0.035f;

constexpr float startWaitExtraMs = 14.0f;  // beyond the centre delay, so both engines are full
constexpr float orderHoldExtraMs = 24.0f;  // likewise after a position change
constexpr float rightCentreOffsetMs = 0.9f;
// Used by prepare alone; the first applyEngineSettings call replaces them, because the remembered
// values start out impossible.
constexpr float leftStartDepth = 0.25f, rightStartDepth = 0.295f;
constexpr float leftStartRate = 0.15f, rightStartRate = 0.15525f;
constexpr float rightFeedbackScale = 1.2f;

constexpr float shelfHz = 14000.0f;
constexpr float shelfQ = 0.707f;
constexpr float shelfHighestFraction = 0.45f; // of the sample rate: keeps the shelf below Nyquist
constexpr float offsetLineSeconds = 0.005f;
constexpr int offsetLineSpare = 8;
constexpr float offsetDelaySeconds = 0.00045f;
constexpr float offsetMixAtRest = 0.2f;
constexpr float offsetMixIdentical = 0.05f; // identical channels get little of the offset copy
constexpr int similarityWindow = 32;
constexpr double identicalRatio = 0.0001;

constexpr float maxRateHz = 10.0f;
constexpr float minEngineRateHz = 0.02f;
constexpr float silentFade = 0.0001f;
constexpr float silentWet = 1.0e-6f;

float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

void ChorusRack::setEnabled (bool on) noexcept
{
    enabled = on;

    // Cancelling the wait matters as much as the fade: a pending start left behind would aim the
    // fade back at 1 later. When switched on during a wait, the fade target is left alone, because
    // the end of the wait raises it.
    if (! on)
    {
        startPending = false;
        startCounter = 0;
        onFade.setTargetValue (0.0f);
    }
    else if (! isWaitingToStart())
    {
        onFade.setTargetValue (1.0f);
    }
}

// Clearing tailActive stops beginFrame from resetting a chorus that is wanted again. armStart must
// come after reset, which clears enabled and the start wait.
void ChorusRack::switchOn() noexcept
{
    tailActive = false;

    // Silent means the fade's present value: the rack may just have aimed it at 1, which is no sound.
    if (onFade.getCurrentValue() <= silentFade)
        reset();

    armStart();
}

void ChorusRack::armStart() noexcept
{
    enabled = true;
    startPending = true;

    // An inaudible remainder is snapped to exact zero; anything louder ramps down from where it
    // is, so a restart in mid-sound does not click.
    if (onFade.getCurrentValue() <= silentFade)
        onFade.setCurrentAndTargetValue (0.0f);
    else
        onFade.setTargetValue (0.0f);

    // At 48 kHz this is 48000 * 39 ms = 1872 samples.
    startCounter = std::max (0,
                             (int) std::lround ((float) std::max (sampleRate, 1.0) * (centreDelayMs + startWaitExtraMs)
                                                * 0.001f));
}

// Both tests are needed: a fade that has just been aimed at 1 still reads 0 but is about to be
// heard.
bool ChorusRack::isFadeSilent() const noexcept
{
    return onFade.getCurrentValue() <= silentFade && ! onFade.isSmoothing();
}

void ChorusRack::setPosition (bool afterReverb) noexcept
{
    // The first choice after prepare or reset, or one made during a silent wait, needs no fade. It
    // also drops any switch or hold in progress and reopens the position fade, which could
    // otherwise stay at 0.
    if (! orderInitialised || (isWaitingToStart() && isFadeSilent()))
    {
        orderInitialised = true;
        postReverb = pendingPostReverb = afterReverb;
        orderSwitchPending = false;
        orderHoldSamples = 0;
        orderHoldActive = false;
        orderFade.setCurrentAndTargetValue (1.0f);
        return;
    }

    // A choice made during the fade-out just changes the destination. Going back to the old
    // position does not reverse the fade; the switch still completes, with its restart and hold.
    if (orderSwitchPending)
    {
        pendingPostReverb = afterReverb;
        return;
    }

    if (afterReverb != postReverb)
    {
        orderSwitchPending = true;
        pendingPostReverb = afterReverb;
        orderFade.setTargetValue (0.0f);
    }
}

// The order matters: the old position is kept until the wet part is silent, and the engines are
// cleared at that point, so no sound from one side of the reverb is carried to the other.
void ChorusRack::completePositionSwitch() noexcept
{
    if (! orderSwitchPending || orderFade.getCurrentValue() > silentFade || orderFade.isSmoothing())
        return;

    orderFade.setCurrentAndTargetValue (0.0f);
    postReverb = pendingPostReverb;
    orderSwitchPending = false;
    restartEngines();
    wetBuffer.clear();
    // At 48 kHz the hold is 49 ms, or 2352 samples, counted down in beginFrame.
    orderHoldSamples =
        std::max (1, (int) std::lround ((double) (centreDelayMs + orderHoldExtraMs) * 0.001 * std::max (sampleRate, 1.0)));
    orderHoldActive = true;
}

// The smoothing terms count because the ramps advance in beginFrame: a chorus dropped in mid-fade
// would keep its fade half done.
bool ChorusRack::isActive() const noexcept
{
    return tailActive || isWaitingToStart() || onFade.isSmoothing() || orderFade.isSmoothing() || mix.isSmoothing()
           || enabled || onFade.getTargetValue() > silentFade;
}

void ChorusRack::prepare (const juce::dsp::ProcessSpec& spec)
{
    maxBlockSize = (int) spec.maximumBlockSize;
    sampleRate = spec.sampleRate;

    // The gain factor 10^-0.15 is about 0.708, a cut of roughly 3 dB above the shelf. Building the
    // coefficients allocates, so it belongs here and not in process.
    const auto shelf = juce::dsp::IIR::Coefficients<float>::makeHighShelf (
        sampleRate, std::min (shelfHz, shelfHighestFraction * (float) sampleRate), shelfQ, std::pow (10.0f, -0.15f));

    for (auto& filter : toneShelf)
    {
        filter.setCoefficients (shelf->getRawCoefficients());
        filter.reset();
    }

    // Values that the clamped settings can never equal, so the next applyEngineSettings call gets
    // past its comparison.
    lastRateL = lastDepthL = lastCentreDelay = -1.0f;
    lastFeedback = -2.0f;

    chorusL.prepare (sampleRate);
    chorusR.prepare (sampleRate);
    chorusL.reset();
    chorusR.reset();
    chorusL.setCentreDelay (std::clamp (centreDelayMs, 1.0f, 100.0f));
    chorusR.setCentreDelay (std::clamp (centreDelayMs + rightCentreOffsetMs, 1.0f, 100.0f));
    chorusL.setDepth (leftStartDepth);
    chorusR.setDepth (rightStartDepth);
    chorusL.setRate (leftStartRate);
    chorusR.setRate (rightStartRate);
    chorusL.setFeedback (feedbackAmount);
    chorusR.setFeedback (feedbackAmount);
    // The engines deliver wet signal alone; the dry part is added in process, where the fades can
    // act on it.
    chorusL.setMix (1.0f);
    chorusR.setMix (1.0f);

    const int offsetMax = (int) std::ceil (rackRamp::secondsToSamples (sampleRate, offsetLineSeconds)) + offsetLineSpare;
    offsetLine.prepare (offsetMax);
    // The delay is a whole number of samples, at least 1 and within the line; at 48 kHz 0.45 ms is
    // about 22 samples.
    offsetDelaySamples = (float) std::clamp (
        rackRamp::roundAway (rackRamp::secondsToSamples (sampleRate, offsetDelaySeconds)), 1, offsetMax);

    // Rate, depth and mix carry their present targets over, while the fades take fixed starting
    // values: off for onFade, open for orderFade.
    prepareSmoother (rate, sampleRate, parameterRampSeconds, rate.getTargetValue());
    prepareSmoother (depth, sampleRate, parameterRampSeconds, depth.getTargetValue());
    prepareSmoother (mix, sampleRate, parameterRampSeconds, mix.getTargetValue());
    prepareSmoother (onFade, sampleRate, onFadeSeconds, 0.0f);
    prepareSmoother (orderFade, sampleRate, orderFadeSeconds, 1.0f);
    prepareSmoother (offsetMix, sampleRate, parameterRampSeconds, offsetMixAtRest);

    wetBuffer.setSize (2, std::max (1, maxBlockSize), false, false, true);
    wetBuffer.clear();

    postReverb = orderSwitchPending = pendingPostReverb = orderInitialised = false;
    orderHoldSamples = 0;
    orderHoldActive = false;
    tailActive = enabled = startPending = false;
    startCounter = 0;
    lastGain = -1.0f;
}

// Clears the audio history but keeps the settings. Resetting a voice also ends its glides at their
// targets.
void ChorusRack::restartEngines() noexcept
{
    for (auto& filter : toneShelf)
        filter.reset();

    chorusL.reset();
    chorusR.reset();
    offsetLine.reset();
}

// The current position survives, but an unfinished switch is dropped, and the next setPosition
// call applies at once. Rate, depth and mix targets are untouched.
void ChorusRack::reset() noexcept
{
    pendingPostReverb = postReverb;
    orderSwitchPending = orderInitialised = false;
    orderHoldSamples = 0;
    orderHoldActive = false;
    orderFade.setCurrentAndTargetValue (1.0f);

    tailActive = enabled = startPending = false;
    startCounter = 0;
    onFade.setCurrentAndTargetValue (0.0f);

    restartEngines();
    wetBuffer.clear();
    offsetMix.setCurrentAndTargetValue (offsetMixAtRest);
}

void ChorusRack::applyEngineSettings (float rateHz, float depthAmount) noexcept
{
    const float rateL = std::clamp (rateHz * 1.1f, minEngineRateHz, maxRateHz);
    const float depthL = std::clamp (depthAmount * 1.35f, 0.0f, 1.0f);

    if (rateL == lastRateL && depthL == lastDepthL && centreDelayMs == lastCentreDelay && feedbackAmount == lastFeedback)
        return;

    chorusL.setRate (rateL);
    chorusR.setRate (std::clamp (rateL * 1.035f + 0.03f, minEngineRateHz, maxRateHz));
    chorusL.setDepth (depthL);
    chorusR.setDepth (std::clamp (depthL * 1.18f, 0.0f, 1.0f));
    chorusL.setCentreDelay (std::clamp (centreDelayMs, 1.0f, 100.0f));
    chorusR.setCentreDelay (std::clamp (centreDelayMs + rightCentreOffsetMs, 1.0f, 100.0f));
    chorusL.setFeedback (feedbackAmount);
    chorusR.setFeedback (feedbackAmount * rightFeedbackScale);
    chorusL.setMix (1.0f);
    chorusR.setMix (1.0f);

    lastRateL = rateL;
    lastDepthL = depthL;
    lastCentreDelay = centreDelayMs;
    lastFeedback = feedbackAmount;
}

void ChorusRack::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    process (context, RackFrame::whole ((int) context.getOutputBlock().getNumSamples()));
}

// Runs once per frame, before any of its samples. Fade targets must be set before the ramps are
// taken, or the change would start a frame late.
void ChorusRack::beginFrame (int length) noexcept
{
    frameSkipped = false;
    similarityDifference = similarityLevel = 0.0;
    similaritySamples = 0;

    if (orderHoldActive)
    {
        // Whole frames are subtracted, so the fade-in starts with the frame that uses up the hold:
        // 2352 samples in frames of 512 end in the fifth.
        orderHoldSamples = std::max (0, orderHoldSamples - length);

        if (orderHoldSamples == 0)
        {
            orderFade.setTargetValue (1.0f);
            orderHoldActive = false;
        }
    }

    if (startPending && startCounter < 1)
    {
        startPending = false;

        if (enabled)
            onFade.setTargetValue (1.0f);
    }

    const BlockRamp f = takeBlockRamp (onFade, length);
    const BlockRamp m = takeBlockRamp (mix, length);
    const BlockRamp o = takeBlockRamp (orderFade, length);
    const BlockRamp r = takeBlockRamp (rate, length);
    const BlockRamp d = takeBlockRamp (depth, length);
    const BlockRamp x = takeBlockRamp (offsetMix, length);

    const float wet = std::clamp (m.average() * f.average() * o.average(), 0.0f, 1.0f);
    // Read after the ramps are taken, so it tells whether a fade goes on beyond this frame.
    const bool settling = onFade.isSmoothing() || orderFade.isSmoothing() || mix.isSmoothing();

    // The frame whose ramp reaches zero still has an average above zero and is mixed; the reset
    // comes with the next one, after the tail has been heard to its end.
    if (tailActive && ! startPending && wet <= silentWet && ! settling)
    {
        reset();
        tailActive = false;
        frameSkipped = true;
        return;
    }

    // A disabled chorus is skipped without clearing. An enabled one with mix at 0 does not stop
    // here, so its delay lines stay filled for when the mix is raised.
    if (! enabled && ! startPending && ! orderSwitchPending && ! orderHoldActive && wet <= silentWet && ! settling)
    {
        frameSkipped = true;
        return;
    }

    applyEngineSettings (std::clamp (r.average(), 0.0f, maxRateHz), std::clamp (d.average(), 0.0f, 1.0f));

    frameWaiting = startPending && startCounter >= 1;

    // During a start wait the frame stays as it came in, unless the wet part is still fading out
    // from before the wait: then the mix runs on, so the fade is heard instead of a cut.
    frameMixing = ! frameWaiting || f.first > 0.0f || f.last > 0.0f;
    fadeRamp = f;
    mixRamp = m;
    orderRamp = o;
    offsetRamp = x;
    // Maps the frame to t = 0 on its first sample and t = 1 on its last, for example 1/511 for 512
    // samples. A one-sample frame stays at 0 and avoids dividing by zero.
    positionStep = length > 1 ? 1.0f / (float) (length - 1) : 0.0f;

    // A flat ramp's value is the same at every t (first + 0): worked out once.
    gainFlat = m.isFlat() && f.isFlat() && o.isFlat();
    flatGain = std::clamp (m.at (0.0f) * f.at (0.0f) * o.at (0.0f), 0.0f, 1.0f);
    flatBlend = std::clamp (x.at (0.0f), 0.0f, 1.0f);
}

void ChorusRack::process (const juce::dsp::ProcessContextReplacing<float>& context, const RackFrame& frame) noexcept
{
    auto& block = context.getOutputBlock();
    const int c = (int) block.getNumChannels();
    const int n = (int) block.getNumSamples();

    // Leaves the audio as it came in; wetBuffer holds no more than maxBlockSize samples.
    if (c == 0 || n == 0 || n > maxBlockSize)
        return;

    juce::ScopedNoDenormals noDenormals;

    if (frame.startsFrame())
        beginFrame (frame.length);

    if (frameSkipped)
        return;

    // The piece is the dry signal until the mix writes it, each sample after reading it.
    const float* dryL = block.getChannelPointer (0);
    // With one channel, both engines are fed the same input and the right result is not written
    // out.
    const float* dryR = block.getChannelPointer (c > 1 ? 1 : 0);

    // How alike the channels are over the frame's first samples sets where the offset copy heads;
    // it is heard from the next frame on.
    if (similaritySamples < similarityWindow)
    {
        for (int i = 0; i < n && similaritySamples < std::min (frame.length, similarityWindow); ++i, ++similaritySamples)
        {
            const double l = finiteOrZero (dryL[i]);
            const double rr = finiteOrZero (dryR[i]);
            similarityDifference += std::abs (l - rr);
            similarityLevel += std::abs (l) + std::abs (rr);
        }

        if (similaritySamples == std::min (frame.length, similarityWindow))
        {
            // Left 0.5 and right 0.4 throughout give 0.1 / 0.9 = 0.11, so the channels count as
            // different. Near silence gives 0 and counts as identical.
            const double ratio = similarityLevel > 1.0e-9 ? similarityDifference / similarityLevel : 0.0;
            offsetMix.setTargetValue (ratio < identicalRatio ? offsetMixIdentical : offsetMixAtRest);
            // Closes the measurement for frames shorter than the window too, so later pieces do
            // not reopen it.
            similaritySamples = similarityWindow;
        }
    }

    float* wetL = wetBuffer.getWritePointer (0);
    float* wetR = wetBuffer.getWritePointer (1);
    // Runs during a start wait as well, when nothing may be mixed: this is what fills the delay
    // lines.
    chorusL.process (dryL, wetL, n);
    chorusR.process (dryR, wetR, n);

    const bool mixing = frameMixing;
    float* outL = block.getChannelPointer (0);
    float* outR = c > 1 ? block.getChannelPointer (1) : nullptr;

    const float offsetStep = positionStep;
    const int offsetWhole = (int) offsetDelaySamples;
    const float offsetFrac = offsetDelaySamples - (float) offsetWhole;
    // Working copies: the loop stores floats, which the compiler must otherwise assume could
    // overwrite these members.
    RackBiquad shelfL = toneShelf[0], shelfR = toneShelf[1];
    float gain = lastGain, sine = gainSin, cosine = gainCos;
    const BlockRamp m = mixRamp, f = fadeRamp, o = orderRamp, x = offsetRamp;
    const bool flat = gainFlat;
    const float flatMix = flatGain, blend = flatBlend;

    // Guard, shelf, offset copy and mix in one pass; each is causal, so this is the same as
    // running them over the piece one after another.
    for (int i = 0; i < n; ++i)
    {
        // Counting from the frame's start keeps the ramps continuous over pieces: the first sample
        // of a second 256-sample piece in a 512 frame has t = 256/511.
        const float t = (float) (frame.offset + i) * offsetStep;
        const float wetLeft = shelfL.process (finiteOrZero (wetL[i]));
        float wetRight = shelfR.process (finiteOrZero (wetR[i]));

        // Read before the push: the copy from offsetDelaySamples ago, as the line's fixed delay.
        float offset = offsetLine.readLinear (offsetWhole, offsetFrac);
        // The signal is stored before blending, so the copy is a single echo and does not feed
        // back.
        offsetLine.push (wetRight);

        if (! std::isfinite (offset))
            offset = wetRight;

        const float a = x.isFlat() ? blend : std::clamp (x.at (t), 0.0f, 1.0f);
        wetRight = (1.0f - a) * wetRight + a * offset;

        if (mixing)
        {
            const float g = flat ? flatMix : std::clamp (m.at (t) * f.at (t) * o.at (t), 0.0f, 1.0f);

            // Sine and cosine are computed again just when the gain moves. Gain 0 gives pure dry,
            // 1 pure wet, and 0.5 gives 0.707 of each, so the squares of the two factors add up to
            // 1.
            if (g != gain)
            {
                gain = g;
                sine = std::sin (g * halfPi);
                cosine = std::cos (g * halfPi);
            }

            // All inputs are read before either output is written, since they share memory. A
            // non-finite left sample becomes silence, a non-finite right one takes the left value.
            const float inL = finiteOrZero (dryL[i]);
            const float inR = std::isfinite (dryR[i]) ? dryR[i] : inL;
            const float wL = finiteOrZero (wetLeft);
            const float wR = std::isfinite (wetRight) ? wetRight : wL;

            outL[i] = inL * cosine + wL * sine;

            if (outR != nullptr)
                outR[i] = inR * cosine + wR * sine;
        }
    }

    // Gain, sine and cosine are stored together, because the next piece trusts the pair whenever
    // its gain equals lastGain.
    lastGain = gain;
    gainSin = sine;
    gainCos = cosine;
    shelfL.snapToZero();
    shelfR.snapToZero();
    toneShelf[0] = shelfL;
    toneShelf[1] = shelfR;

    if (frameWaiting && frame.endsFrame())
    {
        // The ramp for this frame is already taken, so the fade-in starts with the next one: a
        // wait of 1872 samples in frames of 512 runs out in the fourth frame and fades in from the
        // fifth.
        startCounter = std::max (0, startCounter - frame.length);

        if (startCounter == 0 && enabled)
        {
            startPending = false;
            onFade.setTargetValue (1.0f);
        }
    }
}
