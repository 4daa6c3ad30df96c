#pragma once

#include "BlockParameters.h"
#include "DSP/Common/FilterDesign.h"
#include "DSP/Common/FrameGlide.h"
#include "DSP/Common/SmoothedDbGain.h"

#include <juce_dsp/juce_dsp.h>

/** Input gain and the model's input high-pass. Each voicing has an "off" and an "on" high-pass; the
    amp's HPF switch crossfades between their outputs over 25 ms. Audio thread only. */
class InputStage
{
public:
    /** Designs the filters that follow parameters; unchanged inputs keep their designs. */
    /** Once per control frame while a design moves: the designs glide toward the snapshot's
        values. Returns true while one still glides. */
    bool updateCoefficients (const BlockParameters& params, double sampleRate) noexcept;

    /** Designs the filters that depend on the sample rate only. */
    void designFixedFilters (double sampleRate) noexcept;

    /** Makes the next coefficient update design every parameter-dependent filter. */
    void invalidateCaches() noexcept;

    /** End of a control frame: sets filter states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::dsp::AudioBlock<float> block, const BlockParameters& params, bool use7170) noexcept;

private:
    FilterDesign::Filter hpf777Off, hpf777On, hpf7170Off, hpf7170On;
    SmoothedDbGain inputStage;
    juce::SmoothedValue<float> hpfMix;
    FrameGlide offGlide, onGlide;
    float hpf7170OffCache = FilterDesign::cacheUnset;
    float hpf7170OnCache = FilterDesign::cacheUnset;
};
