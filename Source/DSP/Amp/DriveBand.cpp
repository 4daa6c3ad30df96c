/*
 * Mixes a filtered and distorted copy of channel 0 back into the signal, which itself stays
 * undistorted. The band's frequency and width glide in updateCoefficients, while process handles
 * drive, clipping and the mix. The copy's weight is the product of the switch and amount ramps,
 * and the branch is skipped when that product is settled near zero. After prepare or reset,
 * updateCoefficients has to run before process so the band has a current design.
 */
#include "DSP/Amp/DriveBand.h"

#include "DSP/Amp/Waveshapers.h"
#include "DSP/Common/DspHelpers.h"

namespace
{
constexpr float rampSeconds = 0.023f;
constexpr float lowestHz = 30.0f;
constexpr float highestHz = 5000.0f;
constexpr float wideQ = 0.4f;
constexpr float narrowingStartsDb = 12.0f;
constexpr float narrowingEndsDb = 24.0f;
constexpr float qPerDb = 0.05f;
constexpr float runningWeight = 1.0e-4f;
} // namespace

bool DriveBand::updateCoefficients (const BlockParameters& params, double sampleRate) noexcept
{
    freqGlide.setTarget (juce::jlimit (lowestHz, highestHz, params.vorFreq), sampleRate);
    // The width stays at 0.4 up to 12 dB of drive, reaches 0.4 + 0.05 * 6 = 0.7 at 18 dB and stops
    // at 1.0 from 24 dB on.
    qGlide.setTarget (params.vorDriveDb <= narrowingStartsDb
                          ? wideQ
                          : wideQ + qPerDb * (juce::jmin (params.vorDriveDb, narrowingEndsDb) - narrowingStartsDb),
                      sampleRate);
    const auto hz = freqGlide.advance();
    const auto q = qGlide.advance();

    // One filter holds both values, so a move of either redesigns it. The caches keep the last
    // designed values, so small glide steps add up until they count as a move.
    if (FilterDesign::moved (freqCache, hz) || FilterDesign::moved (qCache, q))
    {
        freqCache = hz;
        qCache = q;
        FilterDesign::assign (shiBand, FilterDesign::bandPass (sampleRate, hz, q));
    }

    return freqGlide.isGliding() || qGlide.isGliding();
}

void DriveBand::invalidateCaches() noexcept
{
    freqCache = qCache = FilterDesign::cacheUnset;
    freqGlide.forget();
    qGlide.forget();
}

void DriveBand::prepare (const juce::dsp::ProcessSpec& spec)
{
    FilterDesign::prepare (shiBand, spec);
    shiDrive.setRampDurationSeconds (rampSeconds);
    shiDrive.prepare (spec);
    prepareRamp (shiAmount, spec.sampleRate, rampSeconds, 0.0f);
    prepareRamp (shiMix, spec.sampleRate, rampSeconds, 0.0f);
    band.setSize (1, (int) spec.maximumBlockSize);
    invalidateCaches();
}

void DriveBand::reset() noexcept
{
    shiBand.reset();
    shiDrive.reset();
    settle (shiMix, 0.0f);
    invalidateCaches();
}

void DriveBand::process (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept
{
    shiMix.setTargetValue (params.vorOn ? 1.0f : 0.0f);
    shiAmount.setTargetValue (juce::jlimit (0.0f, 1.0f, params.vorAmount));

    // Taken before the mixing loop, which advances both ramps and could finish them.
    const auto ramping = shiMix.isSmoothing() || shiAmount.isSmoothing();

    if (! ramping && shiMix.getCurrentValue() * shiAmount.getCurrentValue() <= runningWeight)
        return;

    const auto n = block.getNumSamples();
    // The scratch buffer holds one maximum-size block, so n must not exceed the size given to
    // prepare.
    auto copy = juce::dsp::AudioBlock<float> (band).getSubBlock (0, n);
    copy.copyFrom (block);
    FilterDesign::run (shiBand, copy);
    shiDrive.setTargetDecibels (params.vorDriveDb);
    shiDrive.process (copy);
    shiShaper.process (juce::dsp::ProcessContextReplacing<float> (copy));

    if (ramping)
    {
        auto* x = block.getChannelPointer (0);
        const auto* c = copy.getChannelPointer (0);

        // Both ramps step once per sample, even if only one is moving; a settled one returns its
        // target.
        for (size_t i = 0; i < n; ++i)
            x[i] += shiMix.getNextValue() * shiAmount.getNextValue() * c[i];

        return;
    }

    block.addProductOf (copy, shiMix.getCurrentValue() * shiAmount.getCurrentValue());
}

void DriveBand::snapToZero() noexcept
{
    shiBand.snapToZero();
}
