/*
 * Converts the three knob values to decibel gains and runs the audio through the bass, mid and
 * treble filters in series. process calls design, which recalculates a filter only when its gain
 * has moved from the cached one. The corners depend on the sample rate, so prepare or
 * setSampleRate must run before process.
 */
#include "DSP/Amp/ToneStack777.h"

namespace
{
constexpr float bassHz = 150.0f, bassQ = 0.7f;
constexpr float midHz = 600.0f, midQ = 0.6f;
constexpr float trebleHz = 2500.0f, trebleQ = 0.7f;

// Knob value to shelf gain: 5 gives 2.8 * 5 - 16 = -2 dB here, against -5 dB for the mid and 0 dB
// for the treble.
float bassDb (float a) noexcept
{
    return 2.8f * a - 16.0f;
}
float midDb (float b) noexcept
{
    return 3.0f * b - 20.0f;
}
float trebleDb (float c) noexcept
{
    return 2.4f * c - 12.0f;
}
} // namespace

void ToneStack777::setSampleRate (double newSampleRate) noexcept
{
    if (newSampleRate == sampleRate)
        return;

    sampleRate = newSampleRate;
    bassCorner.setup (sampleRate, bassHz, bassQ);
    midCorner.setup (sampleRate, midHz, midQ);
    trebleCorner.setup (sampleRate, trebleHz, trebleQ);
    invalidateCaches();
}

void ToneStack777::invalidateCaches() noexcept
{
    bassCache = midCache = trebleCache = FilterDesign::cacheUnset;
}

void ToneStack777::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto* f : { &toneBass777, &toneMid777, &toneTreble777 })
        FilterDesign::prepare (*f, spec);

    setSampleRate (spec.sampleRate);
    // setSampleRate returns early at an unchanged rate, so the caches are cleared here too; the
    // next design then assigns all three filters.
    invalidateCaches();
}

void ToneStack777::reset() noexcept
{
    for (auto* f : { &toneBass777, &toneMid777, &toneTreble777 })
        f->reset();

    invalidateCaches();
}

void ToneStack777::design (float bass, float mid, float treble) noexcept
{
    if (const auto gain = bassDb (bass); FilterDesign::moved (bassCache, gain))
    {
        bassCache = gain;
        FilterDesign::assign (toneBass777, bassCorner.lowShelf (gain));
    }

    if (const auto gain = midDb (mid); FilterDesign::moved (midCache, gain))
    {
        midCache = gain;
        FilterDesign::assign (toneMid777, midCorner.peak (gain));
    }

    if (const auto gain = trebleDb (treble); FilterDesign::moved (trebleCache, gain))
    {
        trebleCache = gain;
        FilterDesign::assign (toneTreble777, trebleCorner.highShelf (gain));
    }
}

void ToneStack777::process (juce::dsp::AudioBlock<float> block, const ToneCurves& knobs) noexcept
{
    if (! knobs.ramping)
    {
        // Without a ramp only entry 0 of each curve is read, once for the whole block.
        design (knobs.bass[0], knobs.mid[0], knobs.treble[0]);

        FilterDesign::runChain (block, toneBass777, toneMid777, toneTreble777);

        return;
    }

    auto* x = block.getChannelPointer (0);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // Coefficients follow the knobs sample by sample; the caches skip the filters whose gain
        // stands still.
        design (knobs.bass[i], knobs.mid[i], knobs.treble[i]);
        x[i] = toneTreble777.processSample (toneMid777.processSample (toneBass777.processSample (x[i])));
    }
}

void ToneStack777::snapToZero() noexcept
{
    for (auto* f : { &toneBass777, &toneMid777, &toneTreble777 })
        f->snapToZero();
}
