#pragma once

#include <cmath>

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

/** A non-finite value becomes 0; any other is limited to the store range. */
inline float sanitise (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;

    return clampTo (x, -storeLimit, storeLimit);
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
    const auto start = std::isfinite (state) ? state : 0.0f;
    const auto y = start + coefficient * (sanitise (x) - start);
    state = flush (sanitise (y));
    return state;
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
    if (! std::isfinite (state.lastInput))
        state.lastInput = 0.0f;

    if (! std::isfinite (state.lastOutput))
        state.lastOutput = 0.0f;

    const auto xs = sanitise (x);
    const auto r = sanitise (xs - state.lastInput + dcBlockerPole * state.lastOutput);
    state.lastInput = xs;
    state.lastOutput = flush (r);
    return r;
}
} // namespace reverbPrimitives
