/*
 * Takes saving, overwriting and deleting through the controller with a real processor and
 * provider, on a temporary home folder. The dialogs are fakes that record what was asked; a test
 * presses a button by calling confirm or cancel on the recorded entry. Results are then checked on
 * disk, in the controller's current id and, in some tests, in the processor and the view. A change
 * in the processor does not reach the controller by itself here, so followProcessor() has to be
 * called before its modified marker is checked.
 */
#include "UI/PresetBrowser/PresetBrowserTestSupport.h"

#include "PluginProcessor.h"

namespace
{
using namespace zelvox::presets;
using browsertest::FakeDialogs;
using browsertest::FakeView;
using presettest::contentsOf;
using presettest::FreshHome;
using presettest::RefusingFileSystem;

/** The real provider over a processor, on a temporary home holding the shipped presets. */
class PresetSaveAndDeleteTest : public ::testing::Test
{
protected:
    // The controller is already built when the shipped presets are installed, so its list has to
    // be refreshed afterwards.
    PresetSaveAndDeleteTest()
    {
        presettest::installShipped (home.root());
        provider.afterLoad = [this] { ++loads; };
        controller.refreshPresetList();
    }

    juce::File file (const juce::String& path) const { return home.root().getChildFile (path); }

    /** What the editor does whenever the processor's preset or its marker changes. */
    void followProcessor()
    {
        controller.setCurrentPreset (processor.getCurrentPresetPath(), processor.isPresetModified());
    }

