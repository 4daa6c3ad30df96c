#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <cstddef>

namespace testTones
{
/** Amplitude of the hz component of x[0, length), Blackman-Harris windowed (a sine of amplitude a
    reads a, its neighbours more than four bins away are down by over 90 dB). */
inline double amplitude (const float* x, size_t length, double hz, double sampleRate)
{
    std::complex<double> sum;
    double windowSum = 0.0;

    for (size_t i = 0; i < length; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * (double) i / (double) (length - 1);
        const double w = 0.35875 - 0.48829 * std::cos (phase) + 0.14128 * std::cos (2.0 * phase) - 0.01168 * std::cos (3.0 * phase);
        sum += w * (double) x[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate);
        windowSum += w;
    }

    return windowSum > 0.0 ? 2.0 * std::abs (sum) / windowSum : 0.0;
}
} // namespace testTones
