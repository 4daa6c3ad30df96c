#pragma once

#include "DSP/Amp/AmpEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace AmpTest
{
/** One amp setup as the processor's snapshot refresh would write it for the chosen channel. */
struct Voicing
{
    bool use7170 = true;
    bool sixL6 = true;
    bool tight = false;
    bool bright = false;
    bool sag = false;
};

inline BlockParameters makeParameters (const Voicing& v)
{
    BlockParameters p;
    p.channelSwitch = v.use7170;
    p.ampGain = p.ampBloom = p.ampBass = p.ampMid = p.ampTreble = p.ampMaster = 5.0f;
    p.ampPresence = p.ampDepth = 5.0f;
    p.ampPowerAmp6L6 = v.sixL6;
    p.ampDjent = v.tight;
    p.ampBright = v.bright;
    p.ampHPF = true;
    p.sagAmount = v.use7170 ? (v.sag ? 6.0f : 0.0f) : (v.sag ? 7.0f : 4.0f);

    if (v.use7170)
    {
        p.preampHighPassFreq = 150.0f;
        p.preampLowPassFreq = 7500.0f;
    }

    return p;
}

/** The voicing with everything else switched on: the three pedals, the gate, both cabinets blended
    with delays and one polarity flipped, and the room. */
inline BlockParameters makeBusyParameters (const Voicing& v)
{
    auto p = makeParameters (v);
    p.dynaCompMode = p.tsDriveMode = p.vorOn = true;
    p.vorAmount = 0.5f;
    p.vorDriveDb = 18.0f;
    p.gateThreshold = -45.0f;
    p.cabBlend = 0.4f;
    p.cab1Delay = 0.7f;
    p.cab2Delay = 1.9f;
    p.cab2PhaseFlip = true;
    p.shortRoomMix = 0.3f;
    return p;
}

/** A plucked string: a bright attack of harmonics, each decaying faster the higher it is. */
inline std::vector<float> pluck (double sampleRate, double seconds, double hz = 110.0, float level = 0.4f)
{
    std::vector<float> x ((size_t) (seconds * sampleRate));
    std::mt19937 noise (7);
    std::uniform_real_distribution<float> pick (-1.0f, 1.0f);
    const auto attackSamples = 0.002 * sampleRate;

    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto t = (double) i / sampleRate;
        double s = 0.0;

        for (int h = 1; h <= 12; ++h)
            s += std::exp (-t * (1.5 + 0.8 * h)) * std::sin (juce::MathConstants<double>::twoPi * hz * h * t) / h;

        const auto attack = i < attackSamples ? (double) pick (noise) * (1.0 - i / attackSamples) * 0.3 : 0.0;
        x[i] = level * (float) (0.6 * s + attack);
    }

    return x;
}

inline std::vector<float> sine (double sampleRate, double seconds, double hz, float level)
{
    std::vector<float> x ((size_t) (seconds * sampleRate));

    for (size_t i = 0; i < x.size(); ++i)
        x[i] = level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate);

    return x;
}

/** The engine alone: the convolution's block partitioning rounds differently per block size, and
    the cabinet slots have their own tests for that. */
inline BlockParameters withoutCabinets (BlockParameters params)
{
    params.cabBypass = true;
    return params;
}

/** Called before each block with the index of its first sample; may change the snapshot, which is
    then handed to updateParameters as the processor does after a refresh. */
using BlockHook = std::function<bool (size_t firstSample, BlockParameters&)>;

/** Renders a signal through a freshly prepared engine in blocks of the given size. */
inline std::vector<float> render (AmpEngine& engine, BlockParameters params, std::vector<float> signal,
                                  double sampleRate, size_t blockSize, const BlockHook& hook = {})
{
    engine.prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
    engine.loadInitialIRs (params.cab1Index, params.cab2Index);
    engine.updateParameters (params, sampleRate);

    // The cabinets fade in over 50 ms after their first load: play that out on silence first.
    if (! params.cabBypass)
    {
        std::vector<float> silence ((size_t) (sampleRate * 0.1), 0.0f);

        for (size_t start = 0; start < silence.size(); start += blockSize)
        {
            float* channels[] = { silence.data() + start };
            juce::dsp::AudioBlock<float> block (channels, 1, std::min (blockSize, silence.size() - start));
            engine.process (juce::dsp::ProcessContextReplacing<float> (block), params);
        }
    }

    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        const auto n = std::min (blockSize, signal.size() - start);

        if (hook && hook (start, params))
            engine.updateParameters (params, sampleRate);

        float* channels[] = { signal.data() + start };
        juce::dsp::AudioBlock<float> block (channels, 1, n);
        engine.process (juce::dsp::ProcessContextReplacing<float> (block), params);
    }

    return signal;
}

inline std::vector<float> render (BlockParameters params, const std::vector<float>& signal, double sampleRate,
                                  size_t blockSize, const BlockHook& hook = {})
{
    AmpEngine engine;
    return render (engine, params, signal, sampleRate, blockSize, hook);
}

/** Largest |x| over [from, to). */
inline float peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float m = 0.0f;

    for (size_t i = from; i < std::min (to, x.size()); ++i)
        m = std::max (m, std::abs (x[i]));

    return m;
}

inline float rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    to = std::min (to, x.size());

    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];

    return to > from ? (float) std::sqrt (sum / (double) (to - from)) : 0.0f;
}

/** Largest |second difference| over [from, to): a step in level or waveform shows up here far above
    what a smooth change of a steady tone produces. */
inline float roughness (const std::vector<float>& x, size_t from, size_t to)
{
    float m = 0.0f;

    for (size_t i = std::max<size_t> (from, 2); i < std::min (to, x.size()); ++i)
        m = std::max (m, std::abs (x[i] - 2.0f * x[i - 1] + x[i - 2]));

    return m;
}

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}
} // namespace AmpTest