    void setGain (float value)
    {
        auto* p = processor.getValueTreeState().getParameter ("inputGain");
        // The host side of a parameter works in 0 to 1, so the value is converted from the
        // parameter's own range first.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // The name must be one that cleaning leaves unchanged, because the file is looked up under it,
    // and one not yet taken, or the controller would only ask about overwriting. The recorded
    // dialogs are cleared so that a test's counts start at zero.
    void save (const juce::String& name)
    {
        controller.saveWithName (name);
        ASSERT_TRUE (file ("User/" + name + ".zel").existsAsFile());
        dialogs.shown.clear();
    }

    // Looks at the newest dialog only. Leaving out cancelText expects a message box with a single
    // button.
    void expectDialog (const juce::String& kind, const juce::String& title, const juce::String& message,
                       const juce::String& confirmText, const juce::String& cancelText = {})
    {
        const auto shown = dialogs.last();
        EXPECT_EQ (shown.kind, kind);
        EXPECT_EQ (shown.title, title);
        EXPECT_EQ (shown.message, message);
        EXPECT_EQ (shown.confirmText, confirmText);
        EXPECT_EQ (shown.cancelText, cancelText);
    }

    // Compares the exact spelling, unlike the controller, which ignores case in ids.
    bool listed (const juce::String& id) const
    {
        for (const auto& entry : controller.getNavigation())
            if (entry.id == id)
                return true;

        return false;
    }

    // Members are built in this order and destroyed in reverse: the temporary home stands before
    // the processor and provider are made and outlasts them, and the controller, which takes the
    // provider, view and dialogs, comes after all three.
    FreshHome home;
    VortaneAudioProcessor processor;
    RefusingFileSystem fileSystem;
    ProcessorPresetProvider provider{processor, nullptr, fileSystem};
    FakeView view;
    FakeDialogs dialogs;
    Controller controller{provider, view, dialogs};
    int loads = 0;
};

TEST_F (PresetSaveAndDeleteTest, SaveCreatesTheUserPresetAndSelectsIt)
{
    controller.beginSave();
    ASSERT_EQ (dialogs.shown.size(), 1u);
    expectDialog ("prompt", "Save Preset", "Enter a name for the new preset", "SAVE", "CANCEL");
    EXPECT_EQ (dialogs.last().initialText, "My Preset");

    dialogs.last().confirm ("  Two  Words.ZEL ");

    EXPECT_TRUE (file ("User/Two Words.zel").existsAsFile());
    EXPECT_GT (file ("User/Two Words.zel").getSize(), 0);
    EXPECT_EQ (controller.getCurrentId(), "User/Two Words");
    EXPECT_FALSE (controller.isModified());
    EXPECT_EQ (processor.getCurrentPresetPath(), "User/Two Words");
    EXPECT_EQ (view.text, "Two Words");
    EXPECT_EQ (view.flashes, 1);
    EXPECT_EQ (loads, 1) << "the saved preset is loaded once";
    EXPECT_TRUE (listed ("User/Two Words"));
    EXPECT_EQ (dialogs.shown.size(), 1u) << "nothing more is asked or reported";
}

// Linux allows 255 bytes per file name; 64 characters can take 256 before ".zel".
TEST_F (PresetSaveAndDeleteTest, NameOfLongCharactersStillSaves)
{
    juce::String typed;

    for (int i = 0; i < 64; ++i)
        typed += juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8");

    controller.saveWithName (typed);

    EXPECT_TRUE (dialogs.shown.empty()) << dialogs.last().title;
    EXPECT_TRUE (controller.getCurrentId().startsWith ("User/"));
    EXPECT_TRUE (provider.getPresetFile (controller.getCurrentId()).existsAsFile());
    // 64 x 4 = 256 bytes are cut to 50 characters, 200 bytes, and ".zel" adds 4 more.
    EXPECT_LE (provider.getPresetFile (controller.getCurrentId()).getFileName().getNumBytesAsUTF8(), (size_t) 204);
}

TEST_F (PresetSaveAndDeleteTest, ProposedNameTable)
{
    // The factory default in any case, or no current preset, proposes the fixed name. Otherwise it
    // is the part after the bank, or the whole id when there is no bank.
    const std::pair<const char*, const char*> cases[] = {
        {"Factory/Default", "My Preset"},
        {"factory/DEFAULT", "My Preset"},
        {"", "My Preset"},
        {"Factory/Solo", "Solo"},
        {"Vor/HEAVY 1", "HEAVY 1"},
        {"User/Mine", "Mine"},
        {"Loose", "Loose"},
    };

    for (const auto& [current, proposed] : cases)
    {
        SCOPED_TRACE (current);
        controller.setCurrentPreset (current, false);
        controller.beginSave();
        EXPECT_EQ (dialogs.last().initialText, proposed);
    }
}

TEST_F (PresetSaveAndDeleteTest, OverwriteAsksFirstAndCancelLeavesTheFileAlone)
{
    save ("Mine");
    // The gain is changed after the save, so a file written again would differ from the one on
    // disk. That is what tells an overwrite from a file left alone.
    setGain (6.0f);
    const auto before = contentsOf (file ("User/Mine.zel"));

    controller.beginSave();
    dialogs.last().confirm ("Mine");
    ASSERT_EQ (dialogs.shown.size(), 2u);
    expectDialog ("confirm", "Overwrite Preset", "A preset called \"Mine\" already exists. Overwrite it?", "OVERWRITE",
                  "CANCEL");

    dialogs.last().cancel();
    EXPECT_EQ (contentsOf (file ("User/Mine.zel")), before);
    // Still two, the prompt and the question: cancelling does not bring the name prompt back.
    EXPECT_EQ (dialogs.shown.size(), 2u);

    controller.saveWithName ("Mine");
    dialogs.last().confirm();
    EXPECT_NE (contentsOf (file ("User/Mine.zel")), before);
    EXPECT_EQ (controller.getCurrentId(), "User/Mine");
    EXPECT_FALSE (controller.isModified());
}

// Ids compare ignoring case; Linux names do not. A name that differs only in case is the same preset.
TEST_F (PresetSaveAndDeleteTest, NameInAnotherCaseOverwritesThePresetThatIsThere)
{
    save ("Foo");
    setGain (6.0f);
    const auto before = contentsOf (file ("User/Foo.zel"));

    controller.saveWithName ("FOO");
    // The question names the preset as it is spelled on disk, not as it was typed.
    expectDialog ("confirm", "Overwrite Preset", "A preset called \"Foo\" already exists. Overwrite it?", "OVERWRITE",
                  "CANCEL");
    dialogs.last().confirm();

    EXPECT_NE (contentsOf (file ("User/Foo.zel")), before);
    EXPECT_EQ (file ("User").getNumberOfChildFiles (juce::File::findFiles), 1) << "no twin in another case";
    EXPECT_EQ (controller.getCurrentId(), "User/Foo");
}

TEST_F (PresetSaveAndDeleteTest, DeleteAsksThenLoadsTheFactoryDefault)
{
    save ("Gone");
    setGain (6.0f);
    // Gives the controller the modified marker, so the test can show that loading the default
    // after the delete clears it.
    followProcessor();
    ASSERT_TRUE (controller.isModified());

    controller.beginDelete();
    expectDialog ("confirm", "Delete Preset", "Are you sure you want to permanently delete\n\"Gone\"?", "DELETE",
                  "CANCEL");
    dialogs.last().cancel();
    EXPECT_TRUE (file ("User/Gone.zel").existsAsFile());
    EXPECT_EQ (controller.getCurrentId(), "User/Gone");

    controller.beginDelete();
    dialogs.last().confirm();

    EXPECT_FALSE (file ("User/Gone.zel").exists());
    EXPECT_FALSE (listed ("User/Gone"));
    EXPECT_EQ (controller.getCurrentId(), "Factory/Default");
    EXPECT_FALSE (controller.isModified());
    EXPECT_EQ (processor.getCurrentPresetPath(), "Factory/Default");
    EXPECT_EQ (view.text, "Default");
    // Just the two questions: a delete that works reports nothing.
    EXPECT_EQ (dialogs.shown.size(), 2u);
}

// Ids compare ignoring case, Linux file names do not: whatever the spelling of the folder on disk and
// of the id the processor holds, the delete reaches the file that is really there.
TEST_F (PresetSaveAndDeleteTest, DeleteFindsTheFileInAnyLetterCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"user", "user/x"}, // as the listing names it
        {"User", "user/X"}, // the processor holds another spelling
        {"USER", "User/x"},
    };

