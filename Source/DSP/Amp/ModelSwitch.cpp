/*
 * Sequences a change of voicing through silence, with activeModel7170 naming the one to run. Call
 * update before the chain and applyFade after it, since update sets the fade targets and applyFade
 * is what advances the ramp.
 */
#include "DSP/Amp/ModelSwitch.h"

#include "DSP/Common/DspHelpers.h"

namespace
{
constexpr float modelFadeSeconds = 0.03f;
constexpr float handOverLevel = 1.0e-4f;
constexpr float silentGain = 1.0e-5f;
constexpr float unityGain = 0.9999f;
} // namespace

void ModelSwitch::prepare (double sampleRate) noexcept
{
    prepareRamp (modelFade, sampleRate, modelFadeSeconds, 1.0f);
    modelFadeReady = false;
}

void ModelSwitch::reset() noexcept
{
    settle (modelFade, 1.0f);
    modelFadeReady = false;
    modelSwitching = false;
}

void ModelSwitch::update (bool channelSwitch, ControlFrame frame) noexcept
{
    // The first update adopts the requested voicing at full gain, with no fade from a default.
    if (! modelFadeReady)
    {
        settle (modelFade, 1.0f);
        activeModel7170 = pendingModel7170 = channelSwitch;
        modelSwitching = false;
        modelFadeReady = true;
    }

    if (modelSwitching)
    {
        if (channelSwitch != activeModel7170)
        {
            pendingModel7170 = channelSwitch;
        }
        else
        {
            // The ramp turns round from its present gain, so a cancelled switch returns without a
            // jump.
            modelSwitching = false;
            pendingModel7170 = activeModel7170;
            modelFade.setTargetValue (1.0f);
        }
    }
    else if (channelSwitch != activeModel7170)
    {
        pendingModel7170 = channelSwitch;
        modelSwitching = true;
        modelFade.setTargetValue (0.0f);
    }

    // Tested after the switch logic, so a cancel in this same call keeps the old voicing. Until a
    // frame starts, the finished fade holds at zero.
    if (frame.startsFrame() && modelSwitching && ! modelFade.isSmoothing() &&
        modelFade.getCurrentValue() <= handOverLevel)
    {
        activeModel7170 = pendingModel7170;
        modelSwitching = false;
        modelFade.setTargetValue (1.0f);
    }
}

void ModelSwitch::applyFade (juce::dsp::AudioBlock<float> block) noexcept
{
    auto* x = block.getChannelPointer (0);
    const auto n = block.getNumSamples();

    if (modelFade.isSmoothing())
    {
        for (size_t i = 0; i < n; ++i)
        {
            const auto g = modelFade.getNextValue();

            // If the ramp reaches zero within the block, the remaining samples are cleared here
            // too.
            if (g <= silentGain)
                x[i] = 0.0f;
            else if (g < unityGain)
                x[i] *= g;
        }

        return;
    }

    if (modelFade.getTargetValue() <= 0.5f)
        block.clear();
}
