/*
 * Covers the end of the signal path and the processor controls around it. The first tests run
 * plain buffers through the sanitiser and the limiter, in the order sanitise, limit, sanitise, and
 * check levels and the crossfade when the limiter is switched. The fixture tests then drive a
 * whole processor with seeded noise to check its peak level, the tuner mute, the idle meters and
 * the life of the tuner engine. The meter tests call the level computation directly, with the held
 * peak carried by the caller.
 */
#include "DSP/Post/OutputStage.h"
#include "Support/ProcessorProbe.h"
#include "Support/TestProcessor.h"

namespace
{
// Magnitudes up to 4 pass unchanged, those above 4 and up to 32 are clamped to 4 with their sign,
// and larger or non-finite ones become 0. The nextafter rows sit one float above each boundary, so
// they fix which side the boundary itself belongs to.
TEST (SanitiseBuffer, ZeroesRunawaysAndHoldsTheRest)
{
    struct Row { float in; float out; };
    const Row rows[] = {
        { 0.5f, 0.5f }, { -3.9f, -3.9f }, { 5.0f, 4.0f }, { -31.0f, -4.0f }, { 32.0f, 4.0f }, { 33.0f, 0.0f },
        { -40.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { std::numeric_limits<float>::infinity(), 0.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f }, { 4.0f, 4.0f }, { -4.0f, -4.0f }, { -32.0f, -4.0f },
        { std::nextafter (4.0f, 5.0f), 4.0f }, { std::nextafter (32.0f, 33.0f), 0.0f }, { -0.0f, -0.0f },
        { std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min() },
    };

    juce::AudioBuffer<float> buffer (2, (int) std::size (rows));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, rows[i].in);

    // The buffer has two channels but only one is passed as active, so channel 1 must keep even
    // its NaN and infinities.
    sanitiseBuffer (buffer, 1, buffer.getNumSamples());

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), rows[i].out) << rows[i].in;
        // -0.0f equals 0.0f, so the sign needs a check of its own.
        EXPECT_EQ (std::signbit (buffer.getSample (0, i)), std::signbit (rows[i].out)) << rows[i].in;
        EXPECT_TRUE (std::isnan (buffer.getSample (1, i)) || buffer.getSample (1, i) == rows[i].in) << "channel 1 is left alone";
    }
}

/** Constant blocks straight through the output stage: the sanitiser, then the limiter. */
struct OutputStageRun
{
    SafeLimiter limiter;

    // The enabled flag given to prepare sets the state the limiter starts in, so a run prepared
    // with true limits from its first sample without a fade.
    OutputStageRun (bool enabled) { limiter.prepare (48000.0, 2, 512, enabled); }

    // The limiter keeps its state between calls, so successive plays act as one continuous signal.
    juce::AudioBuffer<float> play (float level, bool enabled, int samples = 512)
    {
        juce::AudioBuffer<float> buffer (2, samples);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, samples);

        sanitiseBuffer (buffer, 2, samples);
        limiter.process (buffer, 2, samples, enabled);
        sanitiseBuffer (buffer, 2, samples);
        return buffer;
    }
};

TEST (OutputStage, LimiterHoldsTheOutputBelowItsThreshold)
{
    for (const float level : { 1.0f, 10.0f })
    {
        // A fresh limiter for each level, so the second case does not inherit gain reduction from
        // the first. Level 10 reaches the limiter as 4, since the sanitiser clamps it first.
        OutputStageRun run (true);
        const auto out = run.play (level, true);
        EXPECT_FLOAT_EQ (out.getSample (0, 0), SafeLimiter::threshold) << level;
        EXPECT_FLOAT_EQ (out.getSample (1, 511), SafeLimiter::threshold) << level;
    }
}

TEST (OutputStage, WithoutTheLimiterOnlyTheSanitiserActs)
{
    struct Row { float in; float out; };
    for (const auto& row : { Row { 2.0f, 2.0f }, Row { 5.0f, 4.0f }, Row { 40.0f, 0.0f } })
    {
        OutputStageRun run (false);
        EXPECT_EQ (run.play (row.in, false).getSample (0, 100), row.out) << row.in;
    }
}

