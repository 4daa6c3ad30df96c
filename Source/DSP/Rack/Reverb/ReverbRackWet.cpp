/*
 * Carries a block of reverb audio from the input copy to the output mix. The input is split into a
 * dry copy, which drives the shimmer voices, and a feed, which the tank and the filters then
 * rewrite in place until it holds the finished wet signal. That signal is checked against a limit
 * and blended into the block with equal-power gains. The steps share the feed, dry, diffusion and
 * scratch buffers, so they have to run in the order input, wet, guard, mix. Each ramp is read with
 * an offset and a length, so a block can be one piece of a longer ramp.
 */
#include "DSP/Rack/Reverb/ReverbRack.h"
#include "DSP/Rack/RackRamp.h"
#include "DSP/Rack/Reverb/ReverbRackBlockOps.h"
#include "DSP/Rack/Reverb/ReverbRackShared.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The reverb's signal path: the input, the tank and the diffusion stage, the wet filters, the wet
// guard and the mix.

using reverbPrimitives::clampTo;
using reverbPrimitives::finiteOrZero;
using namespace reverbRackShared;

void ReverbRack::takeInput (const juce::dsp::AudioBlock<float>& block, const BlockRamps& ramps) noexcept
{
    // When the block has fewer channels than the rack, its last channel fills the remaining ones,
    // so a mono block drives both sides.
    const auto numBlockChannels = (int) block.getNumChannels();
    auto* gains = scratchRow (enableGains);
    reverbBlockOps::rampValues (ramps.enable, ramps.n, true, gains, ramps.offset, ramps.length);

    for (int ch = 0; ch < channelCount; ++ch)
        reverbBlockOps::takeFinite (block.getChannelPointer ((size_t) std::min (ch, numBlockChannels - 1)), gains,
                                    dryBuffer.getWritePointer (ch), feedBuffer.getWritePointer (ch), ramps.n);
}

void ReverbRack::updateWetFilters (float highPassFrequency, float lowPassFrequency, double sampleRate) noexcept
{
    const auto rate = (float) std::max (sampleRate, 1.0);

    // The comparison is with the frequency last used, not the last one passed in, so a slow sweep
    // still gets through: after 100 Hz, 103 Hz changes nothing but 105 Hz recomputes. A new sample
    // rate alone does not pass either test, so the stored frequencies must be invalidated when the
    // rate changes.
    if (std::abs (highPassFrequency - lastHighPassHz) > 4.0f)
    {
        // This is the pole itself, while the low-pass below stores one minus the pole, so the two
        // coefficients are not interchangeable. At 48 kHz, a 100 Hz high-pass gives about 0.987
        // and an 8 kHz low-pass about 0.649.
        highPassCoefficient = std::exp (-juce::MathConstants<float>::twoPi * highPassFrequency / rate);
        lastHighPassHz = highPassFrequency;
    }

    if (std::abs (lowPassFrequency - lastLowPassHz) > 8.0f)
    {
        lowPassCoefficient = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * lowPassFrequency / rate);
        lastLowPassHz = lowPassFrequency;
    }
}

