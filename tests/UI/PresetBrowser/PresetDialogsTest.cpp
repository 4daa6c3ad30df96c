/*
 * Tests the preset dialogs by themselves, without a controller: their sizes, button texts, keys
 * and callbacks, and the overlay that carries them. Some tests construct a dialog directly and
 * call it; the others go through the showPreset functions, which put it in an overlay over the
 * editor window. Pressing a button runs the caller's callback at once, while the closing is
 * posted, so a check made before settle sees the dialog still there and one made after it sees it
 * gone. Pointers from topDialog are therefore good only until the next settle that closes their
 * dialog.
 */
#include "UI/PresetBrowser/PresetBrowserGuiSupport.h"

namespace
{
using namespace zelvox::presets;
using browsertest::EditorWindow;
using browsertest::settle;
using vortane::uitest::pressKey;

/** 500 characters on 25 lines: taller than any card. */
juce::String longMessage()
{
    juce::String s;

    // Each line has 12 + 2 + 6 = 20 characters including the line feed, and 25 of them make the
    // 500 that the size test checks.
    for (int i = 0; i < 25; ++i)
        s << "Preset file " << juce::String (i).paddedLeft ('0', 2) << " lost\n";

    return s;
}

class PresetDialogsTest : public vortane::uitest::GuiTest
{
protected:
    EditorWindow editor;
};

TEST_F (PresetDialogsTest, SizesFollowTheMessage)
{
    // No overlay is involved here, so the dialogs size themselves in their constructors and stay
    // at position 0, 0.
    ZelOK shortOk ("Saved", "Your preset was saved.", {});
    ZelConfirm shortConfirm ("Delete Preset", "Delete it?", {}, {});
    ZelNamePrompt prompt ("Save Preset", "Enter a name for the new preset", "My Preset", true);
    EXPECT_EQ (shortOk.getBounds(), juce::Rectangle<int> (0, 0, 640, 224));
    EXPECT_EQ (shortConfirm.getBounds(), juce::Rectangle<int> (0, 0, 640, 224));
    EXPECT_EQ (prompt.getBounds(), juce::Rectangle<int> (0, 0, 640, 224));

    ZelOK longOk ("Save Failed", longMessage(), {});
    EXPECT_EQ (longMessage().length(), 500);
    ZelConfirm longConfirm ("Overwrite Preset", longMessage(), {}, {});

    for (auto* dialog : {static_cast<juce::Component*> (&longOk), static_cast<juce::Component*> (&longConfirm)})
        EXPECT_EQ (dialog->getHeight(), 360);

    // The label is 612 wide, the card's 640 less 14 on both sides. This check shows that the
    // height of 360 is a cap at work and not simply what the text needs.
    EXPECT_GT (longOk.messageLabel.getTextHeightForWidth (612) + 124, 360) << "the message is taller than the card";
    EXPECT_TRUE (longOk.messageLabel.getScrollBar().isVisible()) << "so it scrolls inside its label";
    // The label runs from 56 to 56 + 242 = 298, which leaves 8 pixels above the buttons at 306
    // however long the message is.
    EXPECT_EQ (longOk.messageLabel.getBounds(), juce::Rectangle<int> (14, 56, 612, 360 - 118));
    EXPECT_EQ (longOk.button.getBounds(), juce::Rectangle<int> (256, 360 - 54, 128, 32));
    EXPECT_EQ (longConfirm.getHeight(), 360);
    // The two buttons are centred as a pair: 182 + 128 + 20 + 128 + 182 = 640.
    EXPECT_EQ (longConfirm.confirmButton.getBounds(), juce::Rectangle<int> (182, 306, 128, 32));
    EXPECT_EQ (longConfirm.cancelButton.getBounds(), juce::Rectangle<int> (330, 306, 128, 32));
}

TEST_F (PresetDialogsTest, ButtonTextsDefaultAndAreUpperCased)
{
    struct Case
    {
        const char *given, *shown;
    };

    // An empty text selects the default, and text already in capitals passes through unchanged.
    for (const auto& c : {Case{"", "OK"}, Case{"done", "DONE"}, Case{"DONE", "DONE"}})
    {
        ZelOK ok ("t", "m", c.given);
        EXPECT_EQ (ok.button.getButtonText(), c.shown) << c.given;
    }

    ZelConfirm defaults ("t", "m", {}, {});
    EXPECT_EQ (defaults.confirmButton.getButtonText(), "OK");
    EXPECT_EQ (defaults.cancelButton.getButtonText(), "CANCEL");

    ZelConfirm lower ("t", "m", "delete", "keep");
    EXPECT_EQ (lower.confirmButton.getButtonText(), "DELETE");
    EXPECT_EQ (lower.cancelButton.getButtonText(), "KEEP");
}

TEST_F (PresetDialogsTest, KeysTable)
{
    // Modifiers are part of a key press, so Escape with Shift or Ctrl must not count as Escape;
    // the table expects it to be left unused.
    const auto shiftEscape = juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0);
    const auto ctrlEscape = juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0);

    struct Case
    {
        const char* why;
        juce::KeyPress key;
        bool used;
        int oks, confirms, cancels; // ZelOK's onOk, then ZelConfirm's two callbacks
    };

    // Escape and Return both acknowledge a ZelOK, while ZelConfirm takes Escape as cancel and
    // Return as confirm. The line feed row has key code 0 and only a text character, so it is
    // matched by character and not by key code. Unused keys return false and run no callback.
    const Case cases[] = {
        {"Escape", juce::KeyPress (juce::KeyPress::escapeKey), true, 1, 0, 1},
        {"Return", juce::KeyPress (juce::KeyPress::returnKey), true, 1, 1, 0},
        {"a line feed character", juce::KeyPress (0, {}, '\n'), true, 1, 1, 0},
        {"Shift+Escape", shiftEscape, false, 0, 0, 0},
        {"Ctrl+Escape", ctrlEscape, false, 0, 0, 0},
        {"a letter", juce::KeyPress ('a', {}, 'a'), false, 0, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        int oks = 0, confirms = 0, cancels = 0;

        // Both dialogs are made anew for each key, since a dialog acts only once and would ignore
        // the keys after the first one it used.
        ZelOK ok ("t", "m", {});
        ok.onOk = [&oks] { ++oks; };
        EXPECT_EQ (ok.keyPressed (c.key), c.used);

        ZelConfirm confirm ("t", "m", {}, {});
        confirm.onConfirm = [&confirms] { ++confirms; };
        confirm.onCancel = [&cancels] { ++cancels; };
        EXPECT_EQ (confirm.keyPressed (c.key), c.used);

        EXPECT_EQ (oks, c.oks);
        EXPECT_EQ (confirms, c.confirms);
        EXPECT_EQ (cancels, c.cancels);
    }
}

