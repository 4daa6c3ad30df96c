#pragma once

#include "DSP/Rack/Reverb/ReverbRackKernel.h"
#include "DSP/Rack/Reverb/ReverbRackSimd.h"

#include <limits>

#if REVERB_PRIMITIVES_USE_SSE

/** The staged kernel's steps over a chunk (ReverbRackBlockKernel.cpp): line reads, allpass and
    diffuser stages run four samples at a time in stretches shorter than their delays, and the
    filters that keep their sample order, with their states held in registers. Each gives what
    the per-sample code gives, operation for operation. Stateless apart from the arguments. */
namespace reverbStaged
{
using reverbKernel::AllpassLine;
using reverbKernel::allpassStep;
using reverbKernel::DelayBuffer;
using reverbKernel::fractionalReadGuard;
using reverbSimd::Operand;
using TapDiffuser = ReverbRackTank::TapDiffuser;
using SmearDiffuser = ReverbRackTank::SmearDiffuser;
namespace simd = reverbSimd;

/** Shortest line the staged kernel accepts: a chunk of writes never laps it. */
inline constexpr int shortestStagedLine = 4 * ReverbRackKernel::chunkSize;
/** Below this many samples of delay, a stage runs sample by sample. */
inline constexpr int shortestStretch = 4;

inline Operand constant (const float& value) noexcept
{
    return {&value, false};
}

/** Sanitised reads of a line at delays already limited to 1 .. size - 3; sample k reads with the
    write index firstWriteIndex + k. */
inline bool holdsStill (Operand values, int n) noexcept
{
    if (! values.perSample)
        return true;

    for (int k = 1; k < n; ++k)
        if (! (values.values[k] == values.values[0]))
            return false;

    return true;
}

inline void readLine (const DelayBuffer& line, int firstWriteIndex, Operand delay, float* out, int n) noexcept
{
    if (holdsStill (delay, n) &&
        simd::readSteady (line.data.data(), line.size, firstWriteIndex, delay.values[0], out, n))
        return;

    for (int k = 0; k < n; k += 4)
    {
        const auto index = simd::wrappedIndices (firstWriteIndex + k, line.size);
        simd::store (out + k, simd::sanitise (simd::readClamped (line.data.data(), line.size, index, delay.at (k))));
    }
}

inline int wrapForward (int index, int count, int size) noexcept
{
    index += count;
    return index >= size ? index - size : index;
}

/** allpassStep over n samples into y (which must not be x), in stretches shorter than the
    shortest delay; a line delayed by fewer than shortestStretch samples runs sample by sample.
    clamped, stored and taken are working arrays; clamped may be the delay array itself. */
inline void allpassRun (AllpassLine& line, const float* x, Operand g, Operand delay, float* y, float* clamped,
                        float* stored, float* taken, int n) noexcept
{
    auto& buffer = line.buffer;
    auto shortest = 0.0f;
    const auto limit = (float) (buffer.size - fractionalReadGuard);

    if (buffer.size >= shortestStagedLine)
    {
        if (delay.perSample)
        {
            for (int k = 0; k < n; k += 4)
                simd::store (clamped + k, simd::clampTo (delay.at (k), simd::splat (1.0f), simd::splat (limit)));

            shortest = simd::smallestOf (clamped, n);
        }
        else
        {
            clamped[0] = reverbPrimitives::clampTo (delay.values[0], 1.0f, limit);
            shortest = clamped[0] == clamped[0] ? clamped[0] : 0.0f;
        }
    }

    const auto stretch = shortest >= (float) (shortestStretch + 2) ? (int) shortest - 2 : 0;

    if (stretch < shortestStretch)
    {
        for (int k = 0; k < n; ++k)
            y[k] = allpassStep (line, x[k], g.scalarAt (k), delay.scalarAt (k));

        return;
    }

    const Operand delays{clamped, delay.perSample};

    for (int start = 0; start < n; start += stretch)
    {
        const auto end = std::min (n, start + stretch);
        const auto count = end - start;
        const bool steady =
            ! delay.perSample && buffer.writeIndex + count <= buffer.size &&
            simd::readSteady (buffer.data.data(), buffer.size, buffer.writeIndex, clamped[0], taken + start, count);

        for (int k = start; k < end; k += 4)
        {
            const auto r =
                steady ? simd::load (taken + k)
                       : simd::sanitise (simd::readClamped (
                             buffer.data.data(), buffer.size,
                             simd::wrappedIndices (buffer.writeIndex + (k - start), buffer.size), delays.at (k)));
            const auto xs = simd::sanitise (simd::load (x + k));
            const auto gk = g.at (k);
            const auto yk = simd::sanitise (simd::sub (r, simd::mul (gk, xs)));
            simd::store (y + k, yk);
            simd::store (stored + k, simd::sanitise (simd::add (xs, simd::mul (gk, yk))));
        }

        simd::copyToRing (buffer.data.data(), buffer.size, buffer.writeIndex, stored + start, count);
        buffer.writeIndex = wrapForward (buffer.writeIndex, count, buffer.size);
    }
}

/** ReverbRackTank::diffuserStage over n samples into y (which must not be x). The value a stage
    reads was written `length` samples before, so stretches of up to `length` samples read only
    values written before the stretch. */
inline void diffuserRun (std::vector<float>& stage, int32_t& position, float g, const float* x, float* y, float* taken,
                         float* stored, int n) noexcept
{
    const auto size = (int) stage.size();
    const auto length = size - 1;

    if (length < shortestStretch)
    {
        for (int k = 0; k < n; ++k)
            y[k] = ReverbRackTank::diffuserStage (stage, position, g, x[k]);

        return;
    }

    const auto gain = simd::splat (g);

    for (int start = 0; start < n; start += length)
    {
        const auto end = std::min (n, start + length);
        simd::copyFromRing (stage.data(), size, wrapForward (position, 1, size), taken + start, end - start);

        for (int k = start; k < end; k += 4)
        {
            const auto xk = simd::load (x + k);
            const auto yk = simd::sub (simd::load (taken + k), simd::mul (gain, xk));
            simd::store (y + k, yk);
            simd::store (stored + k, simd::sanitise (simd::add (xk, simd::mul (gain, yk))));
        }

        simd::copyToRing (stage.data(), size, position, stored + start, end - start);
        position = wrapForward (position, end - start, size);
    }
}

inline void tapDiffuserRun (TapDiffuser& diffuser, const float* x, float* out, ReverbRackKernel::Signals& s,
                            int n) noexcept
{
    float* next[2]{s.pingA, s.pingB};
    const float* in = x;

    for (int k = 0; k < n; k += 4)
        simd::store (out + k, _mm_setzero_ps());

    for (int i = 0; i < TapDiffuser::numStages; ++i)
    {
        if (diffuser.stages[i].empty())
            continue;

        auto* y = next[i % 2];
        diffuserRun (diffuser.stages[i], diffuser.positions[i], diffuser.coefficients[i], in, y, s.taken, s.stored, n);
        const auto tap = simd::splat (diffuser.tapGains[i]);

        for (int k = 0; k < n; k += 4)
            simd::store (out + k, simd::add (simd::load (out + k), simd::mul (tap, simd::load (y + k))));

        in = y;
    }

    for (int k = 0; k < n; k += 4)
        simd::store (out + k, simd::sanitise (simd::load (out + k)));
}

/** The smear diffuser's stages; its lowpass runs in the caller's sample loop. */
inline const float* smearStagesRun (SmearDiffuser& diffuser, const float* x, ReverbRackKernel::Signals& s,
                                    int n) noexcept
{
    const float* in = x;

    for (int i = 0; i < SmearDiffuser::numStages; ++i)
    {
        if (diffuser.stages[i].empty())
            continue;

        auto* y = in == s.pingA ? s.pingB : s.pingA;
        diffuserRun (diffuser.stages[i], diffuser.positions[i], diffuser.gains[i], in, y, s.taken, s.stored, n);
        in = y;
    }

    return in;
}

/** onePoleLowpass on a state held in a register over a chunk. Every state it stores is finite, so
    the check for a non-finite start is needed only where the state is loaded. */
struct OnePole
{
    float state;

