/*
 * Exercises the cabinet selector from construction to destruction: stepping through the factory
 * and user lists, the popup menu, and imports that load files in the background. Much of this
 * finishes on the message loop, so tests act, let the loop run with dispatchFor(), and then
 * compare the selector with the processor. A factory choice lives in the index parameter; a user
 * choice lives in the processor's own index for that cab, where 0 means none. Catalogue and
 * chooser overrides outlast a selector and are cleared when the fixture is destroyed.
 */
#include "UI/Pages/CabTestSupport.h"

namespace
{
using namespace vortane::uitest;

class CabSelectorTest : public CabTest
{
protected:
    // Set any catalogue override before calling this, so the names are in place when the selector
    // is built. Passing an id that matches no parameter, such as "noSuchIndex", tests the list by
    // itself; the default id ties the selection to "cab1Index".
    CabSelector& make (const char* parameterId = "cab1Index", juce::Rectangle<int> bounds = { 48, 536, 384, 40 })
    {
        selector = std::make_unique<CabSelector> (*processor, parameterId, "cab1On", "CAB 1");
        top.setSize (992, 720);
        top.addAndMakeVisible (*selector);
        selector->setBounds (bounds);
        dispatchFor (5); // the box's first selection reaches the parameter asynchronously
        return *selector;
    }

    // triggerClick() only posts the click, so without the loop turn a check would still see the
    // old selection.
    void click (juce::Button& b) { b.triggerClick(), dispatchFor (5); }

