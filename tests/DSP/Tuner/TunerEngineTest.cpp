/*
 * Feeds synthetic string tones through the tuner's ring and engine and checks the estimates that
 * the analysis steps publish: validity, note, cents and clarity. Tests that watch timing build one
 * signal from segments, feed it whole, then turn the segment starts into step indices and inspect
 * the steps around them. Together they pin down the life of a note lock: repeated hits win it, a
 * short fading hold covers lost pitch, 0.2 s without pitch releases it, and 0.4 s of silence
 * restarts that count. Parameterised suites repeat the checks over sample rates, reference
 * pitches, or Fast and Normal mode.
 */
#include "DSP/Tuner/TunerTestSignals.h"
#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <tuple>

using tunertest::centsBetween;
using tunertest::noteHz;
using tunertest::StringTone;
using tunertest::TunerRig;
using Steps = std::vector<TunerRig::Step>;

namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
constexpr float loud = 0.1f;       // about -21 dBFS RMS
constexpr float belowGate = 5.0e-4f; // about -67 dBFS RMS: heard, but too quiet to tune on
constexpr float silent = 1.0e-4f;  // about -81 dBFS RMS: below the -69 dBFS silence level
constexpr double steadyDecay = 1000.0;
// TunerGap uses this clarity and the level below to find the first step that would count towards a
// new lock. Both must agree with the engine's own thresholds, or that test inspects the wrong
// step.
constexpr float hitClarity = 0.63f;  // an unlocked step counts as a hit above this clarity
constexpr float unlockedGate = 0.09f; // and at least this level

std::string modeName (bool fast)
{
    return fast ? "Fast" : "Normal";
}

/** Index of the first step at or after `samples` input samples. */
size_t stepAt (const Steps& steps, int64_t samples)
{
    // The scan relies on endSample rising from step to step. It returns steps.size() when no step
    // is that late, so a caller must be sure of a match, or check, before indexing. A step's
    // window reaches back from endSample, so the step found for a boundary can still contain audio
    // from before it.
    size_t i = 0;

    while (i < steps.size() && steps[i].endSample < samples)
        ++i;

    return i;
}

/** The first step after `from` that repeats the previous valid estimate's frequency: the hold. */
size_t firstHeldStep (const Steps& steps, size_t from)
{
    // Starts at 1 at the earliest because the loop reads steps[i - 1]. Exact float equality is
    // intended: a hold repeats the stored frequency unchanged, while two fresh measurements of a
    // noisy tone are unlikely to agree to the last bit. With no hold the result is steps.size(),
    // which the caller has to catch.
    for (auto i = std::max<size_t> (from, 1); i < steps.size(); ++i)
        if (steps[i].estimate.valid && steps[i - 1].estimate.valid
            && steps[i].estimate.frequencyHz == steps[i - 1].estimate.frequencyHz)
            return i;

    return steps.size();
}

struct Segment
{
    double hz;
    double seconds;
    float amplitude;
};

/** Feeds one sustained string through segments of pitch and level, with no click between them, and
    returns the input sample at which each segment starts, then the end. */
std::vector<int64_t> feedSustained (TunerRig& rig, std::initializer_list<Segment> segments, uint32_t seed)
{
    StringTone tone (rig.sampleRate, seed);
    tone.noiseLevel = 1.0e-6f; // far below the quietest segment
    std::vector<float> signal;
    // Holds one entry more than there are segments. At 48 kHz, segments of 0.5 s and 2.5 s give 0,
    // 24000 and 144000. The positions count from the start of this signal, so they line up with
    // endSample only on a rig that has not been fed before.
    std::vector<int64_t> starts;

    for (const auto& segment : segments)
    {
        starts.push_back ((int64_t) signal.size());
        tone.append (signal, segment.hz, segment.seconds, segment.amplitude, steadyDecay);
    }

    starts.push_back ((int64_t) signal.size());
    rig.feed (signal);
    return starts;
}

// The time must be positive because that is what tells a published all-zero estimate from one that
// was never written, whose timeSeconds is still 0.
bool isAllZeroButTime (const TunerEngine::Estimate& e)
{
    return ! e.valid && e.frequencyHz == 0.0f && e.midiNote == 0 && e.cents == 0.0f && e.clarity == 0.0f
           && e.level == 0.0f && e.timeSeconds > 0.0;
}
} // namespace

