#pragma once

#include "DSP/Rack/RackRamp.h"

#include <juce_core/juce_core.h>

#include <cmath>

/** The constants and small helpers the delay's source files share. */
namespace delayRackShared
{
using rackRamp::BlockRamp;
using rackRamp::counterLength;
using rackRamp::prepareSmoother;
using rackRamp::rampSteps;
using rackRamp::takeBlockRamp;

constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float halfPi = juce::MathConstants<float>::halfPi;

constexpr float lineSeconds = 5.5f;        // room for the longest time plus modulation and drift
constexpr int lineGuardSamples = 7;        // Lagrange reads need three samples beyond the read point
constexpr float minimumReadSamples = 4.0f; // and one before it
constexpr float haasLineSeconds = 0.01f;
constexpr float haasDelaySeconds = 0.008f;

constexpr float timeGlideSeconds = 0.025f;
constexpr float enableFadeSeconds = 0.015f;
constexpr float parameterRampSeconds = 0.023f;
constexpr float onsetGateSeconds = 0.01f;
constexpr float fastDuckSeconds = 0.01f;
constexpr float syncDuckSeconds = 0.012f;
constexpr float crossfadeDuckSeconds = 0.008f;
constexpr float timeGateFreeSeconds = 0.01f;
constexpr float timeGateSyncedSeconds = 0.016f;
constexpr float zeroCrossWaitFreeSeconds = 0.01f;
constexpr float zeroCrossWaitSyncedSeconds = 0.018f;
constexpr float speedSmoothingSeconds = 0.08f;
constexpr float feedbackGateSeconds = 0.15f;
constexpr float crossfadeSeconds = 0.05f;
constexpr float cooldownSeconds = 0.006f;
constexpr float fastHoldSeconds = 0.03f;
constexpr float limiterReleaseSeconds = 0.2f;

constexpr float restingTimeMs = 250.0f;
constexpr float chorusLfoHz = 0.75f;
constexpr float vibratoLfoHz = 0.25f;
constexpr float modulationRangeMs = 2.5f;
constexpr float driftRangeSamples = 0.7f;
constexpr float driftRadiansPerSecond[2] { 0.3455752f, 0.5215044f }; // 0.055 Hz and 0.083 Hz
constexpr float driftStartPhase[2] { 0.0f, 1.1623893f };

constexpr float feedbackHighPassHzAtRest = 60.0f;
constexpr float feedbackHighPassK = 1.4144272f; // 1 / Q for Q = 0.707
constexpr float wetCutoffHz = 7000.0f;
constexpr float darkWetCutoffHz = 4000.0f; // while a synced division changes
constexpr float wetResonance = 0.707f;
constexpr float maxFeedback = 1.5f;
constexpr float maxDrive = 1.5f;

constexpr int steadyChunkSamples = 64; // the steady loop's passes run over chunks of at most this

constexpr float silentAmount = 1.0e-6f;
constexpr float onsetThreshold = 1.0e-5f;
constexpr float zeroCrossThreshold = 1.0e-4f;
constexpr float fastSpeedThreshold = 0.2f;

inline float wrapPhase (float phase) noexcept
{
    return phase > twoPi ? phase - twoPi : phase;
}

/** sin for a phase in [-3 pi, 3 pi): an odd polynomial on the folded quarter wave, within 1e-5
    of sin. The modulation needs smoothness, not the last ulp, and no division. */
inline float fastSin (float phase) noexcept
{
    constexpr float pi = juce::MathConstants<float>::pi;

    while (phase > pi)
        phase -= twoPi;

    while (phase < -pi)
        phase += twoPi;

    if (phase > halfPi)
        phase = pi - phase;
    else if (phase < -halfPi)
        phase = -pi - phase;

    const float x2 = phase * phase;
    return phase * (1.0f + x2 * (-0.16666667f + x2 * (0.0083333310f + x2 * (-0.00019840874f + x2 * 2.7525562e-6f))));
}

/** sin and cos of a phase that grows by a fixed step per sample, by rotation. */
struct Rotor
{
    Rotor (float phase, float step) :
        sin0 (std::sin (phase)), cos0 (std::cos (phase)), stepSin (std::sin (step)), stepCos (std::cos (step))
    {
    }

    /** Moves (s, c) on by one step. */
    void advance (float& s, float& c) const noexcept
    {
        const float nextSin = s * stepCos + c * stepSin;
        c = c * stepCos - s * stepSin;
        s = nextSin;
    }

    float sin0, cos0, stepSin, stepCos;
};

inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace delayRackShared
