/*
 * Builds the 7170's distortion on channel 0, in place, as a chain of gains and saturating curves
 * with filters and sections of the tone stack between them. updateCoefficients designs the
 * low-pass outside the audio chain, while process redesigns the bright peak and the high-pass
 * before filtering, from switch positions held since the frame start. Cached values spare a
 * redesign when a setting has not moved. The switched stages blend in by ramps that keep advancing
 * while their stage is skipped, so time passes for them at the same rate either way.
 */
#include "DSP/Amp/Preamp7170.h"

#include "DSP/Amp/Waveshapers.h"
#include "DSP/Common/DspHelpers.h"

namespace
{
constexpr float rampSeconds = 0.023f;
// A mix at or below this, 80 dB under full, counts as off, and its stage is skipped once the ramp
// has settled.
constexpr float runningMix = 1.0e-4f;
constexpr float knobMin = 0.0f, knobMax = 10.0f, knobCentre = 5.0f;

constexpr float inputTrim = 0.44668359f; // -7 dB, 10^-0.35

constexpr float tightPeakHz = 320.0f, tightPeakQ = 1.75f, tightPeakDb = -4.0f;
constexpr float brightPeakHz = 1200.0f, brightPeakQ = 0.2f;
constexpr float brightPeakOnDb = 15.0f, brightPeakOffDb = 10.0f;
constexpr float djentHpfHz = 215.0f;
constexpr float lowestCornerHz = 10.0f;
constexpr float lpfMaxFraction = 0.45f;
constexpr float lpfMaxHz = 18000.0f;

// Tight pulls the three stage drives to these values.
constexpr float tightDrive1 = 1.3f, tightDrive2 = 1.6f, tightDrive3 = 2.3f;
constexpr float tightGainShare = 0.15f;

constexpr float bloomDbPerStep = 2.4f;

// Flat at 1 + 0.11 * 10 = 2.1 up to knob 5, then rising to 1 + 0.11 * 23 = 3.53 at 10. Both
// branches meet at 5, so the drive does not jump there.
float preShaperDrive (float bloomKnob) noexcept
{
    const auto span = bloomKnob <= knobCentre ? 10.0f : 10.0f + 2.6f * (bloomKnob - knobCentre);
    return 1.0f + 0.11f * span;
}

float masterDrive (float masterKnob) noexcept
{
    return masterKnob <= knobCentre ? 1.1f + 0.04f * masterKnob : 1.3f + 0.46f * (masterKnob - knobCentre);
}

// An operating point for a tanh stage that shifts with the sag envelope. For stage 2 it runs from
// -0.03 at no envelope to 0.05 at an envelope of 1, where the limit is reached, and changes sign
// at 0.375.
struct StageBias
{
    float envelopeScale, limit, offset;

    /** The envelope is a peak level, never negative, so limiting its magnitude clamps it to 0..limit. */
    float at (float envelope) const noexcept
    {
        return FastMath::limitMagnitude (envelopeScale * envelope, limit) + offset;
    }
};

constexpr StageBias stage1Bias { 0.1f, 0.1f, 0.05f };
constexpr StageBias stage2Bias { 0.08f, 0.08f, -0.03f };
constexpr StageBias stage3Bias { 0.05f, 0.05f, 0.09f };

// The input function reshapes a sample before the biased tanh; being a template parameter, it can
// be inlined into the loop. The envelope must hold a value for each sample of the block.
template <typename Input>
void tanhStage (juce::dsp::AudioBlock<float> block, float drive, StageBias bias, const float* envelope,
                Input&& input) noexcept
{
    auto* x = block.getChannelPointer (0);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
        x[i] = Waveshapers::biasedTanh (input (x[i]), drive, bias.at (envelope[i]));
}
} // namespace

bool Preamp7170::updateCoefficients (const BlockParameters& params, double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    // Keeps the corner below half the sample rate: at 44.1 kHz the 18 kHz limit applies, at 32 kHz
    // the fraction gives 14.4 kHz.
    const auto lpfTop = juce::jmin ((float) (lpfMaxFraction * sampleRate), lpfMaxHz);
    lowPassGlide.setTarget (
        params.preampLowPassFreq < lowestCornerHz ? lowestCornerHz : juce::jmin (params.preampLowPassFreq, lpfTop),
        sampleRate);
    const auto lpfHz = lowPassGlide.advance();

    if (FilterDesign::moved (preampLpfCache, lpfHz))
    {
        preampLpfCache = lpfHz;
        FilterDesign::assign (preampLpf, FilterDesign::lowPass (sampleRate, lpfHz, FilterDesign::butterworthQ));
    }

    // The low-pass glide advances nowhere else, so the caller has to keep calling while this is
    // true, or the corner stops short of its target.
    return lowPassGlide.isGliding();
}

