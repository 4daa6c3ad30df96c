#pragma once

#include "DSP/Rack/RackRamp.h"
#include "DSP/Rack/Reverb/ReverbRackSimd.h"

/** The reverb module's per-sample loops around the tank, four samples at a time where SSE2 is
    there: each computes what the module's sample loop computes, with the same operations in the
    same order, and finishes a block's last samples one by one, never reading past them.
    Stateless apart from the arguments; safe on the audio thread. */
namespace reverbBlockOps
{
using reverbPrimitives::clampTo;
using reverbPrimitives::finiteOrZero;

/** ramp.at ((offset + i) / (length - 1)) for the n samples of a piece that starts offset samples
    into a ramp of length samples (by default the piece is the whole ramp), limited to 0 .. 1 when
    asked. */
inline void rampValues (const rackRamp::BlockRamp& ramp, int n, bool toUnit, float* out, int offset = 0, int length = -1) noexcept
{
    if (length < 0)
        length = n;

    const auto span = (float) (length - 1);
    const auto rise = ramp.last - ramp.first;
    int i = 0;

#if REVERB_PRIMITIVES_USE_SSE
    using namespace reverbSimd;

    if (length > 1)
    {
        for (; i + 4 <= n; i += 4)
        {
            const auto t = _mm_div_ps (_mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (offset + i), _mm_set_epi32 (3, 2, 1, 0))),
                                       splat (span));
            const auto v = add (splat (ramp.first), mul (splat (rise), t));
            store (out + i, toUnit ? reverbSimd::clampTo (v, _mm_setzero_ps(), splat (1.0f)) : v);
        }
    }
#endif

    for (; i < n; ++i)
    {
        const auto v = ramp.first + rise * (length > 1 ? (float) (offset + i) / span : 0.0f);
        out[i] = toUnit ? clampTo (v, 0.0f, 1.0f) : v;
    }
}

/** dry = in (0 when not finite), feed = gain x dry. */
inline void takeFinite (const float* in, const float* gains, float* dry, float* feed, int n) noexcept
{
    int i = 0;

#if REVERB_PRIMITIVES_USE_SSE
    using namespace reverbSimd;

    for (; i + 4 <= n; i += 4)
    {
        const auto x = load (in + i);
        const auto finite = _mm_and_ps (x, finiteMask (x));
        store (dry + i, finite);
        store (feed + i, mul (load (gains + i), finite));
    }
#endif

    for (; i < n; ++i)
    {
        dry[i] = finiteOrZero (in[i]);
        feed[i] = gains[i] * dry[i];
    }
}

/** out = a + amount x b. */
inline void crossFeed (const float* a, const float* b, float amount, float* out, int n) noexcept
{
    int i = 0;

#if REVERB_PRIMITIVES_USE_SSE
    using namespace reverbSimd;

    for (; i + 4 <= n; i += 4)
        store (out + i, add (load (a + i), mul (splat (amount), load (b + i))));
#endif

    for (; i < n; ++i)
        out[i] = a[i] + amount * b[i];
}

/** sum += x x level x gain. */
inline void addScaled (float* sum, const float* x, float level, const float* gains, int n) noexcept
{
    int i = 0;

#if REVERB_PRIMITIVES_USE_SSE
    using namespace reverbSimd;

    for (; i + 4 <= n; i += 4)
        store (sum + i, add (load (sum + i), mul (mul (load (x + i), splat (level)), load (gains + i))));
#endif

    for (; i < n; ++i)
        sum[i] += x[i] * level * gains[i];
}

/** out = level x x x gain, 0 where that is not finite. */
inline void scaleFinite (const float* x, float level, const float* gains, float* out, int n) noexcept
{
    int i = 0;

#if REVERB_PRIMITIVES_USE_SSE
    using namespace reverbSimd;

    for (; i + 4 <= n; i += 4)
    {
        const auto y = mul (mul (splat (level), load (x + i)), load (gains + i));
        store (out + i, _mm_and_ps (y, finiteMask (y)));
    }
#endif

    for (; i < n; ++i)
        out[i] = finiteOrZero (level * x[i] * gains[i]);
}

/** The wet guard: a finite sample is limited to +-limit and remembered, a non-finite one is
    replaced by the last one remembered; then each is scaled by its gate. Returns true when a
    sample was not finite. */
