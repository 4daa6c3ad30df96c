/*
 * Copies the block into a mono buffer, runs the reverb on the copy and adds the result to the
 * untouched input, scaled by a ramped mix. Both updateParameters and process feed the mix ramp,
 * but only updateParameters resizes the room.
 */
#include "DSP/Cabinet/ShortRoom.h"

#include "DSP/Common/DspHelpers.h"

namespace
{
constexpr float rampSeconds = 0.023f;
constexpr float runningMix = 1.0e-6f;
constexpr float smallestRoom = 0.15f;
constexpr float roomGrowthWithMix = 0.35f;
constexpr float roomDamping = 0.5f;

float mixOf (const BlockParameters& params) noexcept
{
    return juce::jlimit (0.0f, 1.0f, params.shortRoomMix);
}
} // namespace

void ShortRoom::updateParameters (const BlockParameters& params) noexcept
{
    roomMix.follow (mixOf (params));

    CombAllpassReverb::Parameters p;
    // The size runs from 0.15 at no mix to 0.5 at full mix; a mix of 0.4 gives 0.29.
    p.roomSize = smallestRoom + roomGrowthWithMix * roomMix.getCurrentValue();
    p.damping = roomDamping;
    // Fully wet, because process keeps the dry signal and applies the mix itself.
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    room.setParameters (p);
}

void ShortRoom::prepare (const juce::dsp::ProcessSpec& spec)
{
    room.setSampleRate (spec.sampleRate);
    roomBuffer.setSize (1, (int) spec.maximumBlockSize);
    prepareRamp (roomMix, spec.sampleRate, rampSeconds, 0.0f);
    // Lets the first mix after prepare be taken at once instead of fading up from 0.
    roomMix.forgetTarget();
}

void ShortRoom::reset() noexcept
{
    room.reset();
    roomBuffer.clear();
    settle (roomMix, 0.0f);
    roomMix.forgetTarget();
}

void ShortRoom::process (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept
{
    roomMix.follow (mixOf (params));

    if (! (roomMix.isSmoothing() || roomMix.getCurrentValue() > runningMix))
        return;

    const auto n = block.getNumSamples();
    auto* wet = roomBuffer.getWritePointer (0);
    auto* x = block.getChannelPointer (0);
    juce::FloatVectorOperations::copy (wet, x, (int) n);
    room.processMono (wet, (int) n);

    for (size_t i = 0; i < n; ++i)
        x[i] += roomMix.getNextValue() * wet[i];
}
