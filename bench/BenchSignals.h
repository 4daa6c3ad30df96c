#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <random>
#include <vector>

/** Input signals shared by the benchmarks. */
namespace BenchSignals
{
/** Picked notes: a new note every half second from a small riff, each a decaying harmonic series
    with a burst of pick noise, plus a faint hum. pitchScale detunes the riff and seed picks the pick
    noise, so that two calls with different values give the two sides of a stereo take. */
inline std::vector<float> guitarLikeSignal (double sampleRate, double seconds, double pitchScale = 1.0,
                                            unsigned seed = 42)
{
    const double riffHz[] = { 82.41, 110.0, 146.83, 98.0, 123.47, 164.81, 82.41, 196.0 };
    constexpr double noteSeconds = 0.5;
    std::vector<float> x ((size_t) (seconds * sampleRate));
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto t = (double) i / sampleRate;
        const auto note = (size_t) (t / noteSeconds);
        const auto tn = t - (double) note * noteSeconds;
        const auto hz = pitchScale * riffHz[note % std::size (riffHz)];
        double s = 0.0;

        for (int h = 1; h <= 10; ++h)
            s += std::exp (-tn * (2.0 + 1.2 * h)) * std::sin (juce::MathConstants<double>::twoPi * hz * h * tn) / h;

        const auto pick = tn < 0.003 ? 0.25 * (double) noise (rng) * (1.0 - tn / 0.003) : 0.0;
        const auto hum = 0.002 * std::sin (juce::MathConstants<double>::twoPi * 50.0 * t);
        x[i] = (float) (0.35 * s + pick + hum);
    }

    return x;
}
} // namespace BenchSignals
