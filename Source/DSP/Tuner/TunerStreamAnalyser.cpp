/*
 * Filters and decimates incoming audio into a sliding history and, once per hop, turns the newest
 * stretch into a pitch estimate. Each step measures the level, leaves early on silence, finds a
 * period with a normalised difference function computed by FFT, settles doubtful octaves from the
 * spectrum, and refines the lag to a fraction of a sample in the time domain. The note tracker
 * receives the result, and its locked note feeds back as a hint for the next search. The buffers
 * are sized in prepare, which must run before push does any work, and the stages overwrite them in
 * a fixed order.
 */
#include "DSP/Tuner/TunerStreamAnalyser.h"

#include "DSP/Common/RealFft.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double maxAnalysisRate = 40000.0;
constexpr double preFilterHighPassHz = 15.0;
constexpr double preFilterLowPassLimitHz = 4000.0;
constexpr double preFilterLowPassFraction = 0.4;
constexpr double butterworthQ2 = 0.70710678;
constexpr double butterworthQ4a = 0.5411961;
constexpr double butterworthQ4b = 1.30656296;

// Durations are in seconds and become sample counts in computeSizes. At an analysis rate of 24 kHz
// the hop is 128 samples, the integration 2048, the refine margin 960 and the level window 1024.
constexpr double hopSeconds = 0.0053333333;
constexpr double integrationSeconds = 0.085333333;
constexpr double refineMarginSeconds = 0.04;
constexpr double levelSeconds = 0.042666667;
constexpr double maxPitchHz = 2000.0;
constexpr double minPitchHz = 23.0;

// These limits apply to the normalised difference, where 0 means the signal repeats perfectly at
// that lag. Lower is therefore better, and clarity is 1 minus this value.
constexpr float dipThreshold = 0.15f;
constexpr float nearBestLimit = 0.28f;
constexpr float nearBestMargin = 0.03f;
constexpr float octaveMargin = 0.04f;
constexpr double hintWidthFraction = 0.04;
constexpr float hintMargin = 0.06f;

// The harmonic spectrum settles octave doubts only where the first dip was shallow and the guitar
// has its fundamentals.
constexpr float spectralCheckMaxClarity = 0.8f;
constexpr double spectralCheckLowHz = 60.0;
constexpr double spectralCheckHighHz = 700.0;
// The 1400 Hz octave-up limit widened by the 3 % peak tolerance, 1400 * 1.03 = 1442, so the search
// window around the highest octave candidate still lies within the scored bins.
constexpr double spectralTopHz = 1442.0;
constexpr double spectralOctaveUpLimitHz = 1400.0;
constexpr double spectralPeakTolerance = 0.03;
constexpr float spectralScoreMargin = 1.0f;

constexpr double refineMinCutoffHz = 120.0;
constexpr int32_t refinePeriods = 12;

long roundHalfAway (double x) noexcept
{
    return std::lround (x);
}

double sumOfSquaredDifferences (const double* a, const double* b, int32_t n) noexcept
{
    // Four running sums keep the adder busy; a single one waits on itself every sample.
    double sums[4] {};
    int32_t j = 0;

    for (; j + 4 <= n; j += 4)
        for (int32_t k = 0; k < 4; ++k)
        {
            const auto diff = a[j + k] - b[j + k];
            sums[k] += diff * diff;
        }

    // Takes the up to three terms left when n is not a multiple of four; for n = 10 the loop above
    // covers 0..7 and this one 8 and 9.
    for (; j < n; ++j)
    {
        const auto diff = a[j] - b[j];
        sums[0] += diff * diff;
    }

    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

float clarityOf (float normalised) noexcept
{
    return juce::jlimit (0.0f, 1.0f, 1.0f - normalised);
}
} // namespace

