/*
 * Opens the preset popup of a real controller in an editor window, over a temporary folder of
 * preset files, and checks its size, rows, painting, keys, clicks and closing. A test calls
 * build() first, then open(), and works on the popup pointer it gets until the popup closes.
 * Closing is partly asynchronous: the call-out goes first, and presetPopupOpen and the closed hook
 * may follow later, so tests wait before they check. Two kinds of time are in play: ui.advance()
 * gets past the controller's reopen guard, while dispatchFor() lets the call-out's own first 200
 * ms go by.
 */
#include "UI/PresetBrowser/PresetBrowserGuiSupport.h"

#include "Presets/ShippedPresetInstaller.h"

namespace
{
using namespace zelvox::presets;
using browsertest::EditorWindow;
using browsertest::settle;
using browsertest::TreeProvider;
using presettest::TempFolder;
using vortane::uitest::pressKey;
using Kind = PresetPopupRow::Kind;

/** A popup under a bar at the editor's place, over a tree of factory and user presets. */
class PresetPopupTest : public vortane::uitest::GuiTest
{
protected:
    // factoryPresets counts Default as well, so the numbered files stop one short: build (30, 10)
    // makes Default, Preset 1 to 29 and Mine 1 to 10, 40 presets in all. The bar's bounds fix
    // where the popup must appear: its top is 88 + 40 + 6 = 134.
    void build (int factoryPresets, int userPresets)
    {
        makeFile ("Factory/Default.zel");

        for (int i = 1; i < factoryPresets; ++i)
            makeFile ("Factory/Preset " + juce::String (i) + ".zel");

        for (int i = 1; i <= userPresets; ++i)
            makeFile ("User/Mine " + juce::String (i) + ".zel");

        controller = std::make_unique<Controller> (provider, editor);
        controller->getBar()->setBounds (272, 88, 448, 40);
        Controller::Callbacks hooks;
        hooks.onPopupOpened = [this] { ++opened; };
        hooks.onPopupClosed = [this] { ++closed; };
        controller->setCallbacks (hooks);
    }

    // The controller goes first, so that the messages it leaves behind are dispatched while the
    // editor and the provider still exist. The warning flag is put back here too, because a failed
    // assertion in the warning test returns before that test clears it.
    ~PresetPopupTest() override
    {
        controller.reset();
        settle();
        shippedPresetInstallFailed.store (false);
    }

    // create() also makes the bank folder when it is not there yet. The file stays empty. A failed
    // ASSERT returns from this helper only, and the calling test goes on.
    void makeFile (const juce::String& path) { ASSERT_TRUE (root.get().getChildFile (path).create().wasOk()); }

    // showPopup() is a toggle: with the popup already open it would close it and this would return
    // null. Null also comes back while the reopen guard is running.
    Controller::Popup* open()
    {
        controller->showPopup();
        return popup();
    }

    // The call-out's first child is its content. The pointer is good only until the popup closes,
    // so fetch it again after time has been dispatched.
    Controller::Popup* popup() const
    {
        if (auto* box = controller->getPopupCallOut())
            return dynamic_cast<Controller::Popup*> (box->getChildComponent (0));

        return nullptr;
    }

    // Needs an open popup, since popup() is not checked for null. Gives the first match, so a name
    // that occurs in two banks finds the upper one; -1 means no such row, as for a preset in a
    // folded bank.
    int rowOf (const juce::String& label) const
    {
        const auto& rows = popup()->getVisibleRows();

        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].label == label)
                return (int) i;

        return -1;
    }

    // Meant for kinds that occur once, such as the save row; for a bank header it would give the
    // topmost one.
    int rowOfKind (Kind kind) const
    {
        const auto& rows = popup()->getVisibleRows();

        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == kind)
                return (int) i;

        return -1;
    }

    /** Waits until the call-out has gone and the controller's 33 ms watch has seen it go. */
    void waitForClose()
    {
        browsertest::waitUntil ([this] { return controller->getPopupCallOut() == nullptr && !presetPopupOpen.load(); });
        // 50 ms leaves room for one full 33 ms turn of the watch, so the closed count can be
        // checked after this.
        vortane::uitest::dispatchFor (50);
    }

    // The order counts: provider takes root's folder, and controller takes provider and editor, so
    // it has to be declared after them.
    EditorWindow editor;
    TempFolder root;
    TreeProvider provider{root.get()};
    std::unique_ptr<Controller> controller;
    int opened = 0, closed = 0;
};