// The caller's callback runs while its dialog is still shown; a dialog it opens lands on top, and the
// first one goes when the posted close arrives.
TEST_F (PresetDialogsTest, CallbackRunsFirstThenTheDialogCloses)
{
    // Filled in from inside the callback: a value of 1 shows that the first dialog was still up
    // when its callback ran.
    size_t overlaysDuringCallback = 0;

    showPresetMessage (editor, "First", "One",
                       [&]
                       {
                           overlaysDuringCallback = editor.overlays().size();
                           showPresetMessage (editor, "Second", "Two", {}, {});
                       },
                       {});

    auto* first = editor.topDialog<ZelOK>();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (editor.overlays().back()->getBounds(), editor.getLocalBounds());
    // The card is centred in the 992 by 720 editor, which puts its corner at 176, 248.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> ((992 - 640) / 2, (720 - 224) / 2, 640, 224));

    browsertest::click (first->button);
    EXPECT_EQ (overlaysDuringCallback, 1u);
    ASSERT_EQ (editor.overlays().size(), 2u) << "the second is shown before the first goes";
    EXPECT_EQ (editor.topDialog<ZelOK>()->title, "Second");

    // Delivers the posted close, which must take away the first dialog and not whichever is on top
    // by then.
    settle();
    ASSERT_EQ (editor.overlays().size(), 1u);
    EXPECT_EQ (editor.topDialog<ZelOK>()->title, "Second");

    pressKey (*editor.topDialog<ZelOK>(), juce::KeyPress (juce::KeyPress::escapeKey));
    settle();
    EXPECT_TRUE (editor.overlays().empty());
}

// A double click, or Return pressed again before the dialog has gone, acts once.
TEST_F (PresetDialogsTest, ADialogActsOnce)
{
    int confirms = 0, cancels = 0;
    showPresetConfirm (
        editor, "Delete Preset", "Sure?", [&] { ++confirms; }, [&] { ++cancels; }, "DELETE", "CANCEL");
    auto* dialog = editor.topDialog<ZelConfirm>();
    ASSERT_NE (dialog, nullptr);

    // Four attempts reach the dialog before any message is delivered: two clicks, a Return and a
    // click on CANCEL. Only the first may count, so a late cancel must not follow a confirm
    // either.
    browsertest::doubleClick (dialog->confirmButton);
    pressKey (*dialog, juce::KeyPress (juce::KeyPress::returnKey));
    browsertest::click (dialog->cancelButton);
    EXPECT_EQ (confirms, 1);
    EXPECT_EQ (cancels, 0);
    settle();
    EXPECT_TRUE (editor.overlays().empty());

    juce::StringArray names;
    showPresetNamePrompt (editor, "Save Preset", "Enter a name", "Twice",
                          [&] (const juce::String& n) { names.add (n); }, {});
    auto* prompt = editor.topDialog<ZelNamePrompt>();
    ASSERT_NE (prompt, nullptr);
    browsertest::doubleClick (prompt->saveButton);
    // Return goes to the text field here, since that is where a user's typing lands; it has to
    // share the once-only rule with the SAVE button.
    prompt->textEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_EQ (names, juce::StringArray ("Twice"));
}

