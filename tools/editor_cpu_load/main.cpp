#include "PluginProcessor.h"
#include "Presets/PresetFolders.h"
#include "UI/DefaultEditorParts.h"
#include "UI/Editor/VortaneEditor.h"

#include <X11/Xlib.h>

#include <sys/resource.h>

#include <atomic>
#include <iostream>
#include <thread>
#include <vector>
#include <time.h>

namespace juce
{
// JUCE's own per-platform message pump (the builds forbid modal loops, so runDispatchLoopUntil is absent).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** Feeds the processor blocks of a sine in real time, as a host's audio thread would. */
class FakeAudioThread : public juce::Thread
{
public:
    explicit FakeAudioThread (VortaneAudioProcessor& p) : juce::Thread ("fake audio"), processor (p) {}

    void run() override
    {
        // A plucked 110 Hz note every half second: the meters rise and fall all the time. Half a
        // second holds 55 whole cycles, so one pluck is worked out here and played over and over,
        // and the thread's time is the processor's, not the signal's.
        std::vector<float> pluck ((size_t) (sampleRate / 2));

        for (size_t i = 0; i < pluck.size(); ++i)
        {
            const auto t = (double) i / sampleRate;
            pluck[i] = (float) (0.5 * std::exp (-4.0 * t) * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t));
        }

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        size_t position = 0;
        const auto blockMs = 1000.0 * blockSize / sampleRate;
        auto next = juce::Time::getMillisecondCounterHiRes();

        while (!threadShouldExit())
        {
            cpuSeconds.store (threadCpuSeconds());

            for (int i = 0; i < blockSize; ++i)
            {
                buffer.setSample (0, i, pluck[position]);
                buffer.setSample (1, i, pluck[position]);
                position = (position + 1) % pluck.size();
            }

            processor.processBlock (buffer, midi);
            next += blockMs;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();

            if (wait > 0)
                juce::Thread::sleep ((int) wait);
        }
    }

    static constexpr int blockSize = 256;
    static constexpr double sampleRate = 48000.0;

    /** The thread's own CPU time so far, for the figure without the signal path. */
    std::atomic<double> cpuSeconds{0.0};

private:
    VortaneAudioProcessor& processor;
};
} // namespace

// editor_cpu_load [--seconds N] [--playing] [--tab N] [--tuner] [--info]
int main (int argc, char** argv)
{
    double seconds = 10.0;
    bool playing = false, tuner = false, info = false;
    int tab = -1;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--playing")
            playing = true;
        else if (arg == "--tab" && i + 1 < argc)
            tab = juce::jlimit (0, 3, juce::String (argv[++i]).getIntValue());
        else if (arg == "--tuner")
            tuner = true;
        else if (arg == "--info")
            info = true;
    }

    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;

    const auto scratch = juce::File::createTempFile ("editor-cpu");
    scratch.createDirectory();
    double cpu = 0.0, wall = 0.0, processCpu = 0.0, audioCpu = 0.0;
    float peakShown = 0.0f;

    {
        const zelvox::presets::ScopedApplicationDataFolder folder (scratch);
        VortaneAudioProcessor processor;
        processor.prepareToPlay (FakeAudioThread::sampleRate, FakeAudioThread::blockSize);
        auto editor = std::make_unique<VortaneAudioProcessorEditor> (processor, zelvox::editor::makeDefaultEditorParts());
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);

        if (tab >= 0)
            editor->showTab (tab);

        if (tuner)
            editor->toggleTunerOverlay();
        else if (info)
            editor->toggleInfoCard();

        FakeAudioThread audio (processor);

        if (playing)
            audio.startThread (juce::Thread::Priority::highest);

        // Let the window appear and the first paints settle, and let the editor's still period run
        // out (its tick keeps the full rate for about 3 s after the last stir), before measuring: the
        // figures are those of an editor left open in each state.
        const auto stillMs = VortaneAudioProcessorEditor::stillTicksBeforeSlowTick * VortaneAudioProcessorEditor::tickIntervalMs;
        const auto settle = juce::Time::getMillisecondCounterHiRes() + 1000.0 + stillMs;
        while (juce::Time::getMillisecondCounterHiRes() < settle)
            juce::dispatchNextMessageOnSystemQueue (false);

        const auto cpuStart = threadCpuSeconds();
        const auto processStart = processCpuSeconds();
        const auto audioStart = audio.cpuSeconds.load();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        const auto end = wallStart + seconds * 1000.0;

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            juce::dispatchNextMessageOnSystemQueue (false);
            peakShown = juce::jmax (peakShown, editor->getDisplayedInputLevel());
        }

        cpu = threadCpuSeconds() - cpuStart;
        processCpu = processCpuSeconds() - processStart;
        audioCpu = audio.cpuSeconds.load() - audioStart;
        wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;

        audio.stopThread (1000);
        editor.reset();
        processor.releaseResources();
    }

    scratch.deleteRecursively();
    const auto percent = [wall] (double t) { return juce::String (100.0 * t / wall, 2) + " %"; };
    juce::String state = playing ? "playing" : "at rest";

    if (tab >= 0)
        state << ", tab " << tab;

    if (tuner)
        state << ", tuner";
    else if (info)
        state << ", info card";

    std::cout << state << ": over " << juce::String (wall, 2) << " s, of one core: whole process "
              << percent (processCpu) << ", message thread " << percent (cpu) << ", fake audio thread "
              << percent (audioCpu) << ", whole process less the fake audio thread "
              << percent (processCpu - audioCpu) << " (highest input meter shown " << juce::String (peakShown, 2)
              << ")\n";
    return 0;
}
