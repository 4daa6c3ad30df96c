#pragma once

#include "BlockParameters.h"
#include "DSP/Common/ControlFrame.h"
#include "DSP/Common/DspHelpers.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** The control curves of the amp section, computed once per block at its start and read by the
    preamp and the power amp: the sag envelope (peak, 1 ms attack, 80 ms release), the tight and
    power-type switch ramps, the tone-knob ramps and the master-knob ramp. Presence and depth are
    taken once per control frame. Audio thread only. */
class AmpEnvelopes
{
public:
    /** Settles the tone and master ramps on the snapshot's knobs, once after prepare or reset. */
    void settleKnobRampsOnFirstUse (const BlockParameters& params) noexcept;

    const float* sagEnvelope() const noexcept { return envelope.data(); }

    const RampCurve& tight() const noexcept { return tightMix; }

    /** The tight ramp's value where the current control frame began. */
    float tightAtFrameStart() const noexcept { return tightFrameStart; }

    const RampCurve& powerType() const noexcept { return powerTypeMix; }

    /** The power-type ramp's value where the current control frame began, clamped to 0..1. */
    float powerTypeAtFrameStart() const noexcept { return powerTypeFrameStart; }

    /** True while a bass, mid or treble ramp runs: the tone stacks then follow per sample. */
    bool isToneStackRamping() const noexcept;

    const RampCurve& bass() const noexcept { return bassSmoother; }
    const RampCurve& mid() const noexcept { return midSmoother; }
    const RampCurve& treble() const noexcept { return trebleSmoother; }
    const RampCurve& master() const noexcept { return masterSmoother; }

    /** Presence and depth knob values for the current control frame. */
    float presence() const noexcept { return presenceValue; }
    float depth() const noexcept { return depthValue; }

    /** End of a control frame: sets detector states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::dsp::AudioBlock<const float> block, const BlockParameters& params, ControlFrame frame) noexcept;

private:
    PeakBallistics sagDetector;
    std::vector<float> envelope;
    RampCurve tightMix, powerTypeMix;
    float tightFrameStart = 0.0f;
    float powerTypeFrameStart = 0.0f;
    RampCurve bassSmoother, midSmoother, trebleSmoother;
    juce::SmoothedValue<float> presenceSmoother, depthSmoother;
    float presenceValue = 0.0f;
    float depthValue = 0.0f;
    // Master sets shaper drives rather than a gain; ramping it keeps a turned knob from clicking.
    RampCurve masterSmoother;
    bool toneSmoothersReady = false;
};
