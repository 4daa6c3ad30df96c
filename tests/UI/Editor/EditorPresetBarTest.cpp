/*
 * Runs the editor with its real preset bar against preset files on disk, sending clicks and
 * shortcut keys through the window's peer. The fixture saves two user presets, loads the factory
 * one and only then opens the editor, so every test starts from "Factory/Default". A test clicks
 * at a point converted to editor coordinates, lets the message loop run, then checks the
 * processor, the files and the name in the bar. That name follows the processor with a delay, so
 * it is polled rather than read once after a change.
 */
#include "UI/Support/EditorFixture.h"

#include "UI/DefaultEditorParts.h"

#include "UI/PresetBrowser/PresetBrowserGuiSupport.h"
#include "UI/PresetBrowser/PresetDialogs.h"

#include "Presets/PresetProvider.h"
#include "UI/Kit/DialogContents.h"
#include "UI/PresetBrowser/PresetBar.h"
#include "UI/PresetBrowser/PresetBrowserController.h"
#include "UI/PresetBrowser/PresetPopup.h"

using namespace vortane::uitest;

namespace
{
using zelvox::presets::Controller;

/** The shipped editor (its real preset bar) on the virtual display, over two user presets that
    differ in their input gain, driven by mouse events through the window's peer as a user's are. */
class EditorPresetBarTest : public EditorTest
{
protected:
    EditorPresetBarTest()
    {
        zelvox::presets::ProcessorPresetProvider provider (*processor);
        const auto factoryDefault = provider.getPresetRootFolder().getChildFile ("Factory/Default.zel");

        // The processor puts the shipped presets in place from its first timer tick.
        for (int i = 0; i < 200 && !factoryDefault.existsAsFile(); ++i)
            dispatchFor (10);

        // The loop above gives up after 200 rounds of 10 ms, about two seconds. A constructor
        // cannot use ASSERT macros, so a failure here is recorded and the set-up goes on.
        EXPECT_TRUE (factoryDefault.existsAsFile());

        for (const auto& preset : presets)
        {
            // The gain is set before each save, so that it is stored in that preset.
            set ("inputGain", preset.inputGain);
            EXPECT_TRUE (provider.savePreset (preset.id, false)) << preset.id;
        }

        // Loaded last, so that this preset and its sound are current when the editor opens,
        // whatever the saves left behind.
        EXPECT_TRUE (provider.loadPreset ("Factory/Default"));
        EXPECT_EQ (processor->getCurrentPresetPath(), "Factory/Default");

        editor = std::make_unique<VortaneAudioProcessorEditor> (*processor, zelvox::editor::makeDefaultEditorParts());
        window = std::make_unique<DesktopWindow> (*editor);
        mouse = std::make_unique<PeerMouse> (*editor);
        // Null when the editor shows another kind of bar, which is why the tests assert on it
        // before calling bar().
        controller = dynamic_cast<Controller*> (editor->getPresetBar());
        dispatchFor (40);
    }

    ~EditorPresetBarTest() override
    {
        // The popup is closed while the controller still exists, and the loop then lets it finish.
        // Mouse and window go before the editor because both were built on a reference to it.
        if (controller != nullptr && controller->getPopupCallOut() != nullptr)
            controller->closePopup();

        dispatchFor (40);
        mouse.reset();
        window.reset();
        editor.reset();
    }

    // Needs a non-null controller, and so a living editor.
    Controller::Bar& bar() { return *controller->getBar(); }

    /** A click on one of the bar's buttons, in the editor's coordinates. */
    void clickOn (juce::Component& button)
    {
        // A button's bounds are relative to the bar, while the mouse works in editor coordinates.
        // With the bar at 272, 88, a point at 10, 10 in the bar is clicked at 282, 98.
        mouse->click (editor->getLocalArea (&bar(), button.getBounds()).getCentre().toFloat());
        dispatchFor (20);
    }

    juce::String shownName() { return bar().getDisplayButton().getLabel(); }

