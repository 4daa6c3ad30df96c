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

// Two voices run side by side must each give what they give alone, also when they shift apart
// (one up, one down), run with different windows, or one of them is silent.
TEST (ReverbRackShimmerVoicePair, MatchesEachVoiceAlone)
{
    struct Voicing
    {
        float semitones, windowMs, mix;
    };

    const Voicing pairs[][2] { { { 12.0f, 26.0f, 1.0f }, { 12.0f, 27.04f, 1.0f } },
                               { { 12.0f, 16.0f, 1.0f }, { -12.0f, 90.0f, 0.7f } },
                               { { 5.0f, 30.0f, 1.0f }, { 12.0f, 26.0f, 0.0f } } };

    for (const auto& voicing : pairs)
    {
        ReverbRackShimmerVoice pair[2], alone[2];
        const auto length = 20000;
        std::vector<float> input[2], expected[2], output[2];
        juce::Random random (37);

        for (int v = 0; v < 2; ++v)
        {
            for (auto* voice : { &pair[v], &alone[v] })
            {
                voice->prepare (48000.0);
                voice->setSemitones (voicing[v].semitones);
                voice->setWindowMs (voicing[v].windowMs);
                voice->setBand (200.0f + 100.0f * (float) v, 4800.0f);
                voice->setMix (voicing[v].mix);
            }

            input[v].resize ((size_t) length);

            for (auto& x : input[v])
                x = random.nextFloat() - 0.5f;

            expected[v] = output[v] = input[v];
            alone[v].process (expected[v].data(), expected[v].data(), length);
        }

        for (int start = 0; start < length; start += 100)
            ReverbRackShimmerVoice::processPair (pair[0], pair[1], output[0].data() + start, output[1].data() + start,
                                                 output[0].data() + start, output[1].data() + start, std::min (100, length - start));

        EXPECT_EQ (output[0], expected[0]);
        EXPECT_EQ (output[1], expected[1]);
    }
}
} // namespace
