/*
 * Destroys an editor while its tuner, a fading dialog and a preset menu are all open, then checks
 * that late messages and parameter changes find nothing left of it and that a new editor restores
 * the tab and the tuner from the processor.
 */
#include "UI/Support/EditorFixture.h"

#include "UI/Kit/SharedMenuPopup.h"

using namespace vortane::uitest;

namespace
{
TEST_F (EditorTest, AnEditorDestroyedMidFadeComesBackOnTheSameTabWithTheTuner)
{
    processor->prepareToPlay (sineRate, 256);
    {
        auto& e = openEditor();
        e.setVisible (true);
        e.showTab (3);
        e.toggleTunerOverlay();
        e.showOk ("Fading", "away");
        VortaneAudioProcessorEditor::requestCloseDialog (e, e.getDialogHosts()[0].get());

        zelvox::presets::SharedMenuPopup::Request request;
        request.target = &e.getPresetBar()->getBarComponent();
        request.area = request.target->getBounds();
        zelvox::presets::SharedMenuPopup::Item one;
        one.text = "one";
        request.items.push_back (one);
        request.rowHeight = 28;
        zelvox::presets::SharedMenuPopup::showFor (std::move (request));
        // 100 ms is less than the dialog's 250 ms fade, so the editor closes with the fade still
        // running.
        ui.advance (100);
        dispatchFor (20);
        closeEditor();
    }

    // Messages posted before the editor went are delivered here, with their targets already gone.
    dispatchFor (40);
    EXPECT_EQ (zelvox::presets::getTrackedCallout().getComponent(), nullptr) << "the popup went with the editor";

    // Nothing listens any more: automation after the editor is gone reaches no dead listener.
    for (const auto* id : VortaneAudioProcessorEditor::listenedParameterIds())
        param (id).setValueNotifyingHost (1.0f - param (id).getValue());

    auto& e = openEditor();
    EXPECT_EQ (e.getCurrentTab(), 3);
    ASSERT_NE (e.getTunerPanel(), nullptr);
    EXPECT_TRUE (e.getTunerPanel()->muteButton.getToggleState());
    EXPECT_TRUE (processor->isTunerMuted());
    closeEditor();
    processor->releaseResources();
}
} // namespace
