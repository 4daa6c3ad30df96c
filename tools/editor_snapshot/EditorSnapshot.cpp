/*
 * Renders the editor once with no message loop running: its state is set by direct calls, and
 * everything is torn down before the image is returned.
 */
#include "EditorSnapshot.h"

#include "PluginProcessor.h"
#include "Presets/PresetFolders.h"
#include "UI/DefaultEditorParts.h"
#include "UI/Editor/VortaneEditor.h"

namespace vortane::snapshot
{
juce::Image paintEditor (const Options& options)
{
    const auto scratch = juce::File::createTempFile ("editor-snapshot");
    scratch.createDirectory();
    juce::Image image;

    {
        // Locals die in reverse order, editor first and folder override last, all before the
        // scratch directory is deleted.
        const zelvox::presets::ScopedApplicationDataFolder folder (scratch);
        VortaneAudioProcessor processor;
        processor.setLastTab (options.tab);
        VortaneAudioProcessorEditor editor (processor, zelvox::editor::makeDefaultEditorParts());

        if (options.tuner)
            editor.toggleTunerOverlay();

        if (options.info)
            editor.toggleInfoCard();

        // No messages are dispatched here, so the tuner gets its one tick by hand.
        if (auto* tuner = editor.getTunerPanel())
            tuner->tick();

        image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

        if (editor.getTunerPanel() != nullptr)
            editor.toggleTunerOverlay();
    }

    scratch.deleteRecursively();
    return image;
}
} // namespace vortane::snapshot