inline bool guard (float* wet, const float* gates, float limit, float& lastGood, int n) noexcept
{
    int i = 0;

#if REVERB_PRIMITIVES_USE_SSE
    using namespace reverbSimd;
    auto allFinite = true;

    for (int k = 0; k + 4 <= n && allFinite; k += 4)
        allFinite = _mm_movemask_ps (finiteMask (load (wet + k))) == 0xf;

    for (int k = n & ~3; k < n && allFinite; ++k)
        allFinite = std::isfinite (wet[k]);

    // Without a fault no sample stands in for another, and the last one is remembered.
    if (allFinite && n > 0)
    {
        lastGood = clampTo (wet[n - 1], -limit, limit);

        for (; i + 4 <= n; i += 4)
            store (wet + i,
                   mul (load (gates + i), reverbSimd::clampTo (load (wet + i), splat (-limit), splat (limit))));

        for (; i < n; ++i)
            wet[i] = gates[i] * clampTo (wet[i], -limit, limit);

        return false;
    }
#endif

    auto fault = false;

    for (; i < n; ++i)
    {
        auto w = wet[i];

        if (std::isfinite (w))
        {
            w = clampTo (w, -limit, limit);
            lastGood = w;
        }
        else
        {
            fault = true;
            w = lastGood;
        }

        wet[i] = gates[i] * w;
    }

    return fault;
}

/** The wet signal's one-pole high pass then low pass, per channel: x = feed + diffused (0 and a
    fault when not finite), y = hp (y + x - x1), z += (y - z) lp, each state 0 when not finite. Two
    channels run in two lanes. Returns true when an x was not finite. */
inline bool wetFilters (float* const* feed, const float* const* diffused, int channels, float highPass, float lowPass,
                        float* lastInput, float* lastHigh, float* lastLow, int n) noexcept
{
    auto fault = false;

    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto x = feed[ch][i] + diffused[ch][i];
            fault = fault || ! std::isfinite (x);
            feed[ch][i] = finiteOrZero (x);
        }
    }

#if REVERB_PRIMITIVES_USE_SSE
    if (channels == 2)
    {
        using namespace reverbSimd;
        auto in = _mm_setr_ps (lastInput[0], lastInput[1], 0.0f, 0.0f);
        auto high = _mm_setr_ps (lastHigh[0], lastHigh[1], 0.0f, 0.0f);
        auto low = _mm_setr_ps (lastLow[0], lastLow[1], 0.0f, 0.0f);
        const auto hp = splat (highPass);
        const auto lp = splat (lowPass);

        for (int i = 0; i < n; ++i)
        {
            const auto x = _mm_unpacklo_ps (_mm_load_ss (feed[0] + i), _mm_load_ss (feed[1] + i));
            high = mul (hp, sub (add (high, x), in));
            high = _mm_and_ps (high, finiteMask (high));
            in = x;
            low = add (low, mul (sub (high, low), lp));
            low = _mm_and_ps (low, finiteMask (low));
            _mm_store_ss (feed[0] + i, low);
            _mm_store_ss (feed[1] + i, _mm_shuffle_ps (low, low, _MM_SHUFFLE (1, 1, 1, 1)));
        }

        alignas (16) float v[3][4];
        _mm_store_ps (v[0], in);
        _mm_store_ps (v[1], high);
        _mm_store_ps (v[2], low);

        for (int ch = 0; ch < 2; ++ch)
        {
            lastInput[ch] = v[0][ch];
            lastHigh[ch] = v[1][ch];
            lastLow[ch] = v[2][ch];
        }

        return fault;
    }
#endif

    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto x = feed[ch][i];
            lastHigh[ch] = finiteOrZero (highPass * (lastHigh[ch] + x - lastInput[ch]));
            lastInput[ch] = x;
            lastLow[ch] = finiteOrZero (lastLow[ch] + (lastHigh[ch] - lastLow[ch]) * lowPass);
            feed[ch][i] = lastLow[ch];
        }
    }

    return fault;
}

/** sample = dry + e (k dry + s wet - dry), with dry and wet taken as 0 where not finite. */
inline void mix (float* samples, const float* wet, const float* dryGains, const float* wetGains, const float* enables,
                 int n) noexcept
{
    int i = 0;

#if REVERB_PRIMITIVES_USE_SSE
    using namespace reverbSimd;

    for (; i + 4 <= n; i += 4)
    {
        const auto d = load (samples + i);
        const auto w = load (wet + i);
        const auto dry = _mm_and_ps (d, finiteMask (d));
        const auto wetFinite = _mm_and_ps (w, finiteMask (w));
        const auto blend = sub (add (mul (load (dryGains + i), dry), mul (load (wetGains + i), wetFinite)), dry);
        store (samples + i, add (dry, mul (load (enables + i), blend)));
    }
#endif

    for (; i < n; ++i)
    {
        const auto dry = finiteOrZero (samples[i]);
        const auto w = finiteOrZero (wet[i]);
        samples[i] = dry + enables[i] * (dryGains[i] * dry + wetGains[i] * w - dry);
    }
}
} // namespace reverbBlockOps
