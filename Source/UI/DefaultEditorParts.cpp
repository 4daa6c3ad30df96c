/*
 * Fills the set of factories from which the editor builds its pages and preset bar, binding each
 * one to a concrete class.
 */
#include "UI/DefaultEditorParts.h"

#include "UI/Kit/MasterKnobLookAndFeel.h"
#include "UI/Pages/AmpView.h"
#include "UI/Pages/CabView.h"
#include "UI/Pages/PedalsView.h"
#include "UI/Pages/SFXView.h"
#include "UI/PresetBrowser/PresetBrowserController.h"
#include "UI/Editor/VortaneEditor.h"

namespace zelvox::editor
{
EditorParts makeDefaultEditorParts()
{
    // No page is built here. The lambdas capture nothing, so each call works only from its
    // arguments and hands the caller a new object to own.
    EditorParts parts;
    parts.makePedals = [] (VortaneAudioProcessor& p) { return std::make_unique<PedalsView> (p); };
    parts.makeAmp = [] (VortaneAudioProcessor& p) { return std::make_unique<AmpView> (p); };
    // The cab page also receives the knob look-and-feel, passed on as a plain pointer without
    // taking ownership.
    parts.makeCab = [] (VortaneAudioProcessor& processor, zelvox::ui::MasterKnobLookAndFeel* knobs) {
        return std::make_unique<CabView> (processor, knobs);
    };
    parts.makeSfx = [] (VortaneAudioProcessor& p) { return std::make_unique<SFXView> (p); };
    parts.makePresetBar = [] (zelvox::presets::Provider& provider, VortaneAudioProcessorEditor& editor) {
        return std::make_unique<zelvox::presets::Controller> (provider, editor);
    };
    return parts;
}
} // namespace zelvox::editor
