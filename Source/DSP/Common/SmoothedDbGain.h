#pragma once

#include <juce_dsp/juce_dsp.h>

#include <limits>

/** A ramped gain whose decibel-to-linear conversion runs only when the decibel target changes.
    Targets of -100 dB or less are silence. Audio thread only (prepare on the preparing thread). */
class SmoothedDbGain
{
public:
    SmoothedDbGain();

    /** Ramps to a decibel target; the conversion is cached on the decibel value. */
    void setTargetDecibels (float decibels) noexcept;

    /** Ramps to a linear target; the decibel cache is left alone. */
    void setTargetLinear (float linear) noexcept;

    void setRampDurationSeconds (double seconds) noexcept;

    float getTargetLinear() const noexcept { return gain.getGainLinear(); }
    bool isSmoothing() const noexcept { return gain.isSmoothing(); }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    /** Ends any ramp at the target. */
    void reset() noexcept;

    /** Multiplies every sample of a one-channel block by the next ramp value. */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    float processSample (float sample) noexcept { return gain.processSample (sample); }

private:
    juce::dsp::Gain<float> gain;
    float lastDecibels = std::numeric_limits<float>::quiet_NaN();
    float lastLinear = 1.0f;
};
