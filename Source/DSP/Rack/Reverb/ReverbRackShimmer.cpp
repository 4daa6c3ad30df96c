#include "DSP/Rack/Reverb/ReverbRack.h"
#include "DSP/Rack/RackRamp.h"
#include "DSP/Rack/Reverb/ReverbRackBlockOps.h"
#include "DSP/Rack/Reverb/ReverbRackShared.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The reverb's shimmer voices: their band, held until it settles, and their gate.

using reverbPrimitives::clampTo;
using reverbPrimitives::finiteOrZero;
using namespace reverbRackShared;

void ReverbRack::configureVoices (float bandLowHz, float bandHighHz) noexcept
{
    shimmer[0].reset();
    shimmer[0].setWindowMs (shimmerWindowMs);
    shimmer[0].setBand (bandLowHz, bandHighHz);
    shimmer[1].reset();
    shimmer[1].setWindowMs (shimmerWindowMs * secondVoiceWindowStretch);
    shimmer[1].setBand (bandLowHz, secondVoiceBandTop * bandHighHz);
}

void ReverbRack::requestShimmerBand (float bandLow, float bandHigh, int n) noexcept
{
    if (std::abs (shimmerWindowMs - shimmerRequested[0]) > 0.2f || std::abs (bandLow - shimmerRequested[1]) > 3.0f
        || std::abs (bandHigh - shimmerRequested[2]) > 6.0f)
    {
        shimmerRequested[0] = shimmerWindowMs;
        shimmerRequested[1] = bandLow;
        shimmerRequested[2] = bandHigh;
        shimmerHold = shimmerHoldLength;
    }
    else
    {
        shimmerHold = std::max (0, shimmerHold - n);
    }
}

void ReverbRack::updateShimmerVoices (bool shimmerOn, float bandLow, float bandHigh, BlockRamps& ramps) noexcept
{
    const bool reconfigure = std::abs (shimmerWindowMs - shimmerApplied[0]) > 0.25f
                             || std::abs (bandLow - shimmerApplied[1]) > 4.0f || std::abs (bandHigh - shimmerApplied[2]) > 8.0f;
    const auto markApplied = [this, bandLow, bandHigh]
    {
        shimmerApplied[0] = shimmerWindowMs;
        shimmerApplied[1] = bandLow;
        shimmerApplied[2] = bandHigh;
    };

    if (! shimmerOn && voicesActive)
    {
        for (auto& voice : shimmer)
            voice.reset();

        voicesActive = false;
    }

    // A new band is applied only once it has held still and the shimmer gate has closed.
    if (reconfigure && shimmerHold < 1)
    {
        if (! shimmerOn || isSettledAtOrBelow (shimmerGate, silentAmount))
        {
            // The diffusion stage is left ringing: it does not depend on the band, and clearing
            // its tail would click.
            configureVoices (bandLow, bandHigh);
            shimmerGate.setCurrentAndTargetValue (0.0f);
            shimmerGate.setTargetValue (shimmerOn ? 1.0f : 0.0f);
            markApplied();
        }
        else
        {
            shimmerGate.setTargetValue (0.0f);
        }
    }
    else if (shimmerOn)
    {
        if (isSettledAtOrBelow (shimmerGate, silentAmount) && shimmerGate.getTargetValue() <= silentAmount)
            shimmerGate.setTargetValue (1.0f);
    }
    else
    {
        shimmerGate.setTargetValue (0.0f);
    }

    if (shimmerOn && ! voicesActive)
    {
        configureVoices (bandLow, bandHigh);
        shimmerGate.setCurrentAndTargetValue (0.0f);
        shimmerGate.setTargetValue (1.0f);
        voicesActive = true;
        markApplied();
        ramps.shimmerGate = {}; // the voices start silent in this block
    }
}