// Second-order high-pass from the bilinear transform, with the tangent pre-warping the cutoff so
// it lands at the requested frequency. The numerator sums to zero, so DC is removed completely,
// and the gain at Nyquist is 1. The cutoff must lie between 0 and half the rate.
TunerEngine::StreamAnalyser::Biquad TunerEngine::StreamAnalyser::Biquad::highPass (double cutoffHz, double rate,
                                                                                   double q) noexcept
{
    const auto k = std::tan (juce::MathConstants<double>::pi * cutoffHz / rate);
    const auto d = 1.0 / (1.0 + k / q + k * k);
    Biquad b;
    b.b0 = d;
    b.b1 = -2.0 * d;
    b.b2 = d;
    b.a1 = 2.0 * d * (k * k - 1.0);
    b.a2 = d * (1.0 - k / q + k * k);
    return b;
}

TunerEngine::StreamAnalyser::Biquad TunerEngine::StreamAnalyser::Biquad::lowPass (double cutoffHz, double rate,
                                                                                  double q) noexcept
{
    // The reciprocal of the high-pass k: this swaps the roles of the terms, which puts the double
    // zero at Nyquist and gives a gain of 1 at DC.
    const auto k = 1.0 / std::tan (juce::MathConstants<double>::pi * cutoffHz / rate);
    const auto d = 1.0 / (1.0 + k / q + k * k);
    Biquad b;
    b.b0 = d;
    b.b1 = 2.0 * d;
    b.b2 = d;
    b.a1 = 2.0 * d * (1.0 - k * k);
    b.a2 = d * (1.0 - k / q + k * k);
    return b;
}

// Constructor and destructor are defined here because RealFft is a complete type in this file,
// which deleting the owned transform requires.
TunerEngine::StreamAnalyser::StreamAnalyser() = default;
TunerEngine::StreamAnalyser::~StreamAnalyser() = default;

// Derives every length from the input rate alone. At 48 kHz the result is decimation 2, rate
// 24000, lags 12..1044, frame 3094, buffer 4058 and transform size 4096.
TunerEngine::StreamAnalyser::Sizes TunerEngine::StreamAnalyser::computeSizes (double rate) noexcept
{
    Sizes s;

    // Zero, negative, NaN and infinite rates fall back to 48 kHz; the negated comparison is what
    // catches NaN.
    if (! (rate > 0.0) || ! std::isfinite (rate))
        rate = 48000.0;

    // Keep one sample in a power of two so that the analysis rate stays below 40 kHz.
    s.decimation = 1;

    if (rate * 0.5 >= maxAnalysisRate * 0.5)
    {
        s.decimation = 2;

        // Doubles until the decimated rate is under 40 kHz: 96 kHz passes 2 (48 kHz) and stops at
        // 4 (24 kHz). Inputs of 40 kHz and above therefore end between 20 and 40 kHz, while lower
        // ones are left undecimated.
        while (rate / (2.0 * s.decimation) >= maxAnalysisRate * 0.5)
            s.decimation *= 2;
    }

    s.sampleRate = rate / s.decimation;
    s.lowPassHz = std::min (preFilterLowPassFraction * s.sampleRate, preFilterLowPassLimitHz);
    s.hopSize = (int32_t) std::max (1L, roundHalfAway (s.sampleRate * hopSeconds));
    s.minLag = std::max (2, (int32_t) std::floor (s.sampleRate / maxPitchHz));
    s.maxLag = (int32_t) std::ceil (s.sampleRate / minPitchHz);
    s.integrationLength = (int32_t) roundHalfAway (s.sampleRate * integrationSeconds);
    // The difference at lag tau reads integrationLength samples starting at tau, so the frame must
    // reach that far beyond the longest lag.
    s.frameLength = s.integrationLength + s.maxLag + 2;
    s.refineMargin = (int32_t) roundHalfAway (s.sampleRate * refineMarginSeconds);
    s.bufferLength = s.refineMargin + s.frameLength + 4;
    s.minCorrelationLength = (int32_t) roundHalfAway (s.sampleRate * levelSeconds);
    s.levelLength = std::min (s.minCorrelationLength, s.bufferLength);
    s.holdLength = juce::roundToInt (s.sampleRate * 0.03);

    s.fftSize = 2;

    while (s.fftSize < s.frameLength)
        s.fftSize *= 2;

    return s;
}

