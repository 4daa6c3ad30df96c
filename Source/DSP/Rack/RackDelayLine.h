#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

/** A mono delay line for the rack's delay paths: a ring read relative to the next write, wrapped
    with a compare instead of a division. Its Lagrange and linear reads are the same third-order
    and first-order interpolations as juce::dsp::DelayLine's.

    Thread contract: prepare allocates (host thread); everything else is audio-thread, lock- and
    allocation-free. */
class RackDelayLine
{
public:
    /** Sizes the ring for reads up to maximumDelay samples (plus the interpolators' reach) and
        clears it. */
    void prepare (int maximumDelay)
    {
        maximumDelaySamples = std::max (0, maximumDelay);
        size = maximumDelaySamples + interpolatorReach + 1;
        buffer.assign ((size_t) size, 0.0f);
        writeIndex = 0;
    }

    void reset() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writeIndex = 0;
    }

    int getMaximumDelay() const noexcept { return maximumDelaySamples; }

    void push (float x) noexcept
    {
        buffer[(size_t) writeIndex] = x;

        if (++writeIndex == size)
            writeIndex = 0;
    }

    /** The signal delaySamples before the next push (>= 1, so truncation is floor), third-order
        Lagrange. */
    float readLagrange (float delaySamples) const noexcept
    {
        auto whole = (int) delaySamples;
        auto frac = delaySamples - (float) whole;

        if (whole >= 1)
        {
            frac += 1.0f;
            --whole;
        }

        float v1, v2, v3, v4;
        lagrangeTaps (whole, v1, v2, v3, v4);
        return lagrange (frac, v1, v2, v3, v4);
    }

    /** The four samples a Lagrange read uses, starting whole samples before the next push
        (readLagrange's whole part after its shift by one). */
    void lagrangeTaps (int whole, float& v1, float& v2, float& v3, float& v4) const noexcept
    {
        const auto base = writeIndex - whole;

        if (base >= 3)
        {
            const auto* p = buffer.data() + base;
            v1 = p[0];
            v2 = p[-1];
            v3 = p[-2];
            v4 = p[-3];
        }
        else
        {
            v1 = at (base);
            v2 = at (base - 1);
            v3 = at (base - 2);
            v4 = at (base - 3);
        }
    }

    /** The third-order Lagrange interpolation of four taps at a fraction in [1, 2), for a float or
        for a vector of them. */
    template <typename Value>
    static Value lagrange (Value frac, Value v1, Value v2, Value v3, Value v4) noexcept
    {
        const Value d1 = frac - 1.0f;
        const Value d2 = frac - 2.0f;
        const Value d3 = frac - 3.0f;
        const Value c1 = -d1 * d2 * d3 / 6.0f;
        const Value c2 = d2 * d3 * 0.5f;
        const Value c3 = -d1 * d3 * 0.5f;
        const Value c4 = d1 * d2 / 6.0f;

        return v1 * c1 + frac * (v2 * c2 + v3 * c3 + v4 * c4);
    }

    /** The signal delaySamples before the next push (>= 1), linear interpolation. */
    float readLinear (float delaySamples) const noexcept
    {
        const auto whole = (int) delaySamples;
        return readLinear (whole, delaySamples - (float) whole);
    }

    /** readLinear of a delay split beforehand into its whole part and its fraction. */
    float readLinear (int whole, float frac) const noexcept
    {
        const auto base = writeIndex - whole;
        const auto v1 = at (base);
        const auto v2 = at (base - 1);
        return v1 + frac * (v2 - v1);
    }

    /** The taps of lagrangeTaps as one vector, oldest first: { v4, v3, v2, v1 }. */
    template <typename Vector>
    Vector lagrangeTapsOldestFirst (int whole) const noexcept
    {
        static_assert (sizeof (Vector) == 4 * sizeof (float));
        const auto base = writeIndex - whole;
        Vector taps;

        if (base >= 3)
        {
            std::memcpy (&taps, buffer.data() + base - 3, sizeof (taps));
        }
        else
        {
            const float v[4] { at (base - 3), at (base - 2), at (base - 1), at (base) };
            std::memcpy (&taps, v, sizeof (taps));
        }

        return taps;
    }

private:
    static constexpr int interpolatorReach = 4;

    /** Index into the ring for any i in [-size, size). */
    float at (int i) const noexcept { return buffer[(size_t) (i < 0 ? i + size : i)]; }

    std::vector<float> buffer;
    int size = 1;
    int writeIndex = 0;
    int maximumDelaySamples = 0;
};
