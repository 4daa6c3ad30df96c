#pragma once

/** A second-order section in transposed direct form II with juce::dsp::IIR::Filter's operations
    in their order, inline, for the rack's per-sample loops. Its coefficients are normalised by a0.
    Plain data: safe on any thread that owns it. */
struct RackBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void setCoefficients (const float* normalised) noexcept
    {
        b0 = normalised[0];
        b1 = normalised[1];
        b2 = normalised[2];
        a1 = normalised[3];
        a2 = normalised[4];
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    /** Zeroes states within 1e-8 of zero, as JUCE's filters do after each block. */
    void snapToZero() noexcept
    {
        constexpr float snapLevel = 1.0e-8f;

        if (! (s1 < -snapLevel || s1 > snapLevel))
            s1 = 0.0f;

        if (! (s2 < -snapLevel || s2 > snapLevel))
            s2 = 0.0f;
    }
};
