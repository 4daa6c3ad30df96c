#pragma once

#include "DSP/Common/DspHelpers.h"

#include <juce_dsp/juce_dsp.h>

/** The on/off fade of a stage that works in place. A stage switched off and settled is skipped, one
    switched on and settled runs in place, and while the switch ramp runs the stage's output is
    crossfaded with a dry copy, so that switching never clicks. Audio thread only. */
class StageCrossfade
{
public:
    /** Fades towards on or off. */
    void setOn (bool shouldBeOn) noexcept { mix.setTargetValue (shouldBeOn ? 1.0f : 0.0f); }

    /** Fades towards on or off, except the first time after prepare or reset, which jumps. */
    void follow (bool shouldBeOn) noexcept { mix.follow (shouldBeOn ? 1.0f : 0.0f); }

    /** Sizes the dry copy and settles the switch at a value. */
    void prepare (double sampleRate, float seconds, size_t maximumBlock, float settledValue);

    /** Settles the switch at a value, dropping any fade. */
    void reset (float settledValue) noexcept;

    /** Whether the stage runs on this block; keeps a dry copy while the switch fades. */
    bool begin (juce::dsp::AudioBlock<float> block) noexcept;

    /** After the stage ran: crossfades its output with the dry copy while the switch fades. */
    void end (juce::dsp::AudioBlock<float> block) noexcept;

private:
    SettlingRamp mix;
    juce::AudioBuffer<float> dry;
    bool fadingThisBlock = false;
};
