#include "DSP/Cabinet/CabImpulseResponse.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <limits>
#include <numeric>

namespace
{
constexpr float trimThresholdDb = -80.0f;
constexpr float normalisedLevel = 0.125f;
constexpr float silentEnergy = 1.0e-8f;
constexpr double levelledRate = 48000.0; // the rate the presets were levelled at

float trimThreshold() noexcept
{
    static const auto threshold = juce::Decibels::decibelsToGain (trimThresholdDb);
    return threshold;
}

juce::AudioBuffer<float> resample (juce::AudioBuffer<float>& source, double sourceRate, double targetRate)
{
    const auto ratio = sourceRate / targetRate;
    const auto finalSize = juce::roundToInt (std::max (1.0, source.getNumSamples() / ratio));

    juce::MemoryAudioSource memory (source, false);
    juce::ResamplingAudioSource resampler (&memory, false, 1);
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (finalSize, sourceRate);

    juce::AudioBuffer<float> result (1, finalSize);
    resampler.getNextAudioBlock ({ &result, 0, finalSize });
    return result;
}
} // namespace

namespace CabImpulseResponse
{
Decoded decode (const void* data, size_t size)
{
    Decoded result;

    if (data == nullptr || size == 0)
        return result;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));

    if (reader == nullptr || reader->lengthInSamples <= 0
        || reader->lengthInSamples > std::numeric_limits<int>::max() || reader->numChannels < 1)
        return result;

    result.samples.setSize (1, (int) reader->lengthInSamples);
    reader->read (&result.samples, 0, result.samples.getNumSamples(), 0, true, false);
    result.sampleRate = reader->sampleRate;
    return result;
}

bool isAudible (const float* samples, int numSamples)
{
    return samples != nullptr && numSamples > 0
        && std::any_of (samples, samples + numSamples, [] (float x) { return std::abs (x) >= trimThreshold(); });
}

std::vector<float> prepare (const float* samples, int numSamples, double sampleRate, double hostRate)
{
    if (! isAudible (samples, numSamples) || ! (sampleRate > 0.0) || ! (hostRate > 0.0))
        return {};

    const auto isHeard = [] (float x) { return std::abs (x) >= trimThreshold(); };
    const auto* end = samples + numSamples;
    const auto* first = std::find_if (samples, end, isHeard);
    const auto* last = std::find_if (std::make_reverse_iterator (end), std::make_reverse_iterator (first), isHeard).base();

    // A single tap has no shape to resample, nor taps that grow in number with the rate: it is a
    // pure gain, the normalised level with the tap's sign, the same at every rate.
    if (last - first == 1)
        return { std::copysign (normalisedLevel, *first) };

    juce::AudioBuffer<float> trimmed (1, (int) (last - first));
    trimmed.copyFrom (0, 0, first, trimmed.getNumSamples());

    auto atHostRate = sampleRate == hostRate ? trimmed : resample (trimmed, sampleRate, hostRate);
    auto* taps = atHostRate.getWritePointer (0);
    const auto count = atHostRate.getNumSamples();

    // Normalised by the energy of its own taps, a response would sound louder with the root of the
    // host's rate, since that energy grows with the number of taps. So the energy is that of the
    // response at 48 kHz (the rate the presets were levelled at), and the taps are scaled by 48 kHz
    // over the host's rate: the response then has its 48 kHz level at every rate, and at 48 kHz
    // the taps are exactly what they always were.
    const auto energyOf = [] (const juce::AudioBuffer<float>& buffer)
    {
        const auto* x = buffer.getReadPointer (0);
        return std::accumulate (x, x + buffer.getNumSamples(), 0.0f, [] (float sum, float v) { return sum + v * v; });
    };

    auto energy = energyOf (atHostRate);
    auto rateScale = 1.0f;

    if (hostRate != levelledRate)
    {
        energy = sampleRate == levelledRate ? energyOf (trimmed) : energyOf (resample (trimmed, sampleRate, levelledRate));
        rateScale = (float) (levelledRate / hostRate);
    }

    const auto gain = energy < silentEnergy ? 1.0f : normalisedLevel / std::sqrt (energy) * rateScale;
    juce::FloatVectorOperations::multiply (taps, gain, count);

    return { taps, taps + count };
}
} // namespace CabImpulseResponse
