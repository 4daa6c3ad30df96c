#pragma once

#include "DSP/Rack/Reverb/ReverbRackSimd.h"
#include "DSP/Rack/Reverb/ReverbRackTank.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/** The tank's two kernels, shared by ReverbRackKernels.cpp (the sample-by-sample order, which
    every setting can run) and ReverbRackBlockKernel.cpp (the same operations staged over a chunk
    of samples, for settings whose delays are longer than a chunk). Both produce identical bits.

    A block is cut into chunks of at most chunkSize samples. The smoother values of a chunk are
    taken up front into columns, one value per sample, or only sample 0 when no smoother ramps:
    the kernels touch no smoother, so reading them ahead changes nothing.

    Thread contract: audio thread only, inside ReverbRack::process; the tank's scratch is
    allocated with the tank. */
struct ReverbRackKernel
{
    using Tank = ReverbRackTank;
    using DelayBuffer = ReverbRackTank::DelayBuffer;
    using AllpassLine = ReverbRackTank::AllpassLine;

    static constexpr int chunkSize = 64;

    /** Room for a chunk plus one group of four lanes, so that a vector step may start anywhere in it. */
    static constexpr int columnSize = chunkSize + 4;

    /** The value of every smoother a kernel reads, with what derives from it, per sample. */
    struct Controls
    {
        float modRate[columnSize], inputGain[columnSize], preDelay[columnSize], preDelayOffset[columnSize];
        float bandwidth[columnSize], inputGains[3][columnSize];
        float earlyTaps[5][columnSize], q[columnSize], ambience[columnSize], k0[columnSize];
        float outputTaps[4][columnSize], loopDelay[columnSize], crossTaps[4][columnSize];
        float crossShare[columnSize], damping[columnSize], split[columnSize], lowGain[columnSize], highGain[columnSize];
        float inputToLoop[columnSize], modScale[columnSize], tankGains[3][columnSize];
        float lateDelay[columnSize], lateSend[columnSize], lateFeedback[columnSize], lateTap1[columnSize],
            lateTap2[columnSize];
        float lateLevel[columnSize], earlyMix[columnSize], crossMix[columnSize], earlyDistance[columnSize];
        float width[columnSize], spread[columnSize], sideTone[columnSize], toneMix[columnSize], presence[columnSize];
        float dryLevel[columnSize], wetLevel[columnSize], outputGain[columnSize];
    };

    /** The staged kernel's intermediate signals of one chunk, named after the steps that make them. */
    struct Signals
    {
        float phase1[columnSize], phase2[columnSize], drift[columnSize], s1[columnSize], s2[columnSize], s3[columnSize];
        float u[columnSize], d[columnSize], eL[columnSize], eR[columnSize], y[columnSize], erL[columnSize],
            erR[columnSize];
        float a1[columnSize], a2[columnSize], a3[columnSize], a4[columnSize], a0[columnSize];
        float c1[columnSize], c2[columnSize], c3[columnSize], c4[columnSize], f[columnSize], lp[columnSize],
            low[columnSize];
        float z[columnSize], r[columnSize], loopSample[columnSize], l0[columnSize], ll[columnSize], late[columnSize];
        float q1[columnSize], q2[columnSize], edL[columnSize], edR[columnSize], mid[columnSize], side[columnSize];
        float v1[columnSize], v2[columnSize], v3[columnSize], s0[columnSize], sl[columnSize];
        float channelL[columnSize], channelR[columnSize], wetL[columnSize], wetR[columnSize];
        float delay[columnSize], stored[columnSize], taken[columnSize], pingA[columnSize], pingB[columnSize];
        float inL[columnSize], inR[columnSize];
    };

    /** Mid/side weights of the output network; the rack's voicing (mode 1) has its own set. */
    struct OutputWeights
    {
        float beta, gamma, delta, epsilon, iota, kappa, lambda, rho, sigma, tau;
        float mono1, mono2, mono3, mono4;
    };

