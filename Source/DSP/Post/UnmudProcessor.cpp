/*
 * Cuts the low mids in place by an amount that follows their own level. Each sample passes a
 * band-pass detector whose rectified output feeds an attack/release envelope; once per control
 * period the envelope becomes a target cut, and the bell filter's coefficients glide there sample
 * by sample. Filter states, envelope and cut carry over between blocks, so blocks must arrive in
 * order. prepare sizes the per-channel vectors and must come first: until then the channel count
 * is zero and process returns at once.
 */
#include "DSP/Post/UnmudProcessor.h"

namespace
{
constexpr float attackSeconds = 0.012f;
constexpr float releaseSeconds = 0.08f;
constexpr float linkRampSeconds = 0.01f;
constexpr float settingRampSeconds = 0.023f;
// Far above the smallest normal float (about 1.2e-38), so decaying filter states end at exact zero
// long before they turn denormal.
constexpr float stateFlushLevel = 1.0e-20f;

void setTargetIfChanged (juce::SmoothedValue<float>& ramp, float target)
{
    if (ramp.getTargetValue() != target)
        ramp.setTargetValue (target);
}

// Gives the ramp's value at the first of the coming samples, then moves it past the rest, so a
// ramp read once per control period still runs in real time: for 8 samples, one step by
// getNextValue and 7 by skip.
float advance (juce::SmoothedValue<float>& ramp, int samples)
{
    // A settled ramp stays where it is: getNextValue and skip would only return its target.
    if (! ramp.isSmoothing())
        return ramp.getTargetValue();

    const auto value = ramp.getNextValue();

    if (samples > 1)
        ramp.skip (samples - 1);

    return value;
}
} // namespace

void UnmudProcessor::prepare (double newSampleRate)
{
    prepared = true;
    // At least 1, since the rate is a divisor in the exponents below and in the detector's angle.
    sampleRate = juce::jmax ((float) newSampleRate, 1.0f);
    numChannels = 1;
    frequencyHz = (float) centreHz;
    q = defaultQ;
    thresholdDb = -6.0f;
    rangeDb = 6.0f;
    amount = 1.0f;
    kneeDb = 4.0f;
    levelFloor = 0.0f;
    // One-pole coefficients: after the given time the envelope has covered about 63 % of a step.
    // At 48 kHz attack is exp (-1/576), about 0.9983, and release exp (-1/3840), about 0.9997.
    attackCoeff = std::exp (-1.0f / (sampleRate * attackSeconds));
    releaseCoeff = std::exp (-1.0f / (sampleRate * releaseSeconds));
    linkedLevel = 0.0f;
    maxCutDb = 6.0f;

    channels.assign ((size_t) numChannels, ChannelFilters {});
    envelopes.assign ((size_t) numChannels, 0.0f);
    appliedCutDb.assign ((size_t) numChannels, 0.0f);
    currentCutDb.assign ((size_t) numChannels, 0.0f);
    targetCutDb.assign ((size_t) numChannels, 0.0f);
    cutStepDb.assign ((size_t) numChannels, 0.0f);
    glideRemaining = 0;
    controlCounter = 0;
    controlPeriod = 8;

    targetThresholdDb = -6.0f;
    targetRangeDb = 6.0f;
    targetAmount = 1.0f;
    targetLink = linkDefault ? 1.0f : 0.0f;
    targetKneeDb = 4.0f;

    // Ramp lengths are counted in samples: 23 ms at 48 kHz is 1104. Setting current and target
    // value together leaves the ramp settled, so the first block does not glide in from an old
    // value.
    const auto setUp = [this] (juce::SmoothedValue<float>& ramp, float seconds, float value)
    {
        ramp.reset ((int) std::floor ((double) sampleRate * (double) seconds));
        ramp.setCurrentAndTargetValue (value);
    };

    setUp (linkRamp, linkRampSeconds, targetLink);
    setUp (thresholdRamp, settingRampSeconds, -6.0f);
    setUp (rangeRamp, settingRampSeconds, 6.0f);
    setUp (amountRamp, settingRampSeconds, 1.0f);
    setUp (kneeRamp, settingRampSeconds, 4.0f);

    meterCutDb = -1000.0f;
    updateDetectorCoefficients();
    reset();
}

