#include "DSP/Tuner/TunerEngine.h"

#include "DSP/Common/RealFft.h"
#include "DSP/Tuner/TunerNoteTracker.h"
#include "DSP/Tuner/TunerStreamAnalyser.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int idleWaitMs = 2;
// Once the ring has stayed empty this long (no audio running, or the device stopped), the thread
// looks less often: waking every 2 ms for nothing costs a laptop more than the whole open tuner
// panel. The ring holds far more than one slow wait, so the first samples are never lost, and they
// are analysed at most this late.
constexpr int idleTurnsBeforeSlowWait = 50;
constexpr int slowIdleWaitMs = 20;
// Once a drain has emptied the ring, the next host blocks are at least a few milliseconds away:
// waiting one display frame lets them gather, so that a wake-up analyses two or three hops back to
// back with warm caches instead of waking twice per hop to find nothing. The panel shows the newest
// estimate once per 16 ms frame, so it reads the same estimates, at most one frame later.
constexpr int streamingWaitMs = 12;
constexpr int stopPollMs = 2;
constexpr double fallbackSampleRate = 44100.0;

constexpr float dcBlockerCoefficient = 0.995f;
constexpr float highPassHz = 23.0f;
constexpr float lowPassHz = 3600.0f;
constexpr float butterworthQ = 0.70710678f;

// The YIN estimator looks for periods between these frequencies (and never beyond half the window).
constexpr double yinMaxHz = 2200.0;
constexpr double yinMinHz = 41.0;
constexpr double yinNearBestLimit = 0.28;
constexpr double yinOctaveMargin = 0.04;

// The spectral cross-check covers the range of the three high strings, G3 to E4.
constexpr float crossCheckLowHz = 190.0f;
constexpr float crossCheckHighHz = 430.0f;
constexpr double spectralHarmonicCeilingHz = 2600.0;
constexpr double spectralSearchCeilingHz = 620.0;
constexpr double spectralAcceptanceCeilingHz = 700.0;
constexpr double spectralFloorHz = 70.0;
constexpr float spectralMinConfidence = 0.32f;
constexpr double spectralPeakinessScale = 0.55;
constexpr double spectralMarginScale = 0.3;

// How the two estimates are reconciled: a weak YIN result gives way to any usable spectral one; when
// both agree within 18 cents the clearly more confident wins; a spectral result further away
// replaces only a doubtful YIN result, and only when it is much more confident.
constexpr float yinWeakClarity = 0.5f;
constexpr double estimatesAgreeCents = 18.0;
constexpr float spectralBetterMargin = 0.1f;
constexpr float yinDoubtfulClarity = 0.68f;
constexpr float spectralMuchBetterMargin = 0.22f;
constexpr double estimatesNearCents = 35.0;

// Flatter parabolas than this give no usable vertex.
constexpr double minParabolaCurvature = 5.0e-10;

double yinThresholdFor (int32_t minLag) noexcept
{
    // minLag grows with the sample rate: 20 at 44.1 kHz, 21 at 48 kHz, 43 at 96 kHz.
    if (minLag <= 23)
        return 0.15;
    if (minLag <= 29)
        return 0.14;
    if (minLag <= 39)
        return 0.12;
    return 0.10;
}

double rmsOf (const float* x, int32_t n) noexcept
{
    double sum = 0.0;

    for (int32_t i = 0; i < n; ++i)
        sum += (double) x[i] * (double) x[i];

    return std::sqrt (sum / std::max (1, n));
}

void replaceNonFinite (float* x, int32_t n) noexcept
{
    for (int32_t i = 0; i < n; ++i)
        if (! std::isfinite (x[i]))
            x[i] = 0.0f;
}

void centreClip (float* x, int32_t n) noexcept
{
    const auto rms = rmsOf (x, n);
    double peak = 0.0;

    for (int32_t i = 0; i < n; ++i)
        peak = std::max (peak, (double) std::abs (x[i]));

    // Centre clipping flattens the spectral envelope before YIN; signals with a higher crest factor
    // are clipped at up to 8 % of their RMS instead of 5 %.
    const auto crest = juce::jlimit (0.0, 1.0, (peak / (rms + 1.0e-9) - 1.5) * 0.5);
    const auto threshold = (float) std::max (1.0e-5, rms * juce::jlimit (0.05, 0.08, 0.05 + 0.03 * crest));

    for (int32_t i = 0; i < n; ++i)
        x[i] = x[i] > threshold ? x[i] - threshold : (x[i] < -threshold ? x[i] + threshold : 0.0f);
}

