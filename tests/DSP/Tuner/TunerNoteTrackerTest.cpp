#include "DSP/Tuner/TunerNoteTracker.h"

#include <gtest/gtest.h>

// A tuner left open on a silent or noisy input for more than half a day counts past 2^31 samples of
// silence or missing pitch; the verdicts must not flip when they would overflow.
TEST (TunerNoteTracker, CountersSaturateOverHoursWithoutANote)
{
    TunerEngine::NoteTracker::Settings settings;
    settings.sampleRate = 48000.0;
    settings.hopSize = 384;

    constexpr int stepsPastOverflow = 6'000'000; // 2.3e9 samples, over 13 hours at 48 kHz

    TunerEngine::NoteTracker noisy;
    noisy.prepare (settings);
    TunerEngine::Estimate unpitched;

    for (int i = 0; i < stepsPastOverflow; ++i)
        unpitched = noisy.track (0.0f, 0.9f, 0.5f, 440.0, 1.0);

    EXPECT_FALSE (unpitched.valid);
    EXPECT_EQ (unpitched.clarity, 0.0f) << "still more than 0.2 s without pitch";

    TunerEngine::NoteTracker silent;
    silent.prepare (settings);
    TunerEngine::Estimate quiet;
    constexpr int stepsToSilence = 32; // 0.25 s of hops

    for (int i = 0; i < stepsToSilence; ++i)
        silent.updateSilence (-100.0, 1.0, quiet);

    auto stillSilent = true;

    for (int i = stepsToSilence; i < stepsPastOverflow && stillSilent; ++i)
        stillSilent = silent.updateSilence (-100.0, 1.0, quiet);

    EXPECT_TRUE (stillSilent);
}