    /** What stays constant over one kernel call. */
    struct Fixed
    {
        const OutputWeights* weights;
        uint32_t seedIndex;
        float lateGain1, lateGain2, sideGain1, sideGain2;
        float earlyLimit, loopLimit, lateLimit, preDelayLimit;
    };

    /** The tank's modulators, held in registers over a chunk: a slow seeded random drift and two
        sine oscillators. */
    struct Modulators
    {
        float drift, driftTarget, phase1, phase2, inverseSampleRate;
        int32_t counter, interval;
        uint32_t seedIndex;

        /** One sample on. */
        void advance (float modRate) noexcept;
    };

    static Modulators modulatorsOf (const Tank& tank, uint32_t seedIndex) noexcept;
    static void keepModulators (Tank& tank, const Modulators& m) noexcept;

    /** One kernel call; mayStage false keeps to the sample-by-sample order (tests compare the two). */
    template <bool stereo>
    static void render (Tank& tank, float* left, float* right, int numSamples, bool mayStage = true) noexcept;

    static Fixed fixedFor (const Tank& tank) noexcept;

    /** The controls of the next n samples, advancing every smoother the kernel reads n steps. */
    template <bool stereo>
    static void readControls (Tank& tank, const Fixed& fixed, Controls& c, int n) noexcept;

    /** The reference order: every operation of one sample before the next sample starts. */
    template <bool stereo, bool settled>
    static void renderSamples (Tank& tank, const Controls& c, const Fixed& fixed, float* left, float* right,
                               int numSamples) noexcept;

    /** True when every delay the staged kernel reads across a chunk is long enough, for every value
        the smoothers can take until they settle. */
    template <bool stereo>
    static bool canRenderStaged (const Tank& tank, const Fixed& fixed) noexcept;

    /** The staged order: each step runs over the whole chunk before the next one. */
    template <bool stereo, bool settled>
    static void renderStaged (Tank& tank, const Controls& c, const Fixed& fixed, float* left, float* right,
                              int numSamples) noexcept;
};

/** The per-chunk working memory of the kernels: the control columns and the staged kernel's signals. */
struct ReverbRackKernelScratch
{
    alignas (16) ReverbRackKernel::Controls controls{};
    alignas (16) ReverbRackKernel::Signals signals{};
};

