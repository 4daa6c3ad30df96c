#include "UI/Editor/EditorParts.h"

#include "UI/Editor/EditorStandIns.h"
#include "UI/Kit/MasterKnobLookAndFeel.h"
#include "UI/Pages/CabView.h"
#include "UI/Pages/PageParts.h"
#include "UI/PresetBrowser/PresetBrowserController.h"
#include "UI/Editor/VortaneEditor.h"

namespace zelvox::editor
{
EditorParts makeStandInEditorParts()
{
    EditorParts parts;
    parts.makePedals = [] (VortaneAudioProcessor&) { return std::make_unique<StandInPedalsPage>(); };
    parts.makeAmp = [] (VortaneAudioProcessor&) { return std::make_unique<StandInAmpPage>(); };
    parts.makeCab = [] (VortaneAudioProcessor&, zelvox::ui::MasterKnobLookAndFeel*)
    { return std::make_unique<StandInCabPage>(); };
    parts.makeSfx = [] (VortaneAudioProcessor&) { return std::make_unique<StandInSfxPage>(); };
    parts.makePresetBar = [] (zelvox::presets::Provider&, VortaneAudioProcessorEditor&)
    { return std::make_unique<StandInPresetBar>(); };
    return parts;
}

// The real pages and the preset bar replace their stand-in here, one line each, as they land.
EditorParts makeDefaultEditorParts()
{
    auto parts = makeStandInEditorParts();
    vortane::pages::useRealPages (parts);
    parts.makeCab = [] (VortaneAudioProcessor& processor, zelvox::ui::MasterKnobLookAndFeel* knobs) {
        return std::make_unique<CabView> (processor, knobs);
    };
    parts.makePresetBar = [] (zelvox::presets::Provider& provider, VortaneAudioProcessorEditor& editor) {
        return std::make_unique<zelvox::presets::Controller> (provider, editor);
    };
    return parts;
}
} // namespace zelvox::editor