    for (const auto& [folder, currentId] : cases)
    {
        SCOPED_TRACE (currentId);
        dialogs.shown.clear();
        // Saving writes to "User", so a row that wants another spelling has the folder renamed
        // afterwards, and the list is refreshed to pick up the new name.
        save ("x");

        if (juce::String (folder) != "User")
        {
            ASSERT_TRUE (file ("User").moveFileTo (file (folder)));
        }

        controller.refreshPresetList();
        controller.setCurrentPreset (currentId, false);
        controller.beginDelete();
        dialogs.last().confirm();

        EXPECT_FALSE (file (juce::String (folder) + "/x.zel").exists());
        EXPECT_EQ (controller.getCurrentId(), "Factory/Default");
        EXPECT_EQ (dialogs.shown.size(), 1u) << dialogs.last().title;
        // The folder is removed so that the next row's save starts with a new "User" and not
        // beside one in another case.
        file (folder).deleteRecursively();
    }
}

TEST_F (PresetSaveAndDeleteTest, FactoryPresetsAreNotDeleted)
{
    for (const auto* id : {"Factory/Solo", "Vor/HEAVY 1", "Factory/Default"})
    {
        SCOPED_TRACE (id);
        dialogs.shown.clear();
        controller.loadPresetById (id);
        controller.beginDelete();
        // One dialog also shows that loading the preset reported no failure.
        ASSERT_EQ (dialogs.shown.size(), 1u);
        expectDialog ("message", "Delete Preset", "Factory presets cannot be deleted.", "DONE");
        EXPECT_TRUE (provider.getPresetFile (id).existsAsFile());
    }

    dialogs.shown.clear();
    // An id of blanks counts as no current preset.
    controller.setCurrentPreset ("  ", false);
    controller.beginDelete();
    EXPECT_TRUE (dialogs.shown.empty()) << "no current preset, nothing to ask";
}

