#include "DSP/Post/OutputStage.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr float runawayLevel = 32.0f;
constexpr float holdLevel = 4.0f;
constexpr float releaseSeconds = 0.15f;
constexpr float fadeSeconds = 0.023f;
constexpr float smallestLevel = 1.0e-12f;

std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

float floatOf (std::uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}
} // namespace

void sanitiseBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples) noexcept
{
    const auto numChannels = juce::jmin (channels, buffer.getNumChannels());
    const auto numSamples = juce::jmin (samples, buffer.getNumSamples());

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch); // also marks the buffer as not cleared

        // On the bit patterns, so that the loop vectorises: a magnitude above 32's pattern is a
        // runaway, an infinity or a NaN; one above 4's is held at 4 with its sign. The same
        // results as the float comparisons, -0 and the limits themselves included.
        constexpr std::uint32_t signBit = 0x80000000u;
        const auto runawayBits = bitsOf (runawayLevel), holdBits = bitsOf (holdLevel);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto bits = bitsOf (data[i]);
            const auto magnitude = bits & ~signBit;
            const auto held = magnitude > holdBits ? ((bits & signBit) | holdBits) : bits;
            data[i] = floatOf (magnitude > runawayBits ? 0u : held);
        }
    }
}

void SafeLimiter::prepare (double sampleRate, int numOutputChannels, int maximumBlockSize, bool enabled)
{
    preparedSampleRate = sampleRate;
    gains.assign ((size_t) juce::jmax (2, numOutputChannels), 1.0f);
    release = std::exp (-1.0f / ((float) sampleRate * releaseSeconds));
    unityHolds = (1.0f - release) * 1.0f + release * 1.0f == 1.0f;
    fade.reset ((int) std::floor (sampleRate * (double) fadeSeconds));
    fade.setCurrentAndTargetValue (enabled ? 1.0f : 0.0f);
    fadeReady = true;
    dry.setSize (2, juce::jmax (1, maximumBlockSize), false, true, false);
}

void SafeLimiter::reset() noexcept
{
    gains.clear();
}

void SafeLimiter::applySafeLimiter (juce::AudioBuffer<float>& buffer, int channels, int samples) noexcept
{
    const auto numChannels = juce::jmin (channels, buffer.getNumChannels(), (int) gains.size());
    const auto numSamples = juce::jmin (samples, buffer.getNumSamples());
    const auto r = release;

    if (leavesBlockAlone (buffer, numChannels, numSamples))
        return;

    // One sample of one channel, carrying that channel's gain.
    const auto limit = [r] (float x, float& g) noexcept
    {
        if (! std::isfinite (x))
        {
            g = 1.0f;
            return 0.0f;
        }

        const auto y = juce::jlimit (-runawayLevel, runawayLevel, x);
        const auto a = std::abs (y);
        auto wanted = (a > threshold && a > smallestLevel) ? threshold / a : 1.0f;

        if (! std::isfinite (wanted))
            wanted = 1.0f;

        g = g > wanted ? wanted : (1.0f - r) * wanted + r * g;

        if (! std::isfinite (g))
            g = 1.0f;

        return juce::jlimit (-ceiling, ceiling, y * g);
    };

    if (numChannels == 2)
    {
        // Both channels in one loop, so that their gain recursions overlap.
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        auto gainLeft = gains[0], gainRight = gains[1];

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = limit (left[i], gainLeft);
            right[i] = limit (right[i], gainRight);
        }

        gains[0] = gainLeft;
        gains[1] = gainRight;
        return;
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        auto g = gains[(size_t) ch];

        for (int i = 0; i < numSamples; ++i)
            data[i] = limit (data[i], g);

        gains[(size_t) ch] = g;
    }
}

bool SafeLimiter::leavesBlockAlone (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) const noexcept
{
    // At unity gain a finite sample no louder than the threshold wants unity, the release keeps
    // unity where it is (checked in prepare), and the sample comes out times 1, within the
    // ceiling: unchanged. So a block of such samples needs no pass at all.
    if (! unityHolds)
        return false;

    for (int ch = 0; ch < numChannels; ++ch)
        if (gains[(size_t) ch] != 1.0f)
            return false;

    const auto thresholdBits = bitsOf (threshold);
    std::uint32_t loudest = 0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
            loudest = std::max (loudest, bitsOf (data[i]) & 0x7fffffffu);
    }

    return loudest <= thresholdBits;
}

void SafeLimiter::process (juce::AudioBuffer<float>& buffer, int channels, int samples, bool enabled) noexcept
{
    if (! fadeReady)
    {
        fade.reset ((int) std::floor (preparedSampleRate * (double) fadeSeconds));
        fade.setCurrentAndTargetValue (enabled ? 1.0f : 0.0f);
        fadeReady = true;
    }

    fade.setTargetValue (enabled ? 1.0f : 0.0f);
    crossfaded = false;

    const auto limitOrPass = [&]
    {
        if (fade.getTargetValue() > 0.5f)
            applySafeLimiter (buffer, channels, samples);
        else
            std::fill (gains.begin(), gains.end(), 1.0f);
    };

    if (! fade.isSmoothing())
    {
        limitOrPass();
        return;
    }

    if (channels > 2)
    {
        // No crossfade for surround outputs: the limiter switches at once.
        limitOrPass();
        fade.skip (samples);
        return;
    }

    const auto numChannels = juce::jmax (1, channels);
    const auto n = juce::jmin (samples, dry.getNumSamples());
    crossfaded = true;

    for (int ch = 0; ch < numChannels; ++ch)
        dry.copyFrom (ch, 0, buffer, ch, 0, n);

    applySafeLimiter (buffer, numChannels, n);

    for (int i = 0; i < n; ++i)
    {
        const auto f = fade.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto d = dry.getSample (ch, i);
            buffer.setSample (ch, i, d + (buffer.getSample (ch, i) - d) * f);
        }
    }
}
