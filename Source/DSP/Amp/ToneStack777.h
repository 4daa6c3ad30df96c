#pragma once

#include "DSP/Amp/ToneStack7170.h"
#include "DSP/Common/FilterDesign.h"

#include <juce_dsp/juce_dsp.h>

/** The 777's three-filter tone stack between its two stages: a bass shelf, a mid peak and a treble
    shelf, each cutting up to 16 to 20 dB at knob 0. Audio thread only. */
class ToneStack777
{
public:
    void setSampleRate (double newSampleRate) noexcept;
    void invalidateCaches() noexcept;

    /** End of a control frame: sets filter states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::dsp::AudioBlock<float> block, const ToneCurves& knobs) noexcept;

private:
    void design (float bass, float mid, float treble) noexcept;

    FilterDesign::Filter toneBass777, toneMid777, toneTreble777;
    FilterDesign::FixedCorner bassCorner, midCorner, trebleCorner;
    float bassCache = FilterDesign::cacheUnset;
    float midCache = FilterDesign::cacheUnset;
    float trebleCache = FilterDesign::cacheUnset;
    double sampleRate = 0.0;
};
