/*
 * Runs the reverb's delay line and JUCE's side by side on the same random samples and requires
 * exactly equal reads, with Lagrange and with linear interpolation. Each step pushes one sample,
 * reads at a random delay and then advances, separately for each channel.
 */
#include "DSP/ReverbRackDelayLine.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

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

    // Twenty times the longest delay, 740 steps for a maximum of 37, so that the write position
    // wraps repeatedly.
    for (int i = 0; i < 20 * maxDelay; ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto x = random.nextFloat() - 0.5f;
            line.push (ch, x);
            reference.pushSample (ch, x);

            // A quarter of the reads use the longest delay, a quarter a whole number from 0 to
            // maxDelay inclusive, and the other half a fractional delay.
            const auto pick = random.nextInt (4);
            const auto delay = pick == 0 ? (float) maxDelay : pick == 1 ? (float) random.nextInt (maxDelay + 1)
                                                                        : random.nextFloat() * (float) maxDelay;
            ASSERT_EQ (line.read (ch, delay), reference.popSample (ch, delay, false)) << "sample " << i << " delay " << delay;

            line.advance (ch);
            // The read above passed false and left JUCE's position alone. This call is made only
            // to advance it: a negative delay keeps the one already set, and the result is
            // dropped.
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
} // namespace