TEST_F (PresetSaveAndDeleteTest, FailureDialogs)
{
    // Both names clean to nothing: the first has only dots, slashes and blanks, the second is a
    // reserved device name before its dot.
    controller.saveWithName (" ..//.. ");
    expectDialog ("message", "Invalid Name", "Enter a preset name to continue.", "OK");
    controller.saveWithName ("lpt1.mine");
    expectDialog ("message", "Invalid Name", "Enter a preset name to continue.", "OK");

    save ("Stuck");
    // Done after "Stuck" is saved, because from here on writing and deleting in this folder are
    // refused.
    fileSystem.makeReadOnly (file ("User"));

    controller.saveWithName ("New");
    expectDialog ("message", "Save Failed", "We couldn't save your preset. Please try again.", "OK");
    EXPECT_FALSE (file ("User/New.zel").exists());
    // A failed save must not move the selection to a preset that was never written.
    EXPECT_EQ (controller.getCurrentId(), "User/Stuck");

    controller.beginDelete();
    dialogs.last().confirm();
    expectDialog ("message", "Delete Failed", "We couldn't delete this preset. Please try again.", "OK");
    EXPECT_TRUE (file ("User/Stuck.zel").existsAsFile());
    EXPECT_EQ (controller.getCurrentId(), "User/Stuck");

    controller.loadPresetById ("User/Nowhere");
    expectDialog ("message", "Preset not loaded", "We couldn't load this preset. Please try again.", "OK");
}

// A double click or a repeated Return presses a dialog's button twice: the action runs once.
TEST_F (PresetSaveAndDeleteTest, ADialogActsOnce)
{
    {
        SCOPED_TRACE ("SAVE pressed twice");
        controller.beginSave();
        // A copy of the recorded dialog, so the second press goes to this same dialog even if the
        // first one had opened another. The blocks build on each other: this one saves the preset
        // that the next overwrites and the last deletes.
        const auto prompt = dialogs.last();
        prompt.confirm ("Twice");
        prompt.confirm ("Twice");
        EXPECT_EQ (dialogs.shown.size(), 1u) << "no overwrite prompt for the file just saved";
        EXPECT_EQ (loads, 1);
    }
    {
        SCOPED_TRACE ("OVERWRITE pressed twice");
        dialogs.shown.clear();
        // The save above has already counted one load.
        loads = 0;
        controller.saveWithName ("Twice");
        const auto confirm = dialogs.last();
        confirm.confirm();
        confirm.confirm();
        EXPECT_EQ (loads, 1);
        EXPECT_EQ (dialogs.shown.size(), 1u);
    }
    {
        SCOPED_TRACE ("CANCEL, then SAVE");
        dialogs.shown.clear();
        controller.beginSave();
        const auto prompt = dialogs.last();
        prompt.cancel();
        prompt.confirm ("After Cancel");
        EXPECT_FALSE (file ("User/After Cancel.zel").exists());
    }
    {
        SCOPED_TRACE ("DELETE pressed twice");
        dialogs.shown.clear();
        // "Twice" is still the current preset, as the cancelled prompt before saved nothing.
        controller.beginDelete();
        const auto confirm = dialogs.last();
        confirm.confirm();
        confirm.confirm();
        EXPECT_FALSE (file ("User/Twice.zel").exists());
        EXPECT_EQ (dialogs.shown.size(), 1u) << "no \"Delete Failed\" after a successful delete";
    }
}

TEST_F (PresetSaveAndDeleteTest, DialogCallbacksOutlivingTheControllerDoNothing)
{
    save ("Kept");
    // Declared outside the block so that the recorded callback outlives the controller that made
    // it.
    FakeDialogs laterDialogs;

    {
        FakeView otherView;
        Controller shortLived (provider, otherView, laterDialogs);
        shortLived.setCurrentPreset ("User/Kept", false);
        shortLived.beginDelete();
    }

    // The controller is gone by now, so the callback must notice that and leave the file alone
    // instead of using a destroyed object.
    laterDialogs.last().confirm();
    EXPECT_TRUE (file ("User/Kept.zel").existsAsFile());
}
} // namespace