//==============================================================================
// Open strings of a six-string guitar and the low B of a seven-string, plucked.

struct OpenStringCase
{
    double rate;
    bool fast;
    int midiNote;
};

class TunerOpenStrings : public ::testing::TestWithParam<OpenStringCase>
{
};

TEST_P (TunerOpenStrings, LockTheRightNoteWithinTwoCents)
{
    const auto [rate, fast, note] = GetParam();
    TunerRig rig (rate, fast);
    StringTone tone (rate, 1000u + (uint32_t) note);
    std::vector<float> signal;
    tone.append (signal, noteHz (note), 1.4);
    rig.feed (signal);

    int checked = 0;

    for (const auto& step : rig.steps())
    {
        const auto t = rig.seconds (step.endSample);

        // Skips the pluck and the time needed to win the lock, and stops 0.1 s before the 1.4 s
        // tone ends. Inside this range a single invalid step fails the test, so the lock may not
        // drop out even briefly.
        if (t < 0.4 || t > 1.3)
            continue;

        ++checked;
        ASSERT_TRUE (step.estimate.valid) << "at " << t << " s";
        ASSERT_EQ (step.estimate.midiNote, note) << "at " << t << " s";
        EXPECT_NEAR (step.estimate.cents, 0.0, 2.0) << "at " << t << " s";
        // Cents are relative to the note the engine reports, so the frequency is also compared
        // with the expected pitch directly. This catches an estimate whose cents and frequency
        // disagree with each other.
        EXPECT_NEAR (centsBetween (step.estimate.frequencyHz, noteHz (note)), 0.0, 2.0) << "at " << t << " s";
    }

    // Guards against a pass with nothing checked, as would happen if too few steps fell in the 0.9
    // s range.
    EXPECT_GT (checked, 50);
}

