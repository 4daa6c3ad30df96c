/*
 * Turns one pitch estimate per hop into a steady note and cents reading. After prepare, each hop
 * calls updateSilence first and then track, unless updateSilence reports silence and has already
 * filled the result. In track, an estimate that passes the clarity and level gates picks a note,
 * acquires or changes the lock, and then goes through unwrapping, median filter, smoother and
 * semitone step; other estimates go to notPitched, which briefly holds the last reading. All
 * stages share lockedNote (-1 for none) and counters that advance by hopSize per call, so skipped
 * or doubled calls distort every time limit.
 */
#include "DSP/Tuner/TunerNoteTracker.h"

#include <algorithm>
#include <cmath>

namespace
{
// A locked note keeps its lock on a little less clarity and level than it takes to acquire one.
constexpr float lockedClarityThreshold = 0.52f;
constexpr float unlockedClarityThreshold = 0.58f;
constexpr float lockedLevelGate = 0.05f;
constexpr float unlockedLevelGate = 0.09f;
// The margin goes on top of the threshold in force: an unlocked tracker counts a hit above 0.58 +
// 0.05 = 0.63 clarity, a locked one counts a hit for another note above 0.52 + 0.075 = 0.595.
// Weaker steps that still pass the threshold are recorded as misses.
constexpr float acquireHitMargin = 0.05f;
constexpr float changeHitMargin = 0.075f;

// A neighbour one semitone away is taken only well past the half-way point, so a string tuned
// 50 cents off does not flicker between two notes.
constexpr double neighbourTakeoverCents = 56.0;
constexpr double lockHoldSeconds = 0.06;
constexpr double stepHoldSeconds = 0.075;
constexpr double stepCooldownSeconds = 0.14;

// A reading that stays beyond 49.5 cents for the step time moves the lock one semitone, once it
// has reached 54 cents.
constexpr float beyondCents = 49.5f;
constexpr float stepCents = 54.0f;
constexpr float stepClarityMargin = 0.05f;

constexpr double outlierCents = 150.0; // normal mode: further from the locked note is an outlier
constexpr float jumpCents = 75.0f;     // a larger jump is unwrapped by whole semitones
constexpr float fullSpeedJumpCents = 12.0f; // a step this far from the last reading moves the smoother at full speed
constexpr float upperStringSlewCents = 3.5f;
constexpr int32_t upperStringSlewFirstNote = 59;
constexpr int32_t upperStringSlewLastNote = 64;
constexpr float publishedCentsLimit = 80.0f;

constexpr double silenceSeconds = 0.25;
// Has to stay above silenceSeconds, since updateSilence returns before testing it until that time
// is over. Between the two the reading is blank but the lock survives, so a returning note need
// not be acquired again.
constexpr double silenceUnlockSeconds = 0.4;
constexpr double noPitchUnlockSeconds = 0.2;
constexpr double holdSeconds = 0.03;
constexpr double fastSmootherSeconds = 0.127;
constexpr double slowSmootherSeconds = 0.288;

constexpr double upperStringLowHz = 235.0;
constexpr double upperStringHighHz = 370.0;
constexpr double lowerMidBandLowHz = 180.0;

// Counters stop here instead of overflowing when the tuner stays open for hours without a note.
constexpr int32_t counterCeiling = 1 << 30;

void addSamples (int32_t& counter, int32_t samples) noexcept
{
    counter = std::min (counterCeiling, counter + samples);
}

float medianOfThree (float a, float b, float c) noexcept
{
    // For 5, 1 and 3 the inner terms are min(5, 1) = 1 and min(max(5, 1), 3) = 3, and the larger
    // of them, 3, is the median.
    return std::max (std::min (a, b), std::min (std::max (a, b), c));
}

void subtractSamples (int32_t& counter, int32_t samples) noexcept
{
    counter = std::max (0, counter - samples);
}
} // namespace

float TunerEngine::NoteTracker::levelFromDb (double db) noexcept
{
    // Maps silenceDb to 0 and 0 dB to 1, linearly in decibels; the limit keeps quieter and louder
    // input inside that range, which the level gates rely on.
    return (float) ((juce::jlimit (silenceDb, 0.0, db) - silenceDb) / -silenceDb);
}

double TunerEngine::NoteTracker::rmsToDb (double rms) noexcept
{
    // The floor keeps the logarithm finite for a window of zeros, which reads as -140 dB.
    return 20.0 * std::log10 (std::max (1.0e-7, rms));
}

