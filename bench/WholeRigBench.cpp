#include "BenchSignals.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>
#include <vector>

// The whole plug-in as a host runs it: the real processor in "Dual Mono" with every stage of the
// chain on, stereo in and out. Budgets: 4.5 % of one core at 48 kHz in blocks of 128, and at most
// 2.5 times that (11.25 %) at 96 kHz in blocks of 64.
namespace
{
constexpr double renderSeconds = 10.0;
constexpr double warmUpSeconds = 0.5; // past the cabinets' fade-in and the first forced refreshes

/** The 7170 with every pedal, both cabinets blended, the room, the post EQ, UNMUD, delay, chorus,
    reverb with shimmer 0.5 and the limiter, as real parameter values by ID. UNMUD's threshold and
    the output gain are set so that the take really is cut and limited. */
const std::pair<const char*, float> rigSettings[] = {
    { ParamIDs::monoStereoMode, 0.0f }, // "Dual Mono"
    { ParamIDs::channelSwitch, 1.0f },  // "7170"
    { ParamIDs::dynaCompMode, 1.0f },
    { ParamIDs::tsDriveMode, 1.0f },
    { ParamIDs::vorOn, 1.0f },
    { ParamIDs::cab1On, 1.0f },
    { ParamIDs::cab2On, 1.0f },
    { ParamIDs::cabBlend, 0.5f },
    { ParamIDs::shortRoomMix, 0.2f },
    { ParamIDs::cabEqBypass, 0.0f }, // "EQ Power" on
    { ParamIDs::eq250, -2.0f },
    { ParamIDs::eq4k, 2.0f },
    { ParamIDs::unmudOn, 1.0f },
    { ParamIDs::unmudThresh, -18.0f }, // low enough for the take to be cut
    { ParamIDs::delayRackOn, 1.0f },
    { ParamIDs::chorusRackOn, 1.0f },
    { ParamIDs::reverbRackOn, 1.0f },
    { ParamIDs::reverbRackShimmer, 0.5f },
    { ParamIDs::safeMode, 1.0f },   // the limiter,
    { ParamIDs::outputGain, 9.0f }, // driven by the take's peaks
};

void applyRigSettings (VortaneAudioProcessor& processor)
{
    auto& tree = processor.getValueTreeState();

    for (const auto& [id, value] : rigSettings)
        if (auto* parameter = tree.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Empty when every setting reached the processor: the parameter values and, after processing,
    the snapshot that the chain reads; otherwise what is missing. */
juce::String checkRigIsOn (VortaneAudioProcessor& processor)
{
    auto& tree = processor.getValueTreeState();

    for (const auto& [id, value] : rigSettings)
    {
        const auto* raw = tree.getRawParameterValue (id);

        if (raw == nullptr || std::abs (raw->load() - value) > 1.0e-6f)
            return juce::String ("parameter not set: ") + id;
    }

    const auto& p = processor.getBlockParameters();
    const bool chainOn = p.channelSwitch && p.dynaCompMode && p.tsDriveMode && p.vorOn && p.cab1On && p.cab2On
                         && ! p.cabBypass && p.shortRoomMix > 0.0f && p.delayRackOn && p.chorusRackOn
                         && p.reverbRackOn && p.reverbRackShimmer == 0.5f && p.safeMode && ! p.monoStereoMode;
    return chainOn ? juce::String() : juce::String ("the snapshot does not show every stage on");
}

struct StereoTake
{
    std::vector<float> left, right;

    StereoTake (double sampleRate, double seconds)
        : left (BenchSignals::guitarLikeSignal (sampleRate, seconds)),
          right (BenchSignals::guitarLikeSignal (sampleRate, seconds, 1.003, 7))
    {
    }
};

/** Runs the take through the processor in host blocks, in place. */
void play (VortaneAudioProcessor& processor, StereoTake& take, int blockSize)
{
    juce::MidiBuffer midi;
    const auto total = (int) take.left.size();

    for (int start = 0; start < total; start += blockSize)
    {
        float* channels[] = { take.left.data() + start, take.right.data() + start };
        juce::AudioBuffer<float> block (channels, 2, juce::jmin (blockSize, total - start));
        processor.processBlock (block, midi);
    }
}

void BM_WholeRig (benchmark::State& state)
{
    // The processor's timers and async updates need a message manager; no message loop runs, so
    // the audio path is all that is measured.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    VortaneAudioProcessor processor;
    applyRigSettings (processor);
    processor.prepareToPlay (sampleRate, blockSize);

    StereoTake warmUp (sampleRate, warmUpSeconds);
    play (processor, warmUp, blockSize);

    if (const auto fault = checkRigIsOn (processor); fault.isNotEmpty())
    {
        state.SkipWithError (fault.toRawUTF8());
        return;
    }

    const StereoTake input (sampleRate, renderSeconds);
    auto work = input;
    double processingNs = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        work = input;
        state.ResumeTiming();

        const auto t0 = std::chrono::steady_clock::now();
        play (processor, work, blockSize);
        processingNs += std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize (work.left.data());
        benchmark::DoNotOptimize (work.right.data());
        benchmark::ClobberMemory();
    }

    processor.releaseResources();

    // Per stereo sample frame: both engines and the stereo post chain.
    const auto nsPerSample = processingNs / ((double) state.iterations() * (double) input.left.size());
    state.counters["ns_per_sample"] = nsPerSample;
    state.counters["core_percent"] = nsPerSample * sampleRate * 1.0e-9 * 100.0;
}
} // namespace

BENCHMARK (BM_WholeRig)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 128 })
    ->Args ({ 96000, 64 })
    ->Unit (benchmark::kMillisecond);
