/*
 * Maps the bass, mid and treble knobs to filter gains and runs the filters at several points of
 * the signal path. Each design method caches its last gain and redesigns only on a change, so the
 * same methods serve settled knobs, once per block, and ramping knobs, once per sample. The front
 * handles mid position 0, processMidAt positions 1 to 3 and the back position 4, so the mid peak
 * runs once per block if the caller visits every point. setSampleRate has to run before any
 * design, as it sets up the corners.
 */
#include "DSP/Amp/ToneStack7170.h"

namespace
{
constexpr float knobCentre = 5.0f;

constexpr float bassCutHz = 200.0f, bassCutQ = 0.7f;
constexpr float bassBoostHz = 120.0f, bassBoostQ = 0.5f;
constexpr float midLowHz = 400.0f, midHighHz = 700.0f, midQ = 0.6f;
constexpr float trebleWideHz = 6200.0f, trebleWideQ = 0.2f;
constexpr float bassPeakHz = 70.0f, bassPeakQ = 0.9f;
constexpr float trebleShelfHz = 2300.0f;
constexpr float treblePeakHz = 3200.0f, treblePeakQ = 0.4f;
constexpr int trebleShelfMode = 1;

// Rises from -18 dB at knob 0 to 0 dB at 5 and stays there; knob 2.5 gives -9 dB.
float bassCutDb (float a) noexcept
{
    return a < knobCentre ? 3.6f * a - 18.0f : 0.0f;
}
// Takes over where the cut ends: 0 dB up to knob 5, then up to 8 dB at 10.
float bassBoostDb (float a) noexcept
{
    return a < knobCentre ? 0.0f : 1.6f * (a - knobCentre);
}
// Runs from -6 dB at knob 0 through 0 dB at 5 to 4 dB at 10, with a gentler slope above the
// centre.
float bassPeakDb (float a) noexcept
{
    return a < knobCentre ? 1.2f * a - 6.0f : 0.8f * (a - knobCentre);
}
float midDb (float b) noexcept
{
    return b < knobCentre ? 0.96f * b - 4.8f : 0.8f * (b - knobCentre);
}
// The one curve without a bend at the centre: -4.5 dB at knob 0, -0.225 dB at 5 and 4.05 dB at 10.
float trebleWideDb (float c) noexcept
{
    return 0.855f * c - 4.5f;
}
// Both pieces give 0 dB at knob 5; the ends are -2 dB at 0 and 2.88 dB at 10.
float trebleDb (float c) noexcept
{
    return c <= knobCentre ? 0.4f * c - 2.0f : 0.576f * (c - knobCentre);
}

} // namespace

void ToneStack7170::setLayout (int toneStackVariant, int toneStackMode) noexcept
{
    midPosition = juce::jlimit ((int) afterStage2, (int) afterPostFilters, toneStackVariant);
    trebleMode = juce::jlimit (0, 1, toneStackMode);
}

void ToneStack7170::setSampleRate (double newSampleRate) noexcept
{
    // The rate starts at 0, so the first real rate passes this test and sets up the corners.
    if (newSampleRate == sampleRate)
        return;

    sampleRate = newSampleRate;
    bassCutCorner.setup (sampleRate, bassCutHz, bassCutQ);
    bassBoostCorner.setup (sampleRate, bassBoostHz, bassBoostQ);
    midLowCorner.setup (sampleRate, midLowHz, midQ);
    midHighCorner.setup (sampleRate, midHighHz, midQ);
    trebleWideCorner.setup (sampleRate, trebleWideHz, trebleWideQ);
    bassPeakCorner.setup (sampleRate, bassPeakHz, bassPeakQ);
    trebleShelfCorner.setup (sampleRate, trebleShelfHz, FilterDesign::butterworthQ);
    treblePeakCorner.setup (sampleRate, treblePeakHz, treblePeakQ);
    // The cached gains say nothing about the rate, so without this a filter with an unchanged gain
    // would keep its design for the old rate.
    invalidateCaches();
}

void ToneStack7170::invalidateCaches() noexcept
{
    bassCutCache = bassBoostCache = midGainCache = midFreqCache = FilterDesign::cacheUnset;
    trebleWideCache = bassPeakCache = trebleCache = FilterDesign::cacheUnset;
    // The mode is clamped to 0 or 1, so -1 matches neither and forces a treble design.
    trebleTypeCache = -1;
}

void ToneStack7170::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto* f : { &toneBassCut7170, &toneBassBoost7170, &toneMid7170, &toneTrebleWide7170, &toneBassPeak7170,
                     &toneTreble7170 })
        FilterDesign::prepare (*f, spec);

    setSampleRate (spec.sampleRate);
    invalidateCaches();
}

void ToneStack7170::reset() noexcept
{
    for (auto* f : { &toneBassCut7170, &toneBassBoost7170, &toneMid7170, &toneTrebleWide7170, &toneBassPeak7170,
                     &toneTreble7170 })
        f->reset();

    invalidateCaches();
}

