/*
 * Feeds the amp block through two parallel cabinet paths, mixes their results back over it in
 * place on channel 0, then runs three fixed filters. For each block setTargets aims the ramps,
 * processPath fills each path's own buffer from the unchanged amp signal, and blend writes the
 * weighted sum. Only blend steps the switch fades sample by sample, so both paths must run before
 * it, while they can still read the amp signal and see whether a fade is in progress. prepare has
 * to come first because it sizes the buffers and delay lines; level targets arrive separately
 * through updateLevels.
 */
#include "DSP/Cabinet/CabinetStage.h"

#include "DSP/Common/DspHelpers.h"
#include "DSP/Common/FastMath.h"

namespace
{
constexpr float rampSeconds = 0.023f;
constexpr float longestDelaySeconds = 0.03f;
constexpr float maxCabDelayMs = 2.0f;
constexpr size_t delayStepSamples = 32;
// A settled switch mix is 0 or 1, so the midpoint tells off from on; while the mix is fading, this
// threshold does not decide anything.
constexpr float activeMix = 0.5f;
constexpr float bypassLevel = 0.28183829f; // 10^-0.55, about -11 dB
constexpr float runawayLevel = 32.0f;

constexpr float postPeakHz = 80.0f, postPeakQ = 0.7f, postPeakDb = 1.5f;
constexpr float postHpfHz = 25.0f;
constexpr float postLpfHz = 17000.0f;

// Replaces a sample outside the limit with zero instead of clamping it, so a runaway value becomes
// a gap and not a full-scale burst.
float cleaned (float x) noexcept
{
    return FastMath::zeroUnlessWithin (x, runawayLevel);
}
} // namespace

// process does not read the volumes from its own parameters, so a volume change takes effect only
// through this call.
void CabinetStage::updateLevels (const BlockParameters& params) noexcept
{
    cab1.level.setTargetDecibels (params.cab1Vol);
    cab2.level.setTargetDecibels (params.cab2Vol);
}

void CabinetStage::followBypass (bool cabBypass) noexcept
{
    cabBypassMix.follow (cabBypass ? 1.0f : 0.0f);
}

// Also stores the rate that converts delay milliseconds to samples, so the delays depend on this
// call as well as the filters.
void CabinetStage::designFixedFilters (double rate) noexcept
{
    sampleRate = rate;
    FilterDesign::assign (cabPostPeak, FilterDesign::peak (rate, postPeakHz, postPeakQ, postPeakDb));
    FilterDesign::assign (cabPostHpf, FilterDesign::highPass (rate, postHpfHz, FilterDesign::butterworthQ));
    FilterDesign::assign (cabPostLpf, FilterDesign::lowPass (rate, postLpfHz, FilterDesign::butterworthQ));
}

void CabinetStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto rate = spec.sampleRate;

    for (auto* path : { &cab1, &cab2 })
    {
        path->slot.prepare (spec);
        // The capacity is rounded up and is at least one sample. At 48 kHz it is 1440 samples,
        // well above the 96 that the 2 ms limit needs.
        path->delayLine.setMaximumDelayInSamples (
            juce::jmax (1, (int) std::ceil ((double) longestDelaySeconds * rate)));
        path->delayLine.prepare ({ rate, spec.maximumBlockSize, 1 });
        path->buffer.setSize (1, (int) spec.maximumBlockSize);
        path->buffer.clear();
        prepareRamp (path->delayMs, rate, rampSeconds, 0.0f);
        prepareRamp (path->phase, rate, rampSeconds, 1.0f);
        prepareRamp (path->mix, rate, rampSeconds, 0.0f);
        path->level.setRampDurationSeconds (rampSeconds);
        path->level.prepare (spec);
        path->stepDelaySamples = 0.0f;
    }

    prepareRamp (cabBypassMix, rate, rampSeconds, 0.0f);
    prepareRamp (blendMix, rate, rampSeconds, 0.0f);

    for (auto* f : { &cabPostPeak, &cabPostHpf, &cabPostLpf })
        FilterDesign::prepare (*f, spec);

    designFixedFilters (rate);
    // With the target forgotten, the next follow settles at once on the current switches and
    // blend, so playback does not begin with a fade up from zero.
    for (auto* ramp : { &cab1.mix, &cab2.mix, &cabBypassMix, &blendMix })
        ramp->forgetTarget();
}

