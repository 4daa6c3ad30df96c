#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

/** The reverb's short delay lines (predelay, shimmer grains): the read and write arithmetic of
    juce::dsp::DelayLine with Linear or Lagrange3rd interpolation, sample for sample, but wrapping
    its positions by comparison instead of a division per sample, and able to move the read
    position without interpolating a value nobody uses.

    Thread contract: owned by one reverb module, audio thread only; prepare allocates. */
template <bool lagrange>
class ReverbRackDelayLine
{
public:
    /** Longest delay a read may ask for; takes effect at the next prepare. */
    void setMaximumDelayInSamples (int maxDelay) noexcept { totalSize = std::max (4, maxDelay + 1); }

    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    /** Allocates and clears the lines. */
    void prepare (int numChannels)
    {
        samples.assign ((size_t) (std::max (0, numChannels) * totalSize), 0.0f);
        writePos.assign ((size_t) std::max (0, numChannels), 0);
        readPos.assign ((size_t) std::max (0, numChannels), 0);
    }

    void reset() noexcept
    {
        std::fill (samples.begin(), samples.end(), 0.0f);
        std::fill (writePos.begin(), writePos.end(), 0);
        std::fill (readPos.begin(), readPos.end(), 0);
    }

    void push (int channel, float x) noexcept
    {
        auto& w = writePos[(size_t) channel];
        samples[(size_t) (channel * totalSize + w)] = x;
        w = w == 0 ? totalSize - 1 : w - 1;
    }

    /** The interpolated sample delaySamples behind the read position (limited to 0 .. maximum). */
    float read (int channel, float delaySamples) const noexcept
    {
        const auto delay = std::clamp (delaySamples, 0.0f, (float) getMaximumDelayInSamples());
        auto whole = (int) std::floor (delay);
        auto fraction = delay - (float) whole;

        if constexpr (lagrange)
        {
            // The third-order read is centred: it starts one sample earlier.
            if (whole >= 1)
            {
                fraction++;
                whole--;
            }
        }

        const auto* line = samples.data() + channel * totalSize;
        const auto wrap = [this] (int index) { return index >= totalSize ? index - totalSize : index; };
        const auto i1 = wrap (readPos[(size_t) channel] + whole);
        const auto i2 = wrap (i1 + 1);

        if constexpr (lagrange)
        {
            const auto i3 = wrap (i2 + 1);
            const auto i4 = wrap (i3 + 1);
            const auto d1 = fraction - 1.f;
            const auto d2 = fraction - 2.f;
            const auto d3 = fraction - 3.f;
            const auto c1 = -d1 * d2 * d3 / 6.f;
            const auto c2 = d2 * d3 * 0.5f;
            const auto c3 = -d1 * d3 * 0.5f;
            const auto c4 = d1 * d2 / 6.f;
            return line[i1] * c1 + fraction * (line[i2] * c2 + line[i3] * c3 + line[i4] * c4);
        }
        else
        {
            return line[i1] + fraction * (line[i2] - line[i1]);
        }
    }

    /** Moves the read position on by one sample. */
    void advance (int channel) noexcept
    {
        auto& r = readPos[(size_t) channel];
        r = r == 0 ? totalSize - 1 : r - 1;
    }

private:
    int totalSize = 4;
    std::vector<float> samples;
    std::vector<int> writePos, readPos;
};