    /** The browser's topmost dialog over the editor, as its type, or null. */
    template <typename Dialog>
    Dialog* topDialog() const
    {
        // Children run from back to front, so the last overlay found is the topmost. It overwrites
        // the result even when its content is of another type: a name prompt lying under a
        // confirmation is reported as null.
        Dialog* found = nullptr;

        for (auto* child : editor->getChildren())
            if (auto* overlay = dynamic_cast<zelvox::presets::ModalOverlay*> (child))
                found = dynamic_cast<Dialog*> (overlay->getContent());

        return found;
    }

    /** A click on a dialog's button, as a user's. */
    void press (juce::Button& button)
    {
        // Converts from the button's own parent, so it works at any depth inside a dialog. The
        // button may be destroyed by its click and is not touched afterwards.
        mouse->click (editor->getLocalArea (button.getParentComponent(), button.getBounds()).getCentre().toFloat());
        dispatchFor (40);
    }

    /** Waits for the editor to hear of the processor's change (its poller and change message). */
    bool waitForName (const juce::String& name)
    {
        // Polls for about a second at most. It returns the outcome instead of asserting, so that
        // the caller can print the name actually shown.
        for (int i = 0; i < 100 && shownName() != name; ++i)
            dispatchFor (10);

        return shownName() == name;
    }

    struct Preset
    {
        const char* id;
        float inputGain;
    };

