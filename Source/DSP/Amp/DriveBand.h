#pragma once

#include "BlockParameters.h"
#include "DSP/Amp/Waveshapers.h"
#include "DSP/Common/FilterDesign.h"
#include "DSP/Common/FrameGlide.h"
#include "DSP/Common/SmoothedDbGain.h"

#include <juce_dsp/juce_dsp.h>

/** SHI, the parallel drive band: a band-pass copy of the signal is driven into the clipped cubic and
    added back to the dry path, weighted by the switch and the amount. The band narrows as the drive
    rises above 12 dB. Audio thread only. */
class DriveBand
{
public:
    /** Once per control frame while a design moves: the band glides toward the snapshot's frequency
        and width. Returns true while it still glides. */
    bool updateCoefficients (const BlockParameters& params, double sampleRate) noexcept;
    void invalidateCaches() noexcept;

    /** End of a control frame: sets filter states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Resets the filter and the switch; the amount keeps its value. */
    void reset() noexcept;

    void process (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept;

private:
    FilterDesign::Filter shiBand;
    SmoothedDbGain shiDrive;
    Waveshapers::Shaper<Waveshapers::clippedCubic> shiShaper {};
    juce::SmoothedValue<float> shiAmount, shiMix;
    juce::AudioBuffer<float> band;
    FrameGlide freqGlide, qGlide;
    float freqCache = FilterDesign::cacheUnset;
    float qCache = FilterDesign::cacheUnset;
};