void CabinetStage::reset() noexcept
{
    for (auto* path : { &cab1, &cab2 })
    {
        path->slot.reset();
        path->delayLine.reset();
        path->buffer.clear();
        settle (path->delayMs, 0.0f);
        settle (path->mix, 0.0f);
        path->level.reset();
        path->stepDelaySamples = 0.0f;
    }

    settle (cabBypassMix, 0.0f);
    settle (blendMix, 0.0f);

    for (auto* f : { &cabPostPeak, &cabPostHpf, &cabPostLpf })
        f->reset();

    for (auto* ramp : { &cab1.mix, &cab2.mix, &cabBypassMix, &blendMix })
        ramp->forgetTarget();
}

// Bypass forces both cabinets off, so their wet share fades to zero while the bypass ramp lowers
// the dry signal. With both cabinets merely switched off, the dry signal passes at full level.
void CabinetStage::setTargets (const BlockParameters& params) noexcept
{
    const auto bypass = params.cabBypass;
    const auto on1 = params.cab1On && ! bypass;
    const auto on2 = params.cab2On && ! bypass;

    followBypass (bypass);
    cab1.mix.follow (on1 ? 1.0f : 0.0f);
    cab2.mix.follow (on2 ? 1.0f : 0.0f);
    cab1.delayMs.setTargetValue (juce::jlimit (0.0f, maxCabDelayMs, params.cab1Delay));
    cab2.delayMs.setTargetValue (juce::jlimit (0.0f, maxCabDelayMs, params.cab2Delay));
    cab1.phase.setTargetValue (params.cab1PhaseFlip ? -1.0f : 1.0f);
    cab2.phase.setTargetValue (params.cab2PhaseFlip ? -1.0f : 1.0f);

    blendMix.follow (juce::jlimit (0.0f, 1.0f, params.cabBlend));
}

void CabinetStage::process (juce::dsp::AudioBlock<float> block, const BlockParameters& params,
                            ControlFrame frame) noexcept
{
    setTargets (params);
    processPath (cab1, block, frame.offset);
    processPath (cab2, block, frame.offset);
    blend (block);

    // The filters come after the mix, so they shape the dry and bypassed signal too.
    FilterDesign::runChain (block, cabPostPeak, cabPostHpf, cabPostLpf);
}

// The block must not be longer than the maximum given to prepare, since the path buffer has
// exactly that size. A path that is settled off skips the convolution altogether; one that is
// fading out keeps running until its fade has ended.
void CabinetStage::processPath (Path& path, juce::dsp::AudioBlock<const float> amp, size_t frameOffset) noexcept
{
    const auto n = amp.getNumSamples();
    auto block = juce::dsp::AudioBlock<float> (path.buffer).getSubBlock (0, n);

    if (! (path.mix.isSmoothing() || path.mix.getCurrentValue() > activeMix))
    {
        // Keeps the delay where the ramp is, so that switching the cabinet on starts at the right delay.
        advance (path.delayMs, n);
        // A path switched on in the middle of a 32-sample step uses this stored value until the
        // next step begins, so it has to be kept current here.
        path.stepDelaySamples = juce::jlimit (0.0f, (float) path.delayLine.getMaximumDelayInSamples(),
                                              (float) sampleRate * path.delayMs.getCurrentValue() / 1000.0f);
        path.delayLine.setDelay (path.stepDelaySamples);
        // blend reads both buffers even when a path is off, so old samples must not remain in it.
        block.clear();
        return;
    }

    block.copyFrom (amp);
    path.slot.process (juce::dsp::ProcessContextReplacing<float> (block));
    applyCabDelay (path, block, frameOffset);
    path.level.process (block);
    // Done before the two paths are summed, where one bad sample would spoil the other cabinet's
    // output as well.
    scrubNonFinite (block);

    auto* x = block.getChannelPointer (0);

    // A polarity flip ramps the gain between 1 and -1 through zero, which avoids a jump. Once
    // settled at 1 there is nothing to multiply.
    if (path.phase.isSmoothing())
    {
        for (size_t i = 0; i < n; ++i)
            x[i] *= path.phase.getNextValue();
    }
    else if (path.phase.getTargetValue() != 1.0f)
    {
        block.multiplyBy (path.phase.getTargetValue());
    }
}