namespace reverbKernel
{
using DelayBuffer = ReverbRackTank::DelayBuffer;
using AllpassLine = ReverbRackTank::AllpassLine;

inline constexpr float twoPi = juce::MathConstants<float>::twoPi;
inline constexpr float halfRoot2 = 0.70710677f;
inline constexpr float driftSmoothing = 0.00025f; // the drift follows its target over about 4000 samples
inline constexpr uint32_t driftHashSalt = 0x91F3;
inline constexpr float phaseSteps = 65535.0f;
inline constexpr float undelayedBelowSamples = 0.5f;
inline constexpr int fractionalReadGuard = 3;
inline constexpr float coefficientLimit = 0.999f;

forcedinline void write (DelayBuffer& buffer, float v) noexcept
{
    buffer.data[(size_t) buffer.writeIndex] = v;
    buffer.writeIndex = buffer.writeIndex + 1 == buffer.size ? 0 : buffer.writeIndex + 1;
}

/** readFractional for a delay already limited to 1 .. size - 3. */
forcedinline float readClamped (const DelayBuffer& buffer, float clampedDelay) noexcept
{
    const auto size = buffer.size;
    auto p = (float) buffer.writeIndex - clampedDelay;

    if (! std::isfinite (p))
        p = 0.0f;
    else if (p < 0.0f)
        p += (float) size;

    const auto i = std::min (std::max ((int) p, 0), size - 1);
    const auto j = i + 1 == size ? 0 : i + 1;
    const auto f = reverbPrimitives::clampTo (p - (float) i, 0.0f, 1.0f);
    const auto a = buffer.data[(size_t) i];
    return a + f * (buffer.data[(size_t) j] - a);
}

/** Linear read d samples behind the newest sample (d = 1 is the newest). */
forcedinline float readFractional (const DelayBuffer& buffer, float d) noexcept
{
    if (buffer.size < 2)
        return 0.0f;

    return readClamped (buffer, reverbPrimitives::clampTo (d, 1.0f, (float) (buffer.size - fractionalReadGuard)));
}

forcedinline float allpassStep (AllpassLine& line, float x, float g, float delay) noexcept
{
    using reverbPrimitives::sanitise;
    const auto xs = sanitise (x);
    const auto r = sanitise (readFractional (line.buffer, delay));
    const auto y = sanitise (r - g * xs);
    write (line.buffer, sanitise (xs + g * y));
    return y;
}

forcedinline float scaledCoefficient (const AllpassLine& line, float scale) noexcept
{
    return reverbPrimitives::clampTo (line.coefficient * scale, -coefficientLimit, coefficientLimit);
}

forcedinline float modulatedDelay (const AllpassLine& line, float m, float depth) noexcept
{
    return std::max (1.0f, line.delay + m * depth);
}

/** The predelayed input: an integer read preDelayOffset samples behind the newest sample (wrapped,
    position 0 when not finite), or v itself while the predelay is below half a sample. */
forcedinline float predelayed (const DelayBuffer& line, float preDelay, float preDelayOffset, float v) noexcept
{
    if (! (preDelay > undelayedBelowSamples))
        return v;

    auto p = (float) line.writeIndex - preDelayOffset;

    if (! std::isfinite (p))
        p = 0.0f;
    else if (p < 0.0f)
        p += (float) line.size;

    return line.data[(size_t) std::min (std::max ((int) p, 0), line.size - 1)];
}

/** The wet path's tanh: the four-lane one on a single lane, so that both kernel orders round alike. */
forcedinline float saturate (float x) noexcept
{
#if REVERB_PRIMITIVES_USE_SSE
    return _mm_cvtss_f32 (reverbSimd::tanh (_mm_set_ss (x)));
#else
    return std::tanh (x);
#endif
}

inline float positiveFraction (float phase) noexcept
{
    return std::isfinite (phase) ? phase - std::floor (phase) : 0.0f;
}

} // namespace reverbKernel

inline void ReverbRackKernel::Modulators::advance (float modRate) noexcept
{
    using namespace reverbKernel;

    if (++counter >= interval)
    {
        counter = 0;
        const auto phaseStep = (uint32_t) std::nearbyint (positiveFraction (phase1) * phaseSteps);
        driftTarget = 2.0f * Tank::hashToUnit ((seedIndex << 16) ^ phaseStep ^ driftHashSalt) - 1.0f;
    }

    drift += (driftTarget - drift) * driftSmoothing;
    phase1 += (0.07f + 0.78f * modRate) * inverseSampleRate;
    phase2 += (0.11f + 1.1f * modRate) * inverseSampleRate;

    if (phase1 >= 1.0f)
        phase1 -= 1.0f;

    if (phase2 >= 1.0f)
        phase2 -= 1.0f;
}

inline ReverbRackKernel::Modulators ReverbRackKernel::modulatorsOf (const Tank& t, uint32_t seedIndex) noexcept
{
    return {t.drift,        t.driftTarget,   t.lfoPhase1, t.lfoPhase2, t.inverseSampleRate,
            t.driftCounter, t.driftInterval, seedIndex};
}

inline void ReverbRackKernel::keepModulators (Tank& t, const Modulators& m) noexcept
{
    t.drift = m.drift;
    t.driftTarget = m.driftTarget;
    t.lfoPhase1 = m.phase1;
    t.lfoPhase2 = m.phase2;
    t.driftCounter = m.counter;
}
