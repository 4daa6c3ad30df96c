#include "BlockParameters.h"
#include "DSP/Rack/SfxRack.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

// The rack with the delay (stereo, modulated, feedback) and the chorus running, stereo at
// 48 kHz in blocks of 128. Reported as nanoseconds per sample frame; the budget for delay plus
// chorus is 0.6 % of one core, 125 ns per frame at 48 kHz.
static void rackDelayAndChorus (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;
    const juce::dsp::ProcessSpec spec { sampleRate, blockSize, 2 };

    BlockParameters p;
    p.delayRackOn = true;
    p.delayRackFeedback = 0.6f;
    p.delayRackMix = 0.4f;
    p.delayRackStereoMode = true;
    p.chorusRackOn = true;
    p.chorusRackMix = 0.5f;

    SfxRack rack;
    rack.prepare (spec);
    rack.updateParameters (p, spec);

    juce::AudioBuffer<float> source (2, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int i = 0; i < blockSize; ++i)
    {
        const auto x = 0.3f * (float) std::sin (0.35 * i);
        source.setSample (0, i, x);
        source.setSample (1, i, 0.9f * x);
    }

    const auto fill = [&] {
        buffer.copyFrom (0, 0, source, 0, 0, blockSize);
        buffer.copyFrom (1, 0, source, 1, 0, blockSize);
    };

    // Past the chorus's start wait and every fade, so the steady cost is measured.
    for (int i = 0; i < 400; ++i)
    {
        fill();
        juce::dsp::AudioBlock<float> block (buffer);
        rack.updateParameters (p, spec);
        rack.process (juce::dsp::ProcessContextReplacing<float> (block), spec, p);
    }

    const auto started = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        fill();

        juce::dsp::AudioBlock<float> block (buffer);
        rack.updateParameters (p, spec);
        rack.process (juce::dsp::ProcessContextReplacing<float> (block), spec, p);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - started;
    const double frames = (double) state.iterations() * blockSize;
    const double nsPerFrame = elapsed.count() / frames;
    state.counters["ns_per_sample"] = nsPerFrame;
    state.counters["core_percent"] = nsPerFrame * sampleRate * 1.0e-9 * 100.0;
}

BENCHMARK (rackDelayAndChorus)->Unit (benchmark::kMicrosecond);
