/*
 * Voices one block in place: a smoothed gain into the first shaper, the tone stack, a second gain,
 * shaper and fixed trim, then a fixed gain into the last shaper and its shelf and peak.
 * updateCoefficients designs that last pair and passes the sample rate to the tone stack; process
 * calls it again at a frame start when the power type has moved. prepare has to run first, because
 * it sets ramp times and the trim target that process never sets.
 */
#include "DSP/Amp/Preamp777.h"

#include "DSP/Amp/Waveshapers.h"

namespace
{
constexpr float rampSeconds = 0.023f;
constexpr float knobMin = 0.0f, knobMax = 10.0f;

// Over a knob travel of 0 to 10 the first gain runs from -6 to 12 dB and the second from 0 to 30
// dB.
constexpr float vol1DbPerStep = 1.8f, vol1BaseDb = -6.0f;
constexpr float vol2DbPerStep = 3.0f;
constexpr float stage2TrimDb = 3.75f;
constexpr float postGainLinear = 1.6f;

// From type 0 to type 1 the shelf goes from 140 Hz at 0.8 dB to 150 Hz at 1.5 dB, and the peak
// from 900 Hz at Q 0.8 to 1500 Hz at Q 0.5.
constexpr float shelfBaseHz = 140.0f, shelfHzPerType = 10.0f, shelfQ = 0.7f;
constexpr float shelfBaseDb = 0.8f, shelfDbPerType = 0.7f;
constexpr float peakBaseHz = 900.0f, peakHzPerType = 600.0f;
constexpr float peakBaseQ = 0.8f, peakQPerType = -0.3f, peakDb = 2.0f;
} // namespace

void Preamp777::updateCoefficients (float powerType, double rate) noexcept
{
    sampleRate = rate;
    toneStack.setSampleRate (rate);

    const auto f = juce::jlimit (0.0f, 1.0f, powerType);
    // Kept so that process can skip the redesign while the power type stands still.
    designedPowerType = f;
    FilterDesign::assign (powerShelf777, FilterDesign::lowShelf (rate, shelfBaseHz + shelfHzPerType * f, shelfQ,
                                                                 shelfBaseDb + shelfDbPerType * f));
    FilterDesign::assign (
        powerPeak777, FilterDesign::peak (rate, peakBaseHz + peakHzPerType * f, peakBaseQ + peakQPerType * f, peakDb));
}

void Preamp777::invalidateCaches() noexcept
{
    toneStack.invalidateCaches();
}

void Preamp777::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    for (auto* g : { &vol1Gain777, &vol2Gain777, &stage2Trim777 })
    {
        g->setRampDurationSeconds (rampSeconds);
        g->prepare (spec);
    }

    // This gain's target is a constant, so it needs no ramp.
    postGain.setRampDurationSeconds (0.0);
    postGain.prepare (spec);
    stage2Trim777.setTargetDecibels (stage2TrimDb);
    stage2Trim777.reset();

    toneStack.prepare (spec);
    FilterDesign::prepare (powerShelf777, spec);
    FilterDesign::prepare (powerPeak777, spec);
}

void Preamp777::reset() noexcept
{
    for (auto* g : { &vol1Gain777, &vol2Gain777, &stage2Trim777, &postGain })
        g->reset();

    toneStack.reset();
    powerShelf777.reset();
    powerPeak777.reset();
}

void Preamp777::process (juce::dsp::AudioBlock<float> block, const BlockParameters& params,
                         const AmpEnvelopes& envelopes, ControlFrame frame) noexcept
{
    const juce::dsp::ProcessContextReplacing<float> context (block);

    // The master filters follow a 6L6/EL84 switch through its ramp, one design per control frame;
    // otherwise they would keep the design of the parameter update that started the ramp.
    if (frame.startsFrame() && envelopes.powerTypeAtFrameStart() != designedPowerType)
        updateCoefficients (envelopes.powerTypeAtFrameStart(), sampleRate);

    vol1Gain777.setTargetDecibels (vol1DbPerStep * juce::jlimit (knobMin, knobMax, params.ampGain) + vol1BaseDb);
    vol1Gain777.process (block);
    stage1Shaper777.process (context);

    toneStack.process (block,
                       { envelopes.bass(), envelopes.mid(), envelopes.treble(), envelopes.isToneStackRamping() });

    vol2Gain777.setTargetDecibels (vol2DbPerStep * juce::jlimit (knobMin, knobMax, params.ampBloom));
    vol2Gain777.process (block);
    stage2Shaper777.process (context);
    stage2Trim777.process (block);

    postGain.setTargetLinear (postGainLinear);
    postGain.process (block);

    powerShaper777.process (context);
    // Placed after the last shaper, the two filters colour its output without changing how hard it
    // is driven.
    FilterDesign::runChain (block, powerShelf777, powerPeak777);
}

void Preamp777::snapToZero() noexcept
{
    toneStack.snapToZero();
    powerShelf777.snapToZero();
    powerPeak777.snapToZero();
}
