/*
 * Loops prepared noise through one reverb instance, overwriting a single block buffer in place,
 * and lets the benchmark library turn the iteration count into time per frame and share of a core.
 * The reverb is configured and switched on before the loop, so only the block copy and the
 * processing are timed.
 */
#include "DSP/Rack/Reverb/ReverbRack.h"

#include <benchmark/benchmark.h>

#include <juce_dsp/juce_dsp.h>

// The reverb alone, stereo, 48 kHz in blocks of 128, driven as the rack drives it. The budget is
// 1.5 % of one core with shimmer 0.5: 0.015 / 48000 s = 312.5 ns per stereo sample.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

void reverbStereo (benchmark::State& state)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
    ReverbRack reverb;
    reverb.prepare (spec);

    BlockParameters p;
    p.reverbRackOn = true;
    p.reverbRackMix = 0.35f;
    // The argument is a percentage: 50 gives a shimmer of 0.5.
    p.reverbRackShimmer = (float) state.range (0) / 100.0f;
    reverb.setShimmerAmountTarget (p.reverbRackShimmer);
    reverb.updateParameters (p, spec);
    reverb.setMixTarget (p.reverbRackMix);
    reverb.setEnabled (true);
    reverb.switchOn (p.reverbRackPredelay, sampleRate);

    // A second of quiet noise, made up front so that only the reverb is timed.
    constexpr int noiseBlocks = (int) sampleRate / blockSize;
    // 48000 / 128 = 375 whole blocks, so next runs from 0 to 374 and the last copy ends exactly at
    // the buffer's end.
    juce::AudioBuffer<float> noise (2, noiseBlocks * blockSize);
    juce::Random random (7);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, 0.25f * (random.nextFloat() - 0.5f));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::dsp::AudioBlock<float> block (buffer);
    // Built once and reused: it points at buffer's samples, which stay put as long as buffer is
    // not resized.
    juce::dsp::ProcessContextReplacing<float> context (block);
    int next = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, noise, ch, next * blockSize, blockSize);

        next = (next + 1) % noiseBlocks;
        reverb.process (context, spec);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Inverting the rate gives time divided by a hundredth of the audio's length, which is a
    // percentage. 1000 iterations are 2.667 s of audio, so 0.04 s of work reads as 1.5.
    state.counters["core_percent_at_48k"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate / 100.0,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (reverbStereo)->ArgName ("shimmerPercent")->Arg (0)->Arg (50)->Unit (benchmark::kMicrosecond);
