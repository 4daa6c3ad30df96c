#include "DSP/Tuner/TunerEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

// The tuner thread's budget is 2 % of one core while the panel is open; the audio thread's push
// should not show up next to a block of audio processing.

namespace
{
/** One second of the six open strings, each plucked for a sixth of a second. */
std::vector<float> openStringsSecond (double rate)
{
    constexpr double stringsHz[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63 };
    std::vector<float> out;
    const auto perString = (int) (rate / 6.0);

    for (const auto hz : stringsHz)
    {
        for (int i = 0; i < perString; ++i)
        {
            const auto t = i / rate;
            double sum = 0.0;

            for (int h = 1; h <= 8; ++h)
                sum += std::exp (-3.0 * t * h) * std::sin (6.283185307179586 * h * hz * t) / h;

            out.push_back ((float) (0.3 * sum));
        }
    }

    out.resize ((size_t) rate, 0.0f);
    return out;
}

// Range 0: fast mode (0 or 1); range 1: sample rate. One iteration is one second of audio, pushed in
// blocks of 512 and analysed on the benchmark thread; "core%" is the share of one core it takes.
void tunerAnalysisPerSecondOfAudio (benchmark::State& state)
{
    const auto fast = state.range (0) != 0;
    const auto rate = (double) state.range (1);
    const auto audio = openStringsSecond (rate);

    TunerFifo fifo (juce::roundToInt (rate * 0.45));
    TunerEngine::SharedEstimate shared;
    TunerEngine engine (fifo, shared);
    engine.prepare (rate);
    engine.setFastMode (fast);

    std::chrono::duration<double> busy {};

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();

        for (size_t start = 0; start < audio.size(); start += 512)
        {
            fifo.push (audio.data() + start, (int32_t) std::min<size_t> (512, audio.size() - start));
            benchmark::DoNotOptimize (engine.processPending());
        }

        busy += std::chrono::steady_clock::now() - started;
    }

    state.SetLabel (fast ? "fast" : "normal");
    state.counters["core%"] = 100.0 * busy.count() / (double) state.iterations();
}

BENCHMARK (tunerAnalysisPerSecondOfAudio)
    ->ArgNames ({ "fast", "rate" })
    ->Args ({ 0, 48000 })
    ->Args ({ 1, 48000 })
    ->Args ({ 0, 96000 })
    ->Args ({ 1, 96000 })
    ->Unit (benchmark::kMillisecond);

// Range 0: block size. The consumer side is a drain once half the ring is queued, as cheap as it gets.
void tunerFifoPush (benchmark::State& state)
{
    const auto blockSize = (int32_t) state.range (0);
    const std::vector<float> block ((size_t) blockSize, 0.25f);
    TunerFifo fifo (21600);

    for (auto _ : state)
    {
        fifo.push (block.data(), blockSize);

        if (fifo.getNumReadable() > fifo.capacity / 2)
            fifo.drain();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

BENCHMARK (tunerFifoPush)->Arg (32)->Arg (256)->Arg (1024);

// A full ring: every push only counts its drops.
void tunerFifoPushIntoFullRing (benchmark::State& state)
{
    const std::vector<float> block (256, 0.25f);
    TunerFifo fifo (1024);

    for (auto _ : state)
        fifo.push (block.data(), 256);

    benchmark::DoNotOptimize (fifo.droppedSamples.load());
}

BENCHMARK (tunerFifoPushIntoFullRing);
} // namespace
