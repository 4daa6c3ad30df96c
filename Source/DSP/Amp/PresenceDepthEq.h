#pragma once

#include "DSP/Common/FilterDesign.h"

#include <juce_dsp/juce_dsp.h>

/** The power amp's presence and depth filters. Depth lifts the 6L6 share at 50 Hz and both shares
    with a low peak that moves from 123 Hz (EL84) to 93 Hz (6L6); presence lifts a high peak, cuts a
    narrow notch below it and, above half travel, adds a 2.5 kHz peak. Designed once per control
    frame from that frame's knob values and power type. Audio thread only. */
class PresenceDepthEq
{
public:
    /** Designs every filter whose inputs changed. powerType is 0 for the EL84, 1 for the 6L6. */
    void update (float presence, float depth, float powerType, bool use7170, double sampleRate) noexcept;
    void invalidateCaches() noexcept;

    /** End of a control frame: sets filter states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** The 6L6 share's own peak filter, then the 50 Hz depth peak that only that share passes. */
    void processDepthPeak (juce::dsp::AudioBlock<float> block, FilterDesign::Filter& sixL6Peak) noexcept;

    /** The caller's filters, then the depth low peak, presence peak, presence notch and presence
        high peak, in this order and as one chain. */
    template <typename... Before>
    void process (juce::dsp::AudioBlock<float> block, Before&... before) noexcept
    {
        FilterDesign::runChain (block, before..., depthLowPeak, presencePeak, presenceNotch, presenceHigh);
    }

    /** A settled 6L6 share from its curve on: its own peak and the depth peak, the caller's filters,
        then process's four, as one chain. */
    template <typename... Between>
    void processSixL6 (juce::dsp::AudioBlock<float> block, FilterDesign::Filter& sixL6Peak, Between&... between) noexcept
    {
        FilterDesign::runChain (block, sixL6Peak, depthPeak, between..., depthLowPeak, presencePeak, presenceNotch,
                                presenceHigh);
    }

private:
    struct PeakInputs
    {
        float hz = FilterDesign::cacheUnset, q = FilterDesign::cacheUnset, gainDb = FilterDesign::cacheUnset;

        /** Exact comparison; a NaN on either side counts as a change. */
        bool differsFrom (const PeakInputs& other) const noexcept
        {
            return ! (hz == other.hz && q == other.q && gainDb == other.gainDb);
        }
    };

    void designIfChanged (FilterDesign::Filter& filter, PeakInputs& cache, const PeakInputs& wanted,
                          double sampleRate) noexcept;

    FilterDesign::Filter depthPeak, depthLowPeak, presencePeak, presenceNotch, presenceHigh;
    float depthPeakCache = FilterDesign::cacheUnset;
    PeakInputs depthLowCache, presencePeakCache, presenceNotchCache;
    float presenceHighCache = FilterDesign::cacheUnset;
};