TEST (OutputStage, SwitchingTheLimiterOnCrossfadesIn23Milliseconds)
{
    OutputStageRun run (false);
    // Runs once with the limiter off, so the switch below happens in the middle of a signal.
    run.play (2.0f, false);

    // 48000 * 0.023 gives 1104 samples, and the eight blocks of 256 below hold 2048, enough for
    // the whole fade and a settled tail.
    const auto fadeSamples = (int) std::floor (48000.0 * 0.023f);
    std::vector<float> out;

    for (int block = 0; block < 8; ++block)
    {
        const auto buffer = run.play (2.0f, true, 256);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    }

    // The fade has barely begun at the first sample; half-way the level must lie between the raw
    // 2.0 and the limited value.
    EXPECT_GT (out[0], 1.9f);
    EXPECT_LT (out[(size_t) fadeSamples / 2], 1.9f);
    EXPECT_GT (out[(size_t) fadeSamples / 2], 1.1f);
    EXPECT_FLOAT_EQ (out[(size_t) fadeSamples + 2], SafeLimiter::threshold);

    // An even fade from 2 over 1104 samples moves less than 2 / 1104 = 0.0018 a sample, so a step
    // of 0.01 means a jump.
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_LT (std::abs (out[i] - out[i - 1]), 0.01f) << i;
}

class OutputStageTest : public ProcessorFixture
{
protected:
    /** A loud, busy input: seeded noise. */
    juce::AudioBuffer<float> play (int samples = 512)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        // The seed is the block length, so calls of equal length play the same noise, between -0.5
        // and 0.5.
        juce::Random random (samples);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer;
    }
};

TEST_F (OutputStageTest, WithTheLimiterTheProcessorNeverReachesFullScale)
{
    set ("safeMode", 1.0f);
    // 30 dB is a factor of about 31.6, so the two gains together ask for 60 dB.
    set ("inputGain", 30.0f);
    set ("outputGain", 30.0f);
    processor.prepareToPlay (48000.0, 512);

    for (int block = 0; block < 50; ++block)
        EXPECT_LE (play().getMagnitude (0, 512), SafeLimiter::ceiling);
}

TEST_F (OutputStageTest, TunerMuteSilencesWithin30MillisecondsOnlyWhileTheTunerRuns)
{
    processor.prepareToPlay (48000.0, 480);
    processor.setTunerMuted (true);

    for (int block = 0; block < 10; ++block)
        play (480);

    EXPECT_GT (play (480).getMagnitude (0, 480), 0.0f) << "no effect while the tuner is closed";

    processor.startTuner();
    // This block gives the mute time to fade in and its output is ignored; the next one must be
    // exactly zero.
    play (1440); // 30 ms
    EXPECT_EQ (play (960).getMagnitude (0, 960), 0.0f);

    processor.stopTuner();
    // Stopping the tuner lifts the mute although setTunerMuted still stands at true.
    play (1440);
    EXPECT_GT (play (480).getMagnitude (0, 480), 0.0f);
}

TEST_F (OutputStageTest, IdleMetersDecayAfterTwoQuietTicks)
{
    set ("inputGain", 12.0f);
    processor.prepareToPlay (48000.0, 512);

    for (int block = 0; block < 20; ++block)
        play();

    const auto level = processor.getOutputMeterLevel();
    ASSERT_GT (level, 0.5f);

    // The order of ticks matters: the first one notices the blocks played before it, the second is
    // the first without new audio, and the decay starts only with later ones.
    processor.tickIdleMeters(); // audio ran since the last look
    processor.tickIdleMeters(); // first idle tick: nothing yet
    EXPECT_EQ (processor.getOutputMeterLevel(), level);

    for (int tick = 0; tick < 200; ++tick)
        processor.tickIdleMeters();

    EXPECT_EQ (processor.getOutputMeterLevel(), 0.0f);
    EXPECT_EQ (processor.getInputMeterLevel(), 0.0f);
}