// Clears the signal history; the setting ramps go on as they were. The order at the end matters:
// the detector update refreshes centreSin and centreCos and voids the cached cuts, so the cut
// update after it recomputes, and at 0 dB gives a bell whose numerator equals its denominator,
// which passes the signal unchanged.
void UnmudProcessor::reset() noexcept
{
    for (auto& ch : channels)
        ch.detS1 = ch.detS2 = ch.cutS1 = ch.cutS2 = 0.0f;

    for (auto* v : { &envelopes, &appliedCutDb, &currentCutDb, &targetCutDb, &cutStepDb })
        std::fill (v->begin(), v->end(), 0.0f);

    glideRemaining = 0;
    controlCounter = 0;
    linkedLevel = 0.0f;
    meterCutDb = -1000.0f;
    updateDetectorCoefficients();
    updateCutCoefficients();
}

bool UnmudProcessor::isActive() const noexcept
{
    if (! prepared)
        return false;

    // The ramps advance only inside computeTargets, so a running one has to keep process going;
    // otherwise fading the amount to zero would stop halfway.
    if (linkRamp.isSmoothing() || thresholdRamp.isSmoothing() || rangeRamp.isSmoothing()
        || amountRamp.isSmoothing() || kneeRamp.isSmoothing())
        return true;

    if (maxCutDb <= 0.0001f)
        return false;

    for (size_t ch = 0; ch < appliedCutDb.size(); ++ch)
        if (appliedCutDb[ch] > 0.001f || targetCutDb[ch] > 0.001f)
            return true;

    return false;
}

void UnmudProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    auto& block = context.getOutputBlock();
    const auto numToProcess = juce::jmin (numChannels, (int) block.getNumChannels());
    const auto n = (int) block.getNumSamples();

    if (numToProcess <= 0 || n <= 0)
        return;

    if (frequencyHz != (float) centreHz || q != defaultQ)
    {
        frequencyHz = (float) centreHz;
        q = defaultQ;
        updateDetectorCoefficients();
        updateCutCoefficients();
    }

    setTargetIfChanged (thresholdRamp, targetThresholdDb);
    setTargetIfChanged (rangeRamp, targetRangeDb);
    setTargetIfChanged (amountRamp, targetAmount);
    setTargetIfChanged (kneeRamp, targetKneeDb);
    // Linking is treated as a switch: 0.5 and below glide to 0, anything above to 1.
    setTargetIfChanged (linkRamp, targetLink > 0.5f ? 1.0f : 0.0f);

    // An engaged UNMUD keeps listening even while nothing is cut: otherwise a cut could never start.
    if (! isActive() && targetAmount <= 0.0f)
    {
        meterCutDb = -1000.0f;
        return;
    }

    // One channel per instance (prepare makes one): its filter states live in locals through the
    // loop, since the sample stores could otherwise overwrite them in the compiler's eyes.
    auto* data = block.getChannelPointer (0);
    auto& f = channels[0];
    auto detS1 = f.detS1, detS2 = f.detS2, cutS1 = f.cutS1, cutS2 = f.cutS2;
    auto env = envelopes[0];
    auto applied = appliedCutDb[0];
    float largestCut = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const auto x = data[i];
        // The detector hears the input before the cut, so the cut does not feed back into its own
        // level measurement.
        const auto detected = f.detB0 * x + detS1;
        detS1 = f.detB1 * x - f.detA1 * detected + detS2;
        detS2 = f.detB2 * x - f.detA2 * detected;

        const auto e = std::abs (detected);
        const auto c = e > env ? attackCoeff : releaseCoeff;
        env = c * env + (1.0f - c) * e;

        // The tick comes before the glide step, so a new target starts moving on this very sample,
        // and its 8 glide samples end just before the next tick.
        if (++controlCounter >= controlPeriod)
        {
            controlCounter = 0;
            // computeTargets reads the members, not the locals, so the envelope has to be stored
            // first. With linkedLevel equal to it, the link setting makes no difference to this
            // channel's level.
            envelopes[0] = env;
            linkedLevel = env;
            computeTargets();
        }

        if (glideRemaining > 0)
        {
            // The last step lands on the target itself, so rounding in the added steps cannot pile
            // up from glide to glide.
            if (--glideRemaining == 0)
                currentCutDb[0] = targetCutDb[0];
            else
                currentCutDb[0] += cutStepDb[0];

            // f refers to the same filter, so the cut below already uses the new coefficients for
            // this sample.
            updateCutCoefficients();
        }

        applied = currentCutDb[0];
        largestCut = juce::jmax (largestCut, applied);

        const auto y = f.cutB0 * x + cutS1;
        cutS1 = f.cutB1 * x - f.cutA1 * y + cutS2;
        cutS2 = f.cutB2 * x - f.cutA2 * y;
        data[i] = y;
    }

    envelopes[0] = env;
    linkedLevel = env;
    appliedCutDb[0] = applied;
    f.detS1 = detS1;
    f.detS2 = detS2;
    f.cutS1 = cutS1;
    f.cutS2 = cutS2;

    for (auto* state : { &f.detS1, &f.detS2, &f.cutS1, &f.cutS2 })
        if (std::abs (*state) < stateFlushLevel)
            *state = 0.0f;

    meterCutDb = largestCut > 0.0001f ? -largestCut : -1000.0f;

    // A non-finite sample would stay in the filters and the envelope for good and silence the
    // channel until the next reset: start over from silence instead.
    if (! std::isfinite (detS1 + detS2 + cutS1 + cutS2 + env + currentCutDb[0]))
        reset();
}

// Maps the envelope to a cut. With the default settings the knee spans -8 to -4 dB: at -6 dB the
// cut is 0.75 * 2 * 2 / 8 = 0.375 dB, at -4 dB both formulas give 1.5 dB, so the curve has no step
// there, and from +2 dB up the 6 dB limit holds.
void UnmudProcessor::computeTargets() noexcept
{
    thresholdDb = advance (thresholdRamp, controlPeriod);
    rangeDb = advance (rangeRamp, controlPeriod);
    amount = advance (amountRamp, controlPeriod);
    kneeDb = advance (kneeRamp, controlPeriod);
    const auto link = advance (linkRamp, controlPeriod);

    // The amount scales the limit, not the curve: a 6 dB range at amount 0.5 caps the cut at 3 dB,
    // while smaller cuts stay as they are.
    maxCutDb = juce::jlimit (0.0f, maxCutCeilingDb, rangeDb * amount);

    bool changed = false;

    for (size_t ch = 0; ch < targetCutDb.size(); ++ch)
    {
        const auto level = envelopes[ch] + link * (linkedLevel - envelopes[ch]);
        float cut = 0.0f;

        // Keeps a silent envelope out of the logarithm; a NaN level fails the comparison too and
        // asks for no cut.
        if (maxCutDb > 0.000001f && level > levelFloor)
        {
            const auto levelDb = juce::jmax (-1000.0f, 20.0f * std::log10 (juce::jmax (level, 1.0e-12f)));
            const auto halfKnee = juce::jmax (kneeDb, 0.0f) * 0.5f;
            float over = 0.0f;

            // Without a usable knee width the curve bends at the threshold itself, and the
            // quadratic, which divides by the knee, is left out.
            if (halfKnee > 0.000001f)
            {
                if (levelDb >= thresholdDb + halfKnee)
                    over = slope * (levelDb - thresholdDb);
                else if (levelDb > thresholdDb - halfKnee)
                    over = slope * juce::square (levelDb - thresholdDb + halfKnee) / (2.0f * juce::jmax (kneeDb, 0.000001f));
            }
            else if (levelDb > thresholdDb)
            {
                over = slope * (levelDb - thresholdDb);
            }

            cut = over < 0.0f ? 0.0f : juce::jmin (maxCutDb, over);
        }

        // Ignoring moves of up to 0.0001 dB spares a steady level the per-sample coefficient work
        // of a glide.
        if (std::abs (cut - targetCutDb[ch]) > 0.0001f)
            changed = true;

        targetCutDb[ch] = cut;
    }

    if (changed)
        startGlide();
}