    // The gains differ from each other and from the factory preset's 0, so the gain alone tells
    // which preset was loaded.
    static constexpr Preset presets[] = {{"User/Alpha", -6.0f}, {"User/Beta", 9.0f}};

    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<PeerMouse> mouse;
    // Not owned: it points into the editor's bar and dangles once the editor is destroyed. A test
    // that resets the editor itself has to clear it, or the destructor would use it.
    Controller* controller = nullptr;
};

TEST_F (EditorPresetBarTest, TheRealBarSitsInTheTopBar)
{
    ASSERT_NE (controller, nullptr) << "the shipped editor shows the browser's bar, not a stand-in";
    EXPECT_EQ (bar().getParentComponent(), editor.get());
    EXPECT_EQ (bar().getBounds(), juce::Rectangle<int> (272, 88, 448, 40));
    EXPECT_EQ (shownName(), "Default");
}

// One click on an arrow and the preset it must lead to. Rows are not independent: each starts from
// the preset the row before it loaded.
struct StepCase
{
    char button; // '<' or '>'
    const char* id;
    const char* name;
    float inputGain;
};

// From "Factory/Default" the user bank comes last: "<" wraps to its end, ">" wraps back to the start.
const StepCase stepCases[] = {
    {'<', "User/Beta", "Beta", 9.0f},
    {'<', "User/Alpha", "Alpha", -6.0f},
    {'>', "User/Beta", "Beta", 9.0f},
    {'>', "Factory/Default", "Default", 0.0f},
};

TEST_F (EditorPresetBarTest, PreviousAndNextLoadTheSoundAndShowItsName)
{
    ASSERT_NE (controller, nullptr);

    for (const auto& c : stepCases)
    {
        SCOPED_TRACE (juce::String::charToString ((juce::juce_wchar) c.button) + " to " + c.id);
        clickOn (c.button == '<' ? bar().getPreviousButton() : bar().getNextButton());

        EXPECT_EQ (processor->getCurrentPresetPath(), c.id);
        EXPECT_NEAR (get ("inputGain"), c.inputGain, 0.01f);
        // Loading changes parameters as well, but that must not count as an edit by the user.
        EXPECT_FALSE (processor->isPresetModified());
        EXPECT_TRUE (waitForName (c.name)) << shownName();
        // The label shows only the last part of the preset's id; the tooltip carries the whole of
        // it, bank included.
        EXPECT_EQ (bar().getDisplayButton().getTooltip(), c.id);
    }
}

TEST_F (EditorPresetBarTest, TurningAKnobMarksTheNameAndTheNextLoadClearsIt)
{
    ASSERT_NE (controller, nullptr);
    clickOn (bar().getPreviousButton());
    ASSERT_TRUE (waitForName ("Beta"));

    // From the knob's bounds in the editor layout: 72 + 88 / 2 = 116 and 34 + 88 / 2 = 78.
    const auto knob = juce::Point<float> (116.0f, 78.0f); // the INPUT knob's centre
    mouse->press (knob);
    mouse->dragTo (knob.translated (0.0f, -40.0f));
    mouse->release();

    EXPECT_NE (get ("inputGain"), 9.0f);
    EXPECT_TRUE (processor->isPresetModified());
    EXPECT_TRUE (waitForName ("Beta *")) << shownName();

    // Stepping on from an edited preset loads the next one directly, and the star goes with the
    // edit.
    clickOn (bar().getPreviousButton());
    EXPECT_TRUE (waitForName ("Alpha")) << shownName();
    EXPECT_NEAR (get ("inputGain"), -6.0f, 0.01f);
}

TEST_F (EditorPresetBarTest, ThePopupOpensOverTheEditorAndAClickOutsideClosesIt)
{
    ASSERT_NE (controller, nullptr);
    clickOn (bar().getDisplayButton());

    auto* box = controller->getPopupCallOut();
    ASSERT_NE (box, nullptr);
    // The popup is a child of the editor and not a desktop window of its own, so it moves and
    // closes with the editor.
    EXPECT_EQ (box->getParentComponent(), editor.get());
    dispatchFor (40);
    EXPECT_EQ (box->getPosition(), juce::Point<int> (272, 88 + 40 + 6)) << "6 pixels under the bar";
    EXPECT_EQ (box->getWidth(), 448);
    EXPECT_GE (editor->getIndexOfChildComponent (box), editor->getIndexOfChildComponent (&bar()))
        << "over the top bar and the page";

    auto* popup = dynamic_cast<Controller::Popup*> (box->getChildComponent (0));
    ASSERT_NE (popup, nullptr);
    // Both conditions must hold for the same row: the row marked as current has to be the preset
    // that is loaded.
    bool currentTicked = false;

    for (const auto& row : popup->getVisibleRows())
        currentTicked = currentTicked || (row.isCurrent && row.id == "Factory/Default");

    EXPECT_TRUE (currentTicked);

    // Past the call-out's first 200 ms a click outside dismisses it, and goes no further: the tab
    // under it is not selected.
    dispatchFor (240);
    // Had the click also reached the tab, the page would change to 3, so the tab is noted
    // beforehand and compared afterwards.
    const auto tab = editor->getCurrentTab();
    mouse->click ({(float) 592 + 32, (float) 40 + 16}); // the rack tab
    // The call-out may take a moment to go after the click, so this waits for up to about a
    // second.
    for (int i = 0; i < 100 && controller->getPopupCallOut() != nullptr; ++i)
        dispatchFor (10);

    EXPECT_EQ (controller->getPopupCallOut(), nullptr);
    EXPECT_EQ (editor->getCurrentTab(), tab);
    EXPECT_EQ (processor->getCurrentPresetPath(), "Factory/Default");
}

// Pictures for a person to look at (written when VORTANE_SNAPSHOT_DIR is set): the editor right after
// a load, both flashes at their strongest, and with the popup open over it.
TEST_F (EditorPresetBarTest, SnapshotsOfTheLoadFlashAndThePopupOverTheEditor)
{
    ASSERT_NE (controller, nullptr);
    const auto display = editor->getLocalArea (&bar(), bar().getDisplayButton().getBounds());
    // Taken before any click, as the reference for both later pictures.
    const auto rest = editor->createComponentSnapshot (editor->getLocalBounds());

    // Clicks directly and not through clickOn, whose 20 ms of message loop would let the flash run
    // on before it is caught.
    mouse->click (editor->getLocalArea (&bar(), bar().getNextButton().getBounds()).getCentre().toFloat());
    Controller::FlashOverlay* flash = nullptr;

    for (auto* child : bar().getChildren())
        if (auto* f = dynamic_cast<Controller::FlashOverlay*> (child))
            flash = f;

    ASSERT_NE (flash, nullptr);

    // Steps the flash by hand up to its full strength, so the picture does not depend on timing.
    // The limit of ten steps ends the loop even if that level is never reached.
    for (int i = 0; i < 10 && flash->getLevel() < controller->getStyle().flashAlpha; ++i)
        flash->step();

    const auto flashed = editor->createComponentSnapshot (editor->getLocalBounds());
    browsertest::writeSnapshot (flashed, "editor-preset-load-flash");
    // Trimming 40 px from each side and 4 px from top and bottom leaves the middle of the display,
    // where the name is. The mean over that area must rise by more than 0.1.
    EXPECT_GT (meanColour (flashed, display.reduced (40, 4)).getBrightness(),
               meanColour (rest, display.reduced (40, 4)).getBrightness() + 0.1f)
        << "the load flash shows over the name";

    // Leaves the flash time to fade, so that it does not show in the popup's picture.
    dispatchFor (400);
    clickOn (bar().getDisplayButton());
    dispatchFor (200); // the fade-in
    ASSERT_NE (controller->getPopupCallOut(), nullptr);
    const auto open = editor->createComponentSnapshot (editor->getLocalBounds());
    browsertest::writeSnapshot (open, "editor-preset-popup-open");
    // Starts at the popup's top edge, 88 + 40 + 6 = 134, and has its width, so a popup that failed
    // to paint leaves this area unchanged.
    const auto below = juce::Rectangle<int> (272, 134, 448, 200);
    EXPECT_TRUE (differsFrom (open, rest, {"popup under the bar", below}));
}

TEST_F (EditorPresetBarTest, ClosingTheEditorWithADialogAndThePopupOpenLeavesTheUsersPresetAlone)
{
    ASSERT_NE (controller, nullptr);
    clickOn (bar().getPreviousButton());
    ASSERT_EQ (processor->getCurrentPresetPath(), "User/Beta");
    const auto file = zelvox::presets::getUserPresetFolder().getChildFile ("User/Beta.zel");
    ASSERT_TRUE (file.existsAsFile());

    controller->beginDelete(); // "Delete Preset" waits for its answer over the editor
    controller->showPopup();
    ASSERT_NE (controller->getPopupCallOut(), nullptr);
    dispatchFor (30); // mid-fade

    // The same order as in the destructor, but with the dialog and the popup still open. The
    // controller is cleared because it pointed into the editor.
    mouse.reset();
    window.reset();
    editor.reset();
    controller = nullptr;
    // Runs whatever the dialog and the popup had posted, now that the editor is gone.
    dispatchFor (60);

    // This flag is global and outlives the editor, so the popup has to clear it even when it is
    // destroyed while open.
    EXPECT_FALSE (zelvox::presets::presetPopupOpen.load());
    EXPECT_EQ (processor->getCurrentPresetPath(), "User/Beta");

    // A new editor comes back on the same preset.
    editor = std::make_unique<VortaneAudioProcessorEditor> (*processor, zelvox::editor::makeDefaultEditorParts());
    controller = dynamic_cast<Controller*> (editor->getPresetBar());
    ASSERT_NE (controller, nullptr);
    // Read without waiting: a new bar has to show the current preset from the start.
    EXPECT_EQ (shownName(), "Beta");
    EXPECT_TRUE (file.existsAsFile()) << "the unanswered delete deleted nothing";
}

TEST_F (EditorPresetBarTest, SaveAndDeleteThroughTheEditorsOwnDialogs)
{
    ASSERT_NE (controller, nullptr);
    clickOn (bar().getPreviousButton());
    // Edits Beta, so that the new preset is saved from a changed sound and the star has to
    // disappear with the save.
    set ("inputGain", 4.0f);
    ASSERT_TRUE (waitForName ("Beta *"));

    clickOn (bar().getPlusButton());
    auto* prompt = topDialog<zelvox::presets::ZelNamePrompt>();
    ASSERT_NE (prompt, nullptr) << "the name prompt over the editor";
    prompt->textEditor.setText ("Gamma");
    press (prompt->saveButton);

    const auto gamma = zelvox::presets::getUserPresetFolder().getChildFile ("User/Gamma.zel");
    EXPECT_TRUE (gamma.existsAsFile());
    // Asked for by the base type, so a browser dialog of any kind left on top would be found.
    EXPECT_EQ (topDialog<zelvox::presets::ZelDialogBase>(), nullptr);
    EXPECT_EQ (processor->getCurrentPresetPath(), "User/Gamma");
    EXPECT_TRUE (waitForName ("Gamma")) << shownName();

    clickOn (bar().getDisplayButton());
    dispatchFor (240);
    auto* box = controller->getPopupCallOut();
    ASSERT_NE (box, nullptr);
    auto* popup = dynamic_cast<Controller::Popup*> (box->getChildComponent (0));
    ASSERT_NE (popup, nullptr);
    const auto& rows = popup->getVisibleRows();
    int deleteRow = -1;

    // The row is looked up by its kind, because its position depends on how many presets are
    // listed.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == zelvox::presets::PresetPopupRow::Kind::deleteCurrentPreset)
            deleteRow = (int) i;

    ASSERT_GE (deleteRow, 0);
    popup->activateRow (deleteRow);
    dispatchFor (40);

    auto* confirm = topDialog<zelvox::presets::ZelConfirm>();
    ASSERT_NE (confirm, nullptr) << "the delete question over the editor";
    press (confirm->confirmButton);

    EXPECT_FALSE (gamma.existsAsFile());
    // Deleting the current preset falls back to the factory default and loads its sound too: the
    // gain goes from 4 to 0.
    EXPECT_EQ (processor->getCurrentPresetPath(), "Factory/Default");
    EXPECT_NEAR (get ("inputGain"), 0.0f, 0.01f);
    EXPECT_TRUE (waitForName ("Default")) << shownName();
}
// A shortcut key pressed under any dialog (the editor's own or the browser's) changes nothing behind
// it; once the dialog is gone the same key works again.
TEST_F (EditorPresetBarTest, ShortcutKeysDoNothingWhileADialogIsOpen)
{
    ASSERT_NE (controller, nullptr);
    // The shortcuts are not switched on in this test; it relies on the editor writing a missing
    // setting as on when it opens.
    clickOn (bar().getPreviousButton()); // a user preset, so that "Delete Preset" asks
    ASSERT_EQ (processor->getCurrentPresetPath(), "User/Beta");

    // Everything a shortcut could change behind a dialog, copied so that the moments before,
    // during and after it can be compared.
    struct State
    {
        std::vector<float> parameters;
        int tab;
        bool tuner;
    };

    const auto state = [this]
    {
        State s{{}, editor->getCurrentTab(), editor->getTunerPanel() != nullptr};

        for (auto* parameter : processor->getParameters())
            s.parameters.push_back (parameter->getValue());

        return s;
    };

    // Two separate systems have to be asked: the editor keeps its own dialogs in a list of hosts,
    // while the browser's are overlays among the editor's children.
    const auto dialogOpen = [this]
    { return !editor->getDialogHosts().empty() || topDialog<zelvox::presets::ZelDialogBase>() != nullptr; };

    struct DialogCase
    {
        const char* name;
        // An ASSERT inside one of these functions leaves only that function, so the loop below
        // checks for itself that the dialog opened and closed.
        std::function<void()> open, close;
    };

    const DialogCase dialogCases[] = {
        {"the editor's confirmation",
         [this] { editor->showConfirmDialog ("Reset", "Reset everything?", {}, {}, "RESET", "CANCEL"); },
         [this]
         {
             auto* content = dynamic_cast<ZelVorConfirmDialogContent*> (editor->getDialogHosts()[0]->getContent());
             ASSERT_NE (content, nullptr);
             content->cancel();
             // Three steps: the loop delivers the close request, the clock passes the 250 ms fade,
             // and the loop runs again to remove the host.
             dispatchFor (30);
             ui.advance (300); // the fade-out
             dispatchFor (60);
         }},
        {"the browser's delete question", [this] { controller->beginDelete(); },
         [this]
         {
             auto* confirm = topDialog<zelvox::presets::ZelConfirm>();
             ASSERT_NE (confirm, nullptr);
             press (confirm->cancelButton);
         }},
        {"the browser's name prompt", [this] { clickOn (bar().getPlusButton()); },
         [this]
         {
             auto* prompt = topDialog<zelvox::presets::ZelNamePrompt>();
             ASSERT_NE (prompt, nullptr);
             press (prompt->cancelButton);
         }},
    };

    struct KeyCase
    {
        juce::juce_wchar key;
        bool flipsChannel;
        int tabAfter; // -1: unchanged (starts on 1)
        bool opensTuner;
    };

    const KeyCase keyCases[] = {
        {'m', true, -1, false},
        {'c', false, 2, false},
        {'S', false, 3, false},
        {'t', false, -1, true},
    };

    // The index is the parameter's place in getParameters(), which is also the order of
    // State::parameters.
    const auto channelIndex = param ("channelSwitch").getParameterIndex();

    for (const auto& d : dialogCases)
        for (const auto& k : keyCases)
        {
            SCOPED_TRACE (juce::String (d.name) + ", key " + juce::String::charToString (k.key));
            // Each of the twelve pairs of dialog and key starts on tab 1. The channel is not
            // reset, so it is compared with its value at the start of the pair.
            editor->showTab (1);
            const auto before = state();

            d.open();
            dispatchFor (40);
            ASSERT_TRUE (dialogOpen());
            // Sent to the window's peer and not to the editor's keyPressed, so the key takes the
            // route a user's key would, through whichever component has the focus.
            window->peer().handleKeyPress (juce::KeyPress (k.key, {}, k.key));
            dispatchFor (20);

            const auto under = state();
            // Compares all parameters, not just the channel, so any side effect on the sound is
            // caught.
            EXPECT_EQ (under.parameters, before.parameters) << "the sound is left alone";
            EXPECT_EQ (under.tab, 1);
            EXPECT_FALSE (under.tuner);
            EXPECT_TRUE (dialogOpen()) << "the question is still asked";

            d.close();
            ASSERT_FALSE (dialogOpen());
            // The same key as before, now without a dialog. This proves that the dialog was what
            // held it back, and not a shortcut that never worked.
            window->peer().handleKeyPress (juce::KeyPress (k.key, {}, k.key));
            dispatchFor (20);

            const auto after = state();
            EXPECT_EQ (after.parameters[(size_t) channelIndex] != before.parameters[(size_t) channelIndex],
                       k.flipsChannel);
            EXPECT_EQ (after.tab, k.tabAfter < 0 ? 1 : k.tabAfter);
            EXPECT_EQ (after.tuner, k.opensTuner);

            // Closes the tuner that T opened, because the next pair expects none while its dialog
            // is up.
            if (editor->getTunerPanel() != nullptr)
                editor->toggleTunerOverlay();
        }

    // The name prompt's text field still takes the letters that are shortcuts elsewhere.
    clickOn (bar().getPlusButton());
    auto* prompt = topDialog<zelvox::presets::ZelNamePrompt>();
    ASSERT_NE (prompt, nullptr);
    // Emptied first, so that the text at the end consists of the typed letters alone.
    prompt->textEditor.setText ({});
    const auto before = state();

    // A true result means the key was consumed, so it does not travel on to the editor's
    // shortcuts.
    for (const auto c : {'m', 'a', 'c', 's', 't'})
        EXPECT_TRUE (pressKey (prompt->textEditor, juce::KeyPress (c, {}, c)));

    EXPECT_EQ (prompt->textEditor.getText(), "macst");
    EXPECT_EQ (state().parameters, before.parameters);
    EXPECT_EQ (state().tab, before.tab);
    EXPECT_FALSE (state().tuner);
    press (prompt->cancelButton);
}
} // namespace
