#pragma once

#include "DSP/Rack/RackRamp.h"
#include "DSP/Rack/Reverb/ReverbRack.h"

#include <algorithm>
#include <cmath>

/** The constants and small helpers the reverb module's source files share. */
namespace reverbRackShared
{
// Both shimmer paths sit 6 dB down so that the octave never outweighs the tank.
inline const float shimmerPathScale = std::pow (10.0f, -0.3f);

constexpr float enableSeconds = 0.01f;
constexpr float mixSeconds = 0.023f;
constexpr float startGateSeconds = 0.023f;
constexpr float filterGlideSeconds = 0.023f;
constexpr float predelayGlideSeconds = 0.12f;
constexpr float decayGlideSeconds = 0.11f;
constexpr float shimmerAmountSeconds = 0.1f;
constexpr float gateSeconds = 0.12f;
constexpr double predelayCrossfadeSeconds = 0.06;
constexpr double shimmerHoldSeconds = 0.09; // a new shimmer band must hold still this long
constexpr double recoverySeconds = 0.9;
constexpr double shortestStartWaitSeconds = 0.01;
constexpr double predelayLineSeconds = 0.205;
constexpr int predelayLineGuard = 8;
constexpr int lagrangeGuard = 3; // the 3rd-order read needs three samples beyond its delay

constexpr float defaultPredelayMs = 22.0f;
constexpr float longestPredelayMs = 200.0f;
constexpr float longestStartWaitSeconds = 0.21f;
constexpr float predelayChangeSamples = 4.0f; // smaller moves are not worth a crossfade
constexpr float undelayedBelowSamples = 0.5f;
constexpr float defaultHighPassHz = 100.0f;
constexpr float defaultLowPassHz = 8000.0f;
constexpr float defaultDecay = 0.5f;

constexpr float silentAmount = 0.0001f;
constexpr float settledEnable = 1.0e-6f;
constexpr float wetLimit = 96.0f;

constexpr float shimmerWindowMs = 26.0f;
constexpr float secondVoiceWindowStretch = 1.04f; // the voices' grains never line up
constexpr float secondVoiceBandTop = 0.97f;
constexpr float voiceCrossFeed = 0.08f;
constexpr float shimmerFeedScale = 0.6f;
constexpr float diffusionSendScale = 0.74f;

using rackRamp::BlockRamp;
using rackRamp::takeBlockRamp;

inline void prepareSmoother (ReverbRack::Smoother& smoother, double sampleRate, float seconds, float value) noexcept
{
    smoother.reset (sampleRate, seconds);
    smoother.setCurrentAndTargetValue (value);
}

inline int counterLength (double sampleRate, double seconds) noexcept
{
    return std::max (1, (int) std::lround (sampleRate * seconds));
}

inline bool isSettledAtOrBelow (const ReverbRack::Smoother& smoother, float level) noexcept
{
    return smoother.getCurrentValue() <= level && ! smoother.isSmoothing();
}
} // namespace reverbRackShared
