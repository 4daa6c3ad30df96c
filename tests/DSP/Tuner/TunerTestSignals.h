#pragma once

#include "DSP/Tuner/TunerEngine.h"
#include "DSP/Tuner/TunerStreamAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tunertest
{
constexpr double twoPi = 6.283185307179586;

inline double noteHz (double midiNote, double referenceHz = 440.0)
{
    return referenceHz * std::pow (2.0, (midiNote - 69.0) / 12.0);
}

inline double centsBetween (double hz, double referenceHz)
{
    return 1200.0 * std::log2 (hz / referenceHz);
}

/** A string-like tone: harmonics falling as 1 / h, higher ones decaying faster, a 2 ms attack and a
    little seeded noise. The phases run on across calls, so a tone can change pitch or level without
    a click, as a string does while its peg turns. */
class StringTone
{
public:
    StringTone (double sampleRateToUse, uint32_t seed) : sampleRate (sampleRateToUse), noise (seed) {}

    void append (std::vector<float>& out, double frequencyHz, double seconds, float amplitude = 0.3f,
                 double decaySeconds = 1.5)
    {
        const auto n = (int) std::lround (seconds * sampleRate);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

        for (int i = 0; i < n; ++i, ++sampleIndex)
        {
            const auto t = sampleIndex / sampleRate;
            double sum = 0.0;

            for (int h = 1; h <= numHarmonics; ++h)
            {
                phases[h - 1] += twoPi * h * frequencyHz / sampleRate;

                if (h * frequencyHz < 0.45 * sampleRate)
                    sum += std::exp (-t * std::sqrt ((double) h) / decaySeconds) * std::sin (phases[h - 1]) / h;
            }

            const auto attack = std::min (1.0, t / 0.002);
            out.push_back ((float) (amplitude * attack * sum) + noiseLevel * uniform (noise));
        }
    }

    /** Restarts the decay, as a new pluck of the same string does. */
    void pluck() noexcept { sampleIndex = 0; }

    static constexpr int numHarmonics = 10;
    float noiseLevel = 1.0e-3f;

private:
    double sampleRate;
    std::mt19937 noise;
    int64_t sampleIndex = 0;
    double phases[numHarmonics] {};
};

/** A steady tone with a few harmonics and no noise. */
inline std::vector<float> steadyTone (double sampleRate, double frequencyHz, double seconds, float amplitude)
{
    std::vector<float> out;
    const auto n = (int) std::lround (seconds * sampleRate);

    for (int i = 0; i < n; ++i)
    {
        const auto phase = twoPi * frequencyHz * i / sampleRate;
        out.push_back ((float) (amplitude * (0.7 * std::sin (phase) + 0.2 * std::sin (2.0 * phase)
                                             + 0.1 * std::sin (3.0 * phase))));
    }

    return out;
}

/** One engine with its ring and estimate, driven synchronously one analysis step per push. */
struct TunerRig
{
    struct Step
    {
        int64_t endSample = 0; // input samples consumed when the step ran
        TunerEngine::Estimate estimate;
    };

    TunerRig (double sampleRateToUse, bool fast, float referenceHz = 440.0f)
        : sampleRate (sampleRateToUse),
          fifo ((int32_t) std::lround (sampleRate * 0.45)),
          engine (fifo, shared)
    {
        engine.prepare (sampleRate);
        engine.setFastMode (fast);
        engine.setReferenceHz (referenceHz);

        const auto sizes = TunerEngine::StreamAnalyser::computeSizes (sampleRate);
        stepInputSamples = fast ? engine.getHopSize() : sizes.hopSize * sizes.decimation;
    }

    /** Feeds the signal in blocks of one analysis hop and records every step's estimate. */
    void feed (const std::vector<float>& signal)
    {
        for (size_t start = 0; start < signal.size(); start += (size_t) stepInputSamples)
        {
            const auto count = (int32_t) std::min<size_t> ((size_t) stepInputSamples, signal.size() - start);
            fifo.push (signal.data() + start, count);
            consumed += count;

            const auto steps = engine.processPending();
            EXPECT_LE (steps, 1) << "a push of one hop ran more than one analysis step";

            if (steps > 0)
                recorded.push_back ({ consumed, shared.read() });
        }
    }

    const std::vector<Step>& steps() const noexcept { return recorded; }

    double seconds (int64_t samples) const noexcept { return (double) samples / sampleRate; }

    double sampleRate;
    TunerFifo fifo;
    TunerEngine::SharedEstimate shared;
    TunerEngine engine;
    int32_t stepInputSamples = 0;
    int64_t consumed = 0;

private:
    std::vector<Step> recorded;
};
} // namespace tunertest
