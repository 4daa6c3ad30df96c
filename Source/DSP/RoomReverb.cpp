#include "RoomReverb.h"

namespace
{
// juce::Reverb's constants.
constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44.1 kHz
constexpr short allPassTunings[] = { 556, 441, 341, 225 };
constexpr int tuningRate = 44100;
constexpr double smoothSeconds = 0.01;
constexpr float wetScale = 3.0f, dryScale = 2.0f;
constexpr float inputGain = 0.015f;
constexpr float roomScale = 0.28f, roomOffset = 0.7f, dampScale = 0.4f;
constexpr float allPassFeedback = 0.5f;

bool isFrozen (float freezeMode) noexcept
{
    return freezeMode >= 0.5f;
}

/** JUCE_UNDENORMALISE, which on Intel loses a tiny value in the rounding of an addition. */
inline float undenormalised (float x) noexcept
{
    JUCE_UNDENORMALISE (x);
    return x;
}

inline int nextIndex (int index, int size) noexcept
{
    return index + 1 >= size ? 0 : index + 1;
}
} // namespace

void RoomReverb::DelayLine::setSize (int size)
{
    if (size != (int) buffer.size())
    {
        index = 0;
        buffer.assign ((size_t) size, 0.0f);
    }

    clear();
}

RoomReverb::RoomReverb()
{
    setParameters (Parameters());
    setSampleRate (tuningRate);
}

void RoomReverb::setParameters (const Parameters& newParameters) noexcept
{
    const auto wet = newParameters.wetLevel * wetScale;
    dryGain.setTargetValue (newParameters.dryLevel * dryScale);
    wetGain.setTargetValue (0.5f * wet * (1.0f + newParameters.width));

    gain = isFrozen (newParameters.freezeMode) ? 0.0f : inputGain;
    parameters = newParameters;

    if (isFrozen (parameters.freezeMode))
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScale);
        feedback.setTargetValue (parameters.roomSize * roomScale + roomOffset);
    }
}

void RoomReverb::setSampleRate (double sampleRate)
{
    const auto rate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        combs[(size_t) i].setSize ((rate * combTunings[i]) / tuningRate);
        combs[(size_t) i].last = 0.0f;
    }

    for (int i = 0; i < numAllPasses; ++i)
        allPasses[(size_t) i].setSize ((rate * allPassTunings[i]) / tuningRate);

    for (auto* ramp : { &damping, &feedback, &dryGain, &wetGain })
        ramp->reset (sampleRate, smoothSeconds);
}

void RoomReverb::reset() noexcept
{
    for (auto& comb : combs)
    {
        comb.last = 0.0f;
        comb.clear();
    }

    for (auto& allPass : allPasses)
        allPass.clear();
}

void RoomReverb::processMono (float* samples, int numSamples) noexcept
{
    struct CombState
    {
        float* buffer;
        int size, index;
        float last;
    };

    struct AllPassState
    {
        float* buffer;
        int size, index;
    };

    // Everything that changes per sample runs in locals, which no store to the samples can alias.
    std::array<CombState, numCombs> c;
    std::array<AllPassState, numAllPasses> a;

    for (size_t j = 0; j < c.size(); ++j)
        c[j] = { combs[j].buffer.data(), (int) combs[j].buffer.size(), combs[j].index, combs[j].last };

    for (size_t j = 0; j < a.size(); ++j)
        a[j] = { allPasses[j].buffer.data(), (int) allPasses[j].buffer.size(), allPasses[j].index };

    auto dampingRamp = damping;
    auto feedbackRamp = feedback;
    auto dryRamp = dryGain;
    auto wetRamp = wetGain;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto input = samples[i] * gain;
        float output = 0;

        const auto damp = dampingRamp.getNextValue();
        const auto feedbackLevel = feedbackRamp.getNextValue();

        for (auto& comb : c)
        {
            const auto delayed = comb.buffer[comb.index];
            comb.last = undenormalised ((delayed * (1.0f - damp)) + (comb.last * damp));
            comb.buffer[comb.index] = undenormalised (input + (comb.last * feedbackLevel));
            comb.index = nextIndex (comb.index, comb.size);
            output += delayed;
        }

        for (auto& allPass : a)
        {
            const auto delayed = allPass.buffer[allPass.index];
            allPass.buffer[allPass.index] = undenormalised (output + (delayed * allPassFeedback));
            allPass.index = nextIndex (allPass.index, allPass.size);
            output = delayed - output;
        }

        const auto dry = dryRamp.getNextValue();
        const auto wet = wetRamp.getNextValue();

        samples[i] = output * wet + samples[i] * dry;
    }

    for (size_t j = 0; j < c.size(); ++j)
    {
        combs[j].index = c[j].index;
        combs[j].last = c[j].last;
    }

    for (size_t j = 0; j < a.size(); ++j)
        allPasses[j].index = a[j].index;

    damping = dampingRamp;
    feedback = feedbackRamp;
    dryGain = dryRamp;
    wetGain = wetRamp;
}
