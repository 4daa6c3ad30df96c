#include "UI/Editor/EditorParts.h"

#include "UI/Editor/EditorStandIns.h"

namespace zelvox::editor
{
EditorParts makeStandInEditorParts()
{
    EditorParts parts;
    parts.makePedals = [] (VortaneAudioProcessor&) { return std::make_unique<StandInPedalsPage>(); };
    parts.makeAmp = [] (VortaneAudioProcessor&) { return std::make_unique<StandInAmpPage>(); };
    parts.makeCab = [] (VortaneAudioProcessor&, zelvox::ui::MasterKnobLookAndFeel*) {
        return std::make_unique<StandInCabPage>();
    };
    parts.makeSfx = [] (VortaneAudioProcessor&) { return std::make_unique<StandInSfxPage>(); };
    parts.makePresetBar = [] (zelvox::presets::Provider&, VortaneAudioProcessorEditor&) {
        return std::make_unique<StandInPresetBar>();
    };
    return parts;
}

// The real pages and the preset bar replace their stand-in here, one line each, as they land.
EditorParts makeDefaultEditorParts()
{
    auto parts = makeStandInEditorParts();
    return parts;
}
} // namespace zelvox::editor
