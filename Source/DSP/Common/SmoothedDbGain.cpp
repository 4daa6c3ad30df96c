/*
 * Feeds a juce::dsp::Gain with linear targets and applies it to audio. Block processing takes the
 * per-sample ramp while one is running and a single constant multiply once it has settled, with
 * unity gain leaving the samples untouched.
 */
#include "DSP/Common/SmoothedDbGain.h"

#include "DSP/Common/DspHelpers.h"

SmoothedDbGain::SmoothedDbGain()
{
    gain.setGainLinear (lastLinear);
}

void SmoothedDbGain::setTargetDecibels (float decibels) noexcept
{
    // NaN never compares equal, so a NaN on either side counts as a change.
    if (! (decibels == lastDecibels))
    {
        lastDecibels = decibels;
        lastLinear = decibelsToAmplitude (decibels);
    }

    // Passed on even when the cached conversion is reused, since setTargetLinear may have moved
    // the gain's target in between.
    gain.setGainLinear (lastLinear);
}

void SmoothedDbGain::setTargetLinear (float linear) noexcept
{
    gain.setGainLinear (linear);
}

void SmoothedDbGain::setRampDurationSeconds (double seconds) noexcept
{
    gain.setRampDurationSeconds (seconds);
}

void SmoothedDbGain::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    gain.prepare (spec);
}

void SmoothedDbGain::reset() noexcept
{
    gain.reset();
}

void SmoothedDbGain::process (juce::dsp::AudioBlock<float> block) noexcept
{
    if (gain.isSmoothing())
    {
        gain.process (juce::dsp::ProcessContextReplacing<float> (block));
        return;
    }

    const auto settled = gain.getGainLinear();

    if (settled != 1.0f)
        block.multiplyBy (settled);
}
