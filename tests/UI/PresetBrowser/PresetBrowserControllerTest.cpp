/*
 * Checks how the preset Controller steps, loads, rescans and words the bar, without a window. A
 * provider over a temporary folder supplies the presets, while a fake view and fake dialogs record
 * what the Controller shows. Tests write the files, build the Controller, set a current id and
 * act, then compare provider.loads, the recorded view and dialog state and the Controller's own id
 * and modified flag. The records add up over a test, so loops over cases clear the ones they
 * compare afresh.
 */
#include "UI/PresetBrowser/PresetBrowserTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace zelvox::presets;
using browsertest::FakeDialogs;
using browsertest::FakeView;
using browsertest::makeTree;
using browsertest::TreeProvider;
using presettest::TempFolder;

// Joins folder and name where the bar has to show both. It goes through fromUTF8 because
// juce::String expects plain ASCII from a bare char literal.
const juce::String bullet = juce::String::fromUTF8 (" \xe2\x80\xa2 ");

/** A controller over a small preset tree, its bar and dialogs faked. */
class PresetBrowserControllerTest : public ::testing::Test
{
protected:
    // Writes the files first, since the Controller lists them while being constructed. On a second
    // call the new Controller is built before the old one is destroyed, and both use the same
    // provider, view and dialogs.
    void makeController (std::initializer_list<const char*> files)
    {
        makeTree (root.get(), files);
        controller = std::make_unique<Controller> (provider, view, dialogs);
    }

    // The Controller is built over provider, view and dialogs, so it is declared last and
    // destroyed first.
    TempFolder root;
    TreeProvider provider{root.get()};
    FakeView view;
    FakeDialogs dialogs;
    std::unique_ptr<Controller> controller;
};

// The flat list has this same order: Default is index 0, Solo 1 and Mine 2.
const std::initializer_list<const char*> threePresets{"Factory/Default.zel", "Factory/Solo.zel", "User/Mine.zel"};

struct StepCase
{
    const char* why;
    // An initializer_list does not own its strings, so a StepCase must not outlive the table it is
    // written in.
    std::initializer_list<const char*> files;
    const char* current;
    int direction;
    // Both the one id the provider must be asked for and the current id afterwards.
    const char* loaded;
};

