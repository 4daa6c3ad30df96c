/*
 * Drives the standalone window's recording feature from its buttons down to the WAV files, with an
 * offline device in place of real hardware. RecordingWindowRig opens a window whose settings
 * already name a temporary folder. A test switches the input live, clicks REC, pumps audio blocks
 * into the device and ends the take by a click, a mute or a lost device. The results are read from
 * the banner, the message dialog, the holder's values and the files on disk. Clicks and device
 * changes take effect through the message loop, so a dispatchFor() has to come between an action
 * and its checks.
 */
#include "UI/Standalone/StandaloneUiTestSupport.h"

#include "Standalone/BrandedOkDialog.h"
#include "Standalone/RecordingsFolder.h"

#include <gtest/gtest.h>

namespace vs = juce::vortane_standalone;
using vortane::uitest::dispatchFor;

namespace
{
/** The window with a recordings folder chosen, as a player who has set it up meets it. */
struct RecordingWindowRig : StandaloneWindowRig
{
    RecordingWindowRig()
    {
        // Stored before open(), so that the window and its holder start with the folder already in
        // their settings.
        settings.setValue (vs::RecordingsFolder::pathKey, temp.folder.getFullPathName());
        open();
    }

    // The window goes before the folder it may still be writing into.
    ~RecordingWindowRig() { window.reset(); }

    // The window starts muted, so one click on the mute button makes it live. A failing ASSERT
    // leaves only this helper and not the calling test, which then runs on with a muted input.
    void goLive()
    {
        content().banner.getMuteButton().triggerClick();
        dispatchFor (30);
        ASSERT_FALSE ((bool) holder().shouldMuteInput.getValue());
    }

    // Toggles: the same click starts a recording when none runs and stops the one that does.
    void clickRecord()
    {
        content().banner.getRecordButton().triggerClick();
        dispatchFor (30);
    }

    // With di true this is the DI file of the pair, otherwise the amp file. It looks only in the
    // temp folder itself, so a take in another folder needs Holder::getRecordingFile.
    juce::File file (int number, bool di) const { return Holder::getRecordingFile (temp.folder, number, di); }

    TemporaryFolder temp;
};
} // namespace

TEST (StandaloneRecordingUi, RecThenStopSavesANumberedPairAndTheBannerSaysSo)
{
    RecordingWindowRig rig;
    rig.goLive();
    auto& banner = rig.content().banner;
    ASSERT_TRUE (banner.getRecordButton().isEnabled());

    rig.clickRecord();
    EXPECT_TRUE ((bool) rig.holder().isRecording.getValue());
    EXPECT_EQ (banner.getRecordButton().getButtonText(), "STOP");
    EXPECT_FALSE (banner.getSettingsButton().isEnabled()) << "no device changes while recording";

    // The file length depends on the blocks pumped here and not on elapsed time: 40 blocks of 128
    // samples make 5120, which both files must hold exactly.
    for (int i = 0; i < 40; ++i)
        rig.device().pump (128);

    rig.clickRecord();
    dispatchFor (400); // the saved text fades in over 250 ms

    EXPECT_EQ (banner.getRecordButton().getButtonText(), "REC");
    EXPECT_EQ (banner.getStatusLabel().getText(), "Rec 1 DI + Amp saved successfully.");
    EXPECT_TRUE (banner.getStatusLabel().isVisible());

    // Read only after the stop has been dispatched, because the lengths are checked against a
    // finished file.
    auto di = readWav (rig.file (1, true));
    auto amp = readWav (rig.file (1, false));
    ASSERT_NE (di, nullptr);
    ASSERT_NE (amp, nullptr);
    EXPECT_EQ (di->numChannels, 1u) << "the application runs one input";
    EXPECT_EQ (amp->numChannels, 2u);
    EXPECT_EQ (di->lengthInSamples, 40 * 128);
    EXPECT_EQ (amp->lengthInSamples, 40 * 128);
    EXPECT_EQ (rig.content().getMessageDialog(), nullptr) << "no message for a recording that went well";
}

TEST (StandaloneRecordingUi, StartErrorsAppearAsRecordingErrorDialogs)
{
    // Each arrange runs on an open, still muted window and breaks one condition for recording. The
    // first case changes nothing, since the initial mute is the error; the others go live first so
    // that the mute message doesn't hide theirs.
    const struct
    {
        const char* name;
        std::function<void (RecordingWindowRig&)> arrange;
        juce::String expected;
    } cases[] = {
        { "muted", [] (RecordingWindowRig&) {}, "Input is muted. Switch to LIVE before recording." },
        { "no folder kept",
          [] (RecordingWindowRig& rig)
          {
              rig.goLive();
              rig.settings.removeValue (vs::RecordingsFolder::pathKey);
          },
          "Choose a recordings folder first." },
        { "no device",
          [] (RecordingWindowRig& rig)
          {
              rig.goLive();
              rig.holder().deviceManager.closeAudioDevice();
          },
          "No active audio device is available." },
        { "the DI file cannot be opened",
          [] (RecordingWindowRig& rig)
          {
              rig.goLive();
              // Directories that carry the names of the WAV files make opening them fail. They
              // also keep the existsAsFile() check below meaningful, as that is false for a
              // directory.
              rig.file (1, true).createDirectory();
              rig.file (1, false).createDirectory(); // numbers skip only files: 1 is still free
          },
          "Couldn't open the recording file:\n" },
    };

    for (const auto& c : cases)
    {
        // A fresh rig for each case, so that a closed device or a blocked file name can't reach
        // the next one.
        RecordingWindowRig rig;
        c.arrange (rig);

        // Called directly and not through REC: in the case without a folder this call gives an
        // error dialog, where a click on REC opens the folder chooser.
        rig.window->startRecordingFromUi (true);
        dispatchFor (30);

        auto* dialog = rig.content().getMessageDialog();
        ASSERT_NE (dialog, nullptr) << c.name;
        EXPECT_EQ (dialog->getTitle(), "Recording error") << c.name;
        // Only the start is compared, because the text for a file that can't be opened may go on
        // after its line break.
        EXPECT_TRUE (dialog->getMessage().startsWith (c.expected)) << c.name << ": " << dialog->getMessage();
        EXPECT_FALSE ((bool) rig.holder().isRecording.getValue()) << c.name;
        EXPECT_FALSE (rig.file (1, true).existsAsFile()) << c.name;
    }
}

