#pragma once

#include "DSP/Tuner/TunerEngine.h"

#include <array>

/** The note lock and cents tracking that both tuner analysis paths run on each step's pitch result:
    silence detection, acquisition of a note with a hit pattern, hysteresis against the neighbours,
    unwrapped median-filtered cents with an adaptive smoother, semitone steps, and the short hold
    after the pitch disappears. Every duration is counted in samples at the caller's analysis rate.

    Thread contract: owned by one analysis path and used only on the tuner thread (or with the thread
    stopped); allocates nothing. */
class TunerEngine::NoteTracker
{
public:
    struct Settings
    {
        double sampleRate = 44100.0;
        int32_t hopSize = 256;

        /** Fast mode: shorter acquisition and change times for 180..235 Hz, a longer at-note time above. */
        bool frequencyDependentTimes = false;

        /** Fast mode: a second median over three steps for 235..370 Hz (B3 to about F#4). */
        bool upperStringMedian = false;

        /** Fast mode: limits the cents slew to 3.5 per step on notes 59..64 (B3..E4). */
        bool limitUpperStringSlew = false;

        /** Normal mode: an estimate far from the locked note repeats the last valid one. */
        bool repeatOnOutlier = false;
    };

    /** Sizes nothing; stores the settings, computes the smoother and hold constants, then resets. */
    void prepare (const Settings& newSettings) noexcept;

    /** Unlocks and forgets every history. */
    void reset() noexcept;

    /** Counts the step towards the silence time. Returns true when the step is silent; `result` then
        holds the all-zero estimate stamped with `timeSeconds` and the step ends there. */
    bool updateSilence (double levelDb, double timeSeconds, Estimate& result) noexcept;

    /** Expected frequency of the locked note, or 0 when no note is locked. */
    double getLockedFrequency (double referencePitch) const noexcept;

    /** Runs the lock, cents tracker and hold on one step's pitch result (frequency 0 = no pitch) and
        returns the estimate to publish. */
    Estimate track (float frequencyHz, float clarity, float level, double referencePitch, double timeSeconds) noexcept;

    int32_t getLockedNote() const noexcept { return lockedNote; }
    int32_t getHoldLength() const noexcept { return holdLength; }

    /** Level 0..1 of an RMS level in dBFS, spread over -69..0 dB. */
    static float levelFromDb (double db) noexcept;

    /** dBFS of an RMS value, floored at -140 dB. */
    static double rmsToDb (double rms) noexcept;

    /** Cents of `frequencyHz` against MIDI note `note` at the reference pitch. */
    static double centsAgainst (double frequencyHz, int32_t note, double referencePitch) noexcept;

    /** Frequency of MIDI note `note` at the reference pitch. */
    static double noteFrequency (int32_t note, double referencePitch) noexcept;

    static constexpr double silenceDb = -69.0;

private:
    struct Times
    {
        double acquire = 0.04;
        double change = 0.085;
        double step = 0.16;
        double atNote = 0.07;
    };

    Times timesFor (float frequencyHz) const noexcept;
    bool seconds (int32_t samples, double limit) const noexcept { return (double) samples / settings.sampleRate >= limit; }
    void lockTo (int32_t note, double holdSeconds, double frequencyHz, double referencePitch) noexcept;
    void clearChange() noexcept;
    void clearCandidate() noexcept;
    void clearSmoother() noexcept;
    void unlock() noexcept;
    float unwrapAndMedian (float cents, float frequencyHz, bool justLocked) noexcept;
    void smooth (float median, float clarity, float threshold) noexcept;
    void stepToNeighbour (float clarity, float threshold, const Times& times, double frequencyHz,
                          double referencePitch) noexcept;
    Estimate notPitched (Estimate current) noexcept;

    static bool hit (int32_t& history, bool isHit) noexcept;

    Settings settings;
    float fastCoefficient = 0.0f;
    float slowCoefficient = 0.0f;
    int32_t holdLength = 0;

    bool smoothInitialised = false;
    float smoothedCents = 0.0f;
    float lastCents = 0.0f;
    std::array<float, 5> centsRing {};
    int32_t centsRingIndex = 0;
    int32_t centsRingCount = 0;
    std::array<float, 3> lowRing {};
    int32_t lowRingIndex = 0;
    int32_t lowRingCount = 0;

    int32_t silenceSamples = 0;
    int32_t noPitchSamples = 0;
    int32_t holdSamples = 0;
    Estimate lastPublished;

    int32_t lockedNote = -1;
    int32_t candidateNote = -1;
    int32_t candidateHistory = 0;
    int32_t candidateSamples = 0;
    int32_t changeNote = -1;
    int32_t changeHistory = 0;
    int32_t changeSamples = 0;
    int32_t lockHoldSamples = 0;
    int32_t beyondSamples = 0;
    int32_t stepCooldownSamples = 0;
    int32_t atNoteSamples = 0;
};