// Leaves the wet signal in feedBuffer and returns true when the filters met a non-finite sample.
// At most two channels are rendered.
bool ReverbRack::renderWet (float shimmerFeedLevel, float diffusionSendLevel, const BlockRamps& ramps) noexcept
{
    const auto n = ramps.n;
    const auto wetChannels = std::min (channelCount, 2);
    auto* feedL = feedBuffer.getWritePointer (0);
    auto* feedR = wetChannels > 1 ? feedBuffer.getWritePointer (1) : nullptr;
    const auto* dryL = dryBuffer.getReadPointer (0);
    const auto* dryR = wetChannels > 1 ? dryBuffer.getReadPointer (1) : nullptr;
    // The same row of gate gains scales the shimmer feed and, further down, the diffusion send, so
    // both fade together.
    auto* gains = scratchRow (shimmerGains);
    reverbBlockOps::rampValues (ramps.shimmerGate, n, true, gains, ramps.offset, ramps.length);

    // The shimmer voices feed the tank's input. The diffusion buffer is free until the send below.
    if (voicesActive)
    {
        auto* voiceL = diffusionBuffer.getWritePointer (0);
        auto* voiceR = feedR != nullptr ? diffusionBuffer.getWritePointer (1) : nullptr;

        if (feedR != nullptr)
        {
            // The voices read the dry copy and not the feed, so their own output, added to the
            // feed below, does not enter their input here. Both cross mixes must be finished
            // before processPair overwrites the voice buffers in place.
            reverbBlockOps::crossFeed (dryL, dryR, voiceCrossFeed, voiceL, n);
            reverbBlockOps::crossFeed (dryR, dryL, voiceCrossFeed, voiceR, n);
            ShimmerVoice::processPair (shimmer[0], shimmer[1], voiceL, voiceR, voiceL, voiceR, n);
            reverbBlockOps::addScaled (feedL, voiceL, shimmerFeedLevel, gains, n);
            reverbBlockOps::addScaled (feedR, voiceR, shimmerFeedLevel, gains, n);
        }
        else
        {
            shimmer[0].process (dryL, voiceL, n);
            reverbBlockOps::addScaled (feedL, voiceL, shimmerFeedLevel, gains, n);
        }
    }

    if (feedR != nullptr)
        renderStereo (tank, feedL, feedR, n);
    else
        renderMono (tank, feedL, n);

    // The diffusion stage on a shimmer-dependent copy of the tank's output. It would keep a
    // non-finite sample circulating for good, so none enters.
    for (int ch = 0; ch < wetChannels; ++ch)
        reverbBlockOps::scaleFinite (feedBuffer.getReadPointer (ch), diffusionSendLevel, gains, diffusionBuffer.getWritePointer (ch), n);

    if (feedR != nullptr)
        diffusion.processStereo (diffusionBuffer.getWritePointer (0), diffusionBuffer.getWritePointer (1), n);
    else
        diffusion.processMono (diffusionBuffer.getWritePointer (0), n);

    // One-pole high- and low-pass on the sum. A non-finite sample there is a fault: it is zeroed
    // for the filters and reported, as the wet guard could no longer see it once filtered.
    const auto fault = reverbBlockOps::wetFilters (feedBuffer.getArrayOfWritePointers(), diffusionBuffer.getArrayOfReadPointers(),
                                                   wetChannels, highPassCoefficient, lowPassCoefficient, highPassLastInput,
                                                   highPassLastOutput, lowPassLastOutput, n);

    // Channels past the second repeat the first two in turn, so channel 2 takes 0 and channel 3
    // takes 1. Copying after the filters means they need no filter state of their own.
    for (int ch = wetChannels; ch < channelCount; ++ch)
        feedBuffer.copyFrom (ch, 0, feedBuffer, ch % 2, 0, n);

    return fault;
}

bool ReverbRack::guardWet (const BlockRamps& ramps) noexcept
{
    auto* gates = scratchRow (outputGates);
    reverbBlockOps::rampValues (ramps.outputGate, ramps.n, true, gates, ramps.offset, ramps.length);
    bool fault = false;

    // The guard call stands left of the || so that it runs on every channel; the other way round,
    // a fault on the first channel would skip the rest. Channels from the second on share one
    // lastGoodWet entry.
    for (int ch = 0; ch < channelCount; ++ch)
        fault = reverbBlockOps::guard (feedBuffer.getWritePointer (ch), gates, wetLimit, lastGoodWet[std::min (ch, 1)], ramps.n) || fault;

    return fault;
}

void ReverbRack::mixOut (const juce::dsp::AudioBlock<float>& block, const BlockRamps& ramps) noexcept
{
    // Equal-power mix; the enable fade returns the output to the dry signal.
    const auto n = ramps.n;
    const auto outputChannels = std::min ((int) block.getNumChannels(), 2);
    auto* amounts = scratchRow (mixAmounts);
    auto* starts = scratchRow (startGates);
    auto* dry = scratchRow (dryGains);
    auto* wet = scratchRow (wetGains);
    auto* enables = scratchRow (enableGains);
    reverbBlockOps::rampValues (ramps.mix, n, true, amounts, ramps.offset, ramps.length);
    reverbBlockOps::rampValues (ramps.startGate, n, false, starts, ramps.offset, ramps.length);
    reverbBlockOps::rampValues (ramps.enable, n, true, enables, ramps.offset, ramps.length);

    // NaN equals nothing, so the first sample computes its gains; after that a steady mix costs no
    // further sine or cosine.
    auto lastAmount = std::numeric_limits<float>::quiet_NaN();
    auto wetGain = 0.0f;
    auto dryGain = 1.0f;

    for (int i = 0; i < n; ++i)
    {
        // The start gate scales the mix amount and not the wet signal, so a closed gate gives
        // amount 0, that is dry gain 1 and wet gain 0, instead of a drop in level.
        const auto amount = clampTo (amounts[i] * starts[i], 0.0f, 1.0f);

        if (! (amount == lastAmount))
        {
            // The squares of the two gains add up to 1: an amount of 0.5 gives 0.707 for each.
            wetGain = std::sin (amount * juce::MathConstants<float>::halfPi);
            dryGain = std::cos (amount * juce::MathConstants<float>::halfPi);
            lastAmount = amount;
        }

        dry[i] = dryGain;
        wet[i] = wetGain;
    }

    // A rack with one channel feeds its wet signal to both outputs. Block channels past the second
    // are not written here.
    for (int ch = 0; ch < outputChannels; ++ch)
        reverbBlockOps::mix (block.getChannelPointer ((size_t) ch), feedBuffer.getReadPointer (std::min (ch, channelCount - 1)), dry, wet,
                             enables, n);
}