double TunerEngine::NoteTracker::noteFrequency (int32_t note, double referencePitch) noexcept
{
    return referencePitch * std::pow (2.0, (note - 69) / 12.0);
}

double TunerEngine::NoteTracker::centsAgainst (double frequencyHz, int32_t note, double referencePitch) noexcept
{
    return 1200.0 * std::log2 (frequencyHz / noteFrequency (note, referencePitch));
}

void TunerEngine::NoteTracker::prepare (const Settings& newSettings) noexcept
{
    settings = newSettings;
    const auto hopSeconds = settings.hopSize / settings.sampleRate;
    // Both are the share of the old value kept per hop. With 384 samples at 48 kHz (8 ms) the fast
    // one is about 0.939 and the slow one about 0.973, so a change of hop size needs a new
    // prepare.
    fastCoefficient = (float) std::exp (-hopSeconds / fastSmootherSeconds);
    slowCoefficient = (float) std::exp (-hopSeconds / slowSmootherSeconds);
    holdLength = juce::roundToInt (settings.sampleRate * holdSeconds);
    reset();
}

void TunerEngine::NoteTracker::reset() noexcept
{
    clearSmoother();
    lastCents = 0.0f;
    centsRingIndex = centsRingCount = 0;
    lowRingIndex = lowRingCount = 0;
    silenceSamples = noPitchSamples = holdSamples = 0;
    lastPublished = {};
    lockedNote = -1;
    clearCandidate();
    clearChange();
    lockHoldSamples = beyondSamples = stepCooldownSamples = atNoteSamples = 0;
}

bool TunerEngine::NoteTracker::updateSilence (double levelDb, double timeSeconds, Estimate& result) noexcept
{
    if (levelDb < silenceDb)
        addSamples (silenceSamples, settings.hopSize);
    else
        silenceSamples = 0;

    if (! seconds (silenceSamples, silenceSeconds))
        return false;

    clearChange();
    beyondSamples = stepCooldownSamples = atNoteSamples = 0;
    result = {};
    result.timeSeconds = timeSeconds;

    // The smoother and the last published reading are left alone here; without a lock neither is
    // used, and lockTo clears the smoother before the next note.
    if (seconds (silenceSamples, silenceUnlockSeconds))
    {
        lockedNote = -1;
        clearCandidate();
        centsRingCount = 0;
        noPitchSamples = 0;
        lockHoldSamples = 0;
    }

    return true;
}

double TunerEngine::NoteTracker::getLockedFrequency (double referencePitch) const noexcept
{
    // 0 stands for no lock, so test for it before dividing by the result or taking its logarithm.
    return lockedNote >= 0 ? noteFrequency (lockedNote, referencePitch) : 0.0;
}

TunerEngine::NoteTracker::Times TunerEngine::NoteTracker::timesFor (float frequencyHz) const noexcept
{
    Times times;

    if (! settings.frequencyDependentTimes)
        return times;

    if (frequencyHz >= lowerMidBandLowHz && frequencyHz < upperStringLowHz)
        return { 0.0328, 0.0714, 0.1408, 0.063 };

    if (frequencyHz >= upperStringLowHz)
    {
        // From 235 Hz upwards a note is acquired after at most 45 ms, while changing or stepping
        // away from it takes at least the times below.
        times.acquire = std::min (0.045, times.acquire);
        times.change = std::max (0.085, times.change);
        times.step = std::max (0.11, times.step);
        times.atNote = std::max (0.09, times.atNote);
    }

    return times;
}

bool TunerEngine::NoteTracker::hit (int32_t& history, bool isHit) noexcept
{
    // Three hits among the last four steps, in any order.
    history = ((history << 1) | (isHit ? 1 : 0)) & 0xf;
    // The four-bit history starts at 0, so acceptance takes at least three steps. 11 is binary
    // 1011: hit, miss, hit, hit, with the newest in the lowest bit.
    return history == 7 || history == 11 || history == 13 || history == 14 || history == 15;
}

void TunerEngine::NoteTracker::clearChange() noexcept
{
    changeNote = -1;
    changeHistory = changeSamples = 0;
}

void TunerEngine::NoteTracker::clearCandidate() noexcept
{
    candidateNote = -1;
    candidateHistory = candidateSamples = 0;
}

void TunerEngine::NoteTracker::clearSmoother() noexcept
{
    smoothInitialised = false;
    smoothedCents = 0.0f;
}