void Preamp7170::designSwitchedFilters (const BlockParameters& params, float tight, bool startsFrame) noexcept
{
    // The bright peak (+10 to +15 dB) and the tight corner of the preamp high-pass (up to 215 Hz) move
    // with their switches' ramps, one design per control frame, so that the switches fade.
    const auto brightDb = brightPeakOffDb + (brightPeakOnDb - brightPeakOffDb) * brightAtFrameStart;

    if (FilterDesign::moved (brightCache, brightDb))
    {
        brightCache = brightDb;
        FilterDesign::assign (brightPeak7170, FilterDesign::peak (sampleRate, brightPeakHz, brightPeakQ, brightDb));
    }

    // The corner knob glides one step per frame as well.
    highPassGlide.setTarget (juce::jmax (lowestCornerHz, params.preampHighPassFreq), sampleRate);
    // process calls this for each block, but the glide steps only on a frame's first one, so its
    // speed does not depend on how a frame is split.
    const auto baseHz = startsFrame ? highPassGlide.advance() : highPassGlide.current();
    // With the channel switch on, tight moves the corner towards 215 Hz from either side: a 100 Hz
    // base at tight 0.5 gives 157.5 Hz, and a 300 Hz base comes down to 215 Hz at tight 1.
    const auto hpfHz = params.channelSwitch ? baseHz + (djentHpfHz - baseHz) * tight : baseHz;

    if (FilterDesign::moved (preampHpfCache, hpfHz))
    {
        preampHpfCache = hpfHz;
        FilterDesign::assign (preampHpf, FilterDesign::highPass (sampleRate, hpfHz, FilterDesign::butterworthQ));
    }
}

// Leaves the sampleRate member alone; the other designs take their rate from prepare or the latest
// updateCoefficients call.
void Preamp7170::designFixedFilters (double rate) noexcept
{
    FilterDesign::assign (tightPeak7170, FilterDesign::peak (rate, tightPeakHz, tightPeakQ, tightPeakDb));
}

// The tight peak has no cache here because its design depends on the sample rate alone.
void Preamp7170::invalidateCaches() noexcept
{
    brightCache = preampHpfCache = preampLpfCache = FilterDesign::cacheUnset;
    lowPassGlide.forget();
    highPassGlide.forget();
}

void Preamp7170::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto* f : { &tightPeak7170, &brightPeak7170, &preampHpf, &preampLpf })
        FilterDesign::prepare (*f, spec);

    sampleRate = spec.sampleRate;
    designFixedFilters (spec.sampleRate);

    for (auto* g : { &stage1Gain7170, &stage2Gain7170, &stage3Gain7170, &bloomGain7170, &masterGain7170 })
    {
        g->setRampDurationSeconds (rampSeconds);
        g->prepare (spec);
    }

    // The post gain jumps: it carries a fixed voicing value, not a knob.
    postGain.setRampDurationSeconds (0.0);
    postGain.prepare (spec);

    prepareRamp (preShaperMix, spec.sampleRate, rampSeconds, 0.0f);
    prepareRamp (extraStageMix, spec.sampleRate, rampSeconds, 0.0f);
    prepareRamp (bloom, spec.sampleRate, rampSeconds, 0.0f);
    bloom.forgetTarget();
    tightCopy.setSize (1, (int) spec.maximumBlockSize);
    invalidateCaches();
}

void Preamp7170::reset() noexcept
{
    for (auto* f : { &tightPeak7170, &brightPeak7170, &preampHpf, &preampLpf })
        f->reset();

    for (auto* g : { &stage1Gain7170, &stage2Gain7170, &stage3Gain7170, &bloomGain7170, &masterGain7170, &postGain })
        g->reset();

    // Both mixes restart from 0, so a switch that is already on fades in again after a reset.
    settle (preShaperMix, 0.0f);
    settle (extraStageMix, 0.0f);
    // Matches the pre-shaper mix just set to 0, so the bright peak restarts at +10 dB.
    brightAtFrameStart = 0.0f;
    bloom.forgetTarget();
    invalidateCaches();
}

