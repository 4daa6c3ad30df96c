#include "PluginProcessor.h"
#include "Presets/PresetFolders.h"
#include "UI/DefaultEditorParts.h"
#include "UI/Editor/VortaneEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cmath>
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
    /** One block of a 110 Hz note whose pitch swings 25 cents either way once a second. */
    void playSwingingNote()
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto cents = 25.0 * std::sin (juce::MathConstants<double>::twoPi * (double) notePosition / 48000.0);
            phase += juce::MathConstants<double>::twoPi * 110.0 * std::pow (2.0, cents / 1200.0) / 48000.0;
            ++notePosition;
            const auto v = 0.4f * (float) std::sin (phase);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }

        processor->processBlock (buffer, midi);
    }

    juce::AudioBuffer<float> buffer{2, 256};
    juce::MidiBuffer midi;
    double phase = 0.0;
    juce::int64 notePosition = 0;
};

/** Collects the areas a component and its children ask to repaint, in its coordinates, so that a
    benchmark paints what a window would (the component is painted with paintEntireComponent, which
    does not go through this image). */
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add ({0, 0, 1 << 16, 1 << 16});
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::RectangleList<int> areas;
};

/** Paints the areas the recorder holds (clipped to the image), then forgets them. */
void paintRecorded (juce::Component& component, RepaintRecorder& recorder, juce::Image& image)
{
    recorder.areas.clipTo (image.getBounds());

    if (!recorder.areas.isEmpty())
    {
        juce::Graphics g (image);
        g.reduceClipRegion (recorder.areas);
        component.paintEntireComponent (g, true);
    }

    recorder.areas.clear();
}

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

// One tick while audio plays plus the paint of exactly what it marked: the two moving meters.
void BM_EditorTopBarMovingMeters (benchmark::State& state)
{
    EditorRig rig;
    rig.editor->setVisible (true);
    auto* recorder = new RepaintRecorder(); // the editor owns it
    rig.editor->setCachedComponentImage (recorder);
    juce::Image image (juce::Image::ARGB, VortaneAudioProcessorEditor::editorWidth,
                       VortaneAudioProcessorEditor::editorHeight, true);
    recorder->invalidateAll();
    paintRecorded (*rig.editor, *recorder, image);

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.play();
        state.ResumeTiming();
        rig.editor->timerCallback();
        paintRecorded (*rig.editor, *recorder, image);
    }
}
BENCHMARK (BM_EditorTopBarMovingMeters)->Unit (benchmark::kMicrosecond);

// One full paint of a page (992 x 576) by itself, from pedals (0) to rack (3).
void BM_EditorPagePaint (benchmark::State& state)
{
    EditorRig rig;
    rig.editor->showTab ((int) state.range (0));
    const std::array<juce::Component*, 4> pages{rig.editor->getPedalsPage(), rig.editor->getAmpPage(),
                                                rig.editor->getCabPage(), rig.editor->getSfxPage()};
    auto* page = pages[(size_t) state.range (0)];

    if (page == nullptr)
    {
        state.SkipWithError ("no page");
        return;
    }

    juce::Image image (juce::Image::ARGB, page->getWidth(), page->getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        page->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }

    state.SetLabel ((juce::String (page->getWidth()) + " x " + juce::String (page->getHeight())).toStdString());
}
BENCHMARK (BM_EditorPagePaint)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

// One tick of the open tuner panel plus the paint of what it marked (over the amp page), with no
// signal (0: the panel at rest) and with a note whose pitch swings (1: the needle moves).
void BM_EditorTunerTick (benchmark::State& state)
{
    EditorRig rig;
    const bool playing = state.range (0) != 0;
    rig.editor->setVisible (true);
    rig.editor->showTab (1);
    rig.editor->toggleTunerOverlay();
    auto* panel = rig.editor->getTunerPanel();

    if (panel == nullptr)
    {
        state.SkipWithError ("no tuner panel");
        return;
    }

    auto* recorder = new RepaintRecorder(); // the editor owns it
    rig.editor->setCachedComponentImage (recorder);
    juce::Image image (juce::Image::ARGB, VortaneAudioProcessorEditor::editorWidth,
                       VortaneAudioProcessorEditor::editorHeight, true);

    // Settle: the panel's first paints and its fade to rest, or the needle picking up the note.
    for (int i = 0; i < 120; ++i)
    {
        for (int b = 0; playing && b < 3; ++b)
            rig.playSwingingNote();

        juce::Thread::sleep (1);
        panel->tick();
        paintRecorded (*rig.editor, *recorder, image);
    }

    for (auto _ : state)
    {
        if (playing)
        {
            state.PauseTiming();

            // 16 ms of audio between two ticks, and time for the analysis thread to follow it.
            for (int b = 0; b < 3; ++b)
                rig.playSwingingNote();

            juce::Thread::sleep (1);
            state.ResumeTiming();
        }

        panel->tick();
        paintRecorded (*rig.editor, *recorder, image);
    }
}
BENCHMARK (BM_EditorTunerTick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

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