// Starts from the cut in force now, so a new target in mid-glide bends the path without a jump.
// Going from 0 to 2 dB in 8 steps takes 0.25 dB per sample.
void UnmudProcessor::startGlide() noexcept
{
    const auto steps = juce::jmax (1, controlPeriod);

    for (size_t ch = 0; ch < targetCutDb.size(); ++ch)
        cutStepDb[ch] = (targetCutDb[ch] - currentCutDb[ch]) / (float) steps;

    glideRemaining = steps;
}

// Band-pass with unity gain at its centre. q does not appear: the usual sin (w) / (2Q) is just sin
// (w) at Q 0.5, so another Q needs these formulas and those of the cut changed. The frequency is
// held to 0.45 of the rate to stay below Nyquist.
void UnmudProcessor::updateDetectorCoefficients() noexcept
{
    const auto sr = juce::jmax (sampleRate, 1.0f);
    const auto w = 2.0f * juce::MathConstants<float>::pi * juce::jmin (0.45f * sr, frequencyHz) / sr;
    centreSin = std::sin (w);
    centreCos = std::cos (w);

    const auto norm = 1.0f + centreSin;

    for (auto& f : channels)
    {
        f.detB0 = centreSin / norm;
        f.detB1 = 0.0f;
        f.detB2 = -centreSin / norm;
        f.detA1 = -2.0f * centreCos / norm;
        f.detA2 = (1.0f - centreSin) / norm;
        // NaN equals nothing, itself included, so the next updateCutCoefficients cannot skip this
        // channel and picks up the new centre values.
        f.lastCutDb = std::numeric_limits<float>::quiet_NaN();
    }
}

// Recomputes the bell only where the cut has changed. a is the square root of the centre gain: a 6
// dB cut gives 10^-0.15, about 0.708, and the gain at the centre is a squared, about 0.501 or -6
// dB.
void UnmudProcessor::updateCutCoefficients() noexcept
{
    for (size_t i = 0; i < channels.size(); ++i)
    {
        auto& f = channels[i];
        const auto g = currentCutDb[i];

        if (f.lastCutDb == g)
            continue;

        // Channels are visited in ascending order, so the previous one is already current; at the
        // same cut its coefficients can be copied, which spares a pow.
        if (i > 0 && channels[i - 1].lastCutDb == g)
        {
            const auto& prev = channels[i - 1];
            f.cutB0 = prev.cutB0;
            f.cutB1 = prev.cutB1;
            f.cutB2 = prev.cutB2;
            f.cutA1 = prev.cutA1;
            f.cutA2 = prev.cutA2;
        }
        else
        {
            const auto a = std::pow (10.0f, -g * 0.025f);
            const auto d = 1.0f + centreSin / a;
            f.cutB0 = (1.0f + centreSin * a) / d;
            f.cutB1 = -2.0f * centreCos / d;
            f.cutB2 = (1.0f - centreSin * a) / d;
            f.cutA1 = -2.0f * centreCos / d;
            f.cutA2 = (1.0f - centreSin / a) / d;
        }

        f.lastCutDb = g;
    }
}
