#include "DSP/ReverbRackShimmerVoice.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
struct VoiceCase
{
    double sampleRate;
    float semitones;
    float windowMs;
    int blockSize;
    float mix;
};

class ReverbRackShimmerVoiceBlocks : public ::testing::TestWithParam<VoiceCase>
{
};

// The block process pushes a chunk before reading its heads; it must give the samples of one call
// per sample, for shifts up and down, short and long windows, blocks longer than its chunk, a
// silent voice and a non-finite input.
TEST_P (ReverbRackShimmerVoiceBlocks, MatchSampleBySampleCalls)
{
    const auto& param = GetParam();
    ReverbRackShimmerVoice blocks, samples;

    for (auto* voice : { &blocks, &samples })
    {
        voice->prepare (param.sampleRate);
        voice->setSemitones (param.semitones);
        voice->setWindowMs (param.windowMs);
        voice->setBand (180.0f, 5200.0f);
        voice->setMix (param.mix);
    }

    const auto length = (int) (param.sampleRate * 0.4);
    std::vector<float> input ((size_t) length), expected ((size_t) length), output ((size_t) length);
    juce::Random random (31);

    for (auto& x : input)
        x = random.nextFloat() - 0.5f;

    input[(size_t) length / 2] = std::numeric_limits<float>::quiet_NaN();

    for (int i = 0; i < length; ++i)
        expected[(size_t) i] = samples.process (input[(size_t) i]);

    for (int start = 0; start < length; start += param.blockSize)
        blocks.process (input.data() + start, output.data() + start, std::min (param.blockSize, length - start));

    // Bit patterns, so that a filter driven past Nyquist must blow up alike in both.
    EXPECT_EQ (std::memcmp (output.data(), expected.data(), sizeof (float) * (size_t) length), 0);
}

INSTANTIATE_TEST_SUITE_P (Cases, ReverbRackShimmerVoiceBlocks,
                          ::testing::Values (VoiceCase { 48000.0, 12.0f, 26.0f, 128, 1.0f }, VoiceCase { 44100.0, 12.0f, 27.04f, 13, 1.0f },
                                             VoiceCase { 48000.0, -12.0f, 16.0f, 200, 1.0f }, VoiceCase { 96000.0, 7.0f, 90.0f, 512, 0.5f },
                                             VoiceCase { 8000.0, 12.0f, 90.0f, 700, 1.0f }, VoiceCase { 48000.0, 12.0f, 26.0f, 64, 0.0f }));
} // namespace