// Input samples still needed before push runs its next analysis. Right after a reset at 48 kHz
// this is 128 * 2 - 0 = 256; samples already counted towards the next kept one are subtracted.
int32_t TunerEngine::StreamAnalyser::getInputSamplesToNextStep() const noexcept
{
    const auto keptToNextStep = sizes.bufferLength + sizes.hopSize - historyFill;
    return keptToNextStep * sizes.decimation - decimationCounter;
}

void TunerEngine::StreamAnalyser::prepare (double newInputRate)
{
    sizes = computeSizes (newInputRate);
    // Rebuilt from the sizes rather than copied from the argument, so an unusable rate becomes the
    // 48 kHz fallback here too.
    inputRate = sizes.sampleRate * sizes.decimation;

    highPassStage = Biquad::highPass (preFilterHighPassHz, inputRate, butterworthQ2);
    // The pre-filters run at the input rate, before samples are dropped, so the low-pass also
    // suppresses content that would alias. The two Q values make the cascade a fourth-order
    // Butterworth.
    lowPassStage1 = Biquad::lowPass (sizes.lowPassHz, inputRate, butterworthQ4a);
    lowPassStage2 = Biquad::lowPass (sizes.lowPassHz, inputRate, butterworthQ4b);

    // One hop longer than the analysed buffer: new samples collect in the tail while the previous
    // buffer stays in front of them.
    history.assign ((size_t) (sizes.bufferLength + sizes.hopSize), 0.0f);

    fftOrder = 1;

    while ((1 << fftOrder) < sizes.fftSize)
        ++fftOrder;

    fft = std::make_unique<RealFft> (fftOrder);
    frame.assign ((size_t) sizes.frameLength, 0.0f);
    windowedFrame.assign ((size_t) sizes.frameLength, 0.0f);
    // Room for fftSize / 2 + 1 complex bins stored as interleaved real and imaginary parts.
    fftA.assign ((size_t) sizes.fftSize + 2, 0.0f);
    fftB.assign ((size_t) sizes.fftSize + 2, 0.0f);
    yinNormalised.assign ((size_t) sizes.maxLag + 2, 1.0f);
    harmonicScores.assign ((size_t) sizes.fftSize / 2 + 1, -1.0e9f);
    energyPrefix.assign ((size_t) sizes.frameLength + 1, 0.0);
    refineBuffer.assign ((size_t) sizes.bufferLength, 0.0);

    hannWindow.resize ((size_t) sizes.frameLength);

    for (int32_t i = 0; i < sizes.frameLength; ++i)
        hannWindow[(size_t) i] = (float) (0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * i
                                                                  / std::max (1, sizes.frameLength - 1))));

    NoteTracker::Settings settings;
    settings.sampleRate = sizes.sampleRate;
    settings.hopSize = sizes.hopSize;
    settings.repeatOnOutlier = true;
    tracker.prepare (settings);

    reset();
}

void TunerEngine::StreamAnalyser::reset() noexcept
{
    decimationCounter = 0;
    highPassStage.clear();
    lowPassStage1.clear();
    lowPassStage2.clear();

    // Start from a full buffer of silence, so the first step follows one hop of input.
    std::fill (history.begin(), history.end(), 0.0f);
    historyFill = sizes.bufferLength;
    tracker.reset();
}

