/*
 * Adds a fixed treble lift to channel 0 when the bright switch is on. The design depends on the
 * sample rate alone, so parameter changes move only the mix, and process filters whole blocks once
 * that mix has settled.
 */
#include "DSP/Amp/BrightShelf.h"

#include "DSP/Common/DspHelpers.h"

namespace
{
constexpr float switchSeconds = 0.025f;
constexpr float shelfHz = 3000.0f, shelfQ = 0.5f, shelfDb = 4.0f;
} // namespace

void BrightShelf::designFixedFilters (double sampleRate) noexcept
{
    FilterDesign::assign (brightShelf, FilterDesign::highShelf (sampleRate, shelfHz, shelfQ, shelfDb));
}

void BrightShelf::prepare (const juce::dsp::ProcessSpec& spec)
{
    FilterDesign::prepare (brightShelf, spec);
    designFixedFilters (spec.sampleRate);
    prepareRamp (brightMix, spec.sampleRate, switchSeconds, 0.0f);
}

void BrightShelf::reset() noexcept
{
    brightShelf.reset();
    // Settles on the dry signal, so a switch that is already on fades in again from the next
    // block.
    settle (brightMix, 0.0f);
}

void BrightShelf::process (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept
{
    // Set before the smoothing test, so a flipped switch starts its crossfade within this block.
    brightMix.setTargetValue (params.ampBright ? 1.0f : 0.0f);

    // Settled, the block is either the dry or the shelved signal.
    if (! brightMix.isSmoothing())
    {
        if (brightMix.getTargetValue() > 0.5f)
            FilterDesign::run (brightShelf, block);

        return;
    }

    auto* x = block.getChannelPointer (0);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
        x[i] = crossfade (x[i], brightShelf.processSample (x[i]), brightMix.getNextValue());
}

void BrightShelf::snapToZero() noexcept
{
    brightShelf.snapToZero();
}
