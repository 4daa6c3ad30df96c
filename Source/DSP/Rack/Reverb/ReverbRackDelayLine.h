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

    /** Where and how a read at one delay interpolates; a delay held over a block needs it once. */
    struct Tap
    {
        int whole = 0;
        float fraction = 0.0f;
        float c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f; // Lagrange weights (unused by linear reads)
    };

    /** The tap of a read delaySamples behind the read position (limited to 0 .. maximum). */
    Tap tapFor (float delaySamples) const noexcept
    {
        const auto delay = std::clamp (delaySamples, 0.0f, (float) getMaximumDelayInSamples());
        Tap tap;
        tap.whole = (int) std::floor (delay);
        tap.fraction = delay - (float) tap.whole;

        if constexpr (lagrange)
        {
            // The third-order read is centred: it starts one sample earlier.
            if (tap.whole >= 1)
            {
                tap.fraction++;
                tap.whole--;
            }

            const auto d1 = tap.fraction - 1.f;
            const auto d2 = tap.fraction - 2.f;
            const auto d3 = tap.fraction - 3.f;
            tap.c1 = -d1 * d2 * d3 / 6.f;
            tap.c2 = d2 * d3 * 0.5f;
            tap.c3 = -d1 * d3 * 0.5f;
            tap.c4 = d1 * d2 / 6.f;
        }

        return tap;
    }

    float read (int channel, const Tap& tap) const noexcept
    {
        const auto* line = samples.data() + channel * totalSize;
        const auto wrap = [this] (int index) { return index >= totalSize ? index - totalSize : index; };
        const auto i1 = wrap (readPos[(size_t) channel] + tap.whole);
        const auto i2 = wrap (i1 + 1);

        if constexpr (lagrange)
        {
            const auto i3 = wrap (i2 + 1);
            const auto i4 = wrap (i3 + 1);
            return line[i1] * tap.c1 + tap.fraction * (line[i2] * tap.c2 + line[i3] * tap.c3 + line[i4] * tap.c4);
        }
        else
        {
            return line[i1] + tap.fraction * (line[i2] - line[i1]);
        }
    }

    /** The interpolated sample delaySamples behind the read position (limited to 0 .. maximum). */
    float read (int channel, float delaySamples) const noexcept
    {
        return read (channel, tapFor (delaySamples));
    }

    /** Moves the read position on by one sample. */
    void advance (int channel) noexcept
    {
        auto& r = readPos[(size_t) channel];
        r = r == 0 ? totalSize - 1 : r - 1;
    }

    const float* getChannelData (int channel) const noexcept { return samples.data() + channel * totalSize; }
    int getReadPosition (int channel) const noexcept { return readPos[(size_t) channel]; }

    void advance (int channel, int count) noexcept
    {
        auto& r = readPos[(size_t) channel];
        r = wrapDown (r, count);
    }

    /** True when count rounds of read, advance and push would read only samples pushed before the
        first round: the read and write positions move together, as they do when every round
        advances and pushes once, and the tap lies at least count samples behind them. Then
        readBlock followed by pushBlock gives those rounds' reads. */
    bool readsOnlyEarlierPushes (int channel, const Tap& tap, int count) const noexcept
    {
        return readPos[(size_t) channel] == writePos[(size_t) channel] && tap.whole >= count && count + 4 <= totalSize;
    }

    /** The reads of count rounds at one tap, without moving the read position. gather holds
        count + 3 samples. */
    void readBlock (int channel, const Tap& tap, float* out, int count, float* gather) const noexcept
    {
        const auto* line = samples.data() + channel * totalSize;
        constexpr int neighbours = lagrange ? 3 : 1;
        const auto first = wrapDown (wrapUp (readPos[(size_t) channel], tap.whole), count - 1);
        const auto span = count + neighbours;
        const auto head = std::min (span, totalSize - first);
        std::copy (line + first, line + first + head, gather);
        std::copy (line, line + (span - head), gather + head);

        // Round k reads from the sample count - 1 - k places into the gathered run.
        for (int k = 0; k < count; ++k)
        {
            const auto* g = gather + (count - 1 - k);

            if constexpr (lagrange)
                out[k] = g[0] * tap.c1 + tap.fraction * (g[1] * tap.c2 + g[2] * tap.c3 + g[3] * tap.c4);
            else
                out[k] = g[0] + tap.fraction * (g[1] - g[0]);
        }
    }

    /** count pushes in a row. */
    void pushBlock (int channel, const float* x, int count) noexcept
    {
        auto* line = samples.data() + channel * totalSize;
        auto& w = writePos[(size_t) channel];

        for (int k = 0; k < count; ++k)
        {
            line[w] = x[k];
            w = w == 0 ? totalSize - 1 : w - 1;
        }
    }

private:
    int wrapUp (int position, int steps) const noexcept { return (position + steps) % totalSize; }
    int wrapDown (int position, int steps) const noexcept { return ((position - steps) % totalSize + totalSize) % totalSize; }

    int totalSize = 4;
    std::vector<float> samples;
    std::vector<int> writePos, readPos;
};
