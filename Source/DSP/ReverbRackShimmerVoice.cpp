#include "ReverbRackShimmerVoice.h"

#include "ReverbRackPrimitives.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float butterworthResonance = 0.7071f;
constexpr float lineSeconds = 0.12f; // longest window plus head room
constexpr int lineGuard = 64;
constexpr juce::uint32 filterBlockSize = 2048;
constexpr float defaultBandLowHz = 220.0f;
constexpr float defaultBandHighHz = 4800.0f;
constexpr float silentMix = 1.0e-5f;
constexpr float shortestWindowSamples = 16.0f;
constexpr float smallestWeightSum = 0.0001f;
} // namespace

void ReverbRackShimmerVoice::setWindowMs (float ms) noexcept
{
    windowMs = std::clamp (ms, 16.0f, 90.0f);
    windowSamples = std::max (shortestWindowSamples, (float) (sampleRate * windowMs / 1000.0));
}

void ReverbRackShimmerVoice::setBand (float lowHz, float highHz) noexcept
{
    const auto low = std::clamp (lowHz, 40.0f, 3000.0f);
    const auto high = std::clamp (highHz, low + 200.0f, 12000.0f);
    highPass.setCutoffFrequency (low);
    lowPass.setCutoffFrequency (high);
}

void ReverbRackShimmerVoice::setSemitones (float newSemitones) noexcept
{
    semitones = std::clamp (newSemitones, -12.0f, 12.0f);
    ratio = std::pow (2.0f, semitones / 12.0f);
}

void ReverbRackShimmerVoice::setMix (float newMix) noexcept
{
    mix = std::clamp (newMix, 0.0f, 1.0f);
}

void ReverbRackShimmerVoice::prepare (double newSampleRate)
{
    sampleRate = std::max (newSampleRate, 1.0);
    const juce::dsp::ProcessSpec spec { sampleRate, filterBlockSize, 1 };

    line.setMaximumDelayInSamples ((int) std::ceil (sampleRate * lineSeconds) + lineGuard);
    line.prepare (1);

    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    highPass.setResonance (butterworthResonance);
    highPass.prepare (spec);
    lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    lowPass.setResonance (butterworthResonance);
    lowPass.prepare (spec);

    setSemitones (12.0f);
    setWindowMs (windowMs);
    setBand (defaultBandLowHz, defaultBandHighHz);
    reset();
    setMix (1.0f);
}

void ReverbRackShimmerVoice::reset() noexcept
{
    line.reset();
    highPass.reset();
    lowPass.reset();
    phaseA = 0.0f;
    phaseB = 0.5f;
}

float ReverbRackShimmerVoice::headIncrement() const noexcept
{
    // Each head sweeps the window once per period; the sweep rate sets the pitch shift.
    const auto w = windowSamples;
    auto increment = std::min (std::max (std::abs (ratio - 1.0f) / w, 1.0f / (4.0f * w)), 0.25f);
    return ratio < 1.0f ? -increment : increment;
}

namespace
{
float wrapPhase (float phase) noexcept
{
    const auto wrapped = phase - std::floor (phase);
    return wrapped >= 1.0f ? 0.0f : wrapped; // a tiny negative phase must not round up to 1
}

/** (wA a + wB b) / (wA + wB) with sin^2 windows: each head is silent where it jumps back across the window. */
float crossfadeHeads (float phaseA, float phaseB, float a, float b, float mix) noexcept
{
    const auto sinA = reverbPrimitives::sine (juce::MathConstants<float>::pi * phaseA);
    const auto sinB = reverbPrimitives::sine (juce::MathConstants<float>::pi * phaseB);
    const auto weightA = sinA * sinA;
    const auto weightB = sinB * sinB;
    return (weightA * a + weightB * b) / std::max (weightA + weightB, smallestWeightSum) * mix;
}
} // namespace

float ReverbRackShimmerVoice::process (float x) noexcept
{
    if (! std::isfinite (x))
        x = 0.0f;

    line.push (0, highPass.processSample (0, x));

    if (mix <= silentMix)
    {
        line.advance (0);
        return 0.0f;
    }

    const auto w = windowSamples;
    const auto increment = headIncrement();
    phaseA = wrapPhase (phaseA + increment);
    phaseB = wrapPhase (phaseB + increment);

    const auto span = std::max (w - 2.0f, 2.0f);
    const auto delayA = (ratio >= 1.0f ? 1.0f - phaseA : phaseA) * span + 1.0f;
    const auto delayB = (ratio >= 1.0f ? 1.0f - phaseB : phaseB) * span + 1.0f;

    const auto a = line.read (0, delayA);
    const auto b = line.read (0, delayB);
    line.advance (0);

    return lowPass.processSample (0, crossfadeHeads (phaseA, phaseB, a, b, mix));
}

void ReverbRackShimmerVoice::process (const float* in, float* out, int n) noexcept
{
    for (int start = 0; start < n; start += chunkSize)
        processChunk (in + start, out + start, std::min (chunkSize, n - start));
}

void ReverbRackShimmerVoice::processChunk (const float* in, float* out, int n) noexcept
{
    // The heads read at most a window back. Pushing the whole chunk before its reads changes
    // nothing as long as no push of the chunk overwrites what an earlier read needs.
    const auto w = windowSamples;

    if (mix <= silentMix || ! line.movesInStep (0) || w + (float) (n + 4) >= (float) line.getMaximumDelayInSamples())
    {
        for (int k = 0; k < n; ++k)
            out[k] = process (in[k]);

        return;
    }

    for (int k = 0; k < n; ++k)
        pushed[k] = highPass.processSample (0, std::isfinite (in[k]) ? in[k] : 0.0f);

    line.pushBlock (0, pushed, n);

    const auto increment = headIncrement();
    const auto span = std::max (w - 2.0f, 2.0f);

    for (int k = 0; k < n; ++k)
    {
        phaseA = wrapPhase (phaseA + increment);
        phaseB = wrapPhase (phaseB + increment);
        const auto delayA = (ratio >= 1.0f ? 1.0f - phaseA : phaseA) * span + 1.0f;
        const auto delayB = (ratio >= 1.0f ? 1.0f - phaseB : phaseB) * span + 1.0f;
        const auto a = line.readAhead (0, line.tapFor (delayA), k);
        const auto b = line.readAhead (0, line.tapFor (delayB), k);
        heads[k] = crossfadeHeads (phaseA, phaseB, a, b, mix);
    }

    line.advance (0, n);

    for (int k = 0; k < n; ++k)
        out[k] = lowPass.processSample (0, heads[k]);
}
