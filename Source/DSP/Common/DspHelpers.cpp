/*
 * Level conversion, time-constant and ramp helpers shared by the DSP stages, with the set-up work
 * done in the prepare functions so that the per-block calls allocate nothing.
 */
#include "DSP/Common/DspHelpers.h"

#include "DSP/Common/FastMath.h"

float decibelsToAmplitude (float decibels) noexcept
{
    constexpr float silenceDb = -100.0f;
    return decibels <= silenceDb ? 0.0f : std::pow (10.0f, decibels * 0.05f);
}

float onePoleCoefficient (float seconds, double sampleRate) noexcept
{
    // 10 ms at 48000 Hz gives exp (-1 / 480), about 0.998.
    return (float) std::exp (-1.0 / ((double) seconds * sampleRate));
}

void scrubNonFinite (juce::dsp::AudioBlock<float> block) noexcept
{
    constexpr float runawayMagnitude = 1.0e6f;

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* samples = block.getChannelPointer (ch);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
            samples[i] = FastMath::zeroUnlessWithin (samples[i], runawayMagnitude);
    }
}

void prepareRamp (juce::SmoothedValue<float>& ramp, double sampleRate, float seconds, float settledValue) noexcept
{
    ramp.reset (sampleRate, (double) seconds);
    settle (ramp, settledValue);
}

void PeakBallistics::prepare (double sampleRate, float attackMs, float releaseMs) noexcept
{
    // JUCE's coefficient: exp (-2 pi 1000 / (sampleRate x time in ms)), evaluated in this order.
    constexpr float instantMs = 1.0e-3f;
    const auto expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    // A coefficient of 0 makes the detector take each input level at once. At 48000 Hz, 10 ms
    // gives exp (-0.0131), about 0.987.
    const auto coefficient = [expFactor] (float ms)
    { return ms < instantMs ? 0.0f : (float) std::exp (expFactor / (double) ms); };
    attackCoeff = coefficient (attackMs);
    releaseCoeff = coefficient (releaseMs);
    reset();
}

void PeakBallistics::snapToZero() noexcept
{
    constexpr float snapLevel = 1.0e-8f;

    // The negated test also catches a NaN level, which would otherwise persist in the feedback.
    if (! (level < -snapLevel || level > snapLevel))
        level = 0.0f;
}

void RampCurve::prepare (double sampleRate, float seconds, size_t maximumBlock)
{
    values.assign (maximumBlock, 0.0f);
    prepareRamp (ramp, sampleRate, seconds, 0.0f);
    settledValue = 0.0f;
    moving = false;
    holdsSettledValue = true;
}

void RampCurve::advance (size_t numSamples) noexcept
{
    jassert (numSamples <= values.size());
    // Read before stepping, so a block in which the ramp ends still counts as moving.
    moving = ramp.isSmoothing();

    if (moving)
    {
        for (size_t i = 0; i < numSamples; ++i)
            values[i] = ramp.getNextValue();

        holdsSettledValue = false;
        return;
    }

    // Settled: the values are rewritten only when the settled value changes.
    if (! holdsSettledValue || settledValue != ramp.getTargetValue())
    {
        settledValue = ramp.getTargetValue();
        // Fills the whole buffer, not just numSamples, so a longer settled block later needs no
        // rewrite.
        std::fill (values.begin(), values.end(), settledValue);
        holdsSettledValue = true;
    }
}