void TunerEngine::NoteTracker::unlock() noexcept
{
    lockedNote = -1;
    clearCandidate();
    centsRingCount = 0;
    holdSamples = lockHoldSamples = 0;
    lastPublished = {};
}

void TunerEngine::NoteTracker::lockTo (int32_t note, double holdSecondsToUse, double frequencyHz,
                                       double referencePitch) noexcept
{
    // Everything measured against the previous note is dropped here, because cents relative to
    // another note cannot be mixed into the median or the smoother. The candidate is left to the
    // caller.
    lockedNote = note;
    clearChange();
    lockHoldSamples = juce::roundToInt (holdSecondsToUse * settings.sampleRate);
    lastCents = (float) centsAgainst (frequencyHz, note, referencePitch);
    beyondSamples = stepCooldownSamples = atNoteSamples = 0;
    clearSmoother();
    centsRingIndex = centsRingCount = 0;
    lowRingIndex = lowRingCount = 0;
}

TunerEngine::Estimate TunerEngine::NoteTracker::track (float frequencyHz, float clarity, float level,
                                                       double referencePitch, double timeSeconds) noexcept
{
    Estimate result;
    result.clarity = clarity;
    result.level = level;
    result.timeSeconds = timeSeconds;

    // Read once, before any lock is taken, so a note acquired further down is still smoothed with
    // the unlocked threshold in this call.
    const auto wasLocked = lockedNote >= 0;
    const auto threshold = wasLocked ? lockedClarityThreshold : unlockedClarityThreshold;
    const auto gate = wasLocked ? lockedLevelGate : unlockedLevelGate;
    const auto times = timesFor (frequencyHz);

    // Written as a negated condition so that a NaN frequency or clarity, which fails each
    // comparison, also ends up in notPitched.
    if (! (frequencyHz > 0.0f && clarity > threshold && level >= gate))
        return notPitched (result);

    noPitchSamples = 0;

    // Adding 0.5 before floor rounds to the nearest note: 452 Hz at a 440 Hz reference gives
    // 69.47, so note 69 at about +46.6 cents. The range is limited while still a double, since
    // casting an out-of-range value to an integer is undefined.
    const auto semitones = std::floor (12.0 * std::log2 (frequencyHz / referencePitch) + 69.0 + 0.5);
    const auto nearest = (int32_t) juce::jlimit (0.0, 127.0, semitones);
    auto centsNearest = centsAgainst (frequencyHz, nearest, referencePitch);
    auto detected = nearest;

    if (centsNearest <= -50.0)
    {
        --detected;
        centsNearest += 100.0;
    }

    if (centsNearest >= 50.0)
        ++detected;

    // The corrections above can reach 128 or -1 at the ends of the range, and -1 would read as no
    // lock or no candidate.
    detected = juce::jlimit (0, 127, detected);

    auto justLocked = false;
    auto target = detected;

    if (! wasLocked)
    {
        if (candidateNote != detected)
        {
            candidateNote = detected;
            candidateHistory = candidateSamples = 0;
        }

        // The hit is recorded before the time is tested, so both conditions include the current
        // step. Until both hold, the result goes out with valid false but with clarity and level
        // filled in.
        const auto accepted = hit (candidateHistory, clarity > threshold + acquireHitMargin);
        addSamples (candidateSamples, settings.hopSize);

        if (! (accepted && seconds (candidateSamples, times.acquire)))
            return result;

        lockTo (detected, lockHoldSeconds, frequencyHz, referencePitch);
        clearCandidate();
        justLocked = true;
    }
    else if (std::abs (detected - lockedNote) == 1)
    {
        const auto centsLocked = centsAgainst (frequencyHz, lockedNote, referencePitch);
        // Locked to A4 at 440 Hz, 454 Hz is nearer to the next note but only 54.2 cents away, so
        // the lock stays; 455 Hz is 58.0 cents away and becomes the target. Notes two or more
        // semitones away skip this test.
        const auto takeNeighbour = detected > lockedNote ? centsLocked >= neighbourTakeoverCents
                                                         : centsLocked <= -neighbourTakeoverCents;
        target = takeNeighbour ? detected : lockedNote;
    }

    subtractSamples (lockHoldSamples, settings.hopSize);
    subtractSamples (stepCooldownSamples, settings.hopSize);

    if (target == lockedNote)
    {
        clearChange();
        addSamples (atNoteSamples, settings.hopSize);
    }
    else
    {
        atNoteSamples = 0;

        if (changeNote != target)
        {
            changeNote = target;
            changeHistory = changeSamples = 0;
        }

        const auto accepted = hit (changeHistory, clarity > threshold + changeHitMargin);
        addSamples (changeSamples, settings.hopSize);

        // The hold only delays the change: hits and time keep collecting meanwhile, so the change
        // can follow as soon as the hold has run out.
        if (accepted && seconds (changeSamples, times.change) && lockHoldSamples == 0)
        {
            lockTo (target, lockHoldSeconds, frequencyHz, referencePitch);
            justLocked = true;
        }
    }

    const auto centsLocked = centsAgainst (frequencyHz, lockedNote, referencePitch);

    // Comes after the change logic, so a real new note still gathers its hits while its readings
    // are replaced by the last published one. The early return keeps outliers out of the median
    // and the smoother.
    if (settings.repeatOnOutlier && ! justLocked && std::abs (centsLocked) > outlierCents)
    {
        beyondSamples = 0;
        auto repeated = lastPublished;
        repeated.clarity = clarity;
        repeated.level = level;
        repeated.timeSeconds = timeSeconds;
        return repeated;
    }

    const auto median = unwrapAndMedian ((float) centsLocked, frequencyHz, justLocked);
    smooth (median, clarity, threshold);
    // Runs before the result is filled in, so that a step taken here publishes note and cents from
    // the same lock.
    stepToNeighbour (clarity, threshold, times, frequencyHz, referencePitch);

    result.valid = true;
    result.frequencyHz = frequencyHz;
    result.midiNote = lockedNote;
    result.cents = juce::jlimit (-publishedCentsLimit, publishedCentsLimit, smoothedCents);
    lastPublished = result;
    holdSamples = holdLength;
    return result;
}