std::vector<OpenStringCase> openStringCases()
{
    std::vector<OpenStringCase> cases;

    // Three rates, two modes and seven notes make 42 cases.
    for (const auto rate : rates)
        for (const auto fast : { false, true })
            for (const auto note : { 35, 40, 45, 50, 55, 59, 64 }) // B1, E2, A2, D3, G3, B3, E4
                cases.push_back ({ rate, fast, note });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (RatesModesStrings, TunerOpenStrings, ::testing::ValuesIn (openStringCases()),
                          [] (const auto& testInfo)
                          {
                              // GoogleTest accepts only letters, digits and underscores in a case
                              // name, so the minus sign of a negative octave becomes "m". The low
                              // E in Fast mode at 44.1 kHz is named Fast44100_E2.
                              return modeName (testInfo.param.fast) + std::to_string ((int) testInfo.param.rate) + "_"
                                     + TunerEngine::getNoteName (testInfo.param.midiNote).replace ("-", "m").toStdString();
                          });

//==============================================================================
// A string that drifts while the tuner holds its note, as it does while the peg turns.

struct DetuneCase
{
    const char* name;
    double detuneCents;
    int noteOffset;        // where the lock ends up
    // Equals detuneCents - 100 * noteOffset: a string 55 cents sharp that moves up one note reads
    // 55 - 100 = -45.
    double expectedCents;  // what it reads there
    double minChangeDelay; // the earliest a note change may come, in seconds after the drift
};

class TunerDetuned : public ::testing::TestWithParam<std::tuple<bool, DetuneCase>>
{
};

TEST_P (TunerDetuned, ReadsTheDetuningOrMovesToTheNeighbourOnlyPastIt)
{
    const auto [fast, c] = GetParam();
    constexpr double rate = 48000.0;
    constexpr int lockedNote = 45; // A2
    TunerRig rig (rate, fast);
    // noteHz takes fractional notes, so 55 cents sharp of A2 is note 45.55. The first segment only
    // wins the lock; the drift itself is a sudden step in pitch, which lets the delay be measured
    // from one known sample.
    const auto starts = feedSustained (
        rig, { { noteHz (lockedNote), 0.5, loud }, { noteHz (lockedNote + c.detuneCents / 100.0), 2.5, loud } }, 77u);
    const auto driftAt = starts[1];

    const auto& steps = rig.steps();
    const auto drift = stepAt (steps, driftAt);
    // The last step that ended before the drift must already hold the lock, otherwise the delays
    // measured below would mean nothing.
    ASSERT_TRUE (steps[drift - 1].estimate.valid);
    ASSERT_EQ (steps[drift - 1].estimate.midiNote, lockedNote);

    // Only the first step that leaves the locked note is timed. An invalid estimate with note 0
    // counts as leaving too, so a lock that drops out early also fails here. If the note never
    // changes, the loop ends without checking anything.
    for (auto i = drift; i < steps.size(); ++i)
    {
        if (steps[i].estimate.midiNote == lockedNote)
            continue;

        EXPECT_GE (rig.seconds (steps[i].endSample - driftAt), c.minChangeDelay) << "the note changed too early";
        break;
    }

    // Checks only the last 0.3 s, at least 2.2 s after the drift, when any note change must be
    // complete. The loop above sets just the earliest moment for a change; this one proves that it
    // happened.
    for (auto i = stepAt (steps, starts[2] - (int64_t) (0.3 * rate)); i < steps.size(); ++i)
    {
        ASSERT_TRUE (steps[i].estimate.valid);
        ASSERT_EQ (steps[i].estimate.midiNote, lockedNote + c.noteOffset);
        EXPECT_NEAR (steps[i].estimate.cents, c.expectedCents, 2.0);
    }
}

// No finite time is at or above infinity, so with this delay any change of note fails the test.
constexpr double never = std::numeric_limits<double>::infinity();

// Plain rounding would switch notes at 50 cents. The 53 cent cases require the lock to hold past
// that midpoint and the 55 cent cases require it to give way, so the engine's limit must lie
// between them. A larger error may switch sooner: 60 cents is allowed to after 0.085 s, 55 cents
// only after 0.16 s.
INSTANTIATE_TEST_SUITE_P (
    Modes, TunerDetuned,
    ::testing::Combine (::testing::Bool(),
                        ::testing::Values (DetuneCase { "Sharp30", 30.0, 0, 30.0, never },
                                           DetuneCase { "Flat30", -30.0, 0, -30.0, never },
                                           DetuneCase { "Sharp53StaysLocked", 53.0, 0, 53.0, never },
                                           DetuneCase { "Flat53StaysLocked", -53.0, 0, -53.0, never },
                                           DetuneCase { "Sharp55StepsUpAfterStepTime", 55.0, 1, -45.0, 0.16 },
                                           DetuneCase { "Flat55StepsDownAfterStepTime", -55.0, -1, 45.0, 0.16 },
                                           DetuneCase { "Sharp60ChangesAfterChangeTime", 60.0, 1, -40.0, 0.085 },
                                           DetuneCase { "Flat60ChangesAfterChangeTime", -60.0, -1, 40.0, 0.085 })),
    [] (const auto& testInfo) { return modeName (std::get<0> (testInfo.param)) + "_" + std::get<1> (testInfo.param).name; });

//==============================================================================
// The reference pitch moves every note boundary.

struct ReferenceCase
{
    const char* name;
    float referenceHz;
    double toneHz;
    int expectedNote;
};

class TunerReferencePitch : public ::testing::TestWithParam<std::tuple<bool, ReferenceCase>>
{
};

TEST_P (TunerReferencePitch, NotesAndCentsFollowTheReference)
{
    const auto [fast, c] = GetParam();
    constexpr double rate = 48000.0;
    TunerRig rig (rate, fast, c.referenceHz);
    StringTone tone (rate, 5u);
    std::vector<float> signal;
    tone.append (signal, c.toneHz, 0.8);
    rig.feed (signal);

    // The expected reading is worked out from the tone and the reference instead of being listed.
    // With A4 at 390 Hz, a 440 Hz tone lies about 209 cents above A4, so it reads as B4 and about
    // 9 cents sharp. With A4 at 470 Hz the same tone lies about 114 cents below, which is Ab4 and
    // 14 cents flat.
    const auto expectedCents = centsBetween (c.toneHz, noteHz (c.expectedNote, c.referenceHz));
    const auto& last = rig.steps().back().estimate;
    ASSERT_TRUE (last.valid);
    EXPECT_EQ (last.midiNote, c.expectedNote);
    EXPECT_NEAR (last.cents, expectedCents, 2.0);
}

INSTANTIATE_TEST_SUITE_P (
    Modes, TunerReferencePitch,
    ::testing::Combine (::testing::Bool(),
                        ::testing::Values (ReferenceCase { "A432At432", 432.0f, 432.0, 69 },
                                           ReferenceCase { "A440At390ReadsB4", 390.0f, 440.0, 71 },
                                           ReferenceCase { "A440At470ReadsAb4", 470.0f, 440.0, 68 },
                                           ReferenceCase { "Hz452At440IsASharpA4", 440.0f, 452.0, 69 },
                                           ReferenceCase { "Hz452At430IsAFlatBb4", 430.0f, 452.0, 70 },
                                           ReferenceCase { "LowEAt415", 415.0f, 77.78, 40 })),
    [] (const auto& testInfo) { return modeName (std::get<0> (testInfo.param)) + "_" + std::get<1> (testInfo.param).name; });

TEST (TunerReferencePitch, IsLimitedToItsRange)
{
    TunerFifo fifo (16);
    TunerEngine::SharedEstimate shared;
    TunerEngine engine (fifo, shared);
    EXPECT_EQ (engine.getReferenceHz(), 440.0f);

    // Finite requests are clamped to 390 to 470 Hz, while NaN and infinity select the default of
    // 440 Hz. The order matters: NaN follows a case that leaves 390 Hz set, so reading 440
    // afterwards shows a return to the default and not a request that was ignored.
    const std::pair<float, float> cases[] = { { 432.0f, 432.0f },
                                              { 500.0f, 470.0f },
                                              { 300.0f, 390.0f },
                                              { 0.0f, 390.0f },
                                              { std::numeric_limits<float>::quiet_NaN(), 440.0f },
                                              { std::numeric_limits<float>::infinity(), 440.0f } };

    for (const auto& [requested, expected] : cases)
    {
        engine.setReferenceHz (requested);
        EXPECT_EQ (engine.getReferenceHz(), expected) << requested;
    }
}

//==============================================================================
// Timing of the note lock.

class TunerFastModeMinimumTime : public ::testing::TestWithParam<double>
{
};

// Fast mode needs a full window and then at least three hits in four steps over 0.04 s.
TEST_P (TunerFastModeMinimumTime, GivesNoEstimateBeforeTheFifthStep)
{
    const auto rate = GetParam();
    TunerRig rig (rate, true);
    rig.feed (tunertest::steadyTone (rate, 110.0, 0.3, 0.19f)); // -20 dBFS RMS

    const auto& steps = rig.steps();
    // Counted from one, so the first valid estimate is at index 4 and the loop below covers
    // indices 0 to 3.
    constexpr size_t firstValidStep = 5;
    ASSERT_GT (steps.size(), firstValidStep);
    const auto hop = rig.stepInputSamples;
    // Rounds the window up to a whole number of hops, since steps end only on hop boundaries. A
    // window of 1000 samples with a hop of 384, for example, would give 1383 / 384 * 384 = 1152.
    EXPECT_EQ (steps.front().endSample, (rig.engine.getWindowSize() + hop - 1) / hop * hop)
        << "the first step needs a full window";

    for (size_t i = 0; i + 1 < firstValidStep; ++i)
        EXPECT_FALSE (steps[i].estimate.valid) << "step " << i + 1;

    const auto& first = steps[firstValidStep - 1].estimate;
    ASSERT_TRUE (first.valid);
    EXPECT_EQ (first.midiNote, 45);
    EXPECT_NEAR (first.cents, centsBetween (110.0, noteHz (45)), 2.0);
}

INSTANTIATE_TEST_SUITE_P (Rates, TunerFastModeMinimumTime, ::testing::ValuesIn (rates),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param); });

