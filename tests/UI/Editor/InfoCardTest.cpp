/*
 * Opens the editor's info card and checks its buttons, the setting behind the shortcuts button and
 * how the card closes. Button clicks are triggered through the JUCE message queue, so a test lets
 * messages run before it looks at the result. Closing ends the life of a card, so its pointer is
 * fetched from the editor again after each reopening.
 */
#include "UI/Support/EditorFixture.h"

#include "UI/Kit/AnimationRegistries.h"

using namespace vortane::uitest;

namespace
{
TEST_F (EditorTest, ShortcutsButtonSwitchesTheSettingAndTheKeysWithIt)
{
    auto& e = openEditor();
    e.toggleInfoCard();
    auto* card = e.getInfoCard();
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->versionLabel.getText(), "VORTANE v1.5.0");
    EXPECT_TRUE ((bool) card->shortcutsButton.getProperties()["isLit"]);

    card->shortcutsButton.triggerClick();
    dispatchFor (20);
    EXPECT_FALSE ((bool) card->shortcutsButton.getProperties()["isLit"]);
    EXPECT_FALSE (VortaneAudioProcessorEditor::getShortcutsEnabled (processor->getValueTreeState().state));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('c', {}, 'c')));

    e.toggleInfoCard();
    e.toggleInfoCard();
    EXPECT_FALSE ((bool) e.getInfoCard()->shortcutsButton.getProperties()["isLit"])
        << "reopened with the current setting";
    e.getInfoCard()->shortcutsButton.triggerClick();
    dispatchFor (20);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('c', {}, 'c')));
}

TEST_F (EditorTest, PageButtonsFlashAndOpenTheirAddress)
{
    juce::StringArray opened;
    auto saved = InfoCard::pageLauncher();
    InfoCard::pageLauncher() = [&opened] (const juce::URL& url) { opened.add (url.toString (false)); };

    auto& e = openEditor();
    e.toggleInfoCard();
    e.getInfoCard()->manualButton.triggerClick();
    e.getInfoCard()->websiteButton.triggerClick();
    dispatchFor (20);
    // Put back before the local list goes out of scope, because the launcher is shared beyond this
    // test and the replacement holds a reference to that list.
    InfoCard::pageLauncher() = saved;

    EXPECT_EQ (opened, juce::StringArray ({InfoCard::manualsAddress, InfoCard::websiteAddress}));
    ui.advance (20);
    EXPECT_GT (zelvox::ui::getClickFlashAmount (e.getInfoCard()->manualButton), 0.0f);
    EXPECT_EQ (InfoCard::makeVersionText (false), "VORTANE v1.5.0*");
}

TEST_F (EditorTest, AClickOnTheCardKeepsItAClickOutsideClosesIt)
{
    auto& e = openEditor();
    e.toggleInfoCard();
    Mouse (*e.getInfoCard()).click ({120, 40});
    EXPECT_NE (e.getInfoCard(), nullptr);

    // The catcher lies directly below the card in the child order, so it takes the presses that
    // miss the card.
    auto* catcher = e.getChildComponent (e.getIndexOfChildComponent (e.getInfoCard()) - 1);
    ASSERT_NE (dynamic_cast<zelvox::ui::OverlayClickCatcher*> (catcher), nullptr);
    Mouse (*catcher).down ({100, 600}); // the catcher goes with the press
    EXPECT_EQ (e.getInfoCard(), nullptr);
}
} // namespace
