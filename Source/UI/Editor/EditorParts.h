#pragma once

#include "UI/Editor/EditorPages.h"
#include "UI/Editor/EditorPresetBar.h"

#include <functional>
#include <memory>

class VortaneAudioProcessor;
class VortaneAudioProcessorEditor;

namespace zelvox::presets
{
class Provider;
}

namespace zelvox::ui
{
class MasterKnobLookAndFeel;
}

namespace zelvox::editor
{
/** The makers of the editor's four pages and its preset bar. The editor calls each once during its
    construction, in the order preset bar, pedals, amps, cabs, rack; an empty maker, or one that
    returns null, leaves that part out (every editor operation skips a missing part). The shipped
    editor's parts come from makeDefaultEditorParts (UI/DefaultEditorParts.h). */
struct EditorParts
{
    std::function<std::unique_ptr<PedalsPage> (VortaneAudioProcessor&)> makePedals;
    std::function<std::unique_ptr<AmpPage> (VortaneAudioProcessor&)> makeAmp;

    /** The cab page draws its knobs with the editor's master-knob look; it outlives the page. */
    std::function<std::unique_ptr<CabPage> (VortaneAudioProcessor&, zelvox::ui::MasterKnobLookAndFeel*)> makeCab;
    std::function<std::unique_ptr<SfxPage> (VortaneAudioProcessor&)> makeSfx;

    /** The preset bar over the editor's provider; the editor (showOk, showOkDialog,
        showConfirmDialog) hosts the browser's dialogs. Both outlive the bar. */
    std::function<std::unique_ptr<PresetBar> (zelvox::presets::Provider&, VortaneAudioProcessorEditor&)> makePresetBar;
};
} // namespace zelvox::editor
