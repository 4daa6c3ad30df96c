#pragma once

#include <juce_dsp/juce_dsp.h>

struct BlockParameters;

/** Stands in the rack's reverb position until the reverb module is built: it never reports itself
    active, so the rack never calls process and the signal passes untouched. Its members are exactly
    the calls the rack makes on a reverb module, with the same signatures.

    Thread contract: as the rack's, audio thread only; holds no state. */
class ReverbSlot
{
public:
    void setMixTarget (float) noexcept {}
    void setEnableTarget (float) noexcept {}
    void setShimmerAmountTarget (float) noexcept {}

    void switchOn (float /*predelayParameterMs*/, double /*sampleRate*/) noexcept {}
    void switchOff() noexcept {}
    void restartForTransport (double /*sampleRate*/) noexcept {}

    void updateParameters (const BlockParameters&, const juce::dsp::ProcessSpec&) noexcept {}
    bool isActive() const noexcept { return false; }

    void prepare (const juce::dsp::ProcessSpec&) {}
    void reset() noexcept {}
    void process (const juce::dsp::ProcessContextReplacing<float>&, const juce::dsp::ProcessSpec&) noexcept {}
};
