#include "DSP/Rack/Reverb/ReverbRackDelayLine.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace
{
// JUCE's delay line is the oracle: the reverb's own line must give the same samples for the same
// pushes, reads and advances, including reads at the wrap and at the longest delay.
template <bool lagrange, typename JuceInterpolation>
void expectSameAsJuce (int maxDelay, juce::int64 seed)
{
    constexpr int channels = 2;
    ReverbRackDelayLine<lagrange> line;
    line.setMaximumDelayInSamples (maxDelay);
    line.prepare (channels);

    juce::dsp::DelayLine<float, JuceInterpolation> reference;
    reference.setMaximumDelayInSamples (maxDelay);
    reference.prepare ({ 48000.0, 64, (juce::uint32) channels });

    juce::Random random (seed);

    for (int i = 0; i < 20 * maxDelay; ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto x = random.nextFloat() - 0.5f;
            line.push (ch, x);
            reference.pushSample (ch, x);

            const auto pick = random.nextInt (4);
            const auto delay = pick == 0 ? (float) maxDelay : pick == 1 ? (float) random.nextInt (maxDelay + 1)
                                                                        : random.nextFloat() * (float) maxDelay;
            ASSERT_EQ (line.read (ch, delay), reference.popSample (ch, delay, false)) << "sample " << i << " delay " << delay;

            line.advance (ch);
            reference.popSample (ch, -1.0f, true);
        }
    }
}

TEST (ReverbRackDelayLine, LagrangeReadsMatchJuce)
{
    expectSameAsJuce<true, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> (37, 1);
    expectSameAsJuce<true, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> (1000, 2);
}

TEST (ReverbRackDelayLine, LinearReadsMatchJuce)
{
    expectSameAsJuce<false, juce::dsp::DelayLineInterpolationTypes::Linear> (37, 3);
    expectSameAsJuce<false, juce::dsp::DelayLineInterpolationTypes::Linear> (1000, 4);
}

// A block of rounds (read at one tap, advance, push) taken as one read of the whole block before
// its pushes must give the reads of single rounds, for every count the tap allows, at the wrap too.
template <bool lagrange>
void expectBlocksMatchRounds (int maxDelay, juce::int64 seed)
{
    ReverbRackDelayLine<lagrange> rounds, blocks;

    for (auto* line : { &rounds, &blocks })
    {
        line->setMaximumDelayInSamples (maxDelay);
        line->prepare (1);
    }

    juce::Random random (seed);
    std::vector<float> input ((size_t) maxDelay), expected ((size_t) maxDelay), read ((size_t) maxDelay), gather ((size_t) maxDelay + 3);

    for (int block = 0; block < 200; ++block)
    {
        const auto delay = 1.0f + random.nextFloat() * (float) (maxDelay - 1);
        const auto tap = blocks.tapFor (delay);
        const auto count = 1 + random.nextInt (maxDelay);

        for (int k = 0; k < count; ++k)
            input[(size_t) k] = random.nextFloat() - 0.5f;

        for (int k = 0; k < count; ++k)
        {
            expected[(size_t) k] = rounds.read (0, delay);
            rounds.advance (0);
            rounds.push (0, input[(size_t) k]);
        }

        if (! blocks.readsOnlyEarlierPushes (0, tap, count))
        {
            ASSERT_LT (tap.whole, count);

            for (int k = 0; k < count; ++k)
            {
                blocks.advance (0);
                blocks.push (0, input[(size_t) k]);
            }

            continue;
        }

        blocks.readBlock (0, tap, read.data(), count, gather.data());
        blocks.advance (0, count);
        blocks.pushBlock (0, input.data(), count);

        for (int k = 0; k < count; ++k)
            ASSERT_EQ (read[(size_t) k], expected[(size_t) k]) << "block " << block << " round " << k << " delay " << delay;
    }
}

TEST (ReverbRackDelayLine, BlockOfRoundsMatchesSingleRounds)
{
    expectBlocksMatchRounds<true> (37, 5);
    expectBlocksMatchRounds<true> (700, 6);
    expectBlocksMatchRounds<false> (37, 7);
}
} // namespace
