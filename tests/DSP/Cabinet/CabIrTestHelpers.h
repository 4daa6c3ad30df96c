#pragma once

#include "DSP/Cabinet/CabIrSlot.h"
#include "DSP/Cabinet/FactoryCabCatalogue.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

/** Signals, references and drivers shared by the cabinet slot tests. */
namespace cabtest
{
using Signal = std::vector<float>;

/** JUCE trims an impulse response's leading and trailing samples below -80 dB. */
constexpr float trimThreshold = 1.0e-4f;

struct DecodedIR
{
    Signal samples;
    double sampleRate = 0.0;
};

inline DecodedIR decodeFactoryCab (int number)
{
    const auto& entry = getFactoryCabCatalogue().at ((size_t) number - 1);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (entry.data, entry.size, false), true));

    DecodedIR result;
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    result.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    result.sampleRate = reader->sampleRate;
    return result;
}

/** A cabinet-like impulse response: decaying, seeded noise through two one-pole low-passes at 4 kHz. */
inline AmpCore::UserIRBank::IR makeUserIR (double sampleRate, int length, unsigned seed, const juce::String& name)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> noise;
    AmpCore::UserIRBank::IR ir;
    ir.samples.setSize (1, length);
    ir.sampleRate = sampleRate;
    ir.name = name;
    ir.path = "/irs/" + name + ".wav";

    const auto coefficient = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * 4000.0 / sampleRate));
    float first = 0.0f, second = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        first += coefficient * (noise (random) - first);
        second += coefficient * (first - second);
        ir.samples.setSample (0, i, second * std::exp (-6.0f * (float) i / (float) length));
    }

    return ir;
}

/** A short user response: silence of the given length with a few taps set. */
inline AmpCore::UserIRBank::IR makeSparseUserIR (double sampleRate, int length,
                                                 std::initializer_list<std::pair<int, float>> taps,
                                                 const juce::String& name)
{
    AmpCore::UserIRBank::IR ir;
    ir.samples.setSize (1, length);
    ir.samples.clear();
    ir.sampleRate = sampleRate;
    ir.name = name;
    ir.path = "/irs/" + name + ".wav";

    for (const auto& [position, value] : taps)
        ir.samples.setSample (0, position, value);

    return ir;
}

/** The short responses a user may import: the usual "no cabinet" impulse, the same later and
    inverted, and two taps, followed by a cabinet-like response, all at the given rate. */
inline AmpCore::UserIRBank::List makeShortUserIRs (double sampleRate)
{
    AmpCore::UserIRBank::List irs;
    irs.push_back (makeSparseUserIR (sampleRate, 2048, { { 0, 0.9f } }, "one tap"));
    irs.push_back (makeSparseUserIR (sampleRate, 2048, { { 300, -0.6f } }, "one tap after silence"));
    irs.push_back (makeSparseUserIR (sampleRate, 64, { { 0, 0.8f }, { 8, 0.4f } }, "two taps"));
    irs.push_back (makeUserIR (sampleRate, 2048, 5, "cabinet"));
    return irs;
}

/** Every ordered pair of four entries, each switch once: 1 to 2, 2 to 1, 1 to 3 and so on. */
inline constexpr int everySwitchOfFour[] = { 1, 2, 1, 3, 1, 4, 2, 3, 2, 4, 3, 4, 1 };

inline float largestDifference (const Signal& a, const Signal& b, size_t from = 0)
{
    float m = 0.0f;

    for (size_t i = from; i < std::min (a.size(), b.size()); ++i)
        m = std::max (m, std::abs (a[i] - b[i]));

    return m;
}

inline Signal toSignal (const juce::AudioBuffer<float>& buffer)
{
    return Signal (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
}

inline Signal trimLeading (const Signal& ir)
{
    size_t first = 0;

    while (first < ir.size() && std::abs (ir[first]) < trimThreshold)
        ++first;

    return Signal (ir.begin() + (std::ptrdiff_t) first, ir.end());
}

/** Band-limited windowed-sinc resampling: the independent reference for the convolver's own. The
    output starts `offset` source samples into x. */
inline Signal resampleReference (const Signal& x, double fromRate, double toRate, double offset = 0.0)
{
    constexpr int halfTaps = 24;
    const auto step = fromRate / toRate;
    const auto cutoff = std::min (1.0, toRate / fromRate) * 0.97;
    const auto reach = (double) halfTaps / cutoff;
    Signal y ((size_t) std::lround ((double) x.size() / step));

    for (size_t m = 0; m < y.size(); ++m)
    {
        const auto centre = (double) m * step + offset;
        double sum = 0.0;

        for (auto n = (long) std::ceil (centre - reach); n <= (long) std::floor (centre + reach); ++n)
        {
            if (n < 0 || n >= (long) x.size())
                continue;

            const auto d = centre - (double) n;
            const auto arg = juce::MathConstants<double>::pi * cutoff * d;
            const auto sinc = std::abs (d) < 1e-12 ? 1.0 : std::sin (arg) / arg;
            const auto window = 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * d / reach);
            sum += (double) x[(size_t) n] * cutoff * sinc * window;
        }

        y[m] = (float) sum;
    }

    return y;
}