// The position is (peak in dB + offset + 60) / 60, held between 0 and 1. A peak of 0.1 is -20 dB,
// so it gives 40 / 60 = 2/3, and with an offset of 20 dB it reaches 1. A zero peak must give 0 and
// not minus infinity.
TEST (Meters, PositionsSpanMinusSixtyToZeroDecibels)
{
    struct Row { float peak; float offsetDb; float position; };
    const Row rows[] = { { 1.0f, 0.0f, 1.0f }, { 0.001f, 0.0f, 0.0f }, { 0.1f, 20.0f, 1.0f }, { 0.1f, 0.0f, 2.0f / 3.0f }, { 0.0f, 0.0f, 0.0f } };

    for (const auto& row : rows)
    {
        juce::AudioBuffer<float> block (2, 16);
        block.clear();
        // A single negative sample on the second channel: the peak must be taken as a magnitude
        // and across channels.
        block.setSample (1, 7, -row.peak);

        float held = 0.0f, position = -1.0f;
        EXPECT_NEAR (VortaneAudioProcessor::computeMeterLevel (held, position, block, 48000.0, 16, row.offsetDb), row.position, 1.0e-5f);
        EXPECT_NEAR (position, row.position, 1.0e-5f);
    }
}

TEST (Meters, HeldPeakReleasesWithA100MillisecondTimeConstant)
{
    juce::AudioBuffer<float> silent (1, 4800);
    silent.clear();
    float position = 0.0f;

    float held = 1.0f;
    // 4800 samples at 48 kHz are 100 ms, one time constant, so the held peak falls from 1 to 1/e,
    // about 0.368.
    VortaneAudioProcessor::computeMeterLevel (held, position, silent, 48000.0, 4800, 0.0f);
    EXPECT_NEAR (held, std::exp (-1.0f), 1.0e-4f);

    held = 1.0f;
    VortaneAudioProcessor::computeMeterLevel (held, position, silent, 0.0, 4800, 0.0f);
    EXPECT_EQ (held, 1.0f) << "no sample rate freezes the meter";
}

using TunerControlTest = ProcessorFixture;

// Values are clamped to 390 to 470 Hz; 442 lies inside and is stored as it is.
TEST_F (TunerControlTest, ReferencePitchIsClamped)
{
    struct Row { float hz; float stored; };
    for (const auto& row : { Row { 500.0f, 470.0f }, Row { 300.0f, 390.0f }, Row { 442.0f, 442.0f } })
    {
        processor.setTunerReferenceHz (row.hz);
        EXPECT_EQ (processor.getTunerReferenceHz(), row.stored);
    }
}

TEST_F (TunerControlTest, StartStopAndModeChangesReuseOneEngine)
{
    processor.startTuner(); // before prepare: only remembered
    EXPECT_EQ (ProcessorProbe::tunerEngine (processor), nullptr);

    processor.prepareToPlay (48000.0, 256);
    // This pointer is compared again after later starts, to show that the engine is kept and not
    // rebuilt.
    auto* engine = ProcessorProbe::tunerEngine (processor);
    ASSERT_NE (engine, nullptr);
    EXPECT_TRUE (engine->isThreadRunning()) << "a tuner wanted before prepare starts with it";

    processor.startTuner();
    EXPECT_EQ (ProcessorProbe::tunerEngine (processor), engine);

    processor.setTunerFastMode (false); // unchanged: nothing happens
    EXPECT_TRUE (engine->isThreadRunning());

    processor.setTunerFastMode (true);
    EXPECT_TRUE (engine->isFastMode());
    EXPECT_TRUE (engine->isThreadRunning()) << "a running tuner restarts after the mode change";

    processor.stopTuner();
    EXPECT_FALSE (engine->isThreadRunning());
    EXPECT_FALSE (ProcessorProbe::tunerRunning (processor));

    // The engine is stopped here, so the mode change must leave its thread stopped.
    processor.setTunerFastMode (false);
    EXPECT_FALSE (engine->isThreadRunning()) << "a closed tuner is reconfigured, not started";

    processor.startTuner();
    EXPECT_TRUE (engine->isThreadRunning());
    EXPECT_EQ (ProcessorProbe::tunerEngine (processor), engine);
}
} // namespace