TEST_F (PresetPopupTest, FortyPresetsFillFifteenRowsAndScroll)
{
    build (30, 10);
    auto* p = open();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (opened, 1);
    EXPECT_TRUE (presetPopupOpen.load());

    // 15 rows of 28 pixels plus 4 pixels of margin above and below: 420 + 8 = 428. The list really
    // has 45 rows: 2 headers, 40 presets, the separator and 2 actions.
    EXPECT_EQ (p->getBounds().getHeight(), 428);
    EXPECT_EQ (p->getWidth(), 448);
    settle();
    auto* box = controller->getPopupCallOut();
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (272, 88 + 40 + 6, 448, 428)) << "6 pixels under the bar";
    EXPECT_TRUE (p->getList().getVerticalScrollBar().isVisible());

    // Five rows: the Factory header and its Default, the User header, no user preset... and the two
    // actions after the separator make six; a bare five-row popup is 28 x 5 + 8.
    Controller::Popup five (*controller, Controller::Style(),
                            {{Kind::bankHeader, "User", "USER"},
                             {Kind::separator, {}, {}},
                             {Kind::savePreset, {}, {}},
                             {Kind::deleteCurrentPreset, {}, {}},
                             {Kind::separator, {}, {}}},
                            {}, {}, {}, {}, {});
    // The height is already set by the constructor, as this popup is never put in a call-out.
    EXPECT_EQ (five.getHeight(), 148);
}

TEST_F (PresetPopupTest, FoldingShrinksKeepsTheTopAndTheScroll)
{
    build (30, 5);
    auto* p = open();
    ASSERT_NE (p, nullptr);
    settle();
    auto& list = p->getList();

    // 56 is two rows down. After the User bank is folded, 35 rows x 28 = 980 pixels remain for a
    // view of 420, so 56 is still a valid position and must not change.
    list.getViewport()->setViewPosition (0, 56);
    const int userHeader = rowOf ("USER");
    // Row 0 is the Factory header and rows 1 to 30 are its presets, which puts the User header at
    // 31.
    ASSERT_EQ (userHeader, 31);
    p->activateRow (userHeader);
    EXPECT_EQ ((int) p->getVisibleRows().size(), 31 + 1 + 3);
    EXPECT_EQ (list.getViewport()->getViewPositionY(), 56) << "folding keeps the scroll position";
    EXPECT_EQ (p->getHeight(), 428);

    // The folder glyph of a folded bank is dimmer.
    auto glyphBrightness = [&] (int row)
    {
        // The image starts out transparent, so the highest alpha in the rightmost 30 pixels tells
        // how strongly the glyph was drawn.
        juce::Image image (juce::Image::ARGB, 440, 28, true);
        juce::Graphics g (image);
        p->paintListBoxItem (row, g, 440, 28, false);
        return vortane::uitest::maxAlpha (image, {410, 0, 30, 28});
    };
    // Row 0 serves as the open bank to compare with, so this has to come before the Factory bank
    // is folded.
    EXPECT_LT (glyphBrightness (userHeader), glyphBrightness (0));

    p->activateRow (0); // fold the Factory bank too
    // What remains is two headers, the separator, save and delete: 5 x 28 + 8 = 148.
    EXPECT_EQ ((int) p->getVisibleRows().size(), 5);
    EXPECT_EQ (p->getHeight(), 148);
    const juce::Rectangle<int> folded (272, 134, 448, 148);
    // The null test comes first: a call-out that has gone ends the wait and fails the assertion
    // below, instead of being dereferenced.
    browsertest::waitUntil ([&] { return controller->getPopupCallOut() == nullptr || controller->getPopupCallOut()->getBounds() == folded; });
    ASSERT_TRUE (controller->getPopupCallOut() != nullptr) << "a header click leaves the popup open";
    EXPECT_EQ (controller->getPopupCallOut()->getBounds(), folded);

    // Closed and opened again, the banks stay folded.
    controller->closePopup();
    settle();
    // Longer than the 220 ms guard, so that opening again is not refused. The old popup pointer is
    // replaced, as its popup went with the close.
    ui.advance (300);
    p = open();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ ((int) p->getVisibleRows().size(), 5);
    EXPECT_EQ (p->getList().getSelectedRow(), -1) << "the current preset's bank is folded";
}