float TunerEngine::NoteTracker::unwrapAndMedian (float cents, float frequencyHz, bool justLocked) noexcept
{
    const auto hasReference = centsRingCount > 0 || smoothInitialised;
    const auto jump = hasReference && std::abs (cents - lastCents) > jumpCents;

    if (justLocked || jump)
    {
        const auto target = hasReference ? lastCents : cents;
        auto best = cents;

        // With a last value of 5 cents, a reading of 110 jumps by 105; the offset -100 brings it
        // to 10, the closest choice, so an error of whole semitones does not drag the needle
        // along.
        for (const auto offset : { -200.0f, -100.0f, 100.0f, 200.0f })
            if (std::abs (cents + offset - target) < std::abs (best - target))
                best = cents + offset;

        cents = best;
    }

    if (justLocked)
    {
        // The same value is stored again just below, so the ring starts with two copies and the
        // next median still equals this first reading, whatever the next step brings.
        centsRing[0] = cents;
        centsRingIndex = 1;
        centsRingCount = 1;
        clearSmoother();
        lastCents = cents;
    }

    const auto ringSize = (int32_t) centsRing.size();
    centsRing[(size_t) centsRingIndex] = cents;
    centsRingIndex = (centsRingIndex + 1) % ringSize;
    centsRingCount = std::min (centsRingCount + 1, ringSize);

    const auto recent = [this, ringSize] (int32_t age)
    { return centsRing[(size_t) ((centsRingIndex - 1 - age + ringSize) % ringSize)]; };

    // Median of the newest three entries; of two, the upper one (the middle position of the sorted pair).
    auto median = centsRingCount >= 3 ? medianOfThree (recent (0), recent (1), recent (2))
                                      : (centsRingCount == 2 ? std::max (recent (0), recent (1)) : recent (0));

    if (! settings.upperStringMedian)
        return median;

    if (frequencyHz >= upperStringLowHz && frequencyHz <= upperStringHighHz)
    {
        const auto lowRingSize = (int32_t) lowRing.size();
        // A second median over the first one's output. The three slots are read in any order,
        // since order does not affect a median, and until they are full the first median passes
        // through.
        lowRing[(size_t) lowRingIndex] = median;
        lowRingIndex = (lowRingIndex + 1) % lowRingSize;
        lowRingCount = std::min (lowRingCount + 1, lowRingSize);

        if (lowRingCount == lowRingSize)
            median = medianOfThree (lowRing[0], lowRing[1], lowRing[2]);
    }
    else
    {
        lowRingIndex = lowRingCount = 0;
    }

    return median;
}