void Preamp7170::process (juce::dsp::AudioBlock<float> block, const BlockParameters& params,
                          const AmpEnvelopes& envelopes, ToneStack7170& toneStack, ControlFrame frame) noexcept
{
    // Read before applyBrightPreShaper moves the ramp, and held for the frame, so that later
    // blocks of the same frame do not redesign the bright peak.
    if (frame.startsFrame())
        brightAtFrameStart = preShaperMix.getCurrentValue();

    designSwitchedFilters (params, envelopes.tightAtFrameStart(), frame.startsFrame());

    const auto& tight = envelopes.tight();
    const auto* sag = envelopes.sagEnvelope();
    const ToneCurves knobs { envelopes.bass(), envelopes.mid(), envelopes.treble(), envelopes.isToneStackRamping() };

    // The trim stays while a bypass fades the section out: dropping it would lift the fading amp by
    // 7 dB at once.
    block.multiplyBy (inputTrim);

    applyTightCut (block, tight);

    const auto s = envelopes.tightAtFrameStart();
    const auto driveA = juce::jlimit (0.5f, 5.0f, params.voicingDriveA);
    const auto driveB = juce::jlimit (0.5f, 5.0f, params.voicingDriveB);
    const auto driveC = juce::jlimit (0.5f, 5.0f, params.voicingDriveC);
    // The drives use the frame-start tight value, so they are constant within a block. A driveA of
    // 3 at tight 0.5 gives 3 + 0.5 * (1.3 - 3) = 2.15; a voicing drive below its tight value is
    // raised instead.
    const auto d1 = driveA + s * (tightDrive1 - driveA);
    const auto d2 = driveB + s * (tightDrive2 - driveB);
    const auto d3 = driveC + s * (tightDrive3 - driveC);
    const auto bloomKnob = juce::jlimit (knobMin, knobMax, params.ampBloom);

    // A trim of 0.5 at bloom 5 gives 0.5 * 2.4 * 5 = 6 dB; the most is 24 dB. The same knob drives
    // a second gain before the master shaper, scaled by its own trim.
    bloomGain7170.setTargetDecibels (juce::jlimit (0.1f, 1.0f, params.voicingTrimA) * bloomDbPerStep * bloomKnob);
    bloomGain7170.process (block);

    // The target has to be set before the pre-shaper, which advances this ramp whether or not it
    // shapes the signal.
    bloom.follow (bloomKnob);
    applyBrightPreShaper (block, params);

    // Full tight takes 15 % off the gain knob: 10 becomes 8.5, so stages 1 and 2 multiply by 5.25
    // instead of 6, and stage 3 by 6.1 instead of 7.
    const auto k = juce::jlimit (knobMin, knobMax, params.ampGain) * (1.0f - tightGainShare * s);
    const auto identity = [] (float x) { return x; };

    stage1Gain7170.setTargetLinear (1.0f + 0.5f * k);
    stage1Gain7170.process (block);
    tanhStage (block, d1, stage1Bias, sag, identity);

    // The bright peak runs with the switch off too, as off still means +10 dB. All three filters
    // sit after the first tanh, so they shape its harmonics and what drives the second.
    FilterDesign::runChain (block, brightPeak7170, preampHpf, preampLpf);

    stage2Gain7170.setTargetLinear (1.0f + 0.5f * k);
    stage2Gain7170.process (block);
    tanhStage (block, d2, stage2Bias, sag, identity);

    // The tone stack is spread over the chain: this front part, then three mid parts after stage
    // 3, the master shaper and the master stage. Each lies between nonlinear steps or after the
    // last one, so moving a call changes the distortion as well as the tone.
    toneStack.processFront (block, knobs);

    stage3Gain7170.setTargetLinear (1.0f + 0.6f * k);
    stage3Gain7170.process (block);
    // Unlike the first two stages, this one bends its input with a power law before the tanh.
    tanhStage (block, d3, stage3Bias, sag, Waveshapers::powerLaw);

    toneStack.processMidAt (ToneStack7170::afterStage3, block, knobs);
    applyExtraStage (block, params, tight);

    masterGain7170.setTargetDecibels (juce::jlimit (0.1f, 1.0f, params.voicingTrimB) * bloomDbPerStep * bloomKnob);
    masterGain7170.process (block);
    masterShaper7170.process (juce::dsp::ProcessContextReplacing<float> (block));

    toneStack.processMidAt (ToneStack7170::afterMasterShaper, block, knobs);

    postGain.setTargetLinear (juce::jlimit (0.25f, 4.0f, params.voicingCurve));
    postGain.process (block);
    applyMasterStage (block, params.voicingAsymmetric, envelopes.master());

    toneStack.processMidAt (ToneStack7170::afterMasterStage, block, knobs);
}

void Preamp7170::applyTightCut (juce::dsp::AudioBlock<float> block, const RampCurve& tight) noexcept
{
    // Settled off, the blend leaves the block as it is.
    if (! tight.movedInBlock() && tight[0] == 0.0f)
        return;

    // The filter works on a copy so that the dry block remains for the blend. While tight is
    // settled off it does not run, and its state waits unchanged.
    auto copy = juce::dsp::AudioBlock<float> (tightCopy).getSubBlock (0, block.getNumSamples());
    copy.copyFrom (block);
    FilterDesign::run (tightPeak7170, copy);

    auto* x = block.getChannelPointer (0);
    const auto* c = copy.getChannelPointer (0);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
        x[i] += (c[i] - x[i]) * tight[i];
}

