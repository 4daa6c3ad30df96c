#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

/** Small ramp and rounding helpers shared by the rack's modules. Stateless: safe on any thread. */
namespace rackRamp
{
using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/** Time constants are single-precision literals multiplied in double: 0.01 s is 440 samples at
    44.1 kHz, not 441. */
inline double secondsToSamples (double sampleRate, float seconds) noexcept
{
    return sampleRate * (double) seconds;
}

/** floor (sampleRate x seconds): the number of steps of a linear ramp. */
inline int rampSteps (double sampleRate, float seconds) noexcept
{
    return std::max (0, (int) std::floor (secondsToSamples (sampleRate, seconds)));
}

/** Nearest integer, halves away from zero. */
inline int roundAway (double x) noexcept
{
    return (int) std::lround (x);
}

/** max (1, round (sampleRate x seconds)): a counter length that never collapses to zero. */
inline int counterLength (double sampleRate, float seconds) noexcept
{
    return std::max (1, roundAway (secondsToSamples (sampleRate, seconds)));
}

/** Gives the smoother a ramp of floor (sampleRate x seconds) steps and parks it at value. */
inline void prepareSmoother (Smoother& smoother, double sampleRate, float seconds, float value) noexcept
{
    smoother.reset (rampSteps (sampleRate, seconds));
    smoother.setCurrentAndTargetValue (value);
}

/** Sets a parameter target; a non-finite value is ignored, so NaN never reaches a smoother. */
inline void setFiniteTarget (Smoother& smoother, float value) noexcept
{
    if (std::isfinite (value))
        smoother.setTargetValue (value);
}

/** The first and last sample value of a smoother over one block; samples in between are
    interpolated linearly at t = i / (n - 1). */
struct BlockRamp
{
    float first = 0.0f;
    float last = 0.0f;

    float at (float t) const noexcept { return first + (last - first) * t; }
    float average() const noexcept { return 0.5f * (first + last); }
    bool isFlat() const noexcept { return first == last; }
};

/** Advances the smoother by n samples: one step for the first sample, n - 2 skipped, one step for
    the last sample. */
inline BlockRamp takeBlockRamp (Smoother& smoother, int n) noexcept
{
    BlockRamp ramp;
    ramp.first = smoother.getNextValue();

    if (n > 1)
    {
        smoother.skip (n - 2);
        ramp.last = smoother.getNextValue();
    }
    else
    {
        ramp.last = ramp.first;
    }

    return ramp;
}

/** Interpolation position of sample i in a block of n samples. */
inline float blockPosition (int i, int n) noexcept
{
    return n > 1 ? (float) i / (float) (n - 1) : 0.0f;
}
} // namespace rackRamp
