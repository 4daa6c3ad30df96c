#include "BenchSignals.h"
#include "DSP/Amp/AmpEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double renderSeconds = 10.0;
constexpr size_t blockSize = 128;

std::vector<float> guitarLikeSignal()
{
    return BenchSignals::guitarLikeSignal (sampleRate, renderSeconds);
}

/** The 7170 at the parameters' defaults with the three pedals switched on and both cabinets heard. */
BlockParameters benchParameters()
{
    BlockParameters p;
    p.channelSwitch = true;
    p.ampGain = p.ampBloom = p.ampBass = p.ampMid = p.ampTreble = p.ampMaster = 5.0f;
    p.ampPresence = p.ampDepth = 5.0f;
    p.dynaCompMode = p.tsDriveMode = p.vorOn = true;
    p.vorAmount = 0.5f;
    p.vorDriveDb = 18.0f;
    p.cab1On = p.cab2On = true;
    p.cabBlend = 0.5f;
    return p;
}

/** Everything else on as well: gate, sag, a cabinet delay and the room. */
BlockParameters busyParameters()
{
    auto p = benchParameters();
    p.gateThreshold = -40.0f;
    p.sagAmount = 6.0f;
    p.cab2Delay = 0.4f;
    p.shortRoomMix = 0.2f;
    return p;
}

/** Whether the cabinet slots get their impulse responses. Without them a slot outputs silence and
    skips its convolution, while everything around it (copies, delays, levels, polarity, blend, post
    filters, room) still runs: the engine's own cost without the convolution. */
enum class Cabinets
{
    convolving,
    silent
};

struct Rig
{
    AmpEngine engine;
    BlockParameters params;
    std::vector<float> input = guitarLikeSignal();
    std::vector<float> work = input;

    explicit Rig (const BlockParameters& p = benchParameters(), Cabinets cabinets = Cabinets::convolving) : params (p)
    {
        engine.prepare ({ sampleRate, (juce::uint32) blockSize, 1 });

        if (cabinets == Cabinets::convolving)
            engine.loadInitialIRs (params.cab1Index, params.cab2Index); // the real factory cabinets

        engine.updateParameters (params, sampleRate);
    }

    void processBlock (size_t start)
    {
        const auto n = std::min (blockSize, work.size() - start);
        float* channels[] = { work.data() + start };
        juce::dsp::AudioBlock<float> block (channels, 1, n);
        engine.process (juce::dsp::ProcessContextReplacing<float> (block), params);
    }
};

void renderTenSeconds (benchmark::State& state, const BlockParameters& params,
                       Cabinets cabinets = Cabinets::convolving)
{
    Rig rig (params, cabinets);
    double processingNs = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.work = rig.input;
        state.ResumeTiming();

        const auto t0 = std::chrono::steady_clock::now();

        for (size_t start = 0; start < rig.work.size(); start += blockSize)
            rig.processBlock (start);

        processingNs += std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize (rig.work.data());
        benchmark::ClobberMemory();
    }

    const auto nsPerSample = processingNs / ((double) state.iterations() * (double) rig.input.size());
    state.counters["ns_per_sample"] = nsPerSample;
    state.counters["core_percent_at_48k"] = nsPerSample * sampleRate * 1.0e-9 * 100.0;
}

void BM_AmpEngine7170PedalsBothCabinets (benchmark::State& state)
{
    renderTenSeconds (state, benchParameters());
}

void BM_AmpEngine7170PedalsSilentCabinets (benchmark::State& state)
{
    renderTenSeconds (state, benchParameters(), Cabinets::silent);
}

void BM_AmpEngine7170EverythingOn (benchmark::State& state)
{
    renderTenSeconds (state, busyParameters());
}

// Tone knobs stepped every quarter second: for 23 ms after each step the tone stacks redesign per
// sample. Each block is timed; the fastest of several passes per block discards scheduler noise.
void toneSweepBlockCost (benchmark::State& state, Cabinets cabinets)
{
    constexpr int passes = 5;
    constexpr size_t stepEverySamples = (size_t) (0.25 * sampleRate);
    const auto blocks = (size_t) std::ceil (renderSeconds * sampleRate / (double) blockSize);
    std::vector<double> fastest (blocks, 1.0e30);

    for (auto _ : state)
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            Rig rig (benchParameters(), cabinets);
            int step = 0;

            for (size_t b = 0, start = 0; b < blocks; ++b, start += blockSize)
            {
                if (start / stepEverySamples != (start + blockSize) / stepEverySamples)
                {
                    const auto knob = (step++ % 2 == 0) ? 9.0f : 1.0f;
                    rig.params.ampBass = knob;
                    rig.params.ampMid = 10.0f - knob;
                    rig.params.ampTreble = knob;
                    rig.engine.updateParameters (rig.params, sampleRate);
                }

                const auto t0 = std::chrono::steady_clock::now();
                rig.processBlock (start);
                const auto t1 = std::chrono::steady_clock::now();
                fastest[b] = std::min (fastest[b], std::chrono::duration<double, std::nano> (t1 - t0).count());
            }

            benchmark::DoNotOptimize (rig.work.data());
        }
    }

    // The first quarter second, before the first step, is the start-up of every ramp at once.
    std::vector<double> sorted (fastest.begin() + (std::ptrdiff_t) (stepEverySamples / blockSize), fastest.end());
    std::sort (sorted.begin(), sorted.end());
    const auto median = sorted[sorted.size() / 2];
    state.counters["median_block_ns"] = median;
    state.counters["max_block_ns"] = sorted.back();
    state.counters["max_over_median"] = sorted.back() / median;
}
void BM_AmpEngineToneSweepBlockCost (benchmark::State& state)
{
    toneSweepBlockCost (state, Cabinets::convolving);
}

// Without the convolution's cost in every block, the redesigns weigh more against the median.
void BM_AmpEngineToneSweepBlockCostSilentCabinets (benchmark::State& state)
{
    toneSweepBlockCost (state, Cabinets::silent);
}
} // namespace

BENCHMARK (BM_AmpEngine7170PedalsBothCabinets)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AmpEngine7170PedalsSilentCabinets)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AmpEngine7170EverythingOn)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AmpEngineToneSweepBlockCost)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AmpEngineToneSweepBlockCostSilentCabinets)->Iterations (1)->Unit (benchmark::kMillisecond);