// Feeds a block of any length and returns how many analyses it triggered. A step can fall in the
// middle of a block, and a long block can hold several: 512 samples at 48 kHz straight after a
// reset give two.
int TunerEngine::StreamAnalyser::push (const float* samples, int32_t count, float referencePitch,
                                       SharedEstimate& destination) noexcept
{
    if (history.empty())
        return 0;

    juce::ScopedNoDenormals noDenormals;
    int steps = 0;

    for (int32_t i = 0; i < count; ++i)
    {
        // Dropped samples pass through the filters as well, because the filter state must see the
        // full-rate signal.
        const auto y = lowPassStage2.process (lowPassStage1.process (highPassStage.process ((double) samples[i])));

        if (++decimationCounter < sizes.decimation)
            continue;

        decimationCounter = 0;
        history[(size_t) historyFill++] = (float) y;

        if (historyFill == sizes.bufferLength + sizes.hopSize)
        {
            // Slides the window by one hop before analysing, so the newest sample sits at
            // bufferLength - 1, where the later stages expect it. The overlapping copy is valid
            // because it moves data towards the front.
            std::copy (history.begin() + sizes.hopSize, history.end(), history.begin());
            historyFill = sizes.bufferLength;
            analyse (referencePitch, destination);
            ++steps;
        }
    }

    return steps;
}

void TunerEngine::StreamAnalyser::analyse (float referencePitch, SharedEstimate& destination) noexcept
{
    double sum = 0.0;

    // Only the newest levelLength samples count, so the level reacts faster than the whole buffer
    // would allow. They are already pre-filtered.
    for (auto i = sizes.bufferLength - sizes.levelLength; i < sizes.bufferLength; ++i)
        sum += (double) history[(size_t) i] * (double) history[(size_t) i];

    const auto db = NoteTracker::rmsToDb (std::sqrt (sum / std::max (1, sizes.levelLength)));
    const auto level = NoteTracker::levelFromDb (db);
    const auto now = juce::Time::getMillisecondCounterHiRes() / 1000.0;

    Estimate result;

    if (tracker.updateSilence (db, now, result))
    {
        destination.publish (result);
        return;
    }

    const auto lockedHz = tracker.getLockedFrequency (referencePitch);
    // The locked note's expected period in samples serves as the hint; 0 means no note is locked.
    // A failed estimate still goes to the tracker, which needs such steps to run its hold.
    const auto pitch = estimatePitch (lockedHz > 0.0 ? sizes.sampleRate / lockedHz : 0.0);
    destination.publish (tracker.track (pitch.frequencyHz, pitch.clarity, level, referencePitch, now));
}

TunerEngine::PitchResult TunerEngine::StreamAnalyser::estimatePitch (double hintLag) noexcept
{
    // Reversed in time, so index 0 is the newest sample and the integration window covers the most
    // recent sound, compared with older sound at each lag.
    for (int32_t i = 0; i < sizes.frameLength; ++i)
        frame[(size_t) i] = history[(size_t) (sizes.bufferLength - 1 - i)];

    if (! computeYin())
        return {};

    auto lag = findLag (hintLag);

    if (lag.lag <= 0)
        return {};

    // A lag chosen through the locked note skips the octave check, which could otherwise pull it
    // away from that note.
    if (! lag.hintUsed)
        lag = checkSpectralOctave (lag);

    return refine (lag);
}

