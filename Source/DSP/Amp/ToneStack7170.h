#pragma once

#include "DSP/Common/DspHelpers.h"
#include "DSP/Common/FilterDesign.h"

#include <juce_dsp/juce_dsp.h>

/** The knob values the tone stacks follow: settled values, or per-sample curves while a knob ramps. */
struct ToneCurves
{
    const RampCurve& bass;
    const RampCurve& mid;
    const RampCurve& treble;

    /** While true the stacks redesign per sample, each filter only when its own gain moved. */
    bool ramping;
};

/** The 7170's six-filter tone stack. It is spread along the voicing: the bass shelves (and the mid
    peak in position 0) after the second stage, the mid peak in one of positions 0 to 4 and the
    treble filters and bass peak after the power amp's post filters. Audio thread only. */
class ToneStack7170
{
public:
    /** Mid positions: after the second stage, after the third, after the master shaper, after the
        master stage, or at the end of the post filters. */
    enum MidPosition
    {
        afterStage2 = 0,
        afterStage3 = 1,
        afterMasterShaper = 2,
        afterMasterStage = 3,
        afterPostFilters = 4
    };

    /** Takes the layout from the snapshot's fixed voicing fields (each clamped). */
    void setLayout (int toneStackVariant, int toneStackMode) noexcept;
    void setSampleRate (double newSampleRate) noexcept;
    void invalidateCaches() noexcept;

    int getMidPosition() const noexcept { return midPosition; }

    /** End of a control frame: sets filter states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** Bass cut and bass boost shelves, then the mid peak when it sits after the second stage. */
    void processFront (juce::dsp::AudioBlock<float> block, const ToneCurves& knobs) noexcept;

    /** The mid peak, when it sits at this position (1, 2 or 3). */
    void processMidAt (int position, juce::dsp::AudioBlock<float> block, const ToneCurves& knobs) noexcept;

    /** The caller's filters, then the wide treble peak, bass peak, treble filter and the mid peak
        when it sits at the end; as one chain while the knobs are settled. */
    template <typename... Before>
    void processBack (juce::dsp::AudioBlock<float> block, const ToneCurves& knobs, Before&... before) noexcept
    {
        if (knobs.ramping)
        {
            FilterDesign::runChain (block, before...);
            processBackPerSample (block, knobs);
            return;
        }

        designTreble (knobs.treble[0]);
        designBassPeak (knobs.bass[0]);

        if (midPosition == afterPostFilters)
        {
            designMid (knobs.mid[0]);
            FilterDesign::runChain (block, before..., toneTrebleWide7170, toneBassPeak7170, toneTreble7170, toneMid7170);
            return;
        }

        FilterDesign::runChain (block, before..., toneTrebleWide7170, toneBassPeak7170, toneTreble7170);
    }

private:
    void designBassShelves (float bass) noexcept;
    void designBassPeak (float bass) noexcept;
    void designMid (float mid) noexcept;
    void designTreble (float treble) noexcept;
    void processMid (juce::dsp::AudioBlock<float> block, const ToneCurves& knobs) noexcept;
    void processBackPerSample (juce::dsp::AudioBlock<float> block, const ToneCurves& knobs) noexcept;

    FilterDesign::Filter toneBassCut7170, toneBassBoost7170, toneMid7170, toneTrebleWide7170, toneBassPeak7170,
        toneTreble7170;
    FilterDesign::FixedCorner bassCutCorner, bassBoostCorner, midLowCorner, midHighCorner, trebleWideCorner,
        bassPeakCorner, trebleShelfCorner, treblePeakCorner;
    float bassCutCache = FilterDesign::cacheUnset;
    float bassBoostCache = FilterDesign::cacheUnset;
    float midGainCache = FilterDesign::cacheUnset;
    float midFreqCache = FilterDesign::cacheUnset;
    float trebleWideCache = FilterDesign::cacheUnset;
    float bassPeakCache = FilterDesign::cacheUnset;
    float trebleCache = FilterDesign::cacheUnset;
    int trebleTypeCache = -1;
    int midPosition = afterPostFilters;
    int trebleMode = 0;
    double sampleRate = 0.0;
};
