/*
 * Fades a mono stage in and out around its own processing. Call begin before the stage, run the
 * stage only if it returns true, then call end on the same block; the ramp advances only in end.
 */
#include "DSP/Amp/StageCrossfade.h"

#include "DSP/Common/DspHelpers.h"

void StageCrossfade::prepare (double sampleRate, float seconds, size_t maximumBlock, float settledValue)
{
    dry.setSize (1, (int) maximumBlock);
    dry.clear();
    prepareRamp (mix, sampleRate, seconds, settledValue);
    mix.forgetTarget();
    fadingThisBlock = false;
}

void StageCrossfade::reset (float settledValue) noexcept
{
    settle (mix, settledValue);
    mix.forgetTarget();
    dry.clear();
    fadingThisBlock = false;
}

bool StageCrossfade::begin (juce::dsp::AudioBlock<float> block) noexcept
{
    // Latched so that end acts on the same decision even if the target changes in between.
    fadingThisBlock = mix.isSmoothing();

    if (! fadingThisBlock)
        return mix.getTargetValue() > 0.5f;

    juce::dsp::AudioBlock<float> (dry).getSubBlock (0, block.getNumSamples()).copyFrom (block);
    return true;
}

void StageCrossfade::end (juce::dsp::AudioBlock<float> block) noexcept
{
    if (! fadingThisBlock)
        return;

    auto* x = block.getChannelPointer (0);
    const auto* d = dry.getReadPointer (0);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
        x[i] = crossfade (d[i], x[i], mix.getNextValue());
}