// Fills yinNormalised for lags 0..maxLag, or returns false when the window has practically no
// energy. It expands the sum of (x[j] - x[j + tau])² into two energies minus twice a correlation:
// the prefix sums give the energies and the transform gives the correlation.
bool TunerEngine::StreamAnalyser::computeYin() noexcept
{
    const auto w = sizes.integrationLength;
    energyPrefix[0] = 0.0;

    for (int32_t i = 0; i < sizes.frameLength; ++i)
        energyPrefix[(size_t) i + 1] = energyPrefix[(size_t) i] + (double) frame[(size_t) i] * (double) frame[(size_t) i];

    const auto e0 = energyPrefix[(size_t) w];

    if (e0 <= 1.0e-12)
        return false;

    // Cross-correlation of the first W samples with the whole frame, through the transform.
    fft->forward (frame.data(), w, fftA.data());
    fft->forward (frame.data(), sizes.frameLength, fftB.data());

    // Conjugate of the first spectrum times the second, which is correlation rather than
    // convolution. Negative lags wrap to the end of the result, from fftSize - w + 1 upwards; as
    // fftSize is at least w + maxLag + 2, they stay clear of the lags read below.
    for (int32_t k = 0; k <= sizes.fftSize / 2; ++k)
    {
        const auto ar = fftA[(size_t) (2 * k)];
        const auto ai = fftA[(size_t) (2 * k + 1)];
        const auto br = fftB[(size_t) (2 * k)];
        const auto bi = fftB[(size_t) (2 * k + 1)];
        fftA[(size_t) (2 * k)] = ar * br + ai * bi;
        fftA[(size_t) (2 * k + 1)] = ar * bi - ai * br;
    }

    fft->inverse (fftA.data(), fftA.data());

    const auto r0 = (double) fftA[0];

    if (r0 <= 0.0)
        return false;

    // At lag 0 the correlation must equal the energy e0, so this ratio cancels whatever scaling
    // the transform pair applies.
    const auto scale = e0 / r0;
    double runningSum = 0.0;
    yinNormalised[0] = 1.0f;

    for (int32_t tau = 1; tau <= sizes.maxLag; ++tau)
    {
        // Rounding can push the difference slightly below zero for a nearly perfect period, hence
        // the clamp.
        const auto d = std::max (0.0, e0 + energyPrefix[(size_t) (tau + w)] - energyPrefix[(size_t) tau]
                                          - 2.0 * (double) fftA[(size_t) tau] * scale);
        runningSum += d;
        // Dividing by the mean difference up to this lag keeps the curve near 1 at short lags, so
        // the trivial match close to lag 0 does not look like a period.
        yinNormalised[(size_t) tau] = (float) (tau * d / (runningSum + 1.0e-12));
    }

    return true;
}

// Ties count as minima, so a flat-bottomed dip is recognised at its first lag. Both neighbours
// must exist, so tau has to be at least 1.
bool TunerEngine::StreamAnalyser::isLocalMinimum (int32_t tau) const noexcept
{
    const auto n = yinNormalised[(size_t) tau];
    return yinNormalised[(size_t) tau - 1] >= n && n <= yinNormalised[(size_t) tau + 1];
}

// Lag of the smallest value in the inclusive range; the shortest one wins a tie. An empty range
// gives -1, which callers rely on when clamping leaves nothing to search.
int32_t TunerEngine::StreamAnalyser::lowestIn (int32_t from, int32_t to) const noexcept
{
    auto best = -1;

    for (auto tau = from; tau <= to; ++tau)
        if (best < 0 || yinNormalised[(size_t) tau] < yinNormalised[(size_t) best])
            best = tau;

    return best;
}

TunerEngine::StreamAnalyser::LagResult TunerEngine::StreamAnalyser::findLag (double hintLag) const noexcept
{
    const auto n = [this] (int32_t tau) { return yinNormalised[(size_t) tau]; };
    const auto lowestNear = [this] (int32_t centre, int32_t width)
    { return lowestIn (std::max (sizes.minLag, centre - width), std::min (centre + width, sizes.maxLag - 1)); };

    const auto first = sizes.minLag;
    const auto last = sizes.maxLag - 2;

    // Scanning from the shortest lag matters because a periodic signal also dips at multiples of
    // its period, and those would read as lower octaves.
    for (auto tau = first; tau <= last; ++tau)
    {
        if (n (tau) < dipThreshold && isLocalMinimum (tau))
        {
            // A clear dip: only a clearly deeper one at a related lag can replace it.
            auto lag = tau;

            // For tau = 100 this looks around 33, 50, 200 and 300, two lags either way. With a dip
            // of 0.10 a replacement must be below 0.06, and each later candidate is compared with
            // the current winner.
            for (const auto candidate : { tau / 3, tau / 2, 2 * tau, 3 * tau })
            {
                const auto index = lowestNear (candidate, 2);

                if (index > 0 && n (lag) > n (index) + octaveMargin)
                    lag = index;
            }

            return { lag, clarityOf (n (lag)), false };
        }
    }

    // Starts above the limit, so a curve without any local minimum is rejected by the same test as
    // one that is too shallow.
    auto lowest = 2.0f;

    for (auto tau = first; tau <= last; ++tau)
        if (isLocalMinimum (tau))
            lowest = std::min (lowest, n (tau));

    if (lowest > nearBestLimit)
        return {};

    LagResult result;

    // Takes the shortest lag within 0.03 of the best rather than the best itself, again to avoid
    // multiples of the period. The lowest minimum qualifies, so a lag is found.
    for (auto tau = first; tau <= last && result.lag == 0; ++tau)
        if (isLocalMinimum (tau) && n (tau) <= lowest + nearBestMargin)
            result.lag = tau;

    // Without a clear dip the locked note's period wins when it is nearly as good as the best.
    if (hintLag > 0.0)
    {
        const auto centre = (int32_t) roundHalfAway (hintLag);
        // For a locked 110 Hz at 24 kHz the hint is 218.2, so lags 209..227 are searched.
        const auto width = std::max (2, (int32_t) roundHalfAway (hintLag * hintWidthFraction));
        const auto index = lowestNear (centre, width);

        if (index > 0 && n (index) <= nearBestLimit && n (index) <= n (result.lag) + hintMargin)
        {
            result.lag = index;
            result.hintUsed = true;
        }
    }

    result.clarity = clarityOf (n (result.lag));
    return result;
}

