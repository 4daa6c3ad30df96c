#include "Standalone/OfflineAudioDevice.h"

#include "PluginProcessor.h"
#include "Standalone/ZelStandalonePluginHolder.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

// The audio-thread cost of recording in the standalone, 48 kHz in blocks of 128 on a 1-in / 2-out
// device. Budget: the recorder's share of a block (copying the DI and the output into the writers'
// queues) stays under 5 % of the rig's own cost for that block. BM_StandaloneCallback gives both
// sides (range 0: not recording, 1: recording); BM_RecorderQueuesOneBlock the copy alone. Blocks the
// queues could not take are reported as "dropped" (expected 0).
namespace
{
constexpr int blockSize = 128;

using Holder = juce::vortane_standalone::ZelStandalonePluginHolder;

void BM_StandaloneCallback (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto recording = state.range (0) != 0;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vortane-bench", {}, false);
    juce::PropertySet settings;

    {
        OfflineDeviceSpec spec;
        spec.numInputs = 1;
        spec.numOutputs = 2;
        Holder holder (&settings, false, {}, nullptr, { Holder::PluginInOuts { 1, 2 } },
                       [spec] (juce::AudioDeviceManager& manager) { installOfflineDevices (manager, { spec }); });
        holder.shouldMuteInput = false;
        holder.muteInput = false;

        // The limiter on in both runs: a recording forces it on, and its cost is the rig's, not
        // the recorder's.
        if (auto* vortane = dynamic_cast<VortaneAudioProcessor*> (holder.processor.get()))
            vortane->getValueTreeState().getParameter ("safeMode")->setValueNotifyingHost (1.0f);

        auto* device = currentOfflineDevice (holder.deviceManager);

        for (int i = 0; i < 400; ++i) // past the cabinets' fade-in
            device->pump (blockSize);

        if (recording && holder.startRecording (folder).isNotEmpty())
        {
            state.SkipWithError ("the recording did not start");
            return;
        }

        int pumped = 0;

        for (auto _ : state)
        {
            device->pump (blockSize);

            // A pause now and then lets the writer thread drain the queues, as it does between a
            // real device's callbacks; the pause is not timed.
            if (++pumped % 64 == 0)
            {
                state.PauseTiming();
                juce::Thread::sleep (64 * blockSize * 1000 / 48000 / 4);
                state.ResumeTiming();
            }
        }

        state.counters["dropped"] = holder.getNumDroppedRecordingBlocks();
        holder.stopRecording (true, {});
    }

    folder.deleteRecursively();
}

void BM_RecorderQueuesOneBlock (benchmark::State& state)
{
    juce::TimeSliceThread thread ("bench writer");
    thread.startThread();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vortane-bench", {}, false);
    folder.createDirectory();

    const auto makeWriter = [&] (const char* name, int channels)
    {
        juce::WavAudioFormat wav;
        auto* stream = new juce::FileOutputStream (folder.getChildFile (name), 32768);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 48000.0, (unsigned int) channels, 24, {}, 0));
        return std::make_unique<juce::vortane_standalone::RecordingWriter> (std::move (writer), thread, 32768);
    };

    juce::AudioBuffer<float> in (1, blockSize), out (2, blockSize);
    in.clear();
    out.clear();
    int dropped = 0;

    {
        auto di = makeWriter ("di.wav", 1);
        auto amp = makeWriter ("amp.wav", 2);
        int pushed = 0;

        for (auto _ : state)
        {
            if (di->hasRoomFor (blockSize) && amp->hasRoomFor (blockSize))
            {
                di->push (in.getArrayOfReadPointers(), 1, blockSize);
                amp->push (out.getArrayOfReadPointers(), 2, blockSize);
            }
            else
            {
                ++dropped;
            }

            if (++pushed % 64 == 0)
            {
                state.PauseTiming();
                juce::Thread::sleep (12);
                state.ResumeTiming();
            }
        }
    }

    state.counters["dropped"] = dropped;
    thread.stopThread (-1);
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (BM_StandaloneCallback)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->Iterations (4000);
BENCHMARK (BM_RecorderQueuesOneBlock)->Unit (benchmark::kNanosecond)->Iterations (20000);
