/*
 * Applies the input gain and then one high-pass from the pair that use7170 selects. The 777 pair
 * is designed from the sample rate alone, while the 7170 pair glides in updateCoefficients
 * according to params.channelSwitch. The two selections are separate inputs, so process can run
 * one voicing while the coefficients already follow the other. After prepare or reset,
 * updateCoefficients has to run before the 7170 pair is used.
 */
#include "DSP/Amp/InputStage.h"

#include "DSP/Common/DspHelpers.h"

namespace
{
constexpr float gainRampSeconds = 0.023f;
constexpr float hpfSwitchSeconds = 0.025f;

constexpr float hpf777OffHz = 35.0f;
constexpr float hpf777OnHz = 180.0f;
constexpr float hpf7170OffHz = 110.0f;
constexpr float hpf7170OnHz = 180.0f;
constexpr float newHpfMinHz = 20.0f;
constexpr float newHpfMaxHz = 20000.0f;
} // namespace

bool InputStage::updateCoefficients (const BlockParameters& params, double sampleRate) noexcept
{
    // The 7170 has fixed corners of its own; while the 777 is selected its pair sits at hpfInputNew.
    const auto newHz = juce::jlimit (newHpfMinHz, newHpfMaxHz, params.hpfInputNew);
    // Both glides aim at the same frequency while channelSwitch is false, and at 110 and 180 Hz
    // while it is true.
    offGlide.setTarget (params.channelSwitch ? hpf7170OffHz : newHz, sampleRate);
    onGlide.setTarget (params.channelSwitch ? hpf7170OnHz : newHz, sampleRate);
    const auto offHz = offGlide.advance();
    const auto onHz = onGlide.advance();

    // The cache changes only together with the design, so it holds the frequency the filter was
    // built for, not the latest glide position.
    if (FilterDesign::moved (hpf7170OffCache, offHz))
    {
        hpf7170OffCache = offHz;
        FilterDesign::assign (hpf7170Off, FilterDesign::highPass (sampleRate, offHz, FilterDesign::butterworthQ));
    }

    if (FilterDesign::moved (hpf7170OnCache, onHz))
    {
        hpf7170OnCache = onHz;
        FilterDesign::assign (hpf7170On, FilterDesign::highPass (sampleRate, onHz, FilterDesign::butterworthQ));
    }

    // Both glides were advanced above; calling advance inside this condition would skip the second
    // whenever the first still moves.
    return offGlide.isGliding() || onGlide.isGliding();
}

void InputStage::designFixedFilters (double sampleRate) noexcept
{
    FilterDesign::assign (hpf777Off, FilterDesign::highPass (sampleRate, hpf777OffHz, FilterDesign::butterworthQ));
    FilterDesign::assign (hpf777On, FilterDesign::highPass (sampleRate, hpf777OnHz, FilterDesign::butterworthQ));
}

void InputStage::invalidateCaches() noexcept
{
    hpf7170OffCache = hpf7170OnCache = FilterDesign::cacheUnset;
    offGlide.forget();
    onGlide.forget();
}

void InputStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto* f : { &hpf777Off, &hpf777On, &hpf7170Off, &hpf7170On })
        FilterDesign::prepare (*f, spec);

    designFixedFilters (spec.sampleRate);
    inputStage.setRampDurationSeconds (gainRampSeconds);
    inputStage.prepare (spec);
    prepareRamp (hpfMix, spec.sampleRate, hpfSwitchSeconds, 0.0f);
    invalidateCaches();
}

void InputStage::reset() noexcept
{
    for (auto* f : { &hpf777Off, &hpf777On, &hpf7170Off, &hpf7170On })
        f->reset();

    inputStage.reset();
    // Settles on the "off" filter, so an HPF switch that is already on crossfades in from there.
    settle (hpfMix, 0.0f);
    invalidateCaches();
}

void InputStage::process (juce::dsp::AudioBlock<float> block, const BlockParameters& params, bool use7170) noexcept
{
    inputStage.setTargetDecibels (params.inputGain);
    inputStage.process (block);

    hpfMix.setTargetValue (params.ampHPF ? 1.0f : 0.0f);

    // Chosen once per block by reference, so the filters keep their own states when the voicing
    // changes.
    auto& off = use7170 ? hpf7170Off : hpf777Off;
    auto& on = use7170 ? hpf7170On : hpf777On;

    // Settled, only one of the pair is heard; the other waits until the switch moves again.
    if (! hpfMix.isSmoothing())
    {
        FilterDesign::run (hpfMix.getTargetValue() > 0.5f ? on : off, block);
        return;
    }

    auto* x = block.getChannelPointer (0);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // Both filters take the same gained sample, read before x[i] is overwritten; feeding one
        // into the other would cascade the two high-passes.
        const auto a = off.processSample (x[i]);
        x[i] = crossfade (a, on.processSample (x[i]), hpfMix.getNextValue());
    }
}

void InputStage::snapToZero() noexcept
{
    for (auto* f : { &hpf777Off, &hpf777On, &hpf7170Off, &hpf7170On })
        f->snapToZero();
}