TunerEngine::StreamAnalyser::LagResult TunerEngine::StreamAnalyser::checkSpectralOctave (LagResult current) noexcept
{
    const auto sr = sizes.sampleRate;
    const auto frequency = sr / current.lag;

    // A clear dip is below 0.15 and has a clarity above 0.85, so only lags from the fallback
    // search get past this test.
    if (current.clarity >= spectralCheckMaxClarity || frequency < spectralCheckLowHz || frequency > spectralCheckHighHz)
        return current;

    for (int32_t i = 0; i < sizes.frameLength; ++i)
        windowedFrame[(size_t) i] = frame[(size_t) i] * hannWindow[(size_t) i];

    // Reuses fftB, whose spectrum is no longer needed once the difference function is complete.
    fft->magnitudes (windowedFrame.data(), sizes.frameLength, fftB.data());

    const auto half = sizes.fftSize / 2;
    const auto bin = sr / sizes.fftSize;
    const auto top = std::min ((int32_t) std::ceil (spectralTopHz / bin), half - 1);

    for (int32_t k = 2; k <= top; ++k)
        harmonicScores[(size_t) k] = (float) harmonicScore (fftB.data(), k, half, bin, sizes.lowPassHz);

    const auto peak = [&] (double hz)
    {
        const auto from = std::max (2, (int32_t) std::floor ((1.0 - spectralPeakTolerance) * hz / bin));
        const auto to = std::min ((int32_t) std::ceil ((1.0 + spectralPeakTolerance) * hz / bin), top);
        auto best = -1.0e9f;

        for (auto k = from; k <= to; ++k)
            best = std::max (best, harmonicScores[(size_t) k]);

        return best;
    };

    const auto atLag = peak (frequency);
    // An octave outside its permitted range gets a score so low that it cannot win.
    const auto octaveDown = frequency * 0.5 >= spectralCheckLowHz ? peak (frequency * 0.5) : -1.0e9f;
    const auto octaveUp = frequency * 2.0 <= spectralOctaveUpLimitHz ? peak (frequency * 2.0) : -1.0e9f;
    auto candidate = 0;

    if (octaveDown - atLag > spectralScoreMargin && octaveDown >= octaveUp)
        candidate = current.lag * 2;
    else if (octaveUp - atLag > spectralScoreMargin)
        candidate = current.lag / 2;

    if (candidate > 0)
    {
        // Halving an odd lag rounds down and doubling doubles its error, so the neighbourhood is
        // searched again. The spectrum only proposes: without a reasonable dip there, the original
        // lag stays.
        const auto index = lowestIn (std::max (sizes.minLag, candidate - 2), std::min (candidate + 2, sizes.maxLag - 1));

        if (index > 0 && yinNormalised[(size_t) index] <= nearBestLimit)
        {
            current.lag = index;
            current.clarity = clarityOf (yinNormalised[(size_t) index]);
        }
    }

    return current;
}