TEST_F (PresetPopupTest, ReopenGuardAfterAToggleClose)
{
    build (3, 1);
    ASSERT_NE (open(), nullptr);
    controller->showPopup(); // toggles it closed
    // The call-out pointer and the closed count change within the toggle itself; only the popup's
    // deletion has to be waited for.
    EXPECT_EQ (controller->getPopupCallOut(), nullptr);
    EXPECT_EQ (closed, 1);
    EXPECT_TRUE (browsertest::waitUntil ([] { return !presetPopupOpen.load(); })) << "the popup is deleted";

    ui.advance (219);
    controller->showPopup();
    EXPECT_EQ (controller->getPopupCallOut(), nullptr) << "within 220 ms a second toggle does nothing";

    // 219 + 2 = 221 ms since the close. The refused toggle in between must not start the guard
    // anew, or this one would be refused as well.
    ui.advance (2);
    EXPECT_NE (open(), nullptr);
    EXPECT_EQ (opened, 2);
}

// The call-out is modal: a click on the bar's name goes to it, not to the button. In its first 200 ms
// such a click is swallowed; later it closes the popup, without the reopen guard of a toggle.
TEST_F (PresetPopupTest, ClickOnTheNameWhileOpen)
{
    build (3, 1);
    auto& name = controller->getBar()->getDisplayButton();

    // A call-out also closes itself whenever the process loses the foreground, which other test
    // processes on the same display can take at any moment: a run that lost it is tried again.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        editor.toFront (true);

        if (!browsertest::waitUntil ([] { return juce::Process::isForegroundProcess(); }))
            continue;

        // An abandoned attempt may have opened and closed popups, so the counts start again with
        // each one.
        opened = closed = 0;
        ui.advance (300);
        ASSERT_NE (open(), nullptr);

        browsertest::click (name);
        settle();
        // Only noted here and checked later, because losing the foreground could also have closed
        // the call-out and would make the result worthless.
        const bool swallowed = controller->getPopupCallOut() != nullptr;

        vortane::uitest::dispatchFor (220);
        const bool stillOpen = controller->getPopupCallOut() != nullptr;
        browsertest::click (name);
        waitForClose();

        // If the popup had already gone before the second click, that click went to the button and
        // not to the call-out, so the attempt proves nothing. Whatever is open now is closed
        // before the next try.
        if (!juce::Process::isForegroundProcess() || !stillOpen)
        {
            controller->closePopup();
            waitForClose();
            continue;
        }

        EXPECT_TRUE (swallowed) << "swallowed in the first 200 ms";
        EXPECT_EQ (controller->getPopupCallOut(), nullptr);
        EXPECT_EQ (opened, 1) << "the click did not reach the button";
        EXPECT_EQ (closed, 1);
        // No ui.advance() comes before this on purpose: after a toggle close, opening at once
        // would be refused.
        EXPECT_NE (open(), nullptr) << "no reopen guard";
        return;
    }

    GTEST_SKIP() << "the process never kept the foreground long enough";
}

TEST_F (PresetPopupTest, CurrentPresetIsTickedSelectedAndSecondLine)
{
    build (30, 0);
    controller->setCurrentPreset ("factory/preset 20", false); // another spelling of a listed id
    auto* p = open();
    ASSERT_NE (p, nullptr);

    const int current = rowOf ("Preset 20");
    // In row 1 the expected scroll position would be 0, the same as in a list that never scrolled.
    ASSERT_GT (current, 1);
    EXPECT_TRUE (p->getVisibleRows()[(size_t) current].isCurrent);
    EXPECT_EQ (p->getList().getSelectedRow(), current);
    // The row before the current one is at the top of the view, which puts the current one on the
    // second line; row 10, for example, gives 9 x 28 = 252.
    EXPECT_EQ (p->getList().getViewport()->getViewPositionY(), (current - 1) * 28);

    juce::Image image (juce::Image::ARGB, 440, 28, true);
    {
        juce::Graphics g (image);
        p->paintListBoxItem (current, g, 440, 28, true);
    }
    EXPECT_TRUE (
        vortane::uitest::coloursNear (vortane::uitest::pixelAt (image, 200, 3), juce::Colour (0xFF1C1C1Cu), 1));
    EXPECT_GT (vortane::uitest::maxBrightness (image, {12, 6, 12, 16}), 200) << "the tick";

    // Return right away loads it again and closes the popup.
    pressKey (p->getList(), juce::KeyPress (juce::KeyPress::returnKey));
    // One entry only: setCurrentPreset() by itself loads nothing, and Return loads the id from the
    // list, not the spelling that was set.
    EXPECT_EQ (provider.loads, juce::StringArray ("Factory/Preset 20")) << "the listed spelling";
    waitForClose();
    EXPECT_EQ (controller->getPopupCallOut(), nullptr);
    EXPECT_EQ (closed, 1) << "the watch noticed the box had gone";
    EXPECT_FALSE (presetPopupOpen.load());
}

