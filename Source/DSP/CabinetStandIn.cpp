/*
 * Stores the cabinet selection in atomics, while the audio gets the same fixed gain of 0.125,
 * about -18 dB, whichever cabinet is selected.
 */
#include "CabinetStandIn.h"

namespace
{
constexpr float normalisedUnitImpulseGain = 0.125f;
} // namespace

void CabinetStandIn::requestFactoryIndex (int number) noexcept
{
    factoryIndex.store (number < 1 ? 1 : number);
}

void CabinetStandIn::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    prepared = spec.sampleRate > 0.0;
}

void CabinetStandIn::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    context.getOutputBlock().multiplyBy (normalisedUnitImpulseGain);
}