void TunerEngine::NoteTracker::smooth (float median, float clarity, float threshold) noexcept
{
    // Taken before the slew limit below, so a large jump still raises the speed although the
    // median itself is held back.
    const auto jumpAmount = std::min (1.0f, std::abs (median - lastCents) / fullSpeedJumpCents);
    const auto clarityAmount = juce::jlimit (0.0f, 1.0f, (clarity - threshold) / (1.0f - threshold));
    float mix;

    if (settings.limitUpperStringSlew && lockedNote >= upperStringSlewFirstNote && lockedNote <= upperStringSlewLastNote)
    {
        if (smoothInitialised)
            median = lastCents + juce::jlimit (-upperStringSlewCents, upperStringSlewCents, median - lastCents);

        mix = juce::jlimit (0.0f, 1.0f, 0.85f * jumpAmount + 0.15f * clarityAmount);
    }
    else
    {
        mix = juce::jlimit (0.0f, 1.0f, 0.65f * jumpAmount + 0.35f * clarityAmount);
    }

    mix *= 0.9f;
    // Outside the slew-limited notes, a median 6 cents away at clarity 0.76 and threshold 0.52
    // gives a mix of 0.5 × 0.9 = 0.45. With 8 ms hops alpha is then about 0.957, and the reading
    // moves about 0.26 cents.
    const auto alpha = (1.0f - mix) * slowCoefficient + mix * fastCoefficient;

    if (! smoothInitialised)
    {
        smoothedCents = median;
        smoothInitialised = true;
    }

    smoothedCents = (1.0f - alpha) * median + alpha * smoothedCents;
    lastCents = smoothedCents;
}

void TunerEngine::NoteTracker::stepToNeighbour (float clarity, float threshold, const Times& times,
                                                double frequencyHz, double referencePitch) noexcept
{
    if (std::abs (smoothedCents) >= beyondCents && clarity > threshold + stepClarityMargin)
        addSamples (beyondSamples, settings.hopSize);
    else
        beyondSamples = 0;

    // Covers a string resting between 54 and 56 cents off, which track never hands to the
    // neighbour. A pending change takes precedence. Returning here keeps beyondSamples, so time
    // spent between 49.5 and 54 cents counts towards the step.
    if (lockedNote < 0 || lockHoldSamples != 0 || stepCooldownSamples != 0 || candidateNote >= 0 || changeNote >= 0
        || ! seconds (atNoteSamples, times.atNote) || ! seconds (beyondSamples, times.step)
        || std::abs (smoothedCents) < stepCents)
        return;

    const auto neighbour = juce::jlimit (0, 127, lockedNote + (smoothedCents > 0.0f ? 1 : -1));

    if (neighbour != lockedNote)
    {
        lockTo (neighbour, stepHoldSeconds, frequencyHz, referencePitch);
        // Has to follow lockTo, which zeroes the cooldown and empties the ring and smoother. They
        // are seeded with the cents against the new note, so a pitch 55 cents sharp continues at
        // -45.
        stepCooldownSamples = juce::roundToInt (settings.sampleRate * stepCooldownSeconds);
        centsRing[0] = lastCents;
        centsRingIndex = 1;
        centsRingCount = 1;
        smoothedCents = lastCents;
        smoothInitialised = true;
    }

    beyondSamples = 0;
}

TunerEngine::Estimate TunerEngine::NoteTracker::notPitched (Estimate current) noexcept
{
    if (lockedNote >= 0 && holdSamples > 0)
    {
        subtractSamples (holdSamples, settings.hopSize);
        auto held = lastPublished;
        held.timeSeconds = current.timeSeconds;
        held.level = current.level;
        held.valid = true;
        // Clarity fades with the remaining hold: at 48 kHz with 384-sample hops, 1440 samples fall
        // to 1056, so the first held step shows 73 % of the last clarity. A positive holdSamples
        // implies a positive holdLength, so the division is defined.
        held.clarity = juce::jlimit (0.0f, 1.0f, (float) holdSamples / (float) holdLength * lastPublished.clarity);
        current = held;
    }

    addSamples (noPitchSamples, settings.hopSize);
    beyondSamples = stepCooldownSamples = atNoteSamples = 0;
    lowRingIndex = lowRingCount = 0;
    clearChange();

    // Checked last so that the unlock overrides a held reading. Shorter gaps keep the lock, or the
    // hits an unlocked candidate has collected so far.
    if (seconds (noPitchSamples, noPitchUnlockSeconds))
    {
        unlock();
        current.valid = false;
        current.frequencyHz = 0.0f;
        current.midiNote = 0;
        current.cents = 0.0f;
        current.clarity = 0.0f;
    }

    return current;
}