void Preamp7170::applyBrightPreShaper (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept
{
    const auto n = block.getNumSamples();
    preShaperMix.setTargetValue (params.ampBright ? 1.0f : 0.0f);

    if (! (preShaperMix.isSmoothing() || preShaperMix.getCurrentValue() > runningMix))
    {
        // Both ramps still move on by the block's length, so that the bloom is where it should be
        // when the switch comes on.
        advance (preShaperMix, n);
        advance (bloom, n);
        return;
    }

    // voicingStageMix acts as an input gain here, not as a blend: 10 gives 3.3 and the upper limit
    // of 100 gives 24. The blend is preShaperMix.
    const auto inputGain = 1.0f + 0.23f * juce::jlimit (0.0f, 100.0f, params.voicingStageMix);
    auto* x = block.getChannelPointer (0);

    // The symmetry choice arrives as a type, so it is known at compile time and the sample loops
    // carry no branch for it.
    const auto shapeAll = [&] (auto asymmetric)
    {
        const auto shape = [&] (size_t i, float drive, float mix)
        {
            const auto c = x[i];
            const auto u = inputGain * c;
            const auto v = asymmetric ? Waveshapers::biasedPade (u, drive) : Waveshapers::pade (drive * u);
            // Blends from the untouched sample, not the amplified one, so a mix of 0 returns the
            // input exactly.
            x[i] = c + mix * (v - c);
        };

        // With the bloom knob and the switch settled, drive and mix are constants and the loop
        // vectorises.
        if (bloom.isSmoothing() || preShaperMix.isSmoothing())
        {
            // One ramp moving is enough to land here, and both are stepped once per sample so that
            // they stay in time with the signal.
            for (size_t i = 0; i < n; ++i)
            {
                const auto drive = preShaperDrive (bloom.getNextValue());
                shape (i, drive, preShaperMix.getNextValue());
            }

            return;
        }

        const auto drive = preShaperDrive (bloom.getTargetValue());
        // The ramp only heads for 0 or 1, and a settled 0 has already returned above, so the mix
        // is 1 here.
        const auto mix = preShaperMix.getTargetValue();

        for (size_t i = 0; i < n; ++i)
            shape (i, drive, mix);
    };

    if (params.voicingAsymmetric)
        shapeAll (std::true_type {});
    else
        shapeAll (std::false_type {});
}

// Blends in one more tanh stage by its own switch ramp, with tight fading it back out.
void Preamp7170::applyExtraStage (juce::dsp::AudioBlock<float> block, const BlockParameters& params,
                                  const RampCurve& tight) noexcept
{
    const auto n = block.getNumSamples();
    extraStageMix.setTargetValue (params.voicingStageOn ? 1.0f : 0.0f);

    if (! (extraStageMix.isSmoothing() || extraStageMix.getCurrentValue() > runningMix))
    {
        advance (extraStageMix, n);
        return;
    }

    const auto gainA = juce::jlimit (0.5f, 4.0f, params.voicingStageGainA);
    const auto gainB = juce::jlimit (0.1f, 7.0f, params.voicingStageGainB);
    const auto* t = tight.data();
    auto* x = block.getChannelPointer (0);
    const auto stage = [&] (size_t i, float m)
    {
        const auto c = x[i];
        // The two gains multiply ahead of the tanh: 2 and 3 drive it by 6, and the limits allow up
        // to 28.
        const auto v = FastMath::tanh (gainB * (gainA * c));
        // Tight takes weight from the stage: with the mix at 1, tight 0.5 leaves half of it, and
        // at tight 1 the sample passes unchanged.
        x[i] = c + m * (1.0f - t[i]) * (v - c);
    };

    // Settled, the loop has no ramp to step and vectorises.
    if (extraStageMix.isSmoothing())
    {
        for (size_t i = 0; i < n; ++i)
            stage (i, extraStageMix.getNextValue());
    }
    else
    {
        const auto settledMix = extraStageMix.getTargetValue();

        for (size_t i = 0; i < n; ++i)
            stage (i, settledMix);
    }
}

void Preamp7170::applyMasterStage (juce::dsp::AudioBlock<float> block, bool asymmetric,
                                   const RampCurve& master) noexcept
{
    auto* x = block.getChannelPointer (0);
    // Once the master is settled its first sample stands for the block, which saves working out
    // the drive per sample.
    const auto moving = master.movedInBlock();
    const auto settledDrive = masterDrive (master[0]);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const auto s = moving ? masterDrive (master[i]) : settledDrive;
        x[i] = asymmetric ? Waveshapers::biasedPade (x[i], s) : Waveshapers::pade (s * x[i]);
    }
}

// Covers the four filters owned here, so that fading states do not linger as slow denormal
// numbers; the tone stack belongs to the caller and is not touched.
void Preamp7170::snapToZero() noexcept
{
    for (auto* f : { &tightPeak7170, &brightPeak7170, &preampHpf, &preampLpf })
        f->snapToZero();
}