// Both counts are durations divided by the step length and rounded up. In Fast mode a step is
// about 8 ms, so 0.03 s is 3.75 steps and becomes 4, and 0.2 s becomes 25. In Normal mode a step
// is about 5.3 ms, which gives 6 and 38. Changing a hop size in the engine changes these numbers.
struct TimingCase
{
    bool fast;
    int heldSteps;   // 0.03 s of hold in steps
    int unlockSteps; // 0.2 s without pitch in steps
};

class TunerTimings : public ::testing::TestWithParam<TimingCase>
{
};

// A loud note followed by the same note too quiet to tune on: the estimate holds briefly with fading
// clarity, then shows the quiet note's clarity until the lock is released.
TEST_P (TunerTimings, HoldThenUnlockAfterAFifthOfASecondWithoutPitch)
{
    const auto c = GetParam();
    constexpr double rate = 48000.0;
    TunerRig rig (rate, c.fast);
    const auto quietAt = feedSustained (rig, { { 110.0, 0.5, loud }, { 110.0, 0.6, belowGate } }, 7u)[1];

    const auto& steps = rig.steps();
    const auto held = firstHeldStep (steps, stepAt (steps, quietAt));
    // Keeps the indexing below in range, and also catches a search that found no hold, because
    // held is then steps.size().
    ASSERT_LT (held + (size_t) c.unlockSteps, steps.size());

    for (int i = 0; i < c.heldSteps; ++i)
    {
        const auto& e = steps[held + (size_t) i].estimate;
        ASSERT_TRUE (e.valid) << "held step " << i;
        EXPECT_EQ (e.midiNote, 45);
        // The first held step is compared with the last measured one, so the fade has to begin at
        // once.
        EXPECT_LT (e.clarity, steps[held + (size_t) i - 1].estimate.clarity) << "held step " << i;
    }

    // The last held step is still valid although its clarity has reached 0; validity ends one step
    // later.
    EXPECT_EQ (steps[held + (size_t) c.heldSteps - 1].estimate.clarity, 0.0f) << "the hold fades to 0";
    EXPECT_FALSE (steps[held + (size_t) c.heldSteps].estimate.valid);

    // The first held step is also the first without pitch, hence the - 1. In Fast mode steps held
    // to held + 3 are valid, held + 4 is not, clarity still shows at held + 23, and held + 24 is
    // the release. Validity and clarity therefore end at different times.
    const auto unlock = held + (size_t) c.unlockSteps - 1;
    EXPECT_GT (steps[unlock - 1].estimate.clarity, 0.5f) << "the quiet note's clarity shows while locked";
    EXPECT_EQ (steps[unlock].estimate.clarity, 0.0f) << "released after 0.2 s";

    // The quiet note goes on to the end of the signal but stays below the gate, so it must not win
    // a lock of its own.
    for (auto i = unlock; i < steps.size(); ++i)
        EXPECT_FALSE (steps[i].estimate.valid);
}

