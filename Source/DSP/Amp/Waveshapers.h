#pragma once

#include "DSP/Common/FastMath.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

/** The saturation curves of the amp engine. Each is a plain function of one sample with no state;
    the biased curves subtract their value at the bias point so that silence stays silence while the
    two half-waves saturate differently. */
namespace Waveshapers
{
/** Pade approximation of tanh: rises to exactly 1 with zero slope at u = 3, then grows towards u / 9. */
inline float pade (float u) noexcept
{
    const auto u2 = u * u;
    return u * (u2 + 27.0f) / (9.0f * u2 + 27.0f + 1.0e-6f);
}

/** Pade curve driven by s around a small positive bias, scaled back to about unity. */
inline float biasedPade (float x, float drive) noexcept
{
    constexpr float bias = 0.085f;
    constexpr float inputScale = 1.22f;
    constexpr float outputScale = 0.955f;
    return outputScale * (pade (inputScale * drive * (x + bias)) - pade (inputScale * drive * bias));
}

/** tanh driven by d around bias q. */
inline float biasedTanh (float x, float drive, float bias) noexcept
{
    return FastMath::tanh (drive * (x + bias)) - FastMath::tanh (drive * bias);
}

/** The EL84 power curve: a Pade stage into a slightly offset tanh. */
inline float el84 (float x, float drive) noexcept
{
    constexpr float offset = 0.05f;
    constexpr float inputScale = 1.12f;
    return FastMath::tanh (offset + pade (inputScale * drive * x)) - FastMath::tanh (offset);
}

/** Odd, non-monotonic cubic clamped to -1..1; folds back above about 3.95. */
inline float clippedCubic (float x) noexcept
{
    return FastMath::limitMagnitude (x + 0.6f * x * std::abs (x) - 0.2f * x * x * x, 1.0f);
}

/** sign(x) |x|^1.1, which sharpens the input of the third 7170 stage. */
inline float powerLaw (float x) noexcept
{
    const auto magnitude = std::abs (x);
    return std::copysign (magnitude * FastMath::pow (magnitude, 0.1f), x);
}

inline float biasedPadeDrive08 (float x) noexcept
{
    return biasedPade (x, 0.8f);
}
inline float biasedPadeDrive15 (float x) noexcept
{
    return biasedPade (x, 1.5f);
}
inline float biasedPadeDrive1 (float x) noexcept
{
    return biasedPade (x, 1.0f);
}
inline float masterTanh7170 (float x) noexcept
{
    return FastMath::tanh (1.1f * x);
}

/** A fixed curve as a type: juce::dsp::WaveShaper then inlines it, where a function pointer would
    cost a call per sample and stop the loop from vectorising. */
template <float (*curve) (float)>
struct Curve
{
    float operator() (float x) const noexcept { return curve (x); }
};

template <float (*curve) (float)>
using Shaper = juce::dsp::WaveShaper<float, Curve<curve>>;
} // namespace Waveshapers
