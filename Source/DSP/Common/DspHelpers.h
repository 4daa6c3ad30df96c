#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <vector>

/** Decibels as an amplitude, with -100 dB or less meaning silence. */
float decibelsToAmplitude (float decibels) noexcept;

/** exp(-1 / (seconds x sampleRate)): the one-pole coefficient of a time constant. The seconds are a
    single-precision constant multiplied in double precision, like every ramp length. */
float onePoleCoefficient (float seconds, double sampleRate) noexcept;

/** Zeroes every sample that is not finite or whose magnitude exceeds 1e6. */
void scrubNonFinite (juce::dsp::AudioBlock<float> block) noexcept;

/** Sets a linear ramp to floor(seconds x sampleRate) steps and settles it on a value. */
void prepareRamp (juce::SmoothedValue<float>& ramp, double sampleRate, float seconds, float settledValue) noexcept;

/** Crossfades from a to b by m in 0..1; exactly a at 0 and exactly b at 1, so that a fade that ends
    inside a block joins the settled path that follows without a rounding step. */
inline float crossfade (float a, float b, float m) noexcept
{
    return a * (1.0f - m) + b * m;
}

/** Moves a ramp on by a number of samples one step at a time and returns its value. Unlike
    SmoothedValue::skip, the result does not depend on how the samples are split into calls. */
inline float advance (juce::SmoothedValue<float>& ramp, size_t numSamples) noexcept
{
    if (! ramp.isSmoothing())
        return ramp.getTargetValue();

    for (size_t i = 1; i < numSamples; ++i)
        ramp.getNextValue();

    return numSamples > 0 ? ramp.getNextValue() : ramp.getCurrentValue();
}

/** The peak detector of juce::dsp::BallisticsFilter<float> (peak level, one channel), with its
    coefficients and its arithmetic, but inline and with its state in a register while it runs:
    JUCE's out-of-line call per sample cost more than the detector itself. */
class PeakBallistics
{
public:
    /** Times in milliseconds; below 1 microsecond a time is instantaneous, as in JUCE. */
    void prepare (double sampleRate, float attackMs, float releaseMs) noexcept;

    void reset() noexcept { level = 0.0f; }

    /** Writes the detected level of every input sample. */
    void process (const float* input, float* output, size_t numSamples) noexcept
    {
        auto y = level;

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto x = std::abs (input[i]);
            y = x + (x > y ? attackCoeff : releaseCoeff) * (y - x);
            output[i] = y;
        }

        level = y;
    }

    /** Sets a level within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

private:
    float attackCoeff = 0.0f, releaseCoeff = 0.0f;
    float level = 0.0f;
};

/** Settles a ramp on a value with no ramp in progress. */
inline void settle (juce::SmoothedValue<float>& ramp, float value) noexcept
{
    ramp.setCurrentAndTargetValue (value);
}

/** A linear ramp that starts settled: the first target after prepare or reset is taken at once,
    so that the first block starts on the snapshot's value; later targets are ramped to. */
class SettlingRamp : public juce::SmoothedValue<float>
{
public:
    /** Ramps to the value, or jumps to it on first use. */
    void follow (float value) noexcept
    {
        if (! ready)
        {
            setCurrentAndTargetValue (value);
            ready = true;
            return;
        }

        setTargetValue (value);
    }

    /** Makes the next follow jump again. */
    void forgetTarget() noexcept { ready = false; }

private:
    bool ready = false;
};

/** A linear ramp that writes its values for one block, so that several stages can read the same
    per-sample curve. Sized in prepare; advancing allocates nothing. */
class RampCurve
{
public:
    void setTarget (float value) noexcept { ramp.setTargetValue (value); }
    void settleAt (float value) noexcept { settle (ramp, value); }

    /** True while the ramp still moves, before the next advance. */
    bool isSmoothing() const noexcept { return ramp.isSmoothing(); }

    /** The value before the next advance. */
    float current() const noexcept { return ramp.getCurrentValue(); }

    /** True when the values of the last advanced block were not all the same settled value. */
    bool movedInBlock() const noexcept { return moving; }

    /** The value at sample i of the last advanced block. */
    float operator[] (size_t i) const noexcept { return values[i]; }

    /** The values of the last advanced block. */
    const float* data() const noexcept { return values.data(); }

    void prepare (double sampleRate, float seconds, size_t maximumBlock);

    /** Moves the ramp through numSamples samples and records their values. */
    void advance (size_t numSamples) noexcept;

private:
    juce::SmoothedValue<float> ramp;
    std::vector<float> values;
    float settledValue = 0.0f;
    bool moving = false;
    bool holdsSettledValue = false;
};