/** Normalised correlation of a and b over their common length, a shifted by lag samples. */
inline double correlation (const Signal& a, const Signal& b, int lag = 0)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;

    for (size_t i = 0; i < b.size(); ++i)
    {
        const auto j = (long) i + lag;

        if (j < 0 || j >= (long) a.size())
            continue;

        ab += (double) a[(size_t) j] * b[i];
        aa += (double) a[(size_t) j] * a[(size_t) j];
        bb += (double) b[i] * b[i];
    }

    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
}

inline double bestCorrelation (const Signal& a, const Signal& b, int maxLag)
{
    double best = -1.0;

    for (int lag = -maxLag; lag <= maxLag; ++lag)
        best = std::max (best, correlation (a, b, lag));

    return best;
}

inline Signal noise (size_t length, unsigned seed, float level = 0.5f)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-level, level);
    Signal x (length);

    for (auto& v : x)
        v = uniform (random);

    return x;
}

inline void prepareSlot (CabIrSlot& slot, double sampleRate, int blockSize)
{
    slot.prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
}

/** Runs a whole signal through the slot in place, block by block, as the audio thread would. */
inline void processInPlace (CabIrSlot& slot, float* data, size_t length, int blockSize)
{
    for (size_t start = 0; start < length; start += (size_t) blockSize)
    {
        auto* channel = data + start;
        const auto count = std::min ((size_t) blockSize, length - start);
        juce::dsp::AudioBlock<float> block (&channel, 1, count);
        slot.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

inline Signal run (CabIrSlot& slot, Signal signal, int blockSize)
{
    processInPlace (slot, signal.data(), signal.size(), blockSize);
    return signal;
}

/** Services and plays silence until the slot has nothing left to do; returns the services it took. */
inline int settle (CabIrSlot& slot, int blockSize, int maxServices = 2000)
{
    Signal silence ((size_t) blockSize, 0.0f);
    int services = 0;

    while (slot.hasPendingWork() && services < maxServices)
    {
        slot.serviceRequests();
        ++services;
        processInPlace (slot, silence.data(), silence.size(), blockSize);
    }

    return services;
}

/** The slot's response to an impulse, after silence has flushed every tail and finished any fade;
    nothing is serviced meanwhile. */
inline Signal playImpulse (CabIrSlot& slot, double sampleRate, int blockSize, size_t length)
{
    run (slot, Signal ((size_t) (0.9 * sampleRate), 0.0f), blockSize);

    Signal impulse (length, 0.0f);
    impulse[0] = 1.0f;
    return run (slot, impulse, blockSize);
}

/** What the slot plays once every pending request has been worked off. */
inline Signal measureImpulseResponse (CabIrSlot& slot, double sampleRate, int blockSize, size_t length)
{
    settle (slot, blockSize);
    return playImpulse (slot, sampleRate, blockSize, length);
}

/** y[i] of the linear convolution of x (taken as silent before `start`) with h. */
inline double convolveAt (const Signal& x, size_t start, const Signal& h, size_t i)
{
    double sum = 0.0;

    for (size_t k = 0; k < h.size() && k + start <= i; ++k)
        sum += (double) h[k] * x[i - k];

    return sum;
}

/** Every factory cabinet as a freshly loaded slot plays it at this rate and block size. */
inline std::vector<Signal> measureFactoryCabs (double sampleRate, int blockSize, size_t length)
{
    std::vector<Signal> cabs;

    for (int number = 1; number <= (int) getFactoryCabCatalogue().size(); ++number)
    {
        CabIrSlot slot;
        prepareSlot (slot, sampleRate, blockSize);
        slot.loadInitial (number);
        cabs.push_back (measureImpulseResponse (slot, sampleRate, blockSize, length));
    }

    return cabs;
}

/** The number of the factory cabinet whose impulse response the measured one matches (correlation
    above 0.999), or 0 when none does. */
inline int closestFactoryCab (const Signal& measured, const std::vector<Signal>& references)
{
    int best = 0;
    double bestScore = 0.999;

    for (size_t i = 0; i < references.size(); ++i)
    {
        const auto score = correlation (measured, references[i]);

        if (score > bestScore)
        {
            bestScore = score;
            best = (int) i + 1;
        }
    }

    return best;
}
} // namespace cabtest