int32_t orderFor (int32_t minimumSize) noexcept
{
    int32_t order = 1;

    while ((1 << order) < minimumSize)
        ++order;

    return order;
}
} // namespace

double TunerEngine::parabolicOffset (double a, double b, double c, double minCurvature) noexcept
{
    const auto curvature = a - 2.0 * b + c;

    if (std::abs (curvature) <= minCurvature)
        return 0.0;

    return juce::jlimit (-0.5, 0.5, (a - c) * 0.5 / curvature);
}

double TunerEngine::harmonicScore (const float* magnitudes, int32_t bin, int32_t numBins, double binHz,
                                   double ceilingHz) noexcept
{
    // Log magnitudes of the bin and its harmonics 2 to 4: the fundamental counts fully, harmonic h
    // by 1 / h, up to the first harmonic beyond the spectrum or the ceiling.
    auto sum = std::log ((double) magnitudes[bin] + 1.0e-8);
    auto weight = 1.0;

    for (int32_t h = 2; h <= 4 && h * bin < numBins && h * bin * binHz <= ceilingHz; ++h)
    {
        sum += std::log ((double) magnitudes[h * bin] + 1.0e-8) / h;
        weight += 1.0 / h;
    }

    return sum / weight;
}

TunerEngine::TunerEngine (TunerFifo& fifoToRead, SharedEstimate& estimateToWrite)
    : juce::Thread ("TunerEngine"),
      fifo (fifoToRead),
      shared (estimateToWrite),
      tracker (std::make_unique<NoteTracker>()),
      analyser (std::make_unique<StreamAnalyser>())
{
}

TunerEngine::~TunerEngine()
{
    stop();
}

void TunerEngine::setReferenceHz (float hz) noexcept
{
    referenceHz.store (std::isfinite (hz) ? juce::jlimit (minReferenceHz, maxReferenceHz, hz) : defaultReferenceHz);
}

juce::String TunerEngine::getNoteName (int32_t midiNote)
{
    static constexpr const char* names[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    const auto note = juce::jlimit (0, 127, midiNote);
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

void TunerEngine::prepare (double newSampleRate)
{
    jassert (! isThreadRunning());

    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : fallbackSampleRate;
    analyser->prepare (sampleRate);

    // Above 48 kHz the window and hop keep their length in time, so the lowest string stays in reach.
    const auto scale = std::max (1, juce::roundToInt (sampleRate / 48000.0));
    windowSize = fastWindowSize * scale;
    hopSize = fastHopSize * scale;
    dcPrevOut = dcPrevIn = 0.0f;
    dcCoefficient = dcBlockerCoefficient;

    const auto nyquistGuardHz = (float) sampleRate * 0.45f;
    highPass.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, highPassHz, butterworthQ);
    lowPass.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (
        sampleRate, std::min (lowPassHz, nyquistGuardHz), butterworthQ);
    highPass.reset();
    lowPass.reset();

    // The YIN lag never exceeds half the window, so a transform of one and a half windows holds the
    // linear autocorrelation without wrap-around.
    const auto maxTau = std::max (windowSize / 2, juce::roundToInt (std::floor (sampleRate / yinMaxHz)) + 2);
    yinNormalised.assign ((size_t) maxTau + 2, 1.0f);
    yinEnergy.assign ((size_t) windowSize + 1, 0.0);

    fftOrder = orderFor (windowSize + std::min (maxTau, windowSize - 1));
    fftSize = 1 << fftOrder;
    fft = std::make_unique<RealFft> (fftOrder);
    fftBuffer.assign ((size_t) fftSize + 2, 0.0f);
    spectralInput.assign ((size_t) windowSize, 0.0f);
    harmonicScores.assign ((size_t) fftSize / 2 + 1, 0.0f);

    hannWindow.resize ((size_t) windowSize);

    for (int32_t i = 0; i < windowSize; ++i)
        hannWindow[(size_t) i] = windowSize == 1 ? 1.0f
                                                 : (float) (0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * i
                                                                                   / (windowSize - 1))));

    window.assign ((size_t) windowSize, 0.0f);
    windowFill = 0;
    conditionedWindow.assign ((size_t) windowSize, 0.0f);
    lowPassedWindow.assign ((size_t) windowSize, 0.0f);
    filtered.assign ((size_t) windowSize, 0.0f);
    chunk.assign ((size_t) normalChunkSize, 0.0f);

    fifo.resetCounters();

    NoteTracker::Settings settings;
    settings.sampleRate = sampleRate;
    settings.hopSize = hopSize;
    settings.frequencyDependentTimes = true;
    settings.upperStringMedian = true;
    settings.limitUpperStringSlew = true;
    tracker->prepare (settings);
}

