#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/** Branch-free single-precision helpers for the per-sample loops of the amp engine. The compiler
    does not vectorise loops that compare floats (a comparison could trap) or that call the library's
    tanh, log2, exp2 or pow, so these work on bit patterns and polynomials instead. Accuracy is close
    to the last bit of a float where stated; none allocates or keeps state. */
namespace FastMath
{
inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

inline float floatOf (std::uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

constexpr std::uint32_t signBit = 0x80000000u;

/** Limits |x| to a positive limit, keeping the sign; a NaN becomes +-limit. */
inline float limitMagnitude (float x, float limit) noexcept
{
    const auto bits = bitsOf (x);
    const auto magnitude = bits & ~signBit;
    const auto limitBits = bitsOf (limit);
    return floatOf ((magnitude < limitBits ? magnitude : limitBits) | (bits & signBit));
}

/** x, or 0 when x is not finite or |x| exceeds a positive limit. */
inline float zeroUnlessWithin (float x, float limit) noexcept
{
    return (bitsOf (x) & ~signBit) <= bitsOf (limit) ? x : 0.0f;
}

/** x when |x| exceeds a positive limit (infinities included), else 0; a NaN gives 0. */
inline float zeroUnlessAbove (float x, float limit) noexcept
{
    constexpr std::uint32_t infinityBits = 0x7f800000u;
    const auto magnitude = bitsOf (x) & ~signBit;
    const auto keep = 0u - (std::uint32_t) ((magnitude > bitsOf (limit)) & (magnitude <= infinityBits));
    return floatOf (bitsOf (x) & keep);
}

/** max (x, 0) for a finite x; -0 gives +0. */
inline float positivePart (float x) noexcept
{
    // The sign spread over every bit masks a negative value away without a conditional.
    const auto bits = bitsOf (x);
    const auto negative = (std::uint32_t) ((std::int32_t) bits >> 31);
    return floatOf (bits & ~negative);
}

/** value where a < b, else 0, for two non-negative finite a and b. The choice is a bit mask rather
    than a conditional, which the compiler would not vectorise. */
inline float keepWhereLess (float a, float b, float value) noexcept
{
    const auto keep = 0u - (std::uint32_t) (bitsOf (a) < bitsOf (b));
    return floatOf (bitsOf (value) & keep);
}

/** tanh as an odd rational function, fitted by tools/fit_tanh_rational.py: within 4e-7 of tanh
    everywhere, a few units in the last place of a float. */
inline float tanh (float x) noexcept
{
    constexpr float roundsToOne = 9.0f; // beyond 9, tanh is 1 in single precision
    x = limitMagnitude (x, roundsToOne);
    const auto x2 = x * x;
    const auto numerator =
        x * (0.99999999926903483f +
             x2 * (0.13104083122640269f +
                   x2 * (0.0031263564649152221f +
                         x2 * (1.1388038183419982e-5f +
                               x2 * (-2.117012775027066e-8f +
                                     x2 * (5.7311389679110929e-11f + x2 * -9.6478941295805992e-14f))))));
    const auto denominator =
        1.0f + x2 * (0.46437414726797116f + x2 * (0.024584441815450504f + x2 * 0.00025787309073995644f));
    return numerator / denominator;
}

/** log2 of a positive x, within about 3e-7: the exponent plus an atanh series of the mantissa
    taken between sqrt(1/2) and sqrt(2). 0 gives -127. */
inline float log2 (float x) noexcept
{
    constexpr std::uint32_t rootHalfBits = 0x3f3504f3u; // sqrt(1/2)
    constexpr std::uint32_t mantissaMask = 0x007fffffu;
    constexpr float twoOverLn2 = 2.8853900817779268f;

    // Offsetting by sqrt(1/2) before splitting puts the mantissa in [sqrt(1/2), sqrt(2)); the
    // sign bit is moved out of the way so that the shift stays unsigned.
    const auto t = bitsOf (x) - rootHalfBits;
    const auto exponent = (std::int32_t) ((t + signBit) >> 23) - 256;
    const auto mantissa = floatOf ((t & mantissaMask) + rootHalfBits);
    const auto s = (mantissa - 1.0f) / (mantissa + 1.0f);
    const auto s2 = s * s;
    const auto series = s * (1.0f + s2 * (1.0f / 3.0f + s2 * (1.0f / 5.0f + s2 * (1.0f / 7.0f + s2 * (1.0f / 9.0f)))));
    return (float) exponent + twoOverLn2 * series;
}

/** 2^y for y limited to -126..126, within about 2e-7 relative: the Taylor series of 2^f for the
    fraction f in [-0.5, 0.5] scaled by 2^n through the exponent bits. */
inline float exp2 (float y) noexcept
{
    constexpr float largestExponent = 126.0f;
    constexpr float roundingShifter = 12582912.0f; // 1.5 x 2^23: adding it rounds to an integer
    y = limitMagnitude (y, largestExponent);
    const auto n = (y + roundingShifter) - roundingShifter;
    const auto f = y - n;
    const auto p =
        1.0f +
        f * (0.69314718055994531f +
             f * (0.24022650695910071f +
                  f * (0.055504108664821580f + f * (0.0096181291076284772f +
                                                    f * (0.0013333558146428443f +
                                                         f * (1.5403530393381610e-4f + f * 1.5252733804059841e-5f))))));
    return p * floatOf ((std::uint32_t) ((std::int32_t) n + 127) << 23);
}

/** x^p for a positive x (0 gives a value below 1e-37 for positive p). */
inline float pow (float x, float p) noexcept
{
    return FastMath::exp2 (p * FastMath::log2 (x));
}
} // namespace FastMath
