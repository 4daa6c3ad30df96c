#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define REVERB_PRIMITIVES_USE_SSE 1
#else
 #define REVERB_PRIMITIVES_USE_SSE 0
#endif

/** The guards every value of the reverb tank passes before it is stored. Stateless, inline, safe on
    the audio thread. None of them may be simplified by the compiler: the project never builds with
    -ffast-math. */
namespace reverbPrimitives
{
/** Limit of anything stored in a line or a filter state. */
inline constexpr float storeLimit = 8.0f;

/** Where the soft knee starts bending, and the hard limit in front of it. */
inline constexpr float kneeStart = 1.5f;
inline constexpr float kneeLimit = 6.0f;
inline constexpr float kneeBend = 0.35f;

/** Adding and removing this offset rounds magnitudes below about 3.7e-9 to exactly 0, so filter
    states never linger in the denormal range. */
inline constexpr float flushOffset = 0.1f;

/** Limits x to lo .. hi (lo <= hi) and passes a NaN through, so that broken targets stay visible
    to the sanitising steps instead of turning into a plausible limit. Written as two selections
    that map onto single min/max instructions. */
inline float clampTo (float x, float lo, float hi) noexcept
{
    const auto limited = hi < x ? hi : x;
    return lo > limited ? lo : limited;
}

/** x when it is finite, else 0. */
inline float finiteOrZero (float x) noexcept
{
#if REVERB_PRIMITIVES_USE_SSE
    // Branch-free: the ordered comparison |x| <= FLT_MAX fails for infinities and NaN alike.
    const auto v = _mm_set_ss (x);
    const auto magnitude = _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
    const auto finite = _mm_cmple_ss (magnitude, _mm_set_ss (std::numeric_limits<float>::max()));
    return _mm_cvtss_f32 (_mm_and_ps (v, finite));
#else
    return std::isfinite (x) ? x : 0.0f;
#endif
}

/** A non-finite value becomes 0; any other is limited to the store range. */
inline float sanitise (float x) noexcept
{
#if REVERB_PRIMITIVES_USE_SSE
    const auto v = _mm_set_ss (x);
    const auto magnitude = _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
    const auto finite = _mm_cmple_ss (magnitude, _mm_set_ss (std::numeric_limits<float>::max()));
    const auto limited = _mm_min_ss (_mm_max_ss (v, _mm_set_ss (-storeLimit)), _mm_set_ss (storeLimit));
    return _mm_cvtss_f32 (_mm_and_ps (limited, finite));
#else
    if (! std::isfinite (x))
        return 0.0f;

    return std::min (std::max (x, -storeLimit), storeLimit); // x is finite: single min/max steps
#endif
}

inline float flush (float x) noexcept
{
    return (x + flushOffset) - flushOffset;
}

inline float softKnee (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;

    x = clampTo (x, -kneeLimit, kneeLimit);
    const auto magnitude = std::abs (x);

    if (magnitude <= kneeStart)
        return x;

    const auto excess = magnitude - kneeStart;
    return std::copysign (kneeStart + excess / (1.0f + kneeBend * excess), x);
}

/** One-pole lowpass whose state is sanitised and flushed after every step. */
inline float onePoleLowpass (float& state, float x, float coefficient) noexcept
{
    const auto start = finiteOrZero (state);
    const auto y = start + coefficient * (sanitise (x) - start);
    state = flush (sanitise (y));
    return state;
}

/** sin (x) for the small arguments of the modulators and grain windows (below a few hundred): a
    reduction by multiples of pi in two parts, then the odd Taylor series to x^13, whose remainder
    on -pi/2 .. pi/2 is below a float's resolution. It differs from the C library's sinf by less
    than 1.2e-7 (one step of a float near 1) and costs a seventh of it. */
inline float sine (float x) noexcept
{
    constexpr float inversePi = 0.31830987f;
    constexpr float piHigh = 3.140625f; // few mantissa bits: k x piHigh is exact
    constexpr float piLow = 0.00096765358f;
    constexpr float roundingShift = 12582912.0f; // 1.5 x 2^23: adding it rounds to a whole number, halves to even
    const auto k = (x * inversePi + roundingShift) - roundingShift;
    const auto r = (x - k * piHigh) - k * piLow;
    const auto r2 = r * r;
    auto p = 1.6059044e-10f;
    p = p * r2 - 2.5052108e-8f;
    p = p * r2 + 2.7557319e-6f;
    p = p * r2 - 1.9841270e-4f;
    p = p * r2 + 8.3333338e-3f;
    p = p * r2 - 0.16666667f;
    const auto s = r + r * r2 * p;
    return ((long) k & 1) != 0 ? -s : s;
}

/** DC blocker: previous input and previous output, each reset to 0 when not finite. */
struct DcBlockerState
{
    float lastInput = 0.0f;
    float lastOutput = 0.0f;
};

inline constexpr float dcBlockerPole = 0.9997f;

inline float dcBlock (DcBlockerState& state, float x) noexcept
{
    const auto lastInput = finiteOrZero (state.lastInput);
    const auto lastOutput = finiteOrZero (state.lastOutput);
    const auto xs = sanitise (x);
    const auto r = sanitise (xs - lastInput + dcBlockerPole * lastOutput);
    state.lastInput = xs;
    state.lastOutput = flush (r);
    return r;
}
} // namespace reverbPrimitives
