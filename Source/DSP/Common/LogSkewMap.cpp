/*
 * Interpolates geometrically between the two bounds after raising the clamped position to a power
 * that puts the halfway point on the middle value.
 */
#include "DSP/Common/LogSkewMap.h"

#include <algorithm>
#include <cmath>

float logSkewMap (float x, float lo, float mid, float hi) noexcept
{
    // Floors keep the logarithms finite and the bend well defined for degenerate ranges.
    const auto xClamped = std::clamp (x, 0.0f, 1.0f);
    const auto loSafe = std::max (lo, 0.025f);
    const auto hiSafe = std::max (hi, loSafe + 0.05f);
    const auto midSafe = mid < loSafe + 0.01f ? loSafe + 0.01f : std::min (mid, hiSafe - 0.01f);

    const auto ratio = hiSafe / loSafe;

    if (ratio <= 1.0001f)
        return loSafe;

    const auto midPosition = std::clamp (std::log (midSafe / loSafe) / std::log (ratio), 0.01f, 0.99f);
    // Solves 0.5^power = midPosition. For 20, 200 and 20000 the position is 1/3 and the power
    // about 1.585.
    auto power = std::log (midPosition) / std::log (0.5f);

    if (! std::isfinite (power) || power < 0.05f)
        power = 1.0f;

    return loSafe * std::pow (ratio, std::pow (xClamped, power));
}