TEST_F (PresetPopupTest, KeysMoveSelectAndClose)
{
    build (3, 2);
    auto* p = open();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getList().getSelectedRow(), 1) << "Default, under the Factory header";

    pressKey (p->getList(), juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (p->getList().getSelectedRow(), 2);
    pressKey (p->getList(), juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_EQ (provider.loads, juce::StringArray ("Factory/Preset 1"));
    waitForClose();
    EXPECT_EQ (controller->getPopupCallOut(), nullptr);

    for (auto mods : {juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::shiftModifier)})
    {
        ui.advance (300);
        p = open();
        ASSERT_NE (p, nullptr);
        vortane::uitest::dispatchFor (220); // past the call-out's first 200 ms
        // The popup could have closed and been deleted during the wait, so the earlier pointer is
        // not used again.
        p = popup();
        ASSERT_NE (p, nullptr) << "the popup stays open until Escape";
        pressKey (p->getList(), juce::KeyPress (juce::KeyPress::escapeKey, mods, 0));
        waitForClose();
        EXPECT_EQ (controller->getPopupCallOut(), nullptr) << "Escape closes, modifiers or not";
    }

    // The one load is from the space key; closing with Escape loads nothing.
    EXPECT_EQ (provider.loads.size(), 1);
}

TEST_F (PresetPopupTest, ClickingAPresetRowLoadsItAndHoverLightsRows)
{
    build (3, 2);
    auto* p = open();
    ASSERT_NE (p, nullptr);
    settle();

    const int row = rowOf ("Mine 2");
    auto& list = p->getList();
    // The middle of the row. The 10 rows fit without scrolling, so Mine 2 in row 6 is at y = 6 x
    // 28 + 14 = 182.
    const juce::Point<int> at (100, row * 28 + 14);
    browsertest::peerMove (list, at);
    EXPECT_EQ (list.getHoveredRow(), row);

    juce::Image image (juce::Image::ARGB, 440, 28, true);
    {
        juce::Graphics g (image);
        // Painted as not selected, so the lit colour can only come from hovering. On the
        // transparent image the pixel keeps the colour's alpha of 217.
        p->paintListBoxItem (row, g, 440, 28, false);
    }
    EXPECT_TRUE (vortane::uitest::coloursNear (vortane::uitest::pixelAt (image, 200, 3),
                                               juce::Colour (0xFF8E8E8Eu).withAlpha ((juce::uint8) 217), 2));

    browsertest::click (list, at);
    EXPECT_EQ (provider.loads, juce::StringArray ("User/Mine 2"));
    EXPECT_EQ (controller->getCurrentId(), "User/Mine 2");
    waitForClose();
    EXPECT_EQ (controller->getPopupCallOut(), nullptr);
}

TEST_F (PresetPopupTest, SaveAndDeleteRows)
{
    build (3, 2);
    auto* p = open();
    ASSERT_NE (p, nullptr);
    const auto& rows = p->getVisibleRows();
    EXPECT_EQ (rows[rows.size() - 3].kind, Kind::separator);
    EXPECT_EQ (rows[rows.size() - 2].kind, Kind::savePreset);
    EXPECT_EQ (rows[rows.size() - 1].kind, Kind::deleteCurrentPreset);

    // A factory preset is current: the delete row is drawn in the dark row colour and only closes.
    EXPECT_FALSE (p->canDeleteCurrent);
    juce::Image image (juce::Image::ARGB, 440, 28, true);
    {
        juce::Graphics g (image);
        // Painted as selected, and still nothing in the row may be brighter than 40, the text
        // included.
        p->paintListBoxItem (rowOfKind (Kind::deleteCurrentPreset), g, 440, 28, true);
    }
    EXPECT_LT (vortane::uitest::maxBrightness (image, image.getBounds()), 40);

    p->activateRow (rowOfKind (Kind::deleteCurrentPreset));
    waitForClose();
    EXPECT_EQ (controller->getPopupCallOut(), nullptr);
    EXPECT_TRUE (editor.overlays().empty()) << "no delete dialog from the popup";

    ui.advance (300);
    p = open();
    p->activateRow (rowOfKind (Kind::savePreset));
    ASSERT_NE (editor.topDialog<ZelNamePrompt>(), nullptr) << "the prompt opens while the popup goes";
    // triggerClick() only posts a message; the prompt closes while waitForClose() dispatches.
    editor.topDialog<ZelNamePrompt>()->cancelButton.triggerClick();
    waitForClose();

    controller->setCurrentPreset ("User/Mine 1", false);
    ui.advance (300);
    p = open();
    EXPECT_TRUE (p->canDeleteCurrent);
    p->activateRow (rowOfKind (Kind::deleteCurrentPreset));
    auto* confirm = editor.topDialog<ZelConfirm>();
    ASSERT_NE (confirm, nullptr);
    // The question shows the preset's name without its bank.
    EXPECT_EQ (confirm->message, "Are you sure you want to permanently delete\n\"Mine 1\"?");
    confirm->cancelButton.triggerClick();
    waitForClose();
    EXPECT_TRUE (editor.overlays().empty());
}

