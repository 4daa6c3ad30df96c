/*
 * Runs saving, overwriting and deleting from the button press down to the files on disk, with the
 * real processor and provider writing into a temporary home. A test types a name through
 * promptWith, presses a button, calls settle to deliver the posted closes, then compares the
 * files, the open dialogs and what the controller says is current. Several inputs are sent twice
 * before settle, because that is the moment when a dialog already used is still on screen and
 * could act again.
 */
#include "UI/PresetBrowser/PresetBrowserGuiSupport.h"

#include "PluginProcessor.h"

namespace
{
using namespace zelvox::presets;
using browsertest::EditorWindow;
using browsertest::settle;
using presettest::contentsOf;
using presettest::FreshHome;

/** The browser over a stand-in editor window and the real provider on a temporary home: the save,
    overwrite and delete flows driven through their dialogs as a user drives them. */
class PresetFlowsOnScreenTest : public vortane::uitest::GuiTest
{
protected:
    PresetFlowsOnScreenTest()
    {
        // Installed before the controller is made, so that the browser starts with the shipped
        // banks, including the Factory/Default that deleting falls back to.
        presettest::installShipped (home.root());
        controller = std::make_unique<Controller> (provider, editor);
        controller->getBar()->setBounds (272, 88, 448, 40);
    }

    ~PresetFlowsOnScreenTest() override
    {
        // Closes posted by the controller's dialogs are delivered while the editor, declared
        // before it, is still alive.
        controller.reset();
        settle();
    }

    juce::File file (const juce::String& path) const { return home.root().getChildFile (path); }

    void setGain (float value)
    {
        // The host side of a parameter works in 0 to 1, so the plain value is converted first. The
        // notification makes it count as a change to the preset.
        auto* p = processor.getValueTreeState().getParameter ("inputGain");
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** "+" on the bar, the name typed into the prompt. */
    ZelNamePrompt& promptWith (const juce::String& typed)
    {
        browsertest::click (controller->getBar()->getPlusButton());
        auto* prompt = editor.topDialog<ZelNamePrompt>();
        EXPECT_NE (prompt, nullptr);
        // Replaces the proposed name as a whole. The returned reference is good only until the
        // prompt closes, so callers use it before they settle.
        prompt->textEditor.setText (typed);
        return *prompt;
    }

    juce::StringArray userFiles() const
    {
        juce::StringArray names;

        // The pattern takes every file and not just presets, so a temporary left behind by a save
        // would also upset the comparisons.
        for (const auto& f : file ("User").findChildFiles (juce::File::findFiles, false, "*"))
            names.add (f.getFileName());

        names.sort (true);
        return names;
    }

    juce::StringArray dialogTitles() const
    {
        juce::StringArray titles;

        // Titles come in stacking order, the lowest dialog first.
        for (auto* overlay : editor.overlays())
            if (auto* dialog = dynamic_cast<ZelDialogBase*> (overlay->getContent()))
                titles.add (dialog->title);

        return titles;
    }

    // The order of these members matters: the temporary home must be in place before the processor
    // is built, the provider refers to the processor, and the controller uses both the provider
    // and the editor.
    FreshHome home;
    VortaneAudioProcessor processor;
    ProcessorPresetProvider provider{processor};
    EditorWindow editor;
    std::unique_ptr<Controller> controller;
};

TEST_F (PresetFlowsOnScreenTest, DoubleClickedSaveSavesOnceAndAsksNothing)
{
    // The typed name is cleaned before use: outer blanks go, the double blank becomes one and the
    // .ZEL ending is dropped, which leaves "Twice Over" and the file "Twice Over.zel".
    browsertest::doubleClick (promptWith ("  Twice  Over.ZEL ").saveButton);
    settle();

    EXPECT_EQ (userFiles(), juce::StringArray ("Twice Over.zel"));
    EXPECT_TRUE (dialogTitles().isEmpty()) << "no overwrite prompt for the file just saved";
    EXPECT_EQ (controller->getCurrentId(), "User/Twice Over");
    EXPECT_EQ (controller->getBar()->getDisplayButton().getLabel(), "Twice Over");
}

TEST_F (PresetFlowsOnScreenTest, OverwriteActsOnceAndCancelKeepsTheBytes)
{
    browsertest::click (promptWith ("Mine").saveButton);
    settle();
    const auto saved = contentsOf (file ("User/Mine.zel"));

    // Changes the state to be saved. Without it an overwrite would write the same bytes, and
    // neither the check after CANCEL nor the one after Return would prove anything.
    setGain (3.0f);
    browsertest::click (promptWith ("Mine").saveButton);
    auto* confirm = editor.topDialog<ZelConfirm>();
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->title, "Overwrite Preset");
    EXPECT_EQ (confirm->message, "A preset called \"Mine\" already exists. Overwrite it?");
    browsertest::click (confirm->cancelButton);
    settle();
    EXPECT_EQ (contentsOf (file ("User/Mine.zel")), saved) << "CANCEL leaves the file's bytes alone";
    EXPECT_TRUE (dialogTitles().isEmpty());