INSTANTIATE_TEST_SUITE_P (Modes, TunerTimings,
                          ::testing::Values (TimingCase { true, 4, 25 }, TimingCase { false, 6, 38 }),
                          [] (const auto& testInfo) { return modeName (testInfo.param.fast); });

// The two gaps lie on either side of the 0.2 s release time. The longer one also stays under the
// 0.4 s of silence that restarts the pitchless count, so it tests the release alone.
struct GapCase
{
    const char* name;
    double gapSeconds;
    bool lockKept;
};

class TunerGap : public ::testing::TestWithParam<std::tuple<bool, GapCase>>
{
};

TEST_P (TunerGap, ShortGapKeepsTheLockLongGapNeedsANewOne)
{
    const auto [fast, c] = GetParam();
    constexpr double rate = 48000.0;
    TunerRig rig (rate, fast);
    const auto resumeAt =
        feedSustained (rig, { { 110.0, 0.5, loud }, { 110.0, c.gapSeconds, silent }, { 110.0, 0.4, loud } }, 9u)[2];

    const auto& steps = rig.steps();
    auto firstPitched = stepAt (steps, resumeAt);

    // Steps just after the tone resumes still overlap the gap and may be too weak or unclear to
    // count. Waiting for a step that passes both thresholds makes the checks below start at the
    // first real hit in either mode.
    while (firstPitched < steps.size()
           && ! (steps[firstPitched].estimate.clarity > hitClarity && steps[firstPitched].estimate.level >= unlockedGate))
        ++firstPitched;

    // Keeps the read of the following step in range and fails the test if the tone never
    // registered.
    ASSERT_LT (firstPitched + 2, steps.size());

    if (c.lockKept)
    {
        // With the lock kept, one hit is enough to show the note again. After a release, the first
        // two hits must still be invalid.
        EXPECT_TRUE (steps[firstPitched].estimate.valid);
    }
    else
    {
        EXPECT_FALSE (steps[firstPitched].estimate.valid);
        EXPECT_FALSE (steps[firstPitched + 1].estimate.valid) << "a new lock needs three hits";
    }

    EXPECT_TRUE (steps.back().estimate.valid);
    EXPECT_EQ (steps.back().estimate.midiNote, 45);
}