// Next and previous wrap around one flat list and find the current entry ignoring case.
TEST_F (PresetBrowserControllerTest, StepTable)
{
    // With three entries, next from index 2 gives 0 and previous from 0 gives 2. An id that is not
    // listed steps as if it were at index 0: next gives index 1, Factory/Solo, and previous wraps
    // to index 2, User/Mine. With a single entry each step lands on that entry and still loads it.
    const StepCase cases[] = {
        {"next from the first", threePresets, "Factory/Default", +1, "Factory/Solo"},
        {"previous from the first wraps to the last", threePresets, "Factory/Default", -1, "User/Mine"},
        {"next from the last wraps to the first", threePresets, "User/Mine", +1, "Factory/Default"},
        {"previous from the last", threePresets, "User/Mine", -1, "Factory/Solo"},
        {"current in another case, next", threePresets, "user/MINE", +1, "Factory/Default"},
        {"current in another case, previous", threePresets, "user/MINE", -1, "Factory/Solo"},
        {"current not listed: next takes the second", threePresets, "User/Gone", +1, "Factory/Solo"},
        {"current not listed: previous takes the last", threePresets, "User/Gone", -1, "User/Mine"},
        {"one entry: next reloads it", {"Factory/Default.zel"}, "Factory/Default", +1, "Factory/Default"},
        {"one entry: previous reloads it", {"Factory/Default.zel"}, "Factory/Default", -1, "Factory/Default"},
        {"one entry, current not listed: next", {"User/Only.zel"}, "User/Gone", +1, "User/Only"},
        {"one entry, current not listed: previous", {"User/Only.zel"}, "User/Gone", -1, "User/Only"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        // The folder and the provider are shared by all cases, so files and recorded loads of the
        // previous case have to go before the next Controller lists the folder.
        root.get().deleteRecursively();
        root.get().createDirectory();
        provider.loads.clear();
        makeController (c.files);
        // Starts out modified, so the last check shows that the load cleared the marker.
        controller->setCurrentPreset (c.current, true);

        c.direction > 0 ? controller->selectNextPreset() : controller->selectPreviousPreset();

        EXPECT_EQ (provider.loads, juce::StringArray (c.loaded));
        EXPECT_EQ (controller->getCurrentId(), c.loaded);
        EXPECT_FALSE (controller->isModified());
    }
}

TEST_F (PresetBrowserControllerTest, LoadSelectsNamesFlashesAndCallsTheHooksInOrder)
{
    makeController (threePresets);
    controller->setCurrentPreset ("Factory/Default", true);

    juce::StringArray events;
    Controller::Callbacks hooks;
    // The hooks note the state they find: a load count of 0 proves the first runs ahead of the
    // provider, and the name and flash count prove the second runs after the view was updated.
    hooks.onBeforeLoad = [&] (const juce::String& id)
    { events.add ("before " + id + " loads=" + juce::String (provider.loads.size())); };
    hooks.onAfterLoad = [&] (const juce::String& id)
    { events.add ("after " + id + " shown=" + view.text + " flashes=" + juce::String (view.flashes)); };
    controller->setCallbacks (hooks);

    // The spaces around the id are trimmed before use: the hooks and the current id get
    // "User/Mine".
    controller->loadPresetById ("  User/Mine ");

    EXPECT_EQ (events, juce::StringArray ({"before User/Mine loads=0", "after User/Mine shown=Mine flashes=1"}));
    EXPECT_EQ (controller->getCurrentId(), "User/Mine");
    EXPECT_FALSE (controller->isModified());
    EXPECT_EQ (view.tooltip, "User/Mine");
    EXPECT_TRUE (dialogs.shown.empty());
}

// A failed load keeps what the bar showed, reports it, and does not flash.
TEST_F (PresetBrowserControllerTest, FailedLoadKeepsNameAndMarkerAndSaysSo)
{
    makeController (threePresets);
    controller->setCurrentPreset ("Factory/Solo", true);

    int before = 0, after = 0;
    Controller::Callbacks hooks;
    hooks.onBeforeLoad = [&] (const juce::String&) { ++before; };
    hooks.onAfterLoad = [&] (const juce::String&) { ++after; };
    controller->setCallbacks (hooks);

    provider.failingLoads.insert ("User/Mine");

    // The first file exists but its load fails, so the hook runs once. The second has no file. The
    // third would resolve on disk to the existing User/Mine.zel, yet is treated like a missing
    // one: no hook call and no provider call.
    const std::pair<const char*, int> cases[] = {{"User/Mine", 1}, {"User/Missing", 0}, {"Factory/../User/Mine", 0}};

    for (const auto& [id, beforeCalls] : cases)
    {
        SCOPED_TRACE (id);
        // Only these two start afresh for each case. The after count, the flashes and
        // provider.loads run on, so their checks cover the earlier cases too.
        before = 0;
        dialogs.shown.clear();

        controller->loadPresetById (id);

        EXPECT_EQ (before, beforeCalls) << "onBeforeLoad runs for an existing file only, also when its load fails";
        EXPECT_EQ (after, 0);
        ASSERT_EQ (dialogs.shown.size(), 1u);
        EXPECT_EQ (dialogs.last().kind, "message");
        EXPECT_EQ (dialogs.last().title, "Preset not loaded");
        EXPECT_EQ (dialogs.last().message, "We couldn't load this preset. Please try again.");
        EXPECT_EQ (dialogs.last().confirmText, "OK");
        EXPECT_EQ (controller->getCurrentId(), "Factory/Solo");
        EXPECT_TRUE (controller->isModified());
        EXPECT_EQ (view.text, "Solo *");
        EXPECT_EQ (view.flashes, 0);
    }

    EXPECT_EQ (provider.loads, juce::StringArray ("User/Mine")) << "a missing file is never handed to the provider";
}

TEST_F (PresetBrowserControllerTest, EmptyIdAndEmptyListDoNothing)
{
    makeController (threePresets);
    // A blank id is dropped silently, unlike an id without a file, which brings up a message.
    controller->loadPresetById ("   ");
    controller->loadPresetById ({});

    EXPECT_TRUE (provider.loads.isEmpty());
    EXPECT_TRUE (dialogs.shown.empty());
    EXPECT_EQ (controller->getCurrentId(), "Factory/Default");
}

// The rescan once cleared the marker and swapped the current id behind the processor's back.
TEST_F (PresetBrowserControllerTest, BarShowsWhatTheProcessorHoldsAcrossRescans)
{
    makeController (threePresets);
    controller->setCurrentPreset ("User/Mine", true);
    // Removes the current preset's file behind the Controller's back, so the rescan no longer
    // finds it, yet id, marker and tooltip must stay.
    ASSERT_TRUE ((root / "User/Mine.zel").deleteFile());

    controller->refreshPresetList();

    EXPECT_EQ (controller->getCurrentId(), "User/Mine");
    EXPECT_TRUE (controller->isModified());
    EXPECT_EQ (view.text, "Mine *");
    EXPECT_EQ (view.tooltip, "User/Mine");
    EXPECT_TRUE (provider.loads.isEmpty()) << "a rescan loads nothing";

    for (const auto& row : controller->buildPopupRows())
        EXPECT_FALSE (row.isCurrent) << row.label << ": the popup ticks only what the bar shows";

    controller->setCurrentPreset (" Factory/Solo ", false);
    EXPECT_EQ (view.text, "Solo");
    EXPECT_EQ (view.tooltip, "Factory/Solo");
}

TEST_F (PresetBrowserControllerTest, BarTextTable)
{
    // Default occurs twice, and lead and LEAD count as the same name because case is ignored. Only
    // such shared names get their folder in front; Solo is unique and stands alone.
    makeController ({"Factory/Default.zel", "User/Default.zel", "User/lead.zel", "Vor/LEAD.zel", "User/Solo.zel"});

    // An id without a folder follows the same rule: "Default" is shared, so it is shown under
    // User, while "Elsewhere" matches nothing and is shown as it is.
    const std::tuple<const char*, bool, juce::String> cases[] = {
        {"Factory/Default", false, "Factory" + bullet + "Default"},
        {"User/Default", true, "User" + bullet + "Default *"},
        {"Vor/LEAD", false, "Vor" + bullet + "LEAD"},
        {"User/Solo", true, "Solo *"},
        {"Default", false, "User" + bullet + "Default"},
        {"Elsewhere", false, "Elsewhere"},
    };

    for (const auto& [id, isModified, shown] : cases)
    {
        SCOPED_TRACE (id);
        controller->setCurrentPreset (id, isModified);
        EXPECT_EQ (view.text, shown);
        EXPECT_EQ (view.tooltip, id) << "the tooltip is the full id, without the marker";
    }
}

TEST_F (PresetBrowserControllerTest, FlashHookReplacesTheBuiltInFlash)
{
    makeController (threePresets);
    juce::Component bar;
    juce::Component* flashed = nullptr;

    Controller::Callbacks hooks;
    hooks.onFlash = [&] (juce::Component& c) { flashed = &c; };
    controller->setCallbacks (hooks);

    // view.bar is not set yet, so the load falls back to the view's own flash even though the hook
    // is installed.
    controller->loadPresetById ("User/Mine");
    EXPECT_EQ (view.flashes, 1) << "without a bar component the hook has nothing to flash";

    view.bar = &bar;
    controller->loadPresetById ("Factory/Solo");
    EXPECT_EQ (flashed, &bar);
    // Still 1 from the first load: once there is a bar component, the hook runs instead of the
    // view's flash and not in addition to it.
    EXPECT_EQ (view.flashes, 1);
}

TEST_F (PresetBrowserControllerTest, ConstructionListsAndShowsTheDefault)
{
    // Even with no files on disk the list holds one entry and Factory/Default is current. It is
    // only shown: construction asks the provider for no load.
    makeController ({});

    EXPECT_EQ (controller->getCurrentId(), "Factory/Default");
    EXPECT_EQ (view.text, "Default");
    EXPECT_EQ (view.tooltip, "Factory/Default");
    ASSERT_EQ (controller->getNavigation().size(), 1u);
    EXPECT_EQ (controller->getLooseEntries().size(), 1u);
    EXPECT_TRUE (provider.loads.isEmpty());
}
} // namespace
