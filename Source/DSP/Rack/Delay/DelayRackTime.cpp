#include "DSP/Rack/Delay/DelayRack.h"

#include "DSP/Rack/Delay/DelayRackShared.h"

#include <algorithm>
#include <cmath>

// The delay's time changes: requests for a crossfade to a new time (a synced division, a new
// modulation type or stereo mode) and the time state they start from.

using namespace delayRackShared;

void DelayRack::requestTimeChange (float timeSamples, int kind) noexcept
{
    if (! std::isfinite (timeSamples))
        return;

    if (! changePending || std::abs (pendingTime - timeSamples) >= 0.5f)
    {
        pendingTime = timeSamples;
        changePending = true;
    }

    pendingKind = kind;
}

void DelayRack::setTimeState (float samples) noexcept
{
    timeCurrent = timeClamped = timeTarget = crossfadeFrom = crossfadeTo = pendingTime = samples;
}

void DelayRack::resetTimeChangeState() noexcept
{
    crossfadeLength = counterLength (sampleRate, crossfadeSeconds);
    cooldownLength = counterLength (sampleRate, cooldownSeconds);
    crossfadeCounter = cooldownCounter = 0;
    changePending = false;
    pendingKind = activeKind = timeJump;
    syncGlideCounter = fastHoldCounter = 0;
    alignRightPhasePending = oldHeadOwnsPhase = false;

    for (int ch = 0; ch < 2; ++ch)
    {
        zeroCrossWait[ch] = false;
        zeroCrossCounter[ch] = 0;
        lastWet[ch] = 0.0f;
    }
}

float DelayRack::restingTargetMs() const noexcept
{
    return timeMs.getTargetValue() > 1.0f ? timeMs.getTargetValue() : restingTimeMs;
}