    explicit OnePole (float stored) noexcept : state (reverbPrimitives::finiteOrZero (stored)) {}

    float operator() (float x, float coefficient) noexcept
    {
        using namespace reverbPrimitives;
        const auto y = state + coefficient * (sanitise (x) - state);
        state = flush (sanitise (y));
        return state;
    }
};

/** dcBlock on a state held in a register over a chunk, checked where it is loaded (see OnePole). */
struct DcBlocker
{
    float lastInput, lastOutput;

    explicit DcBlocker (const reverbPrimitives::DcBlockerState& stored) noexcept :
        lastInput (reverbPrimitives::finiteOrZero (stored.lastInput)),
        lastOutput (reverbPrimitives::finiteOrZero (stored.lastOutput))
    {
    }

    float operator() (float x) noexcept
    {
        using namespace reverbPrimitives;
        const auto xs = sanitise (x);
        const auto r = sanitise (xs - lastInput + dcBlockerPole * lastOutput);
        lastInput = xs;
        lastOutput = flush (r);
        return r;
    }

    void keep (reverbPrimitives::DcBlockerState& stored) const noexcept
    {
        stored.lastInput = lastInput;
        stored.lastOutput = lastOutput;
    }
};

/** The smear diffuser's closing lowpass, on its state held in a register over a chunk. */
struct SmearLowpass
{
    float state, coefficient;

    explicit SmearLowpass (const SmearDiffuser& diffuser) noexcept :
        state (diffuser.lowpassState), coefficient (diffuser.lowpassCoefficient)
    {
    }

    float operator() (float x) noexcept
    {
        state = reverbPrimitives::flush (state + coefficient * (x - state));
        return reverbPrimitives::sanitise (state);
    }
};

/** max (1, delay + m depth) for every sample: the modulated delay of an allpass. */
template <typename Modulation>
inline void modulatedDelays (float delay, float depth, float* out, int n, Modulation&& m) noexcept
{
    const auto base = simd::splat (delay);
    const auto scale = simd::splat (depth);

    for (int k = 0; k < n; k += 4)
        simd::store (out + k, _mm_max_ps (simd::add (base, simd::mul (m (k), scale)), simd::splat (1.0f)));
}

} // namespace reverbStaged

#endif
