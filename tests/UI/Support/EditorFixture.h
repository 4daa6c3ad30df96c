#pragma once

#include "PluginProcessor.h"
#include "Presets/PresetFolders.h"
#include "UI/Support/EditorStandIns.h"
#include "UI/Editor/VortaneEditor.h"
#include "UI/Support/GuiTestSupport.h"

#include <memory>

/** Editor tests: a processor whose presets live in a scratch folder, and its main editor built from
    the recording stand-ins. The fake clock and pointer of GuiTest drive every animation. */
namespace vortane::uitest
{
class EditorTest : public GuiTest
{
protected:
    EditorTest();
    ~EditorTest() override;

    /** A new editor (the previous one is destroyed first). */
    VortaneAudioProcessorEditor& openEditor();
    void closeEditor() { editor.reset(); }

    zelvox::editor::StandInPedalsPage& pedals();
    zelvox::editor::StandInAmpPage& amp();
    zelvox::editor::StandInCabPage& cab();
    zelvox::editor::StandInSfxPage& sfx();
    zelvox::editor::StandInPresetBar& presetBar();
    void clearLogs();

    juce::RangedAudioParameter& param (const char* id);

    /** Sets a parameter from its real value, notifying the host, as automation would. */
    void set (const char* id, float realValue);
    float get (const char* id);

    /** Runs the refresh poller's callback as its next tick would. */
    void runPoller() { editor->applyPendingRefreshes(); }

    /** Advances the fake clock by 16 ms and runs one editor tick. */
    void tick (int times = 1);

    /** Runs blocks of a sine at the prepared rate through the processor (stereo in and out). */
    void playSine (float frequencyHz, float amplitude, int blocks, int blockSize = 256);

    juce::File scratch;
    std::unique_ptr<zelvox::presets::ScopedApplicationDataFolder> folder;
    std::unique_ptr<VortaneAudioProcessor> processor;
    std::unique_ptr<VortaneAudioProcessorEditor> editor;
    double sineRate = 48000.0;
    double sinePhase = 0.0;
};
} // namespace vortane::uitest