    juce::Component top;
    std::unique_ptr<CabSelector> selector;
};

juce::StringArray namesOf (int n)
{
    juce::StringArray names;

    for (int i = 1; i <= n; ++i)
        names.add ("Cab " + juce::String (i));

    return names;
}

TEST_F (CabSelectorTest, FactoryCatalogueSizesAndWrapAround)
{
    // An empty catalogue still yields one item with a fallback name, which is why items can exceed
    // entries.
    const struct
    {
        int entries, items;
        const char* firstName;
    } cases[] = { { 0, 1, "Zel Cab 1" }, { 1, 1, "Cab 1" }, { 2, 2, "Cab 1" }, { 25, 25, "Cab 1" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entries);
        setFactoryCabNamesForTesting (namesOf (c.entries));
        auto& s = make ("noSuchIndex"); // the catalogue alone decides: no parameter range gets in the way

        EXPECT_EQ (s.getBox().getNumItems(), c.items);
        EXPECT_EQ (s.getFactoryCount(), c.items);
        EXPECT_EQ (s.getBox().getItemText (0), c.firstName);
        EXPECT_EQ (s.getSelectedIndex(), 1);

        click (s.getPrevButton());
        EXPECT_EQ (s.getSelectedIndex(), c.items); // 1 steps back to the last
        click (s.getNextButton());
        EXPECT_EQ (s.getSelectedIndex(), 1);       // the last steps on to 1
        click (s.getNextButton());
        // With 25 items the path is 1, 25, 1, 2; with a single item each step lands on 1 again.
        EXPECT_EQ (s.getSelectedIndex(), juce::jmin (2, c.items));
        // Assigning a new selector in make() would free the old one only after the new one was
        // built, so the two would briefly exist together.
        selector.reset();
    }
}

TEST_F (CabSelectorTest, AnEntryWithoutANameKeepsEveryLaterNumberInPlace)
{
    setFactoryCabNamesForTesting (juce::StringArray ({ "First", "", "Third" }));
    auto& s = make ("noSuchIndex");
    ASSERT_EQ (s.getBox().getNumItems(), 3);
    // Item positions count from 0 and ids from 1. The blank second entry gets a name made from its
    // number instead of being dropped, so "Third" keeps id 3 and a stored index still means the
    // same cabinet.
    EXPECT_EQ (s.getBox().getItemText (1), "Zel Cab 2");
    EXPECT_EQ (s.getBox().getItemId (2), 3);
}

TEST_F (CabSelectorTest, StepsThroughTheFactoryParameterAndTheUserBank)
{
    auto& s = make();
    EXPECT_EQ (s.getSourceMode(), CabSelector::factoryMode);
    EXPECT_EQ (juce::roundToInt (value ("cab1Index")), 1);

    click (s.getPrevButton());
    EXPECT_EQ (juce::roundToInt (value ("cab1Index")), s.getFactoryCount());
    click (s.getNextButton());
    EXPECT_EQ (juce::roundToInt (value ("cab1Index")), 1);

    publishBank ({ "Alpha", "Beta", "Gamma" });
    s.selectUserIr (3);
    EXPECT_EQ (s.getSourceMode(), CabSelector::userMode);
    EXPECT_EQ (s.getShownText(), "User: Gamma");
    EXPECT_EQ (processor->getCabUserIRIndex (1), 3);
    EXPECT_EQ (juce::roundToInt (value ("cab1Index")), 1); // a user choice is not a parameter

    // The arrows now walk the user list: from 3 of 3 on to 1, then back to 3.
    click (s.getNextButton());
    EXPECT_EQ (s.getSelectedIndex(), 1);
    click (s.getPrevButton());
    EXPECT_EQ (s.getSelectedIndex(), 3);
    EXPECT_EQ (processor->getCabUserIRIndex (1), 3);

    // An index past the list (the bank was replaced meanwhile) reads as "User cabs".
    s.selectUserIr (9);
    EXPECT_EQ (s.getShownText(), "User cabs");

    // One user entry: both arrows stay on it and send it again.
    publishBank ({ "Only" });
    s.selectUserIr (1);
    click (s.getNextButton());
    click (s.getPrevButton());
    EXPECT_EQ (s.getSelectedIndex(), 1);
    EXPECT_EQ (processor->getCabUserIRIndex (1), 1);
}

TEST_F (CabSelectorTest, ReloadFactoryIRsGivesTheParameterOne)
{
    auto& s = make();
    set ("cab1Index", 5.0f);
    dispatchFor (5);
    EXPECT_EQ (s.getSelectedIndex(), 5);

    publishBank ({ "Alpha" });
    s.selectUserIr (1);
    // The parameter has kept 5 while the user entry was selected. Going back to the factory list
    // does not return to that entry: it selects 1 and writes it to the parameter.
    s.setSourceMode (CabSelector::factoryMode);
    dispatchFor (5);

    EXPECT_EQ (s.getSourceMode(), CabSelector::factoryMode);
    EXPECT_EQ (s.getSelectedIndex(), 1);
    EXPECT_EQ (juce::roundToInt (value ("cab1Index")), 1);
    EXPECT_EQ (processor->getCabUserIRIndex (1), 0);

    // User mode with an empty bank falls back to the factory list.
    publishBank ({});
    s.setSourceMode (CabSelector::userMode);
    EXPECT_EQ (s.getSourceMode(), CabSelector::factoryMode);
}

TEST_F (CabSelectorTest, StartsFromWhatTheProcessorPlays)
{
    publishBank ({ "Alpha", "Beta" });
    processor->selectCabUserIr (2, 2);
    // Built directly, with no loop turn afterwards, so the checks prove that the constructor
    // itself takes over the processor's user choice.
    selector = std::make_unique<CabSelector> (*processor, "cab2Index", "cab2On", "CAB 2");
    EXPECT_EQ (selector->getSourceMode(), CabSelector::userMode);
    EXPECT_EQ (selector->getSelectedIndex(), 2);
    EXPECT_EQ (selector->getShownText(), "User: Beta");
}

TEST (CabSelectorText, CollapseWhitespace)
{
    EXPECT_EQ (collapseWhitespace ("User: a  b\tc "), "User: a b c");
    // The escaped bytes are two no-break spaces in UTF-8; they too collapse into one ordinary
    // space.
    EXPECT_EQ (collapseWhitespace (juce::String::fromUTF8 ("x\xc2\xa0\xc2\xa0y")), "x y");
    EXPECT_EQ (collapseWhitespace (""), "");
}

TEST_F (CabSelectorTest, PopupRowsSizeAndPlace)
{
    top.addToDesktop (0); // a call-out that is not showing is cancelled at once
    top.setVisible (true);
    setFactoryCabNamesForTesting (namesOf (25));
    auto& s = make ("noSuchIndex");
    s.showCabMenu();
    dispatchFor (10);

    auto* box = zelvox::presets::getTrackedCallout().getComponent();
    ASSERT_NE (box, nullptr);
    auto* popup = dynamic_cast<zelvox::presets::SharedMenuPopup*> (box->getChildComponent (0));
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getWidth(), 320);
    EXPECT_EQ (popup->getHeight(), 428);
    EXPECT_EQ (popup->getNumRows(), 28);
    EXPECT_TRUE (s.isMenuOpen());

    // A second click while it is open only flashes.
    s.showCabMenu();
    EXPECT_EQ (zelvox::presets::getTrackedCallout().getComponent(), box);

    zelvox::presets::dismissTrackedCallout();
    // The call-out closes on the message loop, so the menu counts as closed only after this.
    dispatchFor (10);
    EXPECT_FALSE (s.isMenuOpen());
}

TEST (CabSelectorPopup, AreaAndScrollRow)
{
    // The box's centre at x 200 of a 992-pixel editor: 22 px right; at x 750: 24 px left.
    EXPECT_EQ (CabSelector::popupAreaFor ({ 40, 536, 320, 40 }, 992), juce::Rectangle<int> (62, 536, 320, 40));
    EXPECT_EQ (CabSelector::popupAreaFor ({ 590, 536, 320, 40 }, 992), juce::Rectangle<int> (566, 536, 320, 40));

    EXPECT_EQ (CabSelector::popupScrollRow (false, 12, 12, 25), 13); // entry 11 visible
    EXPECT_EQ (CabSelector::popupScrollRow (false, 10, 10, 25), 0);  // unscrolled
    EXPECT_EQ (CabSelector::popupScrollRow (true, 1, 0, 25), 3);
    EXPECT_EQ (CabSelector::popupScrollRow (true, 5, 0, 25), 6);
}

