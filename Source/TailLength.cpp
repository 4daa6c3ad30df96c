#include "TailLength.h"

#include "DSP/Common/LogSkewMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double infinite = std::numeric_limits<double>::infinity();

constexpr double roomTailSeconds = 1.0;
constexpr double echoFloor = 1.0e-5;         // repeats are counted until they are 100 dB down
constexpr double syncedLongestDelayMs = 2000.0; // a synced division never exceeds the free maximum
constexpr double delayLineLatencySeconds = 0.012;
constexpr double delayReleaseSeconds = 0.25;
constexpr double longestCountedDelaySeconds = 3600.0;

// The reverb tank's decay time is stretched by its diffusion and modulation; its predelay and
// shimmer feedback add their own seconds on top.
constexpr double reverbDecayStretch = 1.5 * 2.424;
constexpr double reverbSettleSeconds = 1.0;
constexpr double reverbShimmerSeconds = 8.0;

// Hosts count tails in samples with 32-bit integers; assume the fastest rate one might run.
constexpr double fastestSampleRate = 768000.0;
constexpr double largestSampleCount = 2147483646.0;

double delayTailSeconds (double feedback, double timeMs, bool synced)
{
    if (! std::isfinite (feedback) || ! std::isfinite (timeMs))
        return infinite;

    const auto f = std::clamp (feedback, 0.0, 1.5);
    const auto overdrive = std::clamp (2.0 * (f - 1.0), 0.0, 1.0);
    const auto perRepeat = f <= 1.0 ? 0.98 * f : 0.98 + 0.015 * overdrive;
    const auto loopGain = std::min (1.5, 1.0 + 2.0 * overdrive) * perRepeat;

    if (loopGain >= 1.0)
        return infinite;

    const auto delayMs = synced ? syncedLongestDelayMs : std::clamp (timeMs, 20.0, 2000.0);
    const auto repeats = loopGain > 0.0 ? std::ceil (std::log (echoFloor) / std::log (loopGain)) : 0.0;
    const auto seconds = (delayMs / 1000.0 + delayLineLatencySeconds) * (repeats + 1.0) + delayReleaseSeconds;

    return seconds < longestCountedDelaySeconds ? seconds : infinite;
}
} // namespace

double computeTailLengthSeconds (const TailInputs& in, double sampleRate)
{
    double tail = in.shortRoomMix > 0.0f ? roomTailSeconds : 0.0;

    if (in.delayOn > 0.5f)
        tail += delayTailSeconds (in.delayFeedback, in.delayTimeMs, in.delaySync > 0.5f);

    if (in.reverbOn > 0.5f)
    {
        const double decaySeconds = logSkewMap (std::clamp (in.reverbDecay, 0.0f, 1.0f), 0.1f, 3.0f, 10.0f);
        const double predelaySeconds = std::clamp ((double) in.reverbPredelayMs, 0.0, 250.0) / 1000.0;
        tail += decaySeconds * reverbDecayStretch + predelaySeconds + reverbSettleSeconds + reverbShimmerSeconds;
    }

    const auto rate = std::max (fastestSampleRate, std::isfinite (sampleRate) ? sampleRate : fastestSampleRate);

    return std::isfinite (tail) && tail < largestSampleCount / rate ? tail : infinite;
}