void TunerEngine::stop()
{
    if (! isThreadRunning())
        return;

    signalThreadShouldExit();
    notify();

    while (isThreadRunning())
        juce::Thread::sleep (stopPollMs);
}

void TunerEngine::resetState() noexcept
{
    tracker->reset();
    analyser->reset();
}

int TunerEngine::processPending()
{
    if (isThreadRunning())
    {
        jassertfalse; // the ring has one consumer: the running thread
        return 0;
    }

    int steps = 0;

    for (auto turn = runTurn(); turn >= 0; turn = runTurn())
        steps += turn;

    return steps;
}

void TunerEngine::run()
{
    int emptyTurns = 0;

    while (! threadShouldExit())
    {
        if (runTurn() >= 0)
        {
            emptyTurns = 0;
            continue;
        }

        const bool justDrained = emptyTurns == 0;
        emptyTurns = std::min (emptyTurns + 1, idleTurnsBeforeSlowWait);
        wait (justDrained ? streamingWaitMs : emptyTurns < idleTurnsBeforeSlowWait ? idleWaitMs : slowIdleWaitMs);
    }
}

int TunerEngine::runTurn()
{
    if (chunk.empty())
        return -1; // not prepared

    if (! fastMode)
    {
        // Never more than one step per turn, so a stop request waits for one step at most.
        const auto limit = std::min (normalChunkSize, analyser->getInputSamplesToNextStep());
        const auto count = fifo.pop (chunk.data(), limit);

        if (count == 0)
            return -1;

        replaceNonFinite (chunk.data(), count);
        const auto steps = analyser->push (chunk.data(), count, referenceHz.load(), shared);
        analysisSteps.fetch_add (steps);
        return steps;
    }

    const auto count = fifo.pop (window.data() + windowFill, windowSize - windowFill);

    if (count == 0)
        return -1;

    replaceNonFinite (window.data() + windowFill, count);
    conditionFastSamples (windowFill, count);
    windowFill += count;

    if (windowFill < windowSize)
        return 0;

    analyseFastWindow();
    analysisSteps.fetch_add (1);
    return 1;
}

void TunerEngine::slideFastWindow() noexcept
{
    if (hopSize < windowSize)
    {
        for (auto* buffer : { &window, &conditionedWindow, &lowPassedWindow })
            std::copy (buffer->begin() + hopSize, buffer->end(), buffer->begin());

        windowFill = windowSize - hopSize;
    }
    else
    {
        windowFill = 0;
    }
}

void TunerEngine::conditionFastSamples (int32_t first, int32_t count) noexcept
{
    // The samples are conditioned once, as they arrive, so that every window sees a settled filter
    // and no start-up transient whose shape would depend on where the window starts.
    for (auto i = first; i < first + count; ++i)
    {
        const auto x = window[(size_t) i];
        const auto y = x - dcPrevIn + dcCoefficient * dcPrevOut;
        dcPrevIn = x;
        dcPrevOut = y;
        const auto conditioned = highPass.processSample (y);
        conditionedWindow[(size_t) i] = conditioned;
        lowPassedWindow[(size_t) i] = lowPass.processSample (conditioned);
    }

    highPass.snapToZero();
    lowPass.snapToZero();
}

