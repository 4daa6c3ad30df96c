/*
 * Guards the output level in two ways: a stateless clean-up of the buffer and a limiter with one
 * gain per channel. The limiter's process follows the switch through a short fade: settled, it
 * limits or passes the block; during the fade, it mixes an unlimited copy with the limited signal.
 * The channel gains and the fade carry over from block to block, and prepare sizes both the gains
 * and the copy.
 */
#include "OutputStage.h"

namespace
{
constexpr float runawayLevel = 32.0f;
constexpr float holdLevel = 4.0f;
constexpr float releaseSeconds = 0.15f;
constexpr float fadeSeconds = 0.023f;
constexpr float smallestLevel = 1.0e-12f;
} // namespace

void sanitiseBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples) noexcept
{
    const auto numChannels = juce::jmin (channels, buffer.getNumChannels());
    const auto numSamples = juce::jmin (samples, buffer.getNumSamples());

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch); // also marks the buffer as not cleared

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = data[i];
            // Runaways are silenced rather than held: 40 becomes 0, while 10 becomes 4 and -5
            // becomes -4.
            data[i] = (! std::isfinite (x) || std::abs (x) > runawayLevel) ? 0.0f : juce::jlimit (-holdLevel, holdLevel, x);
        }
    }
}

void SafeLimiter::prepare (double sampleRate, int numOutputChannels, int maximumBlockSize, bool enabled)
{
    preparedSampleRate = sampleRate;
    gains.assign ((size_t) juce::jmax (2, numOutputChannels), 1.0f);
    // The share of the old gain kept per sample: at 48000 Hz, exp (-1 / 7200), about 0.99986.
    release = std::exp (-1.0f / ((float) sampleRate * releaseSeconds));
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

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        auto g = gains[(size_t) ch];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = data[i];

            if (! std::isfinite (x))
            {
                data[i] = 0.0f;
                g = 1.0f;
                continue;
            }

            const auto y = juce::jlimit (-runawayLevel, runawayLevel, x);
            const auto a = std::abs (y);
            // The gain that brings this sample down to the threshold: a sample at twice the
            // threshold wants 0.5. The smallestLevel test keeps the division away from zero.
            auto wanted = (a > threshold && a > smallestLevel) ? threshold / a : 1.0f;

            if (! std::isfinite (wanted))
                wanted = 1.0f;

            // A lower wanted gain is taken at once, so the peak itself is already reduced; a
            // higher one is approached gradually. Since g never overshoots wanted beyond rounding,
            // the clamp below is a last bound.
            g = g > wanted ? wanted : (1.0f - release) * wanted + release * g;

            if (! std::isfinite (g))
                g = 1.0f;

            data[i] = juce::jlimit (-ceiling, ceiling, y * g);
        }

        gains[(size_t) ch] = g;
    }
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

    const auto limitOrPass = [&]
    {
        // Judged by the target, not the current fade value. While off, the gains return to 1 so
        // that limiting later starts from unity.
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

    for (int ch = 0; ch < numChannels; ++ch)
        dry.copyFrom (ch, 0, buffer, ch, 0, n);

    applySafeLimiter (buffer, numChannels, n);

    for (int i = 0; i < n; ++i)
    {
        const auto f = fade.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto d = dry.getSample (ch, i);
            // At f = 0 this is the unlimited sample, at f = 1 the limited one: 2.0 and 1.0 at f =
            // 0.25 give 1.75.
            buffer.setSample (ch, i, d + (buffer.getSample (ch, i) - d) * f);
        }
    }
}
