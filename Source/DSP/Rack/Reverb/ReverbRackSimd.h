#pragma once

#include "DSP/Rack/Reverb/ReverbRackPrimitives.h"

#include <juce_core/juce_core.h>

#if REVERB_PRIMITIVES_USE_SSE

#include <algorithm>
#include <cstdint>
#include <cstring>

/** Four-lane versions of the reverb's primitives (SSE2, the x86-64 baseline). Each one performs the
    same single-precision operations, in the same order and with the same operand order in every
    min and max, as its scalar counterpart in ReverbRackPrimitives.h, so lane for lane the results
    are bit-identical. Stateless, safe on any thread. */
namespace reverbSimd
{
using Vec = __m128;
using Ints = __m128i;

forcedinline Vec splat (float x) noexcept
{
    return _mm_set1_ps (x);
}

forcedinline Vec load (const float* p) noexcept
{
    return _mm_loadu_ps (p);
}

forcedinline void store (float* p, Vec v) noexcept
{
    _mm_storeu_ps (p, v);
}

forcedinline Vec add (Vec a, Vec b) noexcept
{
    return _mm_add_ps (a, b);
}

forcedinline Vec sub (Vec a, Vec b) noexcept
{
    return _mm_sub_ps (a, b);
}

forcedinline Vec mul (Vec a, Vec b) noexcept
{
    return _mm_mul_ps (a, b);
}

/** A value that is either one per sample or the same for every sample. */
struct Operand
{
    const float* values;
    bool perSample;