TEST (StandaloneRecordingUi, LosingTheDeviceWhileRecordingShowsWhyAndKeepsBothFiles)
{
    RecordingWindowRig rig;
    rig.goLive();
    rig.clickRecord();
    ASSERT_TRUE ((bool) rig.holder().isRecording.getValue());

    for (int i = 0; i < 12; ++i)
        rig.device().pump (128);

    auto* type = dynamic_cast<OfflineAudioIODeviceType*> (rig.holder().deviceManager.getCurrentDeviceTypeObject());
    ASSERT_NE (type, nullptr);
    // Taking the device out of its type's list plays the part of unplugging it. The holder hears
    // of it through the message loop, hence the dispatch before the dialog is looked up.
    type->removeDevice (fourInTwoOutDevice().name);
    dispatchFor (50);

    auto* dialog = rig.content().getMessageDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "Recording error");
    EXPECT_EQ (dialog->getMessage(), "Recording stopped because the active audio device became unavailable.");
    EXPECT_EQ (rig.content().banner.getRecordButton().getButtonText(), "REC");

    // A person looks at this one.
    writeSnapshot (rig.content().createComponentSnapshot (rig.content().getLocalBounds()), "standalone-recording-error.png");

    // The device is gone by now, yet both files must be complete and readable, with the 12 * 128 =
    // 1536 samples that came in before the loss.
    auto di = readWav (rig.file (1, true));
    auto amp = readWav (rig.file (1, false));
    ASSERT_NE (di, nullptr);
    ASSERT_NE (amp, nullptr);
    EXPECT_EQ (di->lengthInSamples, 12 * 128);
    EXPECT_EQ (amp->lengthInSamples, 12 * 128);
}

TEST (StandaloneRecordingUi, MutingDuringARecordingEndsItFirst)
{
    RecordingWindowRig rig;
    rig.goLive();
    rig.clickRecord();

    for (int i = 0; i < 5; ++i)
        rig.device().pump (128);

    auto& banner = rig.content().banner;
    // One click has to do two things in order: finish the running take, then mute.
    banner.getMuteButton().triggerClick();
    dispatchFor (50);

    EXPECT_EQ (banner.getMuteButton().getButtonText(), "MUTED");
    EXPECT_EQ (banner.getRecordButton().getButtonText(), "REC");
    EXPECT_FALSE ((bool) rig.holder().isRecording.getValue());

    auto di = readWav (rig.file (1, true));
    ASSERT_NE (di, nullptr);
    EXPECT_EQ (di->lengthInSamples, 5 * 128) << "nothing after the mute reaches the file";
}

TEST (StandaloneRecordingUi, RecWithoutAFolderAsksForOneAndAChosenFolderStartsTheRecording)
{
    RecordingWindowRig rig;
    // The rig's constructor has stored a folder, so it is taken out again to get the state of a
    // player who never chose one.
    rig.settings.removeValue (vs::RecordingsFolder::pathKey);
    rig.goLive();

    rig.clickRecord();
    ASSERT_NE (rig.window->getRecordingsFolderChooser(), nullptr) << "the folder chooser opens";
    EXPECT_FALSE ((bool) rig.holder().isRecording.getValue());

    // Without a desktop chooser program JUCE shows its own chooser box: pick the folder there.
    juce::FileChooserDialogBox* box = nullptr;

    for (int i = 0; i < juce::ModalComponentManager::getInstance()->getNumModalComponents(); ++i)
        if (auto* b = dynamic_cast<juce::FileChooserDialogBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (i)))
            box = b;

    if (box == nullptr)
        GTEST_SKIP() << "the system's own folder chooser is in use";

    // Relies on JUCE placing the file browser as the first child of the box's content. The cast
    // and the assertion stop the test if that layout differs.
    auto* browser = dynamic_cast<juce::FileBrowserComponent*> (box->getContentComponent()->getChildComponent (0));
    ASSERT_NE (browser, nullptr);
    const auto chosen = rig.temp.folder.getChildFile ("takes");
    ASSERT_TRUE (chosen.createDirectory().wasOk());
    browser->setRoot (chosen);
    // A result of 1 stands for OK, while 0 would count as a cancel. The callback runs later from
    // the message loop, so the settings are checked after the dispatch.
    box->exitModalState (1);
    dispatchFor (100);

    EXPECT_EQ (rig.settings.getValue (vs::RecordingsFolder::pathKey), chosen.getFullPathName());
    EXPECT_TRUE (rig.settings.getBoolValue (vs::RecordingsFolder::promptedKey, false));
    EXPECT_TRUE ((bool) rig.holder().isRecording.getValue()) << "choosing a folder starts the recording at once";

    rig.device().pump (128);
    rig.clickRecord();
    // Looks in the chosen subfolder, which rig.file() would miss because it points at the parent.
    EXPECT_TRUE (Holder::getRecordingFile (chosen, 1, true).existsAsFile());
}