INSTANTIATE_TEST_SUITE_P (Modes, TunerGap,
                          ::testing::Combine (::testing::Bool(),
                                              ::testing::Values (GapCase { "Gap100ms", 0.1, true },
                                                                 GapCase { "Gap350ms", 0.35, false })),
                          [] (const auto& testInfo)
                          { return modeName (std::get<0> (testInfo.param)) + "_" + std::get<1> (testInfo.param).name; });

struct SilenceCase
{
    const char* name;
    double silenceSeconds;
    bool noPitchTimeRestarts; // 0.4 s of silence forgets how long the pitch has been missing
};

class TunerSilence : public ::testing::TestWithParam<std::tuple<bool, SilenceCase>>
{
};

TEST_P (TunerSilence, PublishesZerosAndForgetsThePitchlessTimeAfterPoint4Seconds)
{
    const auto [fast, c] = GetParam();
    constexpr double rate = 48000.0;
    TunerRig rig (rate, fast);
    const auto quietAt = feedSustained (
        rig, { { 110.0, 0.5, loud }, { 110.0, c.silenceSeconds, silent }, { 110.0, 0.5, belowGate } }, 11u)[2];

    const auto& steps = rig.steps();
    // One step before the first that reaches the quiet note, so everything it analysed lies before
    // that note.
    const auto endOfSilence = stepAt (steps, quietAt) - 1;
    EXPECT_TRUE (isAllZeroButTime (steps[endOfSilence].estimate));

    // The quiet note is not silent; its clarity shows only while the pitchless time is below 0.2 s.
    auto clarityShown = 0;

    for (auto i = stepAt (steps, quietAt); i < steps.size(); ++i)
        if (steps[i].estimate.clarity > 0.5f)
            ++clarityShown;

    if (c.noPitchTimeRestarts)
    {
        EXPECT_GT (clarityShown, 5);
    }
    else
    {
        EXPECT_EQ (clarityShown, 0);
    }

    // The quiet note lasts 0.5 s, longer than the 0.2 s limit, so its clarity is hidden by the end
    // in both cases.
    EXPECT_EQ (steps.back().estimate.clarity, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Modes, TunerSilence,
                          ::testing::Combine (::testing::Bool(),
                                              ::testing::Values (SilenceCase { "Silence300ms", 0.3, false },
                                                                 SilenceCase { "Silence600ms", 0.6, true })),
                          [] (const auto& testInfo)
                          { return modeName (std::get<0> (testInfo.param)) + "_" + std::get<1> (testInfo.param).name; });

//==============================================================================
// Engine invariants in both modes.

class TunerEngineModes : public ::testing::TestWithParam<bool>
{
};

TEST_P (TunerEngineModes, ResultDoesNotDependOnHowTheAudioArrives)
{
    constexpr double rate = 44100.0;
    StringTone tone (rate, 21u);
    std::vector<float> signal;
    tone.append (signal, noteHz (50), 0.7);

    std::vector<TunerEngine::Estimate> finals;
    std::vector<int> stepCounts;

    for (const auto blockSize : { 1, 13, 813, 4096 })
    {
        // Asks for 0.45 s, which is 19845 samples at 44.1 kHz and far more than the largest block
        // of 4096. The ring is processed after each push, so no block size should lose samples and
        // upset the comparison.
        TunerFifo fifo (juce::roundToInt (rate * 0.45));
        TunerEngine::SharedEstimate shared;
        TunerEngine engine (fifo, shared);
        engine.prepare (rate);
        engine.setFastMode (GetParam());
        int steps = 0;

        for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
        {
            // The last block is cut to what remains. With 0.7 s of signal, 30870 samples, and
            // blocks of 4096, seven full blocks leave 2198 samples.
            fifo.push (signal.data() + start, (int32_t) std::min<size_t> ((size_t) blockSize, signal.size() - start));
            steps += engine.processPending();
        }

        finals.push_back (shared.read());
        stepCounts.push_back (steps);
    }

    for (size_t i = 1; i < finals.size(); ++i)
    {
        // Exact equality, without tolerance: the steps must fall on the same samples whatever the
        // block size, so the arithmetic is the same too.
        EXPECT_EQ (stepCounts[i], stepCounts[0]);
        EXPECT_EQ (finals[i].valid, finals[0].valid);
        EXPECT_EQ (finals[i].midiNote, finals[0].midiNote);
        EXPECT_EQ (finals[i].frequencyHz, finals[0].frequencyHz);
        EXPECT_EQ (finals[i].cents, finals[0].cents);
        EXPECT_EQ (finals[i].clarity, finals[0].clarity);
        EXPECT_EQ (finals[i].level, finals[0].level);
    }

    EXPECT_TRUE (finals[0].valid);
    EXPECT_EQ (finals[0].midiNote, 50);
}

// 30 ms of E3 in a sustained A2: the needle stays put. Normal mode repeats the last valid estimate
// (with the new clarity) for steps more than 150 cents off; both modes keep the note.
TEST_P (TunerEngineModes, ShortBurstOfAnotherNoteDoesNotMoveTheNeedle)
{
    const auto fast = GetParam();
    TunerRig rig (48000.0, fast);
    // E3 lies about 700 cents above A2, far past the 150 cent limit, but 30 ms is shorter than the
    // 0.085 s that a note change needs at the least.
    const auto burstAt = feedSustained (rig, { { 110.0, 0.5, loud }, { 164.81, 0.03, loud }, { 110.0, 0.4, loud } }, 3u)[1];

    const auto& steps = rig.steps();
    auto repeats = 0;

    for (auto i = stepAt (steps, burstAt); i < steps.size(); ++i)
    {
        const auto& e = steps[i].estimate;

        // Invalid steps during the burst are tolerated; what matters is that no valid one shows
        // another note or moves the cents.
        if (! e.valid)
            continue;

        EXPECT_EQ (e.midiNote, 45);
        EXPECT_NEAR (e.cents, 0.0, 2.0);

        const auto& previous = steps[i - 1].estimate;

        if (previous.valid && e.frequencyHz == previous.frequencyHz && e.clarity > previous.clarity)
            ++repeats; // a hold only ever fades, so a rising clarity on a repeated estimate is a repeat
    }

    if (! fast)
    {
        EXPECT_GT (repeats, 0);
    }

    EXPECT_TRUE (steps.back().estimate.valid);
}

TEST_P (TunerEngineModes, RecoversFromNonFiniteInput)
{
    constexpr double rate = 48000.0;
    TunerRig rig (rate, GetParam());
    std::vector<float> signal (4800, 0.0f);

    // The step of 97 is odd, so the index parity alternates and NaN and infinity take turns: index
    // 0 is NaN, 97 infinity, 194 NaN. They are spread over 0.1 s of zeros, and the tone that
    // follows can only be read if none of them lingers in the engine's state.
    for (size_t i = 0; i < signal.size(); i += 97)
        signal[i] = i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();

    StringTone tone (rate, 3u);
    tone.append (signal, noteHz (45), 0.6);
    rig.feed (signal);

    const auto& last = rig.steps().back().estimate;
    EXPECT_TRUE (last.valid);
    EXPECT_EQ (last.midiNote, 45);
    EXPECT_NEAR (last.cents, 0.0, 2.0);
}

TEST_P (TunerEngineModes, AnalysisAllocatesNothing)
{
    constexpr double rate = 48000.0;
    TunerRig rig (rate, GetParam());
    StringTone tone (rate, 4u);
    std::vector<float> signal;
    tone.append (signal, noteHz (55), 0.5);

    // Created after the rig and the signal so that their memory is not counted. The loop drives
    // the ring and engine directly because rig.feed also records steps, and that could allocate by
    // itself.
    ScopedAllocationCounter allocations;
    int steps = 0;

    for (size_t start = 0; start < signal.size(); start += 512)
    {
        rig.fifo.push (signal.data() + start, (int32_t) std::min<size_t> (512, signal.size() - start));
        steps += rig.engine.processPending();
    }

    // An allocation count of zero means something only if the analysis really ran.
    EXPECT_GT (steps, 20);
    EXPECT_EQ (allocations.count(), 0u);
}

TEST_P (TunerEngineModes, ResetStateForgetsTheLock)
{
    constexpr double rate = 48000.0;
    TunerRig rig (rate, GetParam());
    feedSustained (rig, { { 110.0, 0.5, loud } }, 6u);
    ASSERT_TRUE (rig.steps().back().estimate.valid);

    rig.engine.resetState();
    // Taken after the reset and before the second feed, so it is the index of the first step after
    // the reset. A lock that survived would make that step valid.
    const auto before = rig.steps().size();
    feedSustained (rig, { { 110.0, 0.5, loud } }, 6u);

    const auto& steps = rig.steps();
    EXPECT_FALSE (steps[before].estimate.valid) << "a new lock needs its hits again";
    EXPECT_TRUE (steps.back().estimate.valid);
}

TEST_P (TunerEngineModes, PrepareZeroesTheRingCountersAndAnEmptyRingRunsNoStep)
{
    TunerFifo fifo (64);
    TunerEngine::SharedEstimate shared;
    TunerEngine engine (fifo, shared);
    engine.setFastMode (GetParam());
    // Calling this before prepare() must be harmless and report no steps.
    EXPECT_EQ (engine.processPending(), 0) << "unprepared";

    const std::vector<float> block (100, 0.5f);
    // Pushing 100 samples into a ring made for 64 forces a loss, so the counters have something
    // for prepare() to clear.
    fifo.push (block.data(), (int32_t) block.size());
    ASSERT_GT (fifo.droppedSamples.load(), 0);

    engine.prepare (48000.0);
    EXPECT_EQ (fifo.droppedSamples.load(), 0);
    EXPECT_EQ (fifo.overflowCount.load(), 0);

    // Empties the ring first, so that the zero steps below come from having no input.
    fifo.drain();
    EXPECT_EQ (engine.processPending(), 0);
    EXPECT_EQ (shared.read().timeSeconds, 0.0) << "nothing published";
}

INSTANTIATE_TEST_SUITE_P (Modes, TunerEngineModes, ::testing::Bool(),
                          [] (const auto& testInfo) { return modeName (testInfo.param); });

//==============================================================================

TEST (TunerNoteNames, FlatSpellingsAndOctavesOverTheMidiRange)
{
    // The octave is note / 12 - 1, which puts 60 at C4 and 0 at C-1. Numbers outside 0 to 127 take
    // the name of the nearest end, so -1 reads C-1 and 200 reads G9. The smallest int32_t checks
    // that this limit also holds at the extreme, where a plain remainder would be negative.
    const std::pair<int, const char*> cases[] = {
        { 69, "A4" },  { 60, "C4" },  { 61, "Db4" }, { 62, "D4" },  { 63, "Eb4" }, { 64, "E4" },
        { 65, "F4" },  { 66, "Gb4" }, { 67, "G4" },  { 68, "Ab4" }, { 70, "Bb4" }, { 71, "B4" },
        { 40, "E2" },  { 35, "B1" },  { 0, "C-1" },  { 11, "B-1" }, { 12, "C0" },  { 127, "G9" },
        { -1, "C-1" }, { 200, "G9" }, { std::numeric_limits<int32_t>::min(), "C-1" },
    };

    for (const auto& [note, name] : cases)
        EXPECT_EQ (TunerEngine::getNoteName (note), juce::String (name)) << note;
}
