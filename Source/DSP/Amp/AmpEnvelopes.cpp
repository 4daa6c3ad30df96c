/*
 * Turns knob and switch settings into smooth control curves and follows the signal's peak level
 * for the sag. process first settles the knob ramps if they are fresh, then fills the envelope,
 * notes the switch ramps' frame-start values and moves every ramp on by the piece's length.
 * Readers fetch the results through the accessors, so process must run before them for each piece.
 */
#include "DSP/Amp/AmpEnvelopes.h"

namespace
{
constexpr float knobRampSeconds = 0.023f;
constexpr float switchRampSeconds = 0.025f;
constexpr float sagAttackMs = 1.0f;
constexpr float sagReleaseMs = 80.0f;
constexpr float knobMin = 0.0f;
constexpr float knobMax = 10.0f;

// Limits the master knob to 0..10: 12 becomes 10 and -1 becomes 0. The tone, presence and depth
// knobs are passed on unclamped.
float knob (float value) noexcept
{
    return juce::jlimit (knobMin, knobMax, value);
}

/** Reads a ramp once per control frame: its next value at the frame start, then it moves on. */
float readPerFrame (juce::SmoothedValue<float>& ramp, float previous, ControlFrame frame) noexcept
{
    // In mid-frame the ramp still moves, but the caller keeps the value taken at the frame start.
    if (! frame.startsFrame())
    {
        advance (ramp, frame.samples);
        return previous;
    }

    const auto value = ramp.getNextValue();
    // getNextValue has already used one sample. A 32-sample frame split into 12 and 20 therefore
    // advances 1 + 11 + 20 = 32, the same as an unsplit one.
    advance (ramp, frame.samples - 1);
    return value;
}
} // namespace

void AmpEnvelopes::settleKnobRampsOnFirstUse (const BlockParameters& params) noexcept
{
    if (toneSmoothersReady)
        return;

    // Jumps straight to the knobs; otherwise the tone would sweep up from the zeros that reset
    // leaves.
    bassSmoother.settleAt (params.ampBass);
    midSmoother.settleAt (params.ampMid);
    trebleSmoother.settleAt (params.ampTreble);
    settle (presenceSmoother, params.ampPresence);
    settle (depthSmoother, params.ampDepth);
    masterSmoother.settleAt (knob (params.ampMaster));
    presenceValue = params.ampPresence;
    depthValue = params.ampDepth;
    toneSmoothersReady = true;
}

bool AmpEnvelopes::isToneStackRamping() const noexcept
{
    // Describes the latest advance, so the answer belongs to the piece process handled last.
    return bassSmoother.movedInBlock() || midSmoother.movedInBlock() || trebleSmoother.movedInBlock();
}

void AmpEnvelopes::prepare (const juce::dsp::ProcessSpec& spec)
{
    sagDetector.prepare (spec.sampleRate, sagAttackMs, sagReleaseMs);
    // Allocated here so that process need not; a piece must not be longer than this.
    envelope.assign (spec.maximumBlockSize, 0.0f);

    const auto rate = spec.sampleRate;
    const auto maxBlock = (size_t) spec.maximumBlockSize;
    tightMix.prepare (rate, switchRampSeconds, maxBlock);
    powerTypeMix.prepare (rate, switchRampSeconds, maxBlock);

    for (auto* r : { &bassSmoother, &midSmoother, &trebleSmoother, &masterSmoother })
        r->prepare (rate, knobRampSeconds, maxBlock);

    prepareRamp (presenceSmoother, rate, knobRampSeconds, 0.0f);
    prepareRamp (depthSmoother, rate, knobRampSeconds, 0.0f);
    reset();
}

void AmpEnvelopes::reset() noexcept
{
    sagDetector.reset();

    for (auto* r : { &tightMix, &powerTypeMix, &bassSmoother, &midSmoother, &trebleSmoother, &masterSmoother })
        r->settleAt (0.0f);

    settle (presenceSmoother, 0.0f);
    settle (depthSmoother, 0.0f);
    tightFrameStart = powerTypeFrameStart = 0.0f;
    presenceValue = depthValue = 0.0f;
    // Makes the next process or settle call adopt the knobs again.
    toneSmoothersReady = false;
}

void AmpEnvelopes::process (juce::dsp::AudioBlock<const float> block, const BlockParameters& params,
                            ControlFrame frame) noexcept
{
    settleKnobRampsOnFirstUse (params);

    const auto n = block.getNumSamples();
    const auto* x = block.getChannelPointer (0);

    sagDetector.process (x, envelope.data(), n);

    if (frame.startsFrame())
    {
        // Read before the targets change and the ramps advance, or the value would belong to the
        // end of the piece.
        tightFrameStart = tightMix.current();
        powerTypeFrameStart = juce::jlimit (0.0f, 1.0f, powerTypeMix.current());
    }

    tightMix.setTarget (params.ampDjent ? 1.0f : 0.0f);
    tightMix.advance (n);
    powerTypeMix.setTarget (params.ampPowerAmp6L6 ? 1.0f : 0.0f);
    powerTypeMix.advance (n);

    bassSmoother.setTarget (params.ampBass);
    midSmoother.setTarget (params.ampMid);
    trebleSmoother.setTarget (params.ampTreble);
    masterSmoother.setTarget (knob (params.ampMaster));
    bassSmoother.advance (n);
    midSmoother.advance (n);
    trebleSmoother.advance (n);
    masterSmoother.advance (n);

    presenceSmoother.setTargetValue (params.ampPresence);
    depthSmoother.setTargetValue (params.ampDepth);
    presenceValue = readPerFrame (presenceSmoother, presenceValue, frame);
    depthValue = readPerFrame (depthSmoother, depthValue, frame);
}

void AmpEnvelopes::snapToZero() noexcept
{
    sagDetector.snapToZero();
}
