/*
 * Feeds identical noise through CombAllpassReverb and juce::Reverb and requires the two outputs to
 * match bit for bit. Both objects receive the same calls in the same order, because each carries
 * state from block to block and one differing call could upset the comparison from there on.
 * Processing is in place, so the input is copied first and each reverb overwrites its own copy.
 * The parameterised cases vary the sample rate, the channel count and the block size.
 */
#include "DSP/Rack/Reverb/CombAllpassReverb.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
struct DiffusionCase
{
    double sampleRate;
    bool stereo;
    int blockSize;
};

class CombAllpassReverbStage : public ::testing::TestWithParam<DiffusionCase>
{
};

// juce::Reverb is the oracle: the same calls must give the same bits, through the ramps of new
// parameters, the freeze mode, a reset, blocks longer and shorter than a chunk, and rates at which
// the shortest allpass is shorter than a chunk or than four samples.
TEST_P (CombAllpassReverbStage, GivesTheBitsOfJuceReverb)
{
    const auto& param = GetParam();
    CombAllpassReverb stage;
    juce::Reverb reference;
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.8f;
    parameters.damping = 0.44f;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;

    stage.setSampleRate (param.sampleRate);
    reference.setSampleRate (param.sampleRate);
    stage.setParameters (parameters);
    reference.setParameters (parameters);

    // The floor matters at low rates: half a second at 600 Hz is 300 samples, or five blocks of
    // 64, which would end before the changes at blocks 7, 11 and 15. With 4000 samples there are
    // 63 blocks.
    const auto length = std::max (4000, (int) (param.sampleRate * 0.5));
    std::vector<float> left ((size_t) length), right ((size_t) length);
    juce::Random random (41);

    for (int i = 0; i < length; ++i)
    {
        left[(size_t) i] = random.nextFloat() - 0.5f;
        // Zeros on every third sample and separate draws elsewhere keep the right channel
        // different from the left, so swapped channels would show.
        right[(size_t) i] = i % 3 == 0 ? 0.0f : random.nextFloat() - 0.5f;
    }

    auto expectedLeft = left, expectedRight = right;

    for (int start = 0; start < length; start += param.blockSize)
    {
        // start is a multiple of blockSize, so the quotient is the block index and this branch
        // runs once.
        if (start / param.blockSize == 7)
        {
            parameters.width = 0.3f;
            parameters.dryLevel = 0.25f;
            parameters.damping = 0.9f;
            stage.setParameters (parameters);
            reference.setParameters (parameters);
        }

        if (start / param.blockSize == 11)
        {
            parameters.freezeMode = 1.0f;
            stage.setParameters (parameters);
            reference.setParameters (parameters);
        }

        if (start / param.blockSize == 15)
        {
            stage.reset();
            reference.reset();
            parameters.freezeMode = 0.0f;
            stage.setParameters (parameters);
            reference.setParameters (parameters);
        }

        const auto n = std::min (param.blockSize, length - start);
        const auto at = (size_t) start;

        if (param.stereo)
        {
            stage.processStereo (left.data() + at, right.data() + at, n);
            reference.processStereo (expectedLeft.data() + at, expectedRight.data() + at, n);
        }
        else
        {
            stage.processMono (left.data() + at, n);
            reference.processMono (expectedLeft.data() + at, n);
        }
    }

    // memcmp also tells -0.0f from 0.0f, which == would not. In the mono cases the right buffers
    // are never processed and stay equal copies.
    EXPECT_EQ (std::memcmp (left.data(), expectedLeft.data(), sizeof (float) * (size_t) length), 0);
    EXPECT_EQ (std::memcmp (right.data(), expectedRight.data(), sizeof (float) * (size_t) length), 0);
}

INSTANTIATE_TEST_SUITE_P (Cases, CombAllpassReverbStage,
                          ::testing::Values (DiffusionCase{48000.0, true, 128}, DiffusionCase{44100.0, true, 13},
                                             DiffusionCase{96000.0, true, 1000}, DiffusionCase{48000.0, false, 77},
                                             DiffusionCase{8000.0, true, 128}, DiffusionCase{600.0, true, 64},
                                             DiffusionCase{22050.0, false, 1}));
} // namespace
