#include "DSP/Cabinet/CabIrSlot.h"
#include "DSP/Cabinet/FactoryCabCatalogue.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// The two longest factory cabinets (TUNGSTEN II and STEEL II, about 16.5k samples at 44.1 kHz, so
// 18k taps at 48 kHz): the worst case of the catalogue.
constexpr int longestCab = 24;
constexpr int secondLongestCab = 21;
constexpr double benchRate = 48000.0;

// Arguments: block size, number of slots playing (1 or 2, as in one engine's two cabinets).
void cabIrSlots (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto numSlots = (size_t) state.range (1);

    std::vector<std::unique_ptr<CabIrSlot>> slots;

    for (size_t i = 0; i < numSlots; ++i)
    {
        slots.push_back (std::make_unique<CabIrSlot>());
        slots.back()->prepare ({ benchRate, (juce::uint32) blockSize, 1 });
        slots.back()->loadInitial (i == 0 ? longestCab : secondLongestCab);
    }

    std::mt19937 random (1);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    juce::AudioBuffer<float> input (1, blockSize), work (1, blockSize);

    for (int i = 0; i < blockSize; ++i)
        input.setSample (0, i, uniform (random));

    for (auto _ : state)
    {
        for (auto& slot : slots)
        {
            work.copyFrom (0, 0, input, 0, 0, blockSize);
            juce::dsp::AudioBlock<float> block (work);
            slot->process (juce::dsp::ProcessContextReplacing<float> (block));
        }

        benchmark::DoNotOptimize (work.getReadPointer (0));
    }

    // Time per sample of the host's stream, whatever the number of slots ("190n" is 190 ns).
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (cabIrSlots)
    ->ArgNames ({ "block", "slots" })
    ->ArgsProduct ({ { 64, 128, 512 }, { 1, 2 } })
    ->Unit (benchmark::kMicrosecond);
