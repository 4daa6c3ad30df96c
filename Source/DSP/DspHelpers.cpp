/*
 * Level and smoothing helpers shared by the processing stages, plus a ramp rendered into an array
 * once per block. RampCurve::prepare sizes that array, so it must run before advance, whose block
 * may not be longer.
 */
#include "DspHelpers.h"

#include "FastMath.h"

float decibelsToAmplitude (float decibels) noexcept
{
    constexpr float silenceDb = -100.0f;
    return decibels <= silenceDb ? 0.0f : std::pow (10.0f, decibels * 0.05f);
}

float onePoleCoefficient (float seconds, double sampleRate) noexcept
{
    // The factor decays to 1/e after the given time: 0.01 s at 48000 Hz gives exp (-1 / 480),
    // about 0.9979.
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
    moving = ramp.isSmoothing();

    if (moving)
    {
        for (size_t i = 0; i < numSamples; ++i)
            values[i] = ramp.getNextValue();

        // Cleared even if the ramp ends inside this block, so the next call replaces the leftover
        // ramp values.
        holdsSettledValue = false;
        return;
    }

    // Settled: the values are rewritten only when the settled value changes.
    if (! holdsSettledValue || settledValue != ramp.getTargetValue())
    {
        settledValue = ramp.getTargetValue();
        // Fills the whole array, not just numSamples, so a longer settled block later needs no
        // rewrite.
        std::fill (values.begin(), values.end(), settledValue);
        holdsSettledValue = true;
    }
}