TEST_F (CabSelectorTest, HostMovesTheIndexWhileAUserIrPlays)
{
    auto& s = make();
    publishBank ({ "Alpha", "Beta" });
    s.selectUserIr (2);

    // The host works with normalised values, hence the conversion of entry 4, which is item 3
    // counted from 0. Only the shown text follows the host; the mode, the selection and the
    // processor stay with user entry 2.
    automateFromHost (param ("cab1Index"), param ("cab1Index").convertTo0to1 (4.0f));
    EXPECT_EQ (s.getShownText(), s.getBox().getItemText (3));
    EXPECT_EQ (s.getSourceMode(), CabSelector::userMode);
    EXPECT_EQ (s.getSelectedIndex(), 2);
    EXPECT_EQ (processor->getCabUserIRIndex (1), 2);
}

TEST_F (CabSelectorTest, ClickFlashLastsThreeHundredFiftyMilliseconds)
{
    auto& s = make();
    s.flashClick();
    EXPECT_TRUE (s.isFlashActive (ui.nowMs + 349));
    EXPECT_FALSE (s.isFlashActive (ui.nowMs + 350));
}

//==============================================================================
TEST_F (CabSelectorTest, ImportFromAChosenFileSelectsIt)
{
    auto& s = make();
    addWav ("b.wav");
    addWav ("A.wav");
    const auto chosen = addWav ("c.wav");

    // Stands in for the file dialog. The file is captured by value because the override stays set
    // until the fixture is destroyed, after this test's locals are gone.
    CabSelector::setChooserForTesting ([chosen] (CabSelector& sel) { sel.importChosenFiles ({ chosen }); });
    s.chooseUserIrs();
    ASSERT_TRUE (waitForImport (s));

    // Choosing one file loads its whole folder, sorted by name, and then selects the chosen one:
    // "c" is third of three.
    EXPECT_EQ (processor->getUserIRNames(), juce::StringArray ({ "A", "b", "c" }));
    EXPECT_EQ (s.getSourceMode(), CabSelector::userMode);
    EXPECT_EQ (s.getSelectedIndex(), 3);
    EXPECT_EQ (s.getShownText(), "User: c");
    EXPECT_EQ (processor->getCabUserIRIndex (1), 3);
    EXPECT_EQ (heldImportWorkers(), 0u); // the finished thread was joined, not kept
}

TEST_F (CabSelectorTest, ASecondImportCancelsTheFirst)
{
    auto& s = make();
    auto first = folder.getChildFile ("first");
    auto second = folder.getChildFile ("second");
    first.createDirectory();
    second.createDirectory();

    // Forty one-second files give the first import enough work to be still busy when the second
    // starts.
    for (int i = 0; i < 40; ++i)
        vortane::irfixtures::writeFile (first, "f" + juce::String (i) + ".wav",
                                        vortane::irfixtures::makeWav ({ 1, 48000.0, 48000 }));

    vortane::irfixtures::writeFile (second, "only.wav", vortane::irfixtures::makeWav ({}));

    s.importChosenFiles ({ first });
    s.importChosenFiles ({ second });
    ASSERT_TRUE (waitForImport (s));
    // Leaves time for the cancelled worker to end and for a late result to arrive; if one were
    // accepted, the names would be those of the first folder.
    dispatchFor (50);

    EXPECT_EQ (processor->getUserIRNames(), juce::StringArray ({ "only" }));
    EXPECT_EQ (heldImportWorkers(), 0u); // the cancelled thread was joined once it had finished too
}

TEST_F (CabSelectorTest, DestroyedWhileLoadingChangesNothing)
{
    auto& s = make();

    for (int i = 0; i < 20; ++i)
        addWav ("f" + juce::String (i) + ".wav", { 1, 48000.0, 48000 });

    s.importChosenFiles ({ folder });
    // The selector goes before the loop has run, so a result that arrives during the wait below
    // has no selector to deliver to and must not reach the bank.
    selector.reset();
    dispatchFor (100);

    EXPECT_TRUE (processor->getUserIRNames().isEmpty());
    // This must come last, as the fixture has no processor afterwards. It also ends the worker
    // before the fixture deletes the folder being read.
    processor.reset(); // joins the worker it was handed
}

TEST_F (CabSelectorTest, CancelledChooserDoesNothing)
{
    auto& s = make();
    // An empty list is what a cancelled dialog hands over. The checks follow without a loop turn,
    // so even an import that started and ended quickly would be noticed.
    s.importChosenFiles ({});
    EXPECT_FALSE (s.isImportRunning());
    EXPECT_EQ (s.getSourceMode(), CabSelector::factoryMode);
}
} // namespace
