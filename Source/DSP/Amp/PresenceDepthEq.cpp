/*
 * Turns the presence and depth knobs and the power type into five peak filters and runs the depth
 * peak. update compares the wanted settings with cached ones and designs only the filters that
 * differ, so a settled knob costs no design work. The caches don't hold the sample rate, so
 * invalidateCaches has to come before update when the rate changes.
 */
#include "DSP/Amp/PresenceDepthEq.h"

namespace
{
constexpr float depthPeakHz = 50.0f, depthPeakQ = 0.6f, depthPeakDbPerStep = 1.1f;
constexpr float depthLowDbPerStep = 1.2f, depthLowLimit6L6 = 5.0f;
constexpr float presenceDbPerStep7170 = 1.8f, presenceDbPerStep777 = 1.6f;
constexpr float presenceHighHz = 2500.0f, presenceHighQ = 0.5f;
constexpr float presenceHighStart = 5.0f, presenceHighDbPerStep = 0.4f;

// Each filter moves linearly from its EL84 design (p = 0) to its 6L6 design (p = 1).
struct Blend
{
    // The second number is an offset, not the 6L6 value: 123 Hz with -30 gives 93 Hz at p = 1.
    float el84, shiftTo6L6;

    float at (float p) const noexcept { return el84 + shiftTo6L6 * p; }
};

constexpr Blend depthLowHz { 123.0f, -30.0f }, depthLowQ { 0.5f, 0.1f };
constexpr Blend presencePeakHz { 5000.0f, 1750.0f }, presencePeakQ { 0.7f, -0.1f };
// At p = 1 the notch sits at 5500 Hz with Q 5 and -0.5 dB per step, so a presence of 10 cuts 5 dB.
constexpr Blend notchHz { 3800.0f, 1700.0f }, notchQ { 3.0f, 2.0f }, notchDbPerStep { -0.3f, -0.2f };
} // namespace

void PresenceDepthEq::update (float pv, float dv, float powerType, bool use7170, double sampleRate) noexcept
{
    const auto p = juce::jlimit (0.0f, 1.0f, powerType);

    if (const auto gain = depthPeakDbPerStep * dv; FilterDesign::moved (depthPeakCache, gain))
    {
        depthPeakCache = gain;
        FilterDesign::assign (depthPeak, FilterDesign::peak (sampleRate, depthPeakHz, depthPeakQ, gain));
    }

    // Only the 6L6 side stops rising at a depth of 5. With depth 8 the EL84 gain is 9.6 dB and the
    // 6L6 gain 6 dB, so p = 0.5 gives 7.8 dB.
    const auto lowEl84 = depthLowDbPerStep * dv;
    const auto low6L6 = depthLowDbPerStep * juce::jmin (dv, depthLowLimit6L6);
    designIfChanged (depthLowPeak, depthLowCache,
                     { depthLowHz.at (p), depthLowQ.at (p), lowEl84 + p * (low6L6 - lowEl84) }, sampleRate);

    // The voicing needs no cache of its own, since it acts only through this gain.
    const auto presenceDb = pv * (use7170 ? presenceDbPerStep7170 : presenceDbPerStep777);
    designIfChanged (presencePeak, presencePeakCache, { presencePeakHz.at (p), presencePeakQ.at (p), presenceDb },
                     sampleRate);
    designIfChanged (presenceNotch, presenceNotchCache, { notchHz.at (p), notchQ.at (p), notchDbPerStep.at (p) * pv },
                     sampleRate);

    // Starts from 0 dB at a presence of 5, so the gain has no jump there; 10 gives 2 dB.
    const auto highDb = pv <= presenceHighStart ? 0.0f : presenceHighDbPerStep * (pv - presenceHighStart);

    if (FilterDesign::moved (presenceHighCache, highDb))
    {
        presenceHighCache = highDb;
        FilterDesign::assign (presenceHigh, FilterDesign::peak (sampleRate, presenceHighHz, presenceHighQ, highDb));
    }
}

void PresenceDepthEq::designIfChanged (FilterDesign::Filter& filter, PeakInputs& cache, const PeakInputs& wanted,
                                       double sampleRate) noexcept
{
    if (! wanted.differsFrom (cache))
        return;

    cache = wanted;
    FilterDesign::assign (filter, FilterDesign::peak (sampleRate, wanted.hz, wanted.q, wanted.gainDb));
}

void PresenceDepthEq::invalidateCaches() noexcept
{
    depthPeakCache = presenceHighCache = FilterDesign::cacheUnset;
    depthLowCache = presencePeakCache = presenceNotchCache = PeakInputs {};
}

void PresenceDepthEq::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto* f : { &depthPeak, &depthLowPeak, &presencePeak, &presenceNotch, &presenceHigh })
        FilterDesign::prepare (*f, spec);

    invalidateCaches();
}

void PresenceDepthEq::reset() noexcept
{
    for (auto* f : { &depthPeak, &depthLowPeak, &presencePeak, &presenceNotch, &presenceHigh })
        f->reset();

    invalidateCaches();
}

void PresenceDepthEq::processDepthPeak (juce::dsp::AudioBlock<float> block, FilterDesign::Filter& sixL6Peak) noexcept
{
    FilterDesign::runChain (block, sixL6Peak, depthPeak);
}

void PresenceDepthEq::snapToZero() noexcept
{
    for (auto* f : { &depthPeak, &depthLowPeak, &presencePeak, &presenceNotch, &presenceHigh })
        f->snapToZero();
}