// The delay is held constant within each step, and steps are aligned to the control frame, not to
// the start of the block, so splitting a frame into smaller blocks does not move the points where
// the delay changes.
void CabinetStage::applyCabDelay (Path& path, juce::dsp::AudioBlock<float> block, size_t frameOffset) noexcept
{
    const auto n = block.getNumSamples();
    const auto maxDelay = (float) path.delayLine.getMaximumDelayInSamples();
    auto* x = block.getChannelPointer (0);

    // Settled at no delay, the line would return its input unchanged, so it is left out. When the
    // delay moves again it starts from a cleared line: the delay grows by less than a sample per
    // sample, so it only ever reads samples pushed after the clear.
    if (! path.delayMs.isSmoothing() && path.delayMs.getTargetValue() <= 0.0f)
    {
        advance (path.delayMs, n);
        path.stepDelaySamples = 0.0f;
        path.delayLineIdle = true;
        return;
    }

    if (path.delayLineIdle)
    {
        path.delayLine.reset();
        path.delayLineIdle = false;
    }

    for (size_t i = 0; i < n;)
    {
        const auto stepPosition = (frameOffset + i) % delayStepSamples;
        // Runs to the next grid point or the end of the block. With an offset of 16 and 40
        // samples, the first run is 16 samples at the stored delay, then a new step begins and
        // covers the remaining 24.
        const auto length = juce::jmin (n - i, delayStepSamples - stepPosition);

        if (stepPosition == 0)
        {
            const auto ms = path.delayMs.getNextValue();
            // getNextValue has already consumed one sample of the ramp, so the rest of the run is
            // one shorter.
            advance (path.delayMs, length - 1);
            path.stepDelaySamples = juce::jlimit (0.0f, maxDelay, (float) sampleRate * ms / 1000.0f);
        }
        else
        {
            advance (path.delayMs, length);
        }

        path.delayLine.setDelay (path.stepDelaySamples);

        for (size_t k = i; k < i + length; ++k)
        {
            // Pushing before popping lets a delay of zero return the sample just written.
            path.delayLine.pushSample (0, x[k]);
            x[k] = path.delayLine.popSample (0);
        }

        i += length;
    }
}

void CabinetStage::blend (juce::dsp::AudioBlock<float> block) noexcept
{
    // One moving ramp is enough to choose the per-sample path, where all four advance together and
    // so stay in step with the audio.
    const auto ramping =
        blendMix.isSmoothing() || cab1.mix.isSmoothing() || cab2.mix.isSmoothing() || cabBypassMix.isSmoothing();

    struct Weights
    {
        float q1, q2, wet, level;
    };

    // With both cabinets on the blend shares them as (1 - b, b); a cabinet on its own plays at full
    // weight whatever the blend. The weights are continuous in the switch fades, so switching a
    // cabinet glides between the two settled mixes instead of jumping at the end of its fade.
    const auto weightsFor = [] (float b, float e1, float e2, float k)
    {
        // With b = 0.3 and both cabinets on, the weights are 0.7 and 0.3. With cabinet 1 halfway
        // through its fade they are 0.35 and 0.65, and with it off they are 0 and 1. The wet share
        // is limited to 1 because both fades can add up to 2. Full bypass (k = 1) gives a level of
        // about 0.28.
        return Weights { e1 * (1.0f - b * e2), e2 * (1.0f - (1.0f - b) * e1), juce::jlimit (0.0f, 1.0f, e1 + e2),
                         1.0f + k * (bypassLevel - 1.0f) };
    };

    auto* x = block.getChannelPointer (0);
    const auto* c1 = cab1.buffer.getReadPointer (0);
    const auto* c2 = cab2.buffer.getReadPointer (0);
    const auto mix = [x, c1, c2] (size_t i, const Weights& w)
    {
        const auto c = cleaned (w.q1 * c1[i] + w.q2 * c2[i]);
        // x still holds the amp signal at this index, so the dry share is read before the result
        // overwrites it.
        x[i] = cleaned (w.level * (c * w.wet + (1.0f - w.wet) * x[i]));
    };

    if (ramping)
    {
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            mix (i, weightsFor (blendMix.getNextValue(), cab1.mix.getNextValue(), cab2.mix.getNextValue(),
                                cabBypassMix.getNextValue()));

        return;
    }

    // Settled weights: one vectorised pass.
    const auto w = weightsFor (blendMix.getCurrentValue(), cab1.mix.getCurrentValue(), cab2.mix.getCurrentValue(),
                               cabBypassMix.getCurrentValue());

    for (size_t i = 0; i < block.getNumSamples(); ++i)
        mix (i, w);
}

// Recursive filter states shrink only gradually once the input falls silent; clearing the tiny
// remainders keeps them from lingering as very small numbers that can be slow to compute with.
void CabinetStage::snapToZero() noexcept
{
    for (auto* f : { &cabPostPeak, &cabPostHpf, &cabPostLpf })
        f->snapToZero();
}