void TunerEngine::analyseFastWindow()
{
    juce::ScopedNoDenormals noDenormals;

    const auto db = NoteTracker::rmsToDb (rmsOf (window.data(), windowSize));
    const auto level = NoteTracker::levelFromDb (db);
    const auto now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    const auto reference = referenceHz.load();

    Estimate result;

    if (tracker->updateSilence (db, now, result))
    {
        shared.publish (result);
        slideFastWindow();
        return;
    }

    std::copy (lowPassedWindow.begin(), lowPassedWindow.end(), filtered.begin());
    centreClip (filtered.data(), windowSize);

    const auto yin = estimateYin (filtered.data(), windowSize, sampleRate, yinMaxHz);
    auto pitch = yin;

    const auto inCrossCheckRange = [] (float hz) { return hz >= crossCheckLowHz && hz <= crossCheckHighHz; };

    if (yin.frequencyHz > 0.0f && inCrossCheckRange (yin.frequencyHz))
    {
        const auto spectral = estimateSpectral (conditionedWindow.data(), windowSize, sampleRate, spectralHarmonicCeilingHz,
                                                spectralSearchCeilingHz, spectralAcceptanceCeilingHz);
        const auto spectralOk = spectral.frequencyHz > 0.0f && spectral.clarity > spectralMinConfidence;

        if (yin.clarity <= yinWeakClarity)
        {
            if (spectralOk)
                pitch = spectral;
        }
        else if (spectralOk)
        {
            const auto distance = std::abs (1200.0 * std::log2 (yin.frequencyHz / spectral.frequencyHz));

            if (distance <= estimatesAgreeCents)
            {
                if (spectral.clarity > yin.clarity + spectralBetterMargin)
                    pitch = spectral;
            }
            else if (inCrossCheckRange (spectral.frequencyHz) && yin.clarity < yinDoubtfulClarity
                     && spectral.clarity > yin.clarity + spectralMuchBetterMargin && distance <= estimatesNearCents)
            {
                pitch = spectral;
            }
        }
    }

    shared.publish (tracker->track (pitch.frequencyHz, pitch.clarity, level, reference, now));
    slideFastWindow();
}

TunerEngine::PitchResult TunerEngine::estimateYin (const float* x, int32_t n, double sr, double fmaxHz) noexcept
{
    const auto minLag = (int32_t) std::floor (sr / fmaxHz);
    const auto maxLag = (int32_t) std::floor (sr / yinMinHz);
    const auto tauMax = std::min (maxLag < minLag + 2 ? minLag + 2 : std::min (maxLag, n / 2),
                                  (int32_t) yinNormalised.size() - 2);

    if (tauMax < 3 || n <= tauMax)
        return {};

    // The difference function comes from the energies and the autocorrelation, which one forward and
    // one inverse transform give for every lag at once: d(tau) = e(0, n - tau) + e(tau, n) - 2 r(tau).
    yinEnergy[0] = 0.0;

    for (int32_t i = 0; i < n; ++i)
        yinEnergy[(size_t) i + 1] = yinEnergy[(size_t) i] + (double) x[i] * (double) x[i];

    const auto energy = yinEnergy[(size_t) n];

    if (energy <= 1.0e-12)
        return {};

    fft->forward (x, n, fftBuffer.data());

    for (int32_t k = 0; k <= fftSize / 2; ++k)
    {
        const auto re = fftBuffer[(size_t) (2 * k)];
        const auto im = fftBuffer[(size_t) (2 * k + 1)];
        fftBuffer[(size_t) (2 * k)] = re * re + im * im;
        fftBuffer[(size_t) (2 * k + 1)] = 0.0f;
    }

    fft->inverse (fftBuffer.data(), fftBuffer.data());

    const auto r0 = (double) fftBuffer[0];

    if (r0 <= 0.0)
        return {};

    const auto scale = energy / r0;
    double runningSum = 0.0;
    yinNormalised[0] = 1.0f;

    for (int32_t tau = 1; tau <= tauMax; ++tau)
    {
        const auto d = std::max (0.0, yinEnergy[(size_t) (n - tau)] + (energy - yinEnergy[(size_t) tau])
                                          - 2.0 * (double) fftBuffer[(size_t) tau] * scale);
        runningSum += d;
        yinNormalised[(size_t) tau] = (float) (tau * d / (runningSum + 1.0e-12));
    }

    const auto normalised = [this] (int32_t tau) { return (double) yinNormalised[(size_t) tau]; };
    const auto isDip = [&] (int32_t tau)
    { return normalised (tau - 1) >= normalised (tau) && normalised (tau) <= normalised (tau + 1); };

    const auto threshold = yinThresholdFor (minLag);
    int32_t found = -1;

    for (int32_t tau = std::max (2, minLag); tau <= tauMax - 2 && found < 0; ++tau)
        if (normalised (tau) < threshold && isDip (tau))
            found = tau;

    if (found < 0)
    {
        for (int32_t tau = std::max (2, minLag); tau <= tauMax - 2; ++tau)
            if (isDip (tau) && normalised (tau) < 1.0 && (found < 0 || normalised (tau) < normalised (found)))
                found = tau;

        if (found < 0 || normalised (found) > yinNearBestLimit)
            return {};
    }

    const auto refineAt = [&] (int32_t tau)
    {
        const auto at = std::min (tau, tauMax - 2);
        return at + parabolicOffset (normalised (at - 1), normalised (at), normalised (at + 1), minParabolaCurvature);
    };

    const auto centre = std::min (found, tauMax - 2);
    auto lag = refineAt (centre);
    auto best = normalised (centre);

    for (const auto candidate : { centre / 3, centre / 2, 2 * centre, 3 * centre })
    {
        if (candidate >= 1 && candidate + 1 <= tauMax && best > normalised (candidate) + yinOctaveMargin)
        {
            lag = refineAt (candidate);
            best = normalised (std::min (candidate, tauMax - 2));
        }
    }

    return { (float) (sr / lag), (float) juce::jlimit (0.0, 1.0, 1.0 - best) };
}