TunerEngine::PitchResult TunerEngine::StreamAnalyser::refine (LagResult current) noexcept
{
    const auto tau = current.lag;

    // Lags down to tau - 3 are compared below and must stay positive.
    if (tau <= 3)
        return {};

    const auto sr = sizes.sampleRate;
    // Twelve periods, kept between the two window lengths. At 24 kHz a lag of 55 uses 1024
    // samples, 100 uses 1200, and 218 is capped at 2048.
    const auto length = refinePeriods * tau < sizes.minCorrelationLength
                            ? sizes.minCorrelationLength
                            : std::min (sizes.integrationLength, refinePeriods * tau);
    const auto segmentLength = std::min (sizes.bufferLength, sizes.refineMargin + length + tau + 4);
    const auto* segment = history.data() + (sizes.bufferLength - segmentLength);

    // Low-passing at three times the fundamental leaves a smooth difference curve around the period,
    // which the parabola then fits well; the margin lets the filter settle first.
    const auto cutoff = juce::jlimit (refineMinCutoffHz, sizes.lowPassHz, 3.0 * sr / tau);

    if (cutoff < 0.95 * sizes.lowPassHz)
    {
        // New filter stages for each call, since successive segments overlap and state from the
        // previous step would not match the start of this one.
        auto stage1 = Biquad::lowPass (cutoff, sr, butterworthQ4a);
        auto stage2 = Biquad::lowPass (cutoff, sr, butterworthQ4b);

        for (int32_t i = 0; i < segmentLength; ++i)
            refineBuffer[(size_t) i] = stage2.process (stage1.process ((double) segment[i]));
    }
    else
    {
        for (int32_t i = 0; i < segmentLength; ++i)
            refineBuffer[(size_t) i] = (double) segment[i];
    }

    // Skips the settling margin. The furthest read, at lag tau + 3, ends at segmentLength - 2,
    // inside the filtered segment.
    const auto start = segmentLength - length - tau - 4;
    const auto* y = refineBuffer.data() + start;
    std::array<double, 7> differences {};

    for (int32_t offset = -3; offset <= 3; ++offset)
        differences[(size_t) (offset + 3)] = sumOfSquaredDifferences (y, y + tau + offset, length);

    // Restricted to 1..5 so that the parabola has a neighbour on both sides; the lag can therefore
    // move by at most two whole samples.
    auto bestIndex = 1;

    for (int32_t i = 2; i <= 5; ++i)
        if (differences[(size_t) i] < differences[(size_t) bestIndex])
            bestIndex = i;

    const auto bestLag = tau + bestIndex - 3;
    // Whole lags are too coarse for tuning: at 24 kHz, 218 and 219 samples are about 8 cents
    // apart. With a best lag of 219 and an offset of -0.2 the result is 24000 / 218.8, or 109.7
    // Hz.
    const auto delta = parabolicOffset (differences[(size_t) bestIndex - 1], differences[(size_t) bestIndex],
                                        differences[(size_t) bestIndex + 1], 1.0e-18);

    double energy = 0.0;

    for (int32_t j = 0; j < length; ++j)
        energy += y[j] * y[j] + y[j + bestLag] * y[j + bestLag];

    // Equals twice the correlation over the summed energies: 1 for exact repetition, with negative
    // values clamped to 0. The lower of this and the search clarity is reported, so both stages
    // must agree for a high value.
    const auto quality = energy > 1.0e-18 ? juce::jlimit (0.0, 1.0, 1.0 - differences[(size_t) bestIndex] / energy) : 0.0;
    return { (float) (sr / (bestLag + delta)), std::min ((float) quality, current.clarity) };
}
