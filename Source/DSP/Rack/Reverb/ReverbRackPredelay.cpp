#include "DSP/Rack/Reverb/ReverbRack.h"
#include "DSP/Rack/RackRamp.h"
#include "DSP/Rack/Reverb/ReverbRackBlockOps.h"
#include "DSP/Rack/Reverb/ReverbRackShared.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The reverb's predelay: two lines, and a crossfade between them for a new delay.

using reverbPrimitives::clampTo;
using reverbPrimitives::finiteOrZero;
using namespace reverbRackShared;

void ReverbRack::requestPredelay (float smoothedMs, double sampleRate) noexcept
{
    const auto ms = clampTo (smoothedMs, 0.0f, longestPredelayMs);
    const auto samples = clampTo ((float) std::max (sampleRate, 1.0) * ms / 1000.0f, 0.0f, longestPredelaySamples());
    const auto sounding = predelayUsesA ? predelayDelayA : predelayDelayB;
    const auto reference = predelayCrossfadeCounter > 0 ? predelayCrossfadeTo : sounding;

    if (std::abs (samples - reference) > predelayChangeSamples)
        predelayChangePending = true;

    predelayTarget = samples;
}

float ReverbRack::longestPredelaySamples() const noexcept
{
    return (float) (predelayA.getMaximumDelayInSamples() - lagrangeGuard);
}

void ReverbRack::startPredelayCrossfade() noexcept
{
    // Two lines, so that a new delay is reached by a crossfade rather than a jump. A change that
    // arrives while a crossfade runs waits for it to end: moving the line that is fading in would
    // put a jump into the tank's input. Checked at frame starts only.
    if (predelayChangePending && predelayCrossfadeCounter <= 0)
    {
        const auto idleDelay = clampTo (predelayTarget, 0.0f, longestPredelaySamples());
        (predelayUsesA ? predelayDelayB : predelayDelayA) = idleDelay;
        predelayCrossfadeTo = idleDelay;
        predelayCrossfadeCounter = predelayCrossfadeLength;
        predelayChangePending = false;
    }
}

void ReverbRack::runPredelay (int n) noexcept
{
    const auto longestDelay = longestPredelaySamples();

    // Both lines hold their delays for the whole block, so their interpolation is worked out once.
    const auto tapA = predelayA.tapFor (clampTo (predelayDelayA, 1.0f, longestDelay));
    const auto tapB = predelayB.tapFor (clampTo (predelayDelayB, 1.0f, longestDelay));
    auto* const* feed = feedBuffer.getArrayOfWritePointers();

    if (predelayCrossfadeCounter <= 0 && runSteadyPredelay (n, predelayUsesA ? tapA : tapB))
        return;

    for (int i = 0; i < n; ++i)
    {
        const bool crossfading = predelayCrossfadeCounter > 0;
        auto keep = 1.0f;
        auto take = 0.0f;

        if (crossfading)
        {
            const auto progress = clampTo (1.0f - (float) predelayCrossfadeCounter / (float) predelayCrossfadeLength, 0.0f, 1.0f);
            keep = std::cos (progress * juce::MathConstants<float>::halfPi);
            take = std::sin (progress * juce::MathConstants<float>::halfPi);
        }

        auto& soundingLine = predelayUsesA ? predelayA : predelayB;
        auto& idleLine = predelayUsesA ? predelayB : predelayA;
        const auto soundingDelay = predelayUsesA ? predelayDelayA : predelayDelayB;
        const auto idleDelay = predelayUsesA ? predelayDelayB : predelayDelayA;
        const auto& soundingTap = predelayUsesA ? tapA : tapB;
        const auto& idleTap = predelayUsesA ? tapB : tapA;

        for (int ch = 0; ch < channelCount; ++ch)
        {
            auto& sample = feed[ch][i];
            const auto x = finiteOrZero (sample);

            // A line whose delay rounds to nothing passes the sample straight through; its read
            // position still moves on, as does the idle line's when no crossfade needs its value.
            const auto readLine = [x, ch] (PredelayLine& line, float delaySamples, const PredelayLine::Tap& tap)
            {
                auto v = x;

                if (delaySamples > undelayedBelowSamples)
                {
                    v = line.read (ch, tap);

                    if (! std::isfinite (v))
                        v = x;
                }

                line.advance (ch);
                return v;
            };

            const auto sounding = readLine (soundingLine, soundingDelay, soundingTap);
            auto out = sounding;

            if (crossfading)
                out = sounding * keep + readLine (idleLine, idleDelay, idleTap) * take;
            else
                idleLine.advance (ch);

            predelayA.push (ch, x);
            predelayB.push (ch, x);
            sample = std::isfinite (out) ? out : x;
        }

        if (crossfading && --predelayCrossfadeCounter == 0)
            predelayUsesA = ! predelayUsesA;
    }
}

bool ReverbRack::runSteadyPredelay (int n, const PredelayLine::Tap& tap) noexcept
{
    // Without a crossfade only the sounding line is read; when its delay reaches further back than
    // the block, all of the block's reads can come before its pushes.
    auto& soundingLine = predelayUsesA ? predelayA : predelayB;
    auto& idleLine = predelayUsesA ? predelayB : predelayA;
    const bool delayed = (predelayUsesA ? predelayDelayA : predelayDelayB) > undelayedBelowSamples;

    for (int ch = 0; ch < channelCount; ++ch)
        if (delayed && ! soundingLine.readsOnlyEarlierPushes (ch, tap, n))
            return false;

    auto* reads = scratchRow (predelayReads);
    auto* gather = scratchRow (predelayGather);

    for (int ch = 0; ch < channelCount; ++ch)
    {
        auto* feed = feedBuffer.getWritePointer (ch);

        for (int i = 0; i < n; ++i)
            feed[i] = finiteOrZero (feed[i]);

        if (delayed)
            soundingLine.readBlock (ch, tap, reads, n, gather);

        soundingLine.advance (ch, n);
        idleLine.advance (ch, n);
        predelayA.pushBlock (ch, feed, n);
        predelayB.pushBlock (ch, feed, n);

        if (delayed)
            for (int i = 0; i < n; ++i)
                feed[i] = std::isfinite (reads[i]) ? reads[i] : feed[i];
    }

    return true;
}