void ToneStack7170::designBassShelves (float a) noexcept
{
    const auto cut = bassCutDb (a);

    if (FilterDesign::moved (bassCutCache, cut))
    {
        bassCutCache = cut;
        FilterDesign::assign (toneBassCut7170, bassCutCorner.lowShelf (cut));
    }

    const auto boost = bassBoostDb (a);

    if (FilterDesign::moved (bassBoostCache, boost))
    {
        bassBoostCache = boost;
        FilterDesign::assign (toneBassBoost7170, bassBoostCorner.lowShelf (boost));
    }
}

void ToneStack7170::designBassPeak (float a) noexcept
{
    const auto gain = bassPeakDb (a);

    if (FilterDesign::moved (bassPeakCache, gain))
    {
        bassPeakCache = gain;
        FilterDesign::assign (toneBassPeak7170, bassPeakCorner.peak (gain));
    }
}

void ToneStack7170::designMid (float b) noexcept
{
    const auto gain = midDb (b);
    const auto low = b < knobCentre;
    // The centre jumps from 400 to 700 Hz at knob 5, just where the gain passes through 0 dB and
    // the peak is flat, so the jump is not heard as a step in tone.
    const auto hz = low ? midLowHz : midHighHz;

    if (FilterDesign::moved (midGainCache, gain) || FilterDesign::moved (midFreqCache, hz))
    {
        midGainCache = gain;
        midFreqCache = hz;
        FilterDesign::assign (toneMid7170, (low ? midLowCorner : midHighCorner).peak (gain));
    }
}

void ToneStack7170::designTreble (float c) noexcept
{
    const auto wide = trebleWideDb (c);

    if (FilterDesign::moved (trebleWideCache, wide))
    {
        trebleWideCache = wide;
        FilterDesign::assign (toneTrebleWide7170, trebleWideCorner.peak (wide));
    }

    const auto gain = trebleDb (c);

    // The mode is tested as well because the same gain gives a different filter as a shelf than as
    // a peak.
    if (FilterDesign::moved (trebleCache, gain) || trebleTypeCache != trebleMode)
    {
        trebleCache = gain;
        trebleTypeCache = trebleMode;
        FilterDesign::assign (toneTreble7170, trebleMode == trebleShelfMode ? trebleShelfCorner.highShelf (gain)
                                                                            : treblePeakCorner.peak (gain));
    }
}

void ToneStack7170::processFront (juce::dsp::AudioBlock<float> block, const ToneCurves& knobs) noexcept
{
    if (knobs.ramping)
    {
        auto* x = block.getChannelPointer (0);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            // Designing before the sample is filtered lets each sample use its own knob value; the
            // cut runs before the boost, as in the settled chain.
            designBassShelves (knobs.bass[i]);
            x[i] = toneBassBoost7170.processSample (toneBassCut7170.processSample (x[i]));
        }
    }
    else
    {
        designBassShelves (knobs.bass[0]);
        FilterDesign::runChain (block, toneBassCut7170, toneBassBoost7170);
    }

    if (midPosition == afterStage2)
        processMid (block, knobs);
}

void ToneStack7170::processMidAt (int position, juce::dsp::AudioBlock<float> block, const ToneCurves& knobs) noexcept
{
    // Callers can offer each position in turn; the ones that don't match leave the block
    // untouched.
    if (position == midPosition)
        processMid (block, knobs);
}

void ToneStack7170::processBackPerSample (juce::dsp::AudioBlock<float> block, const ToneCurves& knobs) noexcept
{
    auto* x = block.getChannelPointer (0);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        designTreble (knobs.treble[i]);
        designBassPeak (knobs.bass[i]);
        x[i] = toneTreble7170.processSample (toneBassPeak7170.processSample (toneTrebleWide7170.processSample (x[i])));
    }

    // Running the mid peak over the whole block afterwards gives the same result as a fourth
    // filter inside the loop, since it only needs the finished samples in order.
    if (midPosition == afterPostFilters)
        processMid (block, knobs);
}

void ToneStack7170::processMid (juce::dsp::AudioBlock<float> block, const ToneCurves& knobs) noexcept
{
    if (knobs.ramping)
    {
        auto* x = block.getChannelPointer (0);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            designMid (knobs.mid[i]);
            x[i] = toneMid7170.processSample (x[i]);
        }

        return;
    }

    // With settled knobs the first value stands for the whole block, so one design is enough.
    designMid (knobs.mid[0]);
    FilterDesign::run (toneMid7170, block);
}

void ToneStack7170::snapToZero() noexcept
{
    for (auto* f : { &toneBassCut7170, &toneBassBoost7170, &toneMid7170, &toneTrebleWide7170, &toneBassPeak7170,
                     &toneTreble7170 })
        f->snapToZero();
}