    forcedinline Vec at (int k) const noexcept { return perSample ? load (values + k) : splat (values[0]); }
    forcedinline float scalarAt (int k) const noexcept { return perSample ? values[k] : values[0]; }
};

forcedinline Vec absMask() noexcept
{
    return _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
}

/** All bits set in the lanes whose value is finite. */
forcedinline Vec finiteMask (Vec x) noexcept
{
    return _mm_cmple_ps (_mm_and_ps (x, absMask()), splat (std::numeric_limits<float>::max()));
}

/** reverbPrimitives::clampTo: min (hi, x) then max (lo, .), NaN passing through. */
forcedinline Vec clampTo (Vec x, Vec lo, Vec hi) noexcept
{
    return _mm_max_ps (lo, _mm_min_ps (hi, x));
}

forcedinline Vec sanitise (Vec x) noexcept
{
    using reverbPrimitives::storeLimit;
    const auto limited = _mm_min_ps (_mm_max_ps (x, splat (-storeLimit)), splat (storeLimit));
    return _mm_and_ps (limited, finiteMask (x));
}

forcedinline Vec softKnee (Vec x) noexcept
{
    using namespace reverbPrimitives;
    const auto finite = finiteMask (x);
    const auto limited = clampTo (x, splat (-kneeLimit), splat (kneeLimit));
    const auto magnitude = _mm_and_ps (limited, absMask());
    const auto excess = sub (magnitude, splat (kneeStart));
    const auto bent = add (splat (kneeStart), _mm_div_ps (excess, add (splat (1.0f), mul (splat (kneeBend), excess))));
    const auto signedBent = _mm_or_ps (bent, _mm_andnot_ps (absMask(), limited));
    const auto straight = _mm_cmple_ps (magnitude, splat (kneeStart));
    const auto y = _mm_or_ps (_mm_and_ps (straight, limited), _mm_andnot_ps (straight, signedBent));
    return _mm_and_ps (y, finite);
}

/** reverbPrimitives::sine, lane by lane. */
forcedinline Vec sine (Vec x) noexcept
{
    const auto k = sub (add (mul (x, splat (0.31830987f)), splat (12582912.0f)), splat (12582912.0f));
    const auto r = sub (sub (x, mul (k, splat (3.140625f))), mul (k, splat (0.00096765358f)));
    const auto r2 = mul (r, r);
    auto p = splat (1.6059044e-10f);
    p = sub (mul (p, r2), splat (2.5052108e-8f));
    p = add (mul (p, r2), splat (2.7557319e-6f));
    p = sub (mul (p, r2), splat (1.9841270e-4f));
    p = add (mul (p, r2), splat (8.3333338e-3f));
    p = sub (mul (p, r2), splat (0.16666667f));
    const auto s = add (r, mul (mul (r, r2), p));
    const auto odd = _mm_slli_epi32 (_mm_cvttps_epi32 (k), 31);
    return _mm_xor_ps (s, _mm_castsi128_ps (odd));
}

namespace detail
{
forcedinline Ints bits (Vec x) noexcept
{
    return _mm_castps_si128 (x);
}

forcedinline Vec fromBits (Ints x) noexcept
{
    return _mm_castsi128_ps (x);
}

forcedinline Vec select (Vec mask, Vec a, Vec b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

forcedinline Vec selectInts (Ints mask, Vec a, Vec b) noexcept
{
    return select (_mm_castsi128_ps (mask), a, b);
}

/** exp (a) - 1 for finite |a| below 27 ln 2 (or positive a below 88), by the classic reduction
    a = k ln 2 + r with a rational approximation on r: every path is evaluated and each lane takes
    the one its k selects. */
forcedinline Vec expm1 (Vec a) noexcept
{
    const auto magnitude = _mm_and_si128 (bits (a), _mm_set1_epi32 (0x7fffffff));
    const auto negative = _mm_cmplt_ps (a, _mm_setzero_ps());
    const auto reduced = _mm_cmpgt_epi32 (magnitude, _mm_set1_epi32 (0x3eb17218)); // |a| > ln 2 / 2
    const auto wide = _mm_cmpgt_epi32 (magnitude, _mm_set1_epi32 (0x3f851591));    // |a| >= 1.5 ln 2
    const auto tiny = _mm_cmplt_epi32 (magnitude, _mm_set1_epi32 (0x33000000));    // |a| < 2^-25
    const auto half = select (negative, splat (-0.5f), splat (0.5f));
    const auto kWide = _mm_cvttps_epi32 (add (mul (splat (1.4426950216e+00f), a), half));
    const auto kNear = _mm_or_si128 (_mm_castps_si128 (negative), _mm_set1_epi32 (1)); // -1 or 1
    const auto k = _mm_and_si128 (reduced, _mm_or_si128 (_mm_and_si128 (wide, kWide), _mm_andnot_si128 (wide, kNear)));

    const auto kf = _mm_cvtepi32_ps (k);
    const auto hi = sub (a, mul (kf, splat (6.9313812256e-01f)));
    const auto lo = mul (kf, splat (9.0580006145e-06f));
    const auto x = sub (hi, lo);
    const auto c = sub (sub (hi, x), lo);

    const auto halfX = mul (splat (0.5f), x);
    const auto hxs = mul (x, halfX);
    auto q = mul (hxs, splat (-2.0109921195e-07f));
    q = mul (hxs, add (splat (4.0082177293e-06f), q));
    q = mul (hxs, add (splat (-7.9365076090e-05f), q));
    q = mul (hxs, add (splat (1.5873016091e-03f), q));
    const auto r1 = add (splat (1.0f), mul (hxs, add (splat (-3.3333335072e-02f), q)));
    const auto t = sub (splat (3.0f), mul (r1, halfX));
    const auto e = mul (hxs, _mm_div_ps (sub (r1, t), sub (splat (6.0f), mul (x, t))));

    const auto atZero = sub (x, sub (mul (x, e), hxs));
    const auto ek = sub (sub (mul (x, sub (e, c)), c), hxs);
    const auto atMinusOne = sub (mul (splat (0.5f), sub (x, ek)), splat (0.5f));
    const auto atOne = select (_mm_cmplt_ps (x, splat (-0.25f)), mul (splat (-2.0f), sub (ek, add (x, splat (0.5f)))),
                               add (splat (1.0f), mul (splat (2.0f), sub (x, ek))));

    // 2^k times a value near 1, by adding k to its exponent.
    const auto exponent = _mm_slli_epi32 (k, 23);
    const auto scaled = [exponent] (Vec y) { return fromBits (_mm_add_epi32 (bits (y), exponent)); };
    const auto twoToMinusK = fromBits (_mm_slli_epi32 (_mm_sub_epi32 (_mm_set1_epi32 (0x7f), k), 23));
    const auto farOut = sub (scaled (sub (splat (1.0f), sub (ek, x))), splat (1.0f));
    const auto middle = scaled (sub (sub (splat (1.0f), twoToMinusK), sub (ek, x)));
    const auto high = scaled (add (sub (x, add (ek, twoToMinusK)), splat (1.0f)));

    const auto isK = [k] (int value) { return _mm_cmpeq_epi32 (k, _mm_set1_epi32 (value)); };
    const auto far = _mm_or_si128 (_mm_cmplt_epi32 (k, _mm_set1_epi32 (-1)), _mm_cmpgt_epi32 (k, _mm_set1_epi32 (56)));
    auto y = selectInts (_mm_cmplt_epi32 (k, _mm_set1_epi32 (23)), middle, high);
    y = selectInts (far, farOut, y);
    y = selectInts (isK (1), atOne, y);
    y = selectInts (isK (-1), atMinusOne, y);
    y = selectInts (isK (0), atZero, y);

    const auto huge = splat (1.0e+30f);
    return selectInts (tiny, sub (a, sub (add (huge, a), add (huge, a))), y);
}
} // namespace detail

/** tanh lane by lane, by the same steps and roundings as the C library's tanhf of glibc (1 - 2 /
    (e^2|x| + 1) above 1, -m / (m + 2) with m = e^-2|x| - 1 below): it gives that tanhf's bits, and
    keeps the reverb's output independent of the library where it is not glibc's. */
forcedinline Vec tanh (Vec x) noexcept
{
    using namespace detail;
    const auto magnitude = _mm_and_si128 (bits (x), _mm_set1_epi32 (0x7fffffff));
    const auto ax = _mm_and_ps (x, absMask());
    const auto aboveOne = _mm_cmpgt_epi32 (magnitude, _mm_set1_epi32 (0x3f7fffff));
    const auto m = expm1 (selectInts (aboveOne, mul (splat (2.0f), ax), mul (splat (-2.0f), ax)));
    const auto two = splat (2.0f);
    const auto quotient = _mm_div_ps (selectInts (aboveOne, two, _mm_xor_ps (m, splat (-0.0f))), add (m, two));
    auto z = selectInts (aboveOne, sub (splat (1.0f), quotient), quotient);
    z = selectInts (_mm_cmpgt_epi32 (magnitude, _mm_set1_epi32 (0x41afffff)), sub (splat (1.0f), splat (1.0e-30f)),
                    z); // |x| >= 22
    const auto sign = _mm_and_ps (x, splat (-0.0f));
    z = _mm_or_ps (z, sign);

    // The infinities give +-1 (1 / x +- 1) and a NaN stays that NaN; tiny and zero values come back
    // (almost) as they are.
    const auto nonFinite = selectInts (_mm_cmpgt_epi32 (magnitude, _mm_set1_epi32 (0x7f800000)), add (x, x),
                                       _mm_or_ps (splat (1.0f), sign));
    z = selectInts (_mm_cmpgt_epi32 (magnitude, _mm_set1_epi32 (0x7f7fffff)), nonFinite, z);
    z = selectInts (_mm_cmplt_epi32 (magnitude, _mm_set1_epi32 (0x24000000)), mul (x, add (splat (1.0f), x)), z);
    return selectInts (_mm_cmpeq_epi32 (magnitude, _mm_setzero_si128()), x, z);
}

/** first, first + 1, first + 2, first + 3, each wrapped once into 0 .. size - 1. */
forcedinline Ints wrappedIndices (int first, int size) noexcept
{
    const auto i = _mm_add_epi32 (_mm_set1_epi32 (first), _mm_set_epi32 (3, 2, 1, 0));
    const auto over = _mm_cmpgt_epi32 (i, _mm_set1_epi32 (size - 1));
    return _mm_sub_epi32 (i, _mm_and_si128 (over, _mm_set1_epi32 (size)));
}

/** The fractional read of a circular line (see readClamped in ReverbRackKernel.h) in four lanes,
    each with its own write index and a delay already limited to 1 .. size - 3. */
forcedinline Vec readClamped (const float* data, int size, Ints writeIndex, Vec clampedDelay) noexcept
{
    auto p = sub (_mm_cvtepi32_ps (writeIndex), clampedDelay);
    p = _mm_and_ps (p, finiteMask (p));
    const auto negative = _mm_cmplt_ps (p, _mm_setzero_ps());
    p = _mm_or_ps (_mm_and_ps (negative, add (p, splat ((float) size))), _mm_andnot_ps (negative, p));

    // (int) p limited to 0 .. size - 1, taken in float where every bound is exact.
    const auto i = _mm_cvttps_epi32 (_mm_max_ps (_mm_min_ps (p, splat ((float) (size - 1))), _mm_setzero_ps()));
    const auto f = clampTo (sub (p, _mm_cvtepi32_ps (i)), _mm_setzero_ps(), splat (1.0f));

    alignas (16) int32_t at[4];
    _mm_store_si128 ((Ints*) at, i);
    const auto consecutive = _mm_cmpeq_epi32 (i, _mm_add_epi32 (_mm_set1_epi32 (at[0]), _mm_set_epi32 (3, 2, 1, 0)));
    Vec a, b;

    if (_mm_movemask_epi8 (consecutive) == 0xffff && at[0] + 4 < size)
    {
        a = load (data + at[0]);
        b = load (data + at[0] + 1);
    }
    else
    {
        const auto next = [size] (int32_t x) { return x + 1 == size ? 0 : x + 1; };
        a = _mm_setr_ps (data[at[0]], data[at[1]], data[at[2]], data[at[3]]);
        b = _mm_setr_ps (data[next (at[0])], data[next (at[1])], data[next (at[2])], data[next (at[3])]);
    }

    return add (a, mul (f, sub (b, a)));
}

/** Sanitised fractional reads at one delay (limited to 1 .. size - 3) for count samples whose write
    indexes run on from firstWriteIndex without wrapping. When the read position of the first and
    the last sample, worked out as readClamped does, lie in one binade and count - 1 apart, every
    sample's position is the first's plus its offset: the fraction is the same and the reads are
    one contiguous run (below 2^22 a whole number of samples is an even number of rounding steps,
    so even a halfway case rounds alike). Returns false, having written nothing, when that does
    not hold. */
inline bool readSteady (const float* data, int size, int firstWriteIndex, float clampedDelay, float* out,
                        int count) noexcept
{
    const auto lastWriteIndex = firstWriteIndex + count - 1;
    const auto first = (float) firstWriteIndex - clampedDelay;
    const auto last = (float) lastWriteIndex - clampedDelay;
    int32_t firstBits, lastBits;
    std::memcpy (&firstBits, &first, sizeof first);
    std::memcpy (&lastBits, &last, sizeof last);

    constexpr auto evenSteps = 4194304.0f;

    if (lastWriteIndex >= size || ! (first > 0.0f) || ! (last < evenSteps) || (firstBits >> 23) != (lastBits >> 23) ||
        last - first != (float) (count - 1))
        return false;

    const auto start = (int) first;

    if (start + ((count + 3) & ~3) + 1 >= size)
        return false;

    const auto fraction = splat (first - (float) start);
    const auto* run = data + start;

    for (int k = 0; k < count; k += 4)
    {
        const auto a = load (run + k);
        store (out + k, sanitise (add (a, mul (fraction, sub (load (run + k + 1), a)))));
    }

    return true;
}

/** The smallest of count values, or 0 when one of them is a NaN. */
inline float smallestOf (const float* values, int count) noexcept
{
    auto smallest = values[0];
    auto ordered = true;

    for (int k = 0; k < count; ++k)
    {
        smallest = std::min (smallest, values[k]);
        ordered = ordered && values[k] == values[k];
    }

    return ordered ? smallest : 0.0f;
}

/** count floats from src to dst, four at a time: the rings' runs are short, and a library call
    per run costs more than the copy. */
forcedinline void copyRun (const float* src, float* dst, int count) noexcept
{
    int k = 0;

    for (; k + 4 <= count; k += 4)
        store (dst + k, load (src + k));

    for (; k < count; ++k)
        dst[k] = src[k];
}

/** Copies count samples of a circular buffer, starting at index start, out to dst. */
forcedinline void copyFromRing (const float* ring, int size, int start, float* dst, int count) noexcept
{
    const auto first = std::min (count, size - start);
    copyRun (ring + start, dst, first);
    copyRun (ring, dst + first, count - first);
}

/** Copies count samples into a circular buffer from index start on. */
forcedinline void copyToRing (float* ring, int size, int start, const float* src, int count) noexcept
{
    const auto first = std::min (count, size - start);
    copyRun (src, ring + start, first);
    copyRun (src + first, ring, count - first);
}
} // namespace reverbSimd

#endif