TunerEngine::PitchResult TunerEngine::estimateSpectral (const float* x, int32_t n, double sr, double harmonicCeilingHz,
                                                        double searchCeilingHz, double acceptanceCeilingHz) noexcept
{
    if (fft == nullptr || fftSize <= 0)
        return {};

    const auto count = std::min ({ fftSize, n, (int32_t) spectralInput.size() });

    for (int32_t i = 0; i < count; ++i)
        spectralInput[(size_t) i] = x[i] * hannWindow[(size_t) i];

    fft->magnitudes (spectralInput.data(), count, fftBuffer.data());

    const auto bin = sr / fftSize;

    if (bin <= 0.0)
        return {};

    const auto kMin = std::max (3, (int32_t) std::ceil (spectralFloorHz / bin));
    const auto kSearch = (int32_t) std::floor (searchCeilingHz / bin);
    const auto kMax = std::min (kSearch < kMin + 4 ? kMin + 4 : kSearch, fftSize / 2 - 1);

    if (kMax <= kMin)
        return {};

    auto best = -1.0e30;
    auto second = -1.0e30;
    auto bestBin = -1;

    for (int32_t k = kMin; k <= kMax; ++k)
    {
        const auto score = harmonicScore (fftBuffer.data(), k, fftSize / 2, bin, harmonicCeilingHz);
        harmonicScores[(size_t) k] = (float) score;

        if (score > best)
        {
            second = best;
            best = score;
            bestBin = k;
        }
        else if (score > second)
        {
            second = score;
        }
    }

    if (bestBin <= kMin || bestBin >= kMax)
        return {};

    const auto below = (double) harmonicScores[(size_t) bestBin - 1];
    const auto at = (double) harmonicScores[(size_t) bestBin];
    const auto above = (double) harmonicScores[(size_t) bestBin + 1];
    const auto frequency = (bestBin + parabolicOffset (below, at, above, minParabolaCurvature)) * bin;

    if (frequency < spectralFloorHz || frequency > acceptanceCeilingHz)
        return {};

    const auto peakiness = juce::jlimit (0.0, 1.0, std::max (0.0, at - (below + above) * 0.5) / spectralPeakinessScale);
    const auto margin = juce::jlimit (0.0, 1.0, std::max (0.0, best - second) / spectralMarginScale);
    return { (float) frequency, (float) juce::jlimit (0.0, 1.0, 0.6 * peakiness + 0.4 * margin) };
}
