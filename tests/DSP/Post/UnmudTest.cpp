/*
 * Plays sines through UnmudProcessor and checks the cut it reports and the samples it leaves
 * behind. UnmudRun prepares a processor and streams mono blocks through it, so a test can change a
 * target between two play calls and carry on from the settled state. The fixture leaves the
 * threshold alone, so a test that expects an exact cut sets it first. Where the output samples or
 * another sample rate matter, the test fills its own buffers.
 */
#include "DSP/Post/UnmudProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 48000.0;

/** Feeds a steady sine and returns the cut settled at the end, in dB. */
struct UnmudRun
{
    UnmudProcessor unmud;
    // Kept across play calls, so a second call at the same pitch continues the wave without a
    // step.
    double phase = 0.0;

    UnmudRun()
    {
        unmud.prepare (rate);
        unmud.targetRangeDb = 12.0f;
        unmud.targetLink = 0.0f;
        unmud.targetAmount = 1.0f;
    }

    void play (double hz, float amplitude, double seconds)
    {
        juce::AudioBuffer<float> buffer (1, 256);
        // Rounded down to whole blocks: 0.5 s gives 93.75, so 93 blocks are played, and a call
        // shorter than 256 samples plays nothing.
        const auto blocks = (int) (seconds * rate / 256.0);

        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 256; ++i, phase += 2.0 * juce::MathConstants<double>::pi * hz / rate)
                buffer.setSample (0, i, amplitude * (float) std::sin (phase));

            juce::dsp::AudioBlock<float> block (buffer);
            unmud.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    }

    float detectorDb() const { return juce::Decibels::gainToDecibels (unmud.getDetectorLevel (0)); }
};

TEST (Unmud, SteadyCutsFollowTheKneeAndTheRatio)
{
    struct Row { float aboveThresholdDb; float cutDb; };
    // Above the knee the cut is three quarters of the overshoot: 4 dB gives 3 dB. That slope would
    // turn 10 dB into 7.5, so the first row tests a ceiling of 6 dB, and the 0.375 dB at the
    // threshold shows that the knee starts below it.
    const Row rows[] = { { 10.0f, 6.0f }, { 4.0f, 3.0f }, { 0.0f, 0.375f }, { -4.0f, 0.0f } };

    for (const auto& row : rows)
    {
        UnmudRun run;
        run.unmud.targetThresholdDb = 0.0f;
        run.play (120.0, 0.05f, 0.5);

        // The threshold is placed relative to the measured level, so the rows hold whatever gain
        // the detector has at 120 Hz.
        const auto level = run.detectorDb();
        run.unmud.targetThresholdDb = level - row.aboveThresholdDb;
        run.play (120.0, 0.05f, 1.0);

        // The rectified detector ripples a little around its mean: allow a quarter of a dB.
        EXPECT_NEAR (run.unmud.getAppliedCutDb (0), row.cutDb, 0.25f) << row.aboveThresholdDb << " dB above";
    }
}

TEST (Unmud, ListensAroundItsCentreOnly)
{
    UnmudRun low, high;
    // Both tones peak at -20 dB, so a difference in cut can only come from their frequency.
    low.unmud.targetThresholdDb = high.unmud.targetThresholdDb = -30.0f;
    low.play (120.0, 0.1f, 1.0);
    high.play (2000.0, 0.1f, 1.0);

    EXPECT_NEAR (low.unmud.getAppliedCutDb (0), 6.0f, 0.01f);
    EXPECT_LT (high.unmud.getAppliedCutDb (0), 1.0f);
}

TEST (Unmud, SwitchingOffFadesTheCutOutAndStops)
{
    UnmudRun run;
    run.unmud.targetThresholdDb = -24.0f;
    run.play (120.0, 0.3f, 0.5);
    ASSERT_NEAR (run.unmud.getAppliedCutDb (0), 6.0f, 0.01f);

    run.unmud.targetAmount = 0.0f;
    // This is 11 whole blocks, about 59 ms, and the fade must fit into them.
    run.play (120.0, 0.3f, 0.06);
    EXPECT_LT (run.unmud.getAppliedCutDb (0), 0.001f);
    EXPECT_FALSE (run.unmud.isActive());
    EXPECT_EQ (run.unmud.getMeterCutDb(), -1000.0f);
}

TEST (Unmud, ACutNeverJumps)
{
    UnmudRun run;
    run.unmud.targetThresholdDb = -40.0f;

    juce::AudioBuffer<float> buffer (1, 4800);
    double phase = 0.0;
    // previous outlives each block, so steps across block borders are measured too.
    float previous = 0.0f, largestStep = 0.0f;

    for (int b = 0; b < 20; ++b)
    {
        const float amplitude = (b % 4) < 2 ? 0.5f : 0.02f; // bursts make the cut move both ways

        for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 2.0 * juce::MathConstants<double>::pi * 120.0 / rate)
            buffer.setSample (0, i, amplitude * (float) std::sin (phase));

        juce::dsp::AudioBlock<float> block (buffer);
        run.unmud.process (juce::dsp::ProcessContextReplacing<float> (block));

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            largestStep = juce::jmax (largestStep, std::abs (buffer.getSample (0, i) - previous));
            previous = buffer.getSample (0, i);
        }
    }

    // The input itself steps by at most 0.5 * 2 pi * 120 / 48000 = 0.008 between samples, plus the
    // burst edges of 0.48: a cut that jumped would add a step on top of those.
    EXPECT_LT (largestStep, 0.5f);
}

TEST (Unmud, CentreFollowsLowSampleRates)
{
    UnmudProcessor unmud;
    // Only frequencies below 100 Hz exist at this rate, which rules out the 120 Hz tone used
    // above.
    unmud.prepare (200.0);
    unmud.targetThresholdDb = -40.0f;
    unmud.targetAmount = 1.0f;
    unmud.targetRangeDb = 12.0f;

    juce::AudioBuffer<float> buffer (1, 200);
    for (int b = 0; b < 10; ++b)
    {
        for (int i = 0; i < 200; ++i)
            buffer.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 90.0 * (b * 200 + i) / 200.0));

        juce::dsp::AudioBlock<float> block (buffer);
        unmud.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    EXPECT_NEAR (unmud.getAppliedCutDb (0), 6.0f, 0.01f) << "a 90 Hz tone sits on the centre at 200 Hz";
}
} // namespace

// One non-finite sample must not leave the channel silent: the next blocks play again.
TEST (Unmud, RecoversFromANonFiniteSample)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        UnmudRun run;
        run.play (300.0, 0.5f, 0.5);

        juce::AudioBuffer<float> buffer (1, 256);
        buffer.clear();
        buffer.setSample (0, 100, bad);
        juce::dsp::AudioBlock<float> block (buffer);
        run.unmud.process (juce::dsp::ProcessContextReplacing<float> (block));

        run.play (300.0, 0.5f, 0.3);
        juce::AudioBuffer<float> after (1, 256);

        for (int i = 0; i < 256; ++i)
            after.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 300.0 * i / rate));

        juce::dsp::AudioBlock<float> afterBlock (after);
        run.unmud.process (juce::dsp::ProcessContextReplacing<float> (afterBlock));

        bool finite = true;

        for (int i = 0; i < 256; ++i)
            finite = finite && std::isfinite (after.getSample (0, i));

        EXPECT_TRUE (finite);
        // The input peaks at 0.5 and a 6 dB cut would still leave about 0.25, so 0.1 separates
        // playing from silence.
        EXPECT_GT (after.getMagnitude (0, 0, 256), 0.1f);
        EXPECT_TRUE (std::isfinite (run.detectorDb()));
    }
}