TEST_F (PresetDialogsTest, PromptConfirmsTrimmedTextAndCancelsOnEscape)
{
    juce::StringArray names;
    int cancels = 0;
    // Opens a fresh prompt each time and lets posted work finish before the selection is looked
    // at. The proposed name has blanks around it on purpose.
    auto open = [&]
    {
        showPresetNamePrompt (
            editor, "Save Preset", "Enter a name for the new preset", "  My Preset ",
            [&] (const juce::String& n) { names.add (n); }, [&] { ++cancels; });
        settle();
        return editor.topDialog<ZelNamePrompt>();
    };

    auto* prompt = open();
    ASSERT_NE (prompt, nullptr);
    // Two blanks, nine characters and one blank make 12, so the field holds the text untrimmed;
    // trimming happens on confirming, as the last part of this test shows.
    EXPECT_EQ (prompt->textEditor.getHighlightedRegion(), juce::Range<int> (0, 12)) << "the whole text is selected";
    prompt->textEditor.insertTextAtCaret ("Lead");
    EXPECT_EQ (prompt->textEditor.getText(), "Lead") << "typing replaces it";
    prompt->textEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_EQ (names, juce::StringArray ("Lead"));

    prompt = open();
    ASSERT_NE (prompt, nullptr);
    prompt->textEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    settle();
    EXPECT_EQ (cancels, 1);

    prompt = open();
    ASSERT_NE (prompt, nullptr);
    browsertest::click (prompt->saveButton);
    // Checked before settle because the click itself runs the callback. The list also proves that
    // the Escape before it added no name.
    EXPECT_EQ (names, juce::StringArray ({"Lead", "My Preset"}));
    settle();
    EXPECT_TRUE (editor.overlays().empty());
}

TEST_F (PresetDialogsTest, OverlayDimsTheEditorAndTakesItsClicks)
{
    struct ClickCounter : juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override { ++clicks; }
        int clicks = 0;
    } control;

    // Added before the message is shown, so that the overlay lies above it and has to catch the
    // click.
    editor.addAndMakeVisible (control);
    control.setBounds (0, 0, 100, 100);

    showPresetMessage (editor, "Preset not loaded", "We couldn't load this preset. Please try again.", {}, "OK");
    auto* overlay = editor.overlays().back();
    // The point lies inside the 100 by 100 control but well outside the centred card, so without
    // the overlay the control would count it.
    browsertest::click (editor, juce::Point<int> (20, 20));
    EXPECT_EQ (control.clicks, 0);
    EXPECT_NE (editor.topDialog<ZelOK>(), nullptr) << "a click beside the dialog does not close it";

    const auto image = vortane::uitest::paintComponent (*overlay);
    // The overlay is painted alone, so its pixel beside the card is plain black at half opacity,
    // not a mix with the editor.
    EXPECT_EQ (vortane::uitest::pixelAt (image, 5, 5).getARGB(), 0x80000000u);

    auto* dialog = editor.topDialog<ZelOK>();
    // The label's bounds are relative to the dialog, so the dialog's position is added to get
    // coordinates in the overlay's picture.
    EXPECT_GT (vortane::uitest::maxBrightness (image, dialog->messageLabel.getBounds() + dialog->getPosition()), 180)
        << "the message is drawn";
    editor.removeChildComponent (&control);
    overlay->close();
}

TEST_F (PresetDialogsTest, OverlayGoesWithItsParent)
{
    // A JUCE component does not delete its children when it is destroyed, so the overlay has to go
    // by itself when its parent does. The SafePointer turns null once that has happened.
    auto parent = std::make_unique<juce::Component>();
    parent->setSize (992, 720);
    showPresetMessage (*parent, "t", "m", {}, {});
    juce::Component::SafePointer<juce::Component> overlay (parent->getChildComponent (0));
    ASSERT_NE (overlay, nullptr);
    parent.reset();
    EXPECT_EQ (overlay, nullptr);
}

TEST_F (PresetDialogsTest, DialogButtonEasesIn150Ms)
{
    DialogButton button ("OK");
    button.setSize (128, 32);
    vortane::uitest::Mouse mouse (button);
    mouse.enter ({5, 5});
    // Half of the 150 ms gives a hover of 0.5, and the second half must land on exactly 1. The
    // callback is called by hand to take in the new time.
    ui.advance (75);
    button.timerCallback();
    EXPECT_NEAR (button.getHover(), 0.5f, 1e-5);
    ui.advance (75);
    button.timerCallback();
    EXPECT_EQ (button.getHover(), 1.0f);

    const auto image = vortane::uitest::paintComponent (button);
    // The pixel is at mid height near the left edge, away from the centred text, and the tolerance
    // of 2 absorbs rounding.
    EXPECT_TRUE (
        vortane::uitest::coloursNear (vortane::uitest::pixelAt (image, 10, 16), juce::Colour (0xFFD368ACu), 2));
}
} // namespace
