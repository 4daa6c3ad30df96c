#pragma once

#include "BlockParameters.h"
#include "DSP/Common/FilterDesign.h"

#include <juce_dsp/juce_dsp.h>

/** The bright switch's +4 dB high shelf at 3 kHz in front of both voicings, crossfaded in and out
    over 25 ms. Audio thread only. */
class BrightShelf
{
public:
    void designFixedFilters (double sampleRate) noexcept;

    /** End of a control frame: sets filter states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept;

private:
    FilterDesign::Filter brightShelf;
    juce::SmoothedValue<float> brightMix;
};
