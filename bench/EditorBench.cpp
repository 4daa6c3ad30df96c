#include "PluginProcessor.h"
#include "Presets/PresetFolders.h"
#include "UI/DefaultEditorParts.h"
#include "UI/Editor/VortaneEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
/** A processor and its editor, with presets in a scratch folder that never gets a default preset
    (so every tick also pays the default-preset file check, as on a fresh installation). */
struct EditorRig
{
    EditorRig()
    {
        scratch.createDirectory();
        folder = std::make_unique<zelvox::presets::ScopedApplicationDataFolder> (scratch);
        processor = std::make_unique<VortaneAudioProcessor>();
        processor->prepareToPlay (48000.0, 256);
        editor = std::make_unique<VortaneAudioProcessorEditor> (*processor, zelvox::editor::makeDefaultEditorParts());
        editor->stopTimer(); // the benchmark is the only one ticking
    }

    ~EditorRig()
    {
        editor.reset();
        processor->releaseResources();
        processor.reset();
        folder.reset();
        scratch.deleteRecursively();
    }

    /** One block of a loud sine, so that the meters have somewhere to go. */
    void play()
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = 0.5f * (float) std::sin (phase);
            phase += 0.0577;
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }

        processor->processBlock (buffer, midi);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::File scratch = juce::File::createTempFile ("editor-bench");
    std::unique_ptr<zelvox::presets::ScopedApplicationDataFolder> folder;
    std::unique_ptr<VortaneAudioProcessor> processor;
    std::unique_ptr<VortaneAudioProcessorEditor> editor;
    juce::AudioBuffer<float> buffer{2, 256};
    juce::MidiBuffer midi;
    double phase = 0.0;
};

// The editor's 16 ms tick at rest: stall check, cabinet service, preset name, layout, registries,
// value swaps, default-preset watch, meters. Budget: 0.2 ms.
void BM_EditorTimerTickAtRest (benchmark::State& state)
{
    EditorRig rig;

    for (auto _ : state)
        rig.editor->timerCallback();
}
BENCHMARK (BM_EditorTimerTickAtRest)->Unit (benchmark::kMicrosecond);

// The same tick while audio runs and the meters move (one block between ticks, not timed).
void BM_EditorTimerTickPlaying (benchmark::State& state)
{
    EditorRig rig;

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.play();
        state.ResumeTiming();
        rig.editor->timerCallback();
    }
}
BENCHMARK (BM_EditorTimerTickPlaying)->Unit (benchmark::kMicrosecond);

// A full repaint of the top bar (992 x 144) with the software renderer: background blit, meters
// (full scale), knobs, tabs, preset bar, buttons, logo and icon. Budget: 4 ms.
void BM_EditorTopBarRepaint (benchmark::State& state)
{
    EditorRig rig;

    for (int i = 0; i < 60; ++i)
    {
        rig.play();
        rig.editor->timerCallback();
    }

    juce::Image image (juce::Image::ARGB, VortaneAudioProcessorEditor::editorWidth,
                       VortaneAudioProcessorEditor::topBarHeight, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        rig.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_EditorTopBarRepaint)->Unit (benchmark::kMillisecond);

// The meters' own repaint region (both meters, 896 x 88 including what lies between).
void BM_EditorMeterRegionRepaint (benchmark::State& state)
{
    EditorRig rig;
    const auto area = rig.editor->getInputMeterBounds().getUnion (rig.editor->getOutputMeterBounds());
    juce::Image image (juce::Image::ARGB, VortaneAudioProcessorEditor::editorWidth,
                       VortaneAudioProcessorEditor::topBarHeight, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        rig.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_EditorMeterRegionRepaint)->Unit (benchmark::kMillisecond);
} // namespace