    browsertest::click (promptWith ("Mine").saveButton);
    confirm = editor.topDialog<ZelConfirm>();
    ASSERT_NE (confirm, nullptr);
    vortane::uitest::pressKey (*confirm, juce::KeyPress (juce::KeyPress::returnKey));
    // The second Return arrives while the confirmed dialog is still waiting for its posted close.
    vortane::uitest::pressKey (*confirm, juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_NE (contentsOf (file ("User/Mine.zel")), saved);
    EXPECT_TRUE (dialogTitles().isEmpty()) << "a second Return asks nothing more";
    EXPECT_EQ (userFiles(), juce::StringArray ("Mine.zel"));
}

// Linux tells "Foo" from "foo", the browser does not: saving "foo" over "Foo" overwrites "Foo".
TEST_F (PresetFlowsOnScreenTest, NameInAnotherCaseOverwritesThePresetThatIsThere)
{
    browsertest::click (promptWith ("Foo").saveButton);
    settle();

    browsertest::click (promptWith ("foo").saveButton);
    auto* confirm = editor.topDialog<ZelConfirm>();
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->message, "A preset called \"Foo\" already exists. Overwrite it?");
    browsertest::doubleClick (confirm->confirmButton);
    settle();

    // The file keeps the spelling it already had; a second file "foo.zel" would show up here.
    EXPECT_EQ (userFiles(), juce::StringArray ("Foo.zel"));
    EXPECT_TRUE (controller->getCurrentId().equalsIgnoreCase ("User/Foo"));
    EXPECT_TRUE (dialogTitles().isEmpty());

    // Stepping is not stuck between two spellings.
    controller->selectNextPreset();
    // If the current id were not matched to its listed entry regardless of case, stepping could
    // land on the same preset again.
    EXPECT_FALSE (controller->getCurrentId().equalsIgnoreCase ("User/Foo"));
}

// 64 characters of four UTF-8 bytes each are 256 bytes, more than a file name holds: the name is
// shortened to fit and the save succeeds.
TEST_F (PresetFlowsOnScreenTest, NameTooLongForTheDiskStillSaves)
{
    juce::String typed;

    // Seventy characters of four bytes are 280 bytes typed. The name is cut at whole characters to
    // at most 200 bytes, which gives 200 / 4 = 50 characters.
    for (int i = 0; i < 70; ++i)
        typed += juce::String::charToString ((juce::juce_wchar) 0x1F3B8);

    browsertest::click (promptWith (typed).saveButton);
    settle();

    EXPECT_TRUE (dialogTitles().isEmpty()) << dialogTitles().joinIntoString (", ");
    ASSERT_EQ (userFiles().size(), 1);
    const auto name = userFiles()[0].upToLastOccurrenceOf (".zel", false, false);
    EXPECT_LE (name.getNumBytesAsUTF8(), 200u);
    EXPECT_EQ (name.length(), 50);
    EXPECT_EQ (controller->getCurrentId(), "User/" + name);
}

TEST_F (PresetFlowsOnScreenTest, DoubleClickedDeleteDeletesOnceAndLoadsTheDefault)
{
    browsertest::click (promptWith ("Gone Soon").saveButton);
    settle();
    setGain (2.0f);
    // Hands the processor's path and modified flag to the controller, so that the delete starts
    // from a preset with unsaved changes.
    controller->setCurrentPreset (processor.getCurrentPresetPath(), processor.isPresetModified());

    controller->beginDelete();
    auto* confirm = editor.topDialog<ZelConfirm>();
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->confirmButton.getButtonText(), "DELETE");
    browsertest::doubleClick (confirm->confirmButton);
    settle();

    EXPECT_FALSE (file ("User/Gone Soon.zel").exists());
    EXPECT_TRUE (dialogTitles().isEmpty()) << "no \"Delete Failed\" after a successful delete";
    // After a delete the default is loaded, and with no other Default listed the bar shows its
    // name without a bank.
    EXPECT_EQ (controller->getCurrentId(), "Factory/Default");
    EXPECT_EQ (controller->getBar()->getDisplayButton().getLabel(), "Default");

    // The current preset is now a factory one, so the same call must give a plain message with one
    // button and no confirmation.
    controller->beginDelete();
    auto* refusal = editor.topDialog<ZelOK>();
    ASSERT_NE (refusal, nullptr);
    EXPECT_EQ (refusal->title, "Delete Preset");
    EXPECT_EQ (refusal->message, "Factory presets cannot be deleted.");
    EXPECT_EQ (refusal->button.getButtonText(), "DONE");
    browsertest::click (refusal->button);
    settle();
    EXPECT_TRUE (dialogTitles().isEmpty());
}

TEST_F (PresetFlowsOnScreenTest, InvalidNameOpensAboveThePromptWhichThenGoes)
{
    // Nothing usable is left of this text once dots, slashes and blanks are removed, so it counts
    // as no name at all.
    auto& prompt = promptWith (" ./ .. ");
    browsertest::click (prompt.saveButton);
    // The message opens from the prompt's own callback, so both are up until the prompt's posted
    // close is delivered.
    EXPECT_EQ (dialogTitles(), juce::StringArray ({"Save Preset", "Invalid Name"}));
    settle();
    EXPECT_EQ (dialogTitles(), juce::StringArray ("Invalid Name"));
    EXPECT_EQ (editor.topDialog<ZelOK>()->message, "Enter a preset name to continue.");
    browsertest::click (editor.topDialog<ZelOK>()->button);
    settle();
    EXPECT_TRUE (userFiles().isEmpty());
}
} // namespace
