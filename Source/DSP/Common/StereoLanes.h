#pragma once

#include <cstdint>
#include <limits>

/** Four-float vectors for running a stereo stage's two channels side by side in one SSE register
    (left in lane 0, right in lane 1, lanes 2 and 3 idle). Arithmetic on them is IEEE single
    precision lane by lane, in the order written, exactly as the scalar code would do it on each
    channel; comparisons give masks and select picks by mask, so branches per channel become exact
    blends. GCC's and Clang's vector extensions, no intrinsics: stateless, safe on any thread. */
namespace stereoLanes
{
using Lanes = float __attribute__ ((vector_size (16)));
using Mask = std::int32_t __attribute__ ((vector_size (16)));

inline Lanes pair (float left, float right) noexcept
{
    return Lanes { left, right, 0.0f, 0.0f };
}

inline Lanes broadcast (float x) noexcept
{
    return Lanes { x, x, x, x };
}

/** Lane by lane: m ? a : b. */
inline Lanes select (Mask m, Lanes a, Lanes b) noexcept
{
    return (Lanes) ((m & (Mask) a) | (~m & (Mask) b));
}

inline Lanes abs (Lanes x) noexcept
{
    return (Lanes) ((Mask) x & std::numeric_limits<std::int32_t>::max());
}

/** std::isfinite lane by lane. */
inline Mask isFinite (Lanes x) noexcept
{
    return abs (x) <= broadcast (std::numeric_limits<float>::max());
}

/** x where finite, else 0. */
inline Lanes finiteOrZero (Lanes x) noexcept
{
    return select (isFinite (x), x, broadcast (0.0f));
}

/** std::clamp (x, lo, hi) lane by lane, with its comparisons in its order. */
inline Lanes clamp (Lanes x, Lanes lo, Lanes hi) noexcept
{
    return select (x < lo, lo, select (hi < x, hi, x));
}

/** Lane 0 of a and lane 0 of b, then lane 1 of each, in lanes 0 .. 3. */
inline Lanes interleaveLow (Lanes a, Lanes b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 4, 1, 5);
}

/** Lanes 2 of a and b, then lanes 3 of each, in lanes 0 .. 3. */
inline Lanes interleaveHigh (Lanes a, Lanes b) noexcept
{
    return __builtin_shufflevector (a, b, 2, 6, 3, 7);
}

/** Lanes 0 and 1 of x, the idle lanes zero. */
inline Lanes lowPair (Lanes x) noexcept
{
    return __builtin_shufflevector (x, broadcast (0.0f), 0, 1, 4, 4);
}

/** Lanes 2 and 3 of x moved to lanes 0 and 1, the idle lanes zero. */
inline Lanes highPair (Lanes x) noexcept
{
    return __builtin_shufflevector (x, broadcast (0.0f), 2, 3, 4, 4);
}

/** Lanes 0 and 1 of a, then lanes 0 and 1 of b: two samples of a stereo pair in one vector. */
inline Lanes join (Lanes a, Lanes b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 1, 4, 5);
}

/** Transposes four rows of four, so that column j of the rows becomes vector j. */
inline void transpose (Lanes& row0, Lanes& row1, Lanes& row2, Lanes& row3) noexcept
{
    const auto low01 = interleaveLow (row0, row1), low23 = interleaveLow (row2, row3);
    const auto high01 = interleaveHigh (row0, row1), high23 = interleaveHigh (row2, row3);
    row0 = __builtin_shufflevector (low01, low23, 0, 1, 4, 5);
    row1 = __builtin_shufflevector (low01, low23, 2, 3, 6, 7);
    row2 = __builtin_shufflevector (high01, high23, 0, 1, 4, 5);
    row3 = __builtin_shufflevector (high01, high23, 2, 3, 6, 7);
}

/** std::min (a, b) lane by lane: (b < a) ? b : a. */
inline Lanes min (Lanes a, Lanes b) noexcept
{
    return select (b < a, b, a);
}
} // namespace stereoLanes