TEST_F (PresetPopupTest, OptionalActionRowsCallTheirHooks)
{
    build (2, 0);
    int selects = 0, reloads = 0;
    Controller::Callbacks hooks;
    hooks.onSelectUserIRs = [&] { ++selects; };
    hooks.onReloadDefaultIRs = [&] { ++reloads; };
    controller->setCallbacks (hooks);

    auto* p = open();
    ASSERT_NE (p, nullptr);
    const auto& rows = p->getVisibleRows();
    // These rows are there because their hooks are set: in SaveAndDeleteRows, without the hooks,
    // the delete row is the last.
    ASSERT_EQ (rows.back().kind, Kind::reloadDefaultIRs);
    EXPECT_EQ (rows[rows.size() - 2].kind, Kind::selectUserIRs);

    p->activateRow ((int) rows.size() - 2);
    EXPECT_EQ (selects, 1);
    waitForClose();

    ui.advance (300);
    p = open();
    // The rows are read from the new popup, as the reference above belonged to the one that
    // closed.
    p->activateRow ((int) p->getVisibleRows().size() - 1);
    EXPECT_EQ (reloads, 1);
    waitForClose();
    EXPECT_EQ (controller->getPopupCallOut(), nullptr);
}

TEST_F (PresetPopupTest, WarningLineTakesAtMostHalf)
{
    shippedPresetInstallFailed.store (true);
    build (3, 0);
    auto* p = open();
    ASSERT_NE (p, nullptr);
    auto& label = p->getInstallFailedLabel();
    // The height without the 4 pixel margins at top and bottom.
    const int inner = p->getHeight() - 8;

    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getText(), "Some factory presets couldn't be updated. If this continues, contact support.");
    EXPECT_EQ (label.getY(), 4);
    EXPECT_LE (label.getHeight(), inner / 2);
    EXPECT_GT (label.getHeight(), 0);
    EXPECT_EQ (p->getList().getY(), 4 + label.getHeight());
    EXPECT_EQ (p->getList().getBottom(), p->getHeight() - 4) << "the popup does not grow; the list shrinks";

    shippedPresetInstallFailed.store (false);
    // The flag is read at each layout, so a plain resized() is enough to hide the label and give
    // its space back to the list.
    p->resized();
    EXPECT_FALSE (label.isVisible());
    EXPECT_EQ (p->getList().getBounds(), p->getLocalBounds().reduced (4));
}

TEST_F (PresetPopupTest, ControllerGoingWhileOpenLeavesNothingBehind)
{
    build (3, 1);
    ASSERT_NE (open(), nullptr);
    controller.reset();
    // Destroying the controller does not delete the popup at once, so the editor's children are
    // checked only after the flag has dropped.
    EXPECT_TRUE (browsertest::waitUntil ([] { return !presetPopupOpen.load(); }));

    for (auto* child : editor.getChildren())
        EXPECT_EQ (dynamic_cast<juce::CallOutBox*> (child), nullptr);
}

// The open popup under its bar, for a person to look at (VORTANE_SNAPSHOT_DIR=... to write it).
TEST_F (PresetPopupTest, Snapshot)
{
    build (12, 3);
    makeFile ("Vor/HEAVY 2.zel");
    makeFile ("Vor/HEAVY 10.zel");
    makeFile ("User/Default.zel");
    controller->setCurrentPreset ("Factory/Preset 3", true);
    ASSERT_NE (open(), nullptr);
    auto* box = controller->getPopupCallOut();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (box, false); // as at the end of the fade-in
    // Cancelling with false leaves the box as faint as the animation had it, so full opacity is
    // set by hand.
    box->setAlpha (1.0f);
    vortane::uitest::dispatchFor (20);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    browsertest::writeSnapshot (image, "preset-popup-open");
    // The first row starts at y = 134 + 4 = 138, so this area lies on the Factory header.
    EXPECT_GT (vortane::uitest::maxBrightness (image, {280, 140, 200, 28}), 200) << "the Factory header is drawn";
}
} // namespace
