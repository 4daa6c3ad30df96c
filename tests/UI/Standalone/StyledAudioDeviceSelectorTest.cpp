/*
 * Exercises the audio settings panel against a real juce::AudioDeviceManager whose devices are
 * offline fakes, so the results don't depend on the machine's sound hardware. SelectorRig installs
 * the fakes, opens one and builds the panel. The tests then work the panel's own boxes, toggles
 * and buttons, and read the effect back from the manager, the running device, the settings and the
 * panel itself. Button clicks arrive through the message queue and need a dispatch before the
 * check, while combo boxes are set with a synchronous notification. ContentWithPanel adds parents
 * around the panel for the tests that look at where error dialogs land.
 */
#include "UI/Standalone/StandaloneUiTestSupport.h"

#include "Standalone/PreferredAudioSetup.h"
#include "Standalone/StyledAudioDeviceSelector.h"
#include "UI/Kit/ZelGlobalLNF.h"

#include <gtest/gtest.h>

namespace vs = juce::vortane_standalone;
using vortane::uitest::dispatchFor;

namespace
{
// Fields not set here keep the spec's defaults. Tests that need certain buffer sizes or an open
// error change the returned copy before giving it to SelectorRig, because the rig's constructor
// already opens a device.
OfflineDeviceSpec makeDevice (const juce::String& name, int numInputs, int numOutputs)
{
    OfflineDeviceSpec spec;
    spec.name = name;
    spec.numInputs = numInputs;
    spec.numOutputs = numOutputs;
    return spec;
}

/** A device manager on offline devices with the panel over it (2 outputs wanted, as the plug-in
    has). The first device is opened. */
struct SelectorRig
{
    // The devices must be in the manager before initialise runs, and the panel comes last because
    // it is built on the manager, the look and feel and the settings. Each extra type gets one
    // device named after it, so "Second" brings a "Second Device" with two inputs and two outputs.
    explicit SelectorRig (std::vector<OfflineDeviceSpec> devices = { makeDevice ("Offline Device", 4, 4) },
                          std::vector<juce::String> extraTypes = {})
    {
        installOfflineDevices (manager, devices);

        for (const auto& name : extraTypes)
            installOfflineDevices (manager, { makeDevice (name + " Device", 2, 2) }, name);

        // Asks for one input and two outputs with no saved state, falling back to a default device
        // on failure. The returned error is ignored, so a rig can also be built on a device that
        // refuses to open.
        manager.initialise (1, 2, nullptr, true);
        selector = std::make_unique<vs::StyledAudioDeviceSelector> (manager, 1, 2, &lookAndFeel, &settings);
    }

    ~SelectorRig()
    {
        // The panel goes while the manager, settings and look and feel still exist. Resetting it
        // by hand, rather than leaving it to member destruction, lets the dispatch below run after
        // its dialogs have closed.
        selector.reset();
        dispatchFor (10); // the modal manager lets go of closed alerts
    }

    // Both helpers need an open device, as they go straight through the manager's current device
    // pointer.
    juce::BigInteger activeInputs() { return manager.getCurrentAudioDevice()->getActiveInputChannels(); }
    juce::BigInteger activeOutputs() { return manager.getCurrentAudioDevice()->getActiveOutputChannels(); }

    // Clicks one toggle as a user would; index counts from 0, so index 2 is the channel labelled
    // "In 3". A failed ASSERT leaves only this helper, and the calling test carries on.
    void clickChannel (bool input, int index)
    {
        auto& grid = input ? selector->getInputChannelGrid() : selector->getOutputChannelGrid();
        ASSERT_NE (grid.getToggle (index), nullptr);
        // triggerClick only posts the click. Without the dispatch that follows, the caller would
        // read the channels as they were before it.
        grid.getToggle (index)->triggerClick();
        dispatchFor (20);
    }

    // Builds the channel mask to compare with the device's: { 1, 3 } sets bits 1 and 3, which is
    // binary 1010.
    static juce::BigInteger bits (std::initializer_list<int> indices)
    {
        juce::BigInteger b;

        for (auto i : indices)
            b.setBit (i);

        return b;
    }

    juce::AudioDeviceManager manager;
    juce::PropertySet settings;
    zelvox::presets::ZelGlobalLNF lookAndFeel;
    // Declared last so that it is also destroyed first, ahead of the objects it was built on.
    std::unique_ptr<vs::StyledAudioDeviceSelector> selector;
};

/** The device-error dialogs shown over a host component. */
int countOpenDialogs (const juce::Component& host)
{
    // Looks at direct children only and skips hidden dialogs. A dialog placed inside the card
    // would therefore not be counted for the content.
    int count = 0;

    for (auto* child : host.getChildren())
        if (auto* dialog = dynamic_cast<zelStandaloneStartup::BrandedOkDialog*> (child))
            count += dialog->isVisible() ? 1 : 0;

    return count;
}

/** The window's content as the standalone program has it: the panel sits a few components deep
    inside a card, and its dialogs cover the whole content. */
struct ContentWithPanel
{
    // The panel is added by reference and stays owned by the rig. The card is sized around it: 16
    // + 580 + 16 gives the width of 612.
    explicit ContentWithPanel (vs::StyledAudioDeviceSelector& selector)
    {
        content.setSize (992, 769);
        content.addAndMakeVisible (card);
        card.setBounds (180, 100, 612, 560);
        card.addAndMakeVisible (selector);
        selector.setTopLeftPosition (16, 40);
    }

    juce::Component content, card;
};
} // namespace

TEST (StyledAudioDeviceSelector, OpensWithThePreferredSetupAndListsTheDevice)
{
    SelectorRig rig;
    auto& s = *rig.selector;

    EXPECT_EQ (s.getBounds(), juce::Rectangle<int> (0, 0, 580, 480));
    EXPECT_EQ (rig.activeInputs(), SelectorRig::bits ({ 0 })) << "exactly one input";
    EXPECT_EQ (rig.activeOutputs(), SelectorRig::bits ({ 0, 1 }));

    EXPECT_EQ (s.getSampleRateBox().getText(), "48000 Hz");
    EXPECT_EQ (s.getBufferSizeBox().getText(), "128 samples");
    EXPECT_EQ (s.getOutputDeviceBox().getText(), "Offline Device");
    EXPECT_EQ (s.getInputDeviceBox().getText(), "Offline Device");
    EXPECT_EQ (s.getDriverTypeBox().getText(), "Offline");

    // Four toggles each, two columns of 144 x 24 on a 201 x 30 step, the states from the device.
    auto& inputs = s.getInputChannelGrid();
    ASSERT_EQ (inputs.getNumToggles(), 4);
    EXPECT_EQ (inputs.getToggle (0)->getButtonText(), "In 1");
    // Index 3 sits in the second column and second row, hence x = 201 and y = 30.
    EXPECT_EQ (inputs.getToggle (3)->getBounds(), juce::Rectangle<int> (201, 30, 144, 24));
    EXPECT_EQ (inputs.getBounds().getWidth(), 396);
    // Four toggles in two columns make two rows, so the height is one 30 step plus the last
    // toggle's 24.
    EXPECT_EQ (inputs.getHeight(), 54);
    EXPECT_TRUE (inputs.getToggle (0)->getToggleState());
    EXPECT_FALSE (inputs.getToggle (1)->getToggleState());
    EXPECT_TRUE (s.getOutputChannelGrid().getToggle (1)->getToggleState());
    EXPECT_FALSE (s.getOutputChannelGrid().getToggle (2)->getToggleState());

    // The right-hand controls share one edge, 16 short of the panel's width of 580: 486 + 78, 454
    // + 110 and 396 + 168 all come to 564.
    EXPECT_EQ (s.getTestButton().getBounds(), juce::Rectangle<int> (486, 96, 78, 32));
    EXPECT_EQ (s.getInputMeter().getBounds(), juce::Rectangle<int> (454, 292, 110, 24));
    EXPECT_EQ (s.getDriverTypeBox().getBounds(), juce::Rectangle<int> (396, 16, 168, 32));
    EXPECT_EQ (s.getSampleRateBox().getBounds(), juce::Rectangle<int> (160, 16, 228, 32));
}

TEST (StyledAudioDeviceSelector, InputTogglesAreRadioButtonsAndTheChoiceIsRemembered)
{
    SelectorRig rig;
    // The key is made from the manager's state, so it is taken while the device whose input will
    // be remembered is running.
    const auto key = vs::makeLastInputKey (rig.manager, &rig.settings);

    rig.clickChannel (true, 2);
    EXPECT_EQ (rig.activeInputs(), SelectorRig::bits ({ 2 }));
    // The channel's name is stored, not its index.
    EXPECT_EQ (rig.settings.getValue (key), "In 3");
    EXPECT_TRUE (rig.selector->getInputChannelGrid().getToggle (2)->getToggleState());
    EXPECT_FALSE (rig.selector->getInputChannelGrid().getToggle (0)->getToggleState());

    // With radio behaviour a click on the active input must not switch it off, which would leave
    // no input at all.
    rig.clickChannel (true, 2); // the active input stays active
    EXPECT_EQ (rig.activeInputs(), SelectorRig::bits ({ 2 }));
    EXPECT_TRUE (rig.selector->getInputChannelGrid().getToggle (2)->getToggleState());

    // The remembered name wins when the device comes back with all its inputs open.
    rig.selector.reset();
    auto setup = rig.manager.getAudioDeviceSetup();
    // Requests inputs 0 to 3 while no panel exists. The return to input 2 alone, checked below, is
    // therefore the work of the new panel's construction.
    setup.inputChannels.setRange (0, 4, true);
    ASSERT_EQ (rig.manager.setAudioDeviceSetup (setup, true), "");
    rig.selector = std::make_unique<vs::StyledAudioDeviceSelector> (rig.manager, 1, 2, &rig.lookAndFeel, &rig.settings);
    EXPECT_EQ (rig.activeInputs(), SelectorRig::bits ({ 2 }));
}

TEST (StyledAudioDeviceSelector, OutputsStayWithinThePluginsCountAndTheLastOneStaysOn)
{
    SelectorRig rig;
    ASSERT_EQ (rig.activeOutputs(), SelectorRig::bits ({ 0, 1 }));

    // The panel was built for two outputs and both are in use, so a further one is turned down
    // rather than replacing an active one.
    rig.clickChannel (false, 2);
    EXPECT_EQ (rig.activeOutputs(), SelectorRig::bits ({ 0, 1 })) << "a third output is refused";

    rig.clickChannel (false, 0);
    EXPECT_EQ (rig.activeOutputs(), SelectorRig::bits ({ 1 }));

    rig.clickChannel (false, 1);
    EXPECT_EQ (rig.activeOutputs(), SelectorRig::bits ({ 1 })) << "the last output cannot be switched off";

    // Only output 1 is active now, so there is room for one more. The pair need not be adjacent.
    rig.clickChannel (false, 3);
    EXPECT_EQ (rig.activeOutputs(), SelectorRig::bits ({ 1, 3 }));
    EXPECT_TRUE (rig.selector->getOutputChannelGrid().getToggle (3)->getToggleState());
}

TEST (StyledAudioDeviceSelector, BufferListOffersTheStandardSizesAndNamesAnyOtherRunningSize)
{
    // The list holds only those offered sizes that count as standard, and each item's id is the
    // size itself. In the first case 64 and 128 are listed but 480 is not, giving two items with
    // id 128 selected. In the second 256 and 512 are listed while 480 runs, so nothing is selected
    // (id 0) and the running size is named in the box's placeholder text.
    const struct
    {
        const char* name;
        juce::Array<int> offered;
        int running;
        juce::String text;
        int selectedId;
        int numItems;
    } cases[] = {
        { "a standard size runs", { 64, 128, 480 }, 128, "128 samples", 128, 2 },
        { "an offered non-standard size runs", { 256, 480, 512 }, 480, "Current driver buffer: 480 samples", 0, 2 },
    };

    for (const auto& c : cases)
    {
        auto spec = makeDevice ("Offline Device", 1, 2);
        spec.bufferSizes = c.offered;
        spec.defaultBufferSize = c.running;
        SelectorRig rig ({ spec });
        auto& box = rig.selector->getBufferSizeBox();

        EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), c.running) << c.name;
        EXPECT_EQ (box.getSelectedId(), c.selectedId) << c.name;
        // With nothing selected getText is empty and the wording sits in the placeholder, so one
        // expression covers both cases.
        EXPECT_EQ (box.getText().isEmpty() ? box.getTextWhenNothingSelected() : box.getText(), c.text) << c.name;
        EXPECT_EQ (box.getNumItems(), c.numItems) << c.name;
    }
}

TEST (StyledAudioDeviceSelector, PickingABufferSizeAndADeviceGoesToTheDevice)
{
    auto first = makeDevice ("Offline Device", 4, 4);
    first.bufferSizes = { 64, 128, 256 };
    SelectorRig rig ({ first, makeDevice ("Second Device", 2, 2) });
    auto& s = *rig.selector;

    // 256 is an item id here, not an index. The synchronous notification runs the box's handler
    // inside the call, so the device can be checked at once.
    s.getBufferSizeBox().setSelectedId (256, juce::sendNotificationSync);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (s.getBufferSizeBox().getText(), "256 samples");

    s.getOutputDeviceBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getName(), "Second Device");
    EXPECT_EQ (rig.activeInputs().countNumberOfSetBits(), 1) << "the preferred setup follows every change";
    // The grid is rebuilt for the new device: four toggles before, two now.
    EXPECT_EQ (s.getInputChannelGrid().getNumToggles(), 2);
    EXPECT_EQ (s.getOutputDeviceBox().getText(), "Second Device");
}

TEST (StyledAudioDeviceSelector, TwoDeviceErrorsInARowShowOneBrandedDialogOverTheContentThatGoesWithThePanel)
{
    auto brokenA = makeDevice ("Broken A", 2, 2);
    // The text the device fails to open with; the dialog is expected to repeat it unchanged.
    brokenA.openError = "Device A is busy.";
    auto brokenB = makeDevice ("Broken B", 2, 2);
    brokenB.openError = "Device B is busy.";
    SelectorRig rig ({ makeDevice ("Offline Device", 2, 2), brokenA, brokenB });
    ContentWithPanel window (*rig.selector);
    ASSERT_EQ (countOpenDialogs (window.content), 0);

    rig.selector->getOutputDeviceBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    auto* dialog = rig.selector->getErrorAlert();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "Error when trying to open audio device!");
    EXPECT_EQ (dialog->getMessage(), "Device A is busy.");
    EXPECT_EQ (dialog->getParentComponent(), &window.content) << "over the whole content, not inside the card";
    // The dialog is a child of the content, so covering it means having its local bounds, which
    // start at 0, 0.
    EXPECT_EQ (dialog->getBounds(), window.content.getLocalBounds());
    // JUCE paints children in list order, so the last child is the one in front.
    EXPECT_EQ (window.content.getChildren().getLast(), dialog) << "in front of the card";
    EXPECT_EQ (countOpenDialogs (window.content), 1);

    rig.selector->getOutputDeviceBox().setSelectedItemIndex (2, juce::sendNotificationSync);
    // Runs pending messages before counting, so that a replaced dialog which closes asynchronously
    // has had its chance to go.
    dispatchFor (20);
    EXPECT_EQ (countOpenDialogs (window.content), 1) << "the second error replaces the first dialog";
    ASSERT_NE (rig.selector->getErrorAlert(), nullptr);
    EXPECT_EQ (rig.selector->getErrorAlert()->getMessage(), "Device B is busy.");

    // The content lays out again (the window was resized, its overlays came to the front): the
    // dialog takes the new size and stays in front.
    juce::Component otherOverlay;
    // A newly added child goes to the front, ahead of the dialog. The resize that follows must
    // bring the dialog forward again as well as give it the new size.
    window.content.addAndMakeVisible (otherOverlay);
    window.content.setSize (800, 600);
    EXPECT_EQ (rig.selector->getErrorAlert()->getBounds(), window.content.getLocalBounds());
    EXPECT_EQ (window.content.getChildren().getLast(), rig.selector->getErrorAlert());
    window.content.removeChildComponent (&otherOverlay);

    // A device that failed to open leaves no device name behind: the preferred setup goes back to
    // the default device, and the panel shows that.
    ASSERT_NE (rig.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getName(), "Offline Device");
    EXPECT_EQ (rig.selector->getOutputDeviceBox().getText(), "Offline Device");

    // The dialog is a child of the content, not of the panel, so destroying the panel would not
    // take it away by parentage alone. The window is still alive here, so a leftover would be
    // counted.
    rig.selector.reset();
    EXPECT_EQ (countOpenDialogs (window.content), 0) << "the dialog closes with the panel";
}

TEST (StyledAudioDeviceSelector, ADialogRaisedWhileThePanelIsBuiltMovesOverTheContentWithIt)
{
    auto broken = makeDevice ("Broken", 2, 2);
    broken.openError = "Busy.";
    SelectorRig rig ({ broken });
    auto* dialog = rig.selector->getErrorAlert();
    ASSERT_NE (dialog, nullptr) << "the only device fails to open while the panel is built";
    EXPECT_EQ (dialog->getParentComponent(), rig.selector.get()) << "nowhere else to go yet";

    ContentWithPanel window (*rig.selector);
    // The same dialog object has moved to a new parent; it was not closed and raised again.
    ASSERT_EQ (rig.selector->getErrorAlert(), dialog);
    EXPECT_EQ (dialog->getParentComponent(), &window.content);
    EXPECT_EQ (dialog->getBounds(), window.content.getLocalBounds());
    EXPECT_EQ (window.content.getChildren().getLast(), dialog);
}

TEST (StyledAudioDeviceSelector, TheDialogsOkReturnAndEscapeCloseIt)
{
    auto broken = makeDevice ("Broken", 2, 2);
    broken.openError = "Busy.";
    SelectorRig rig ({ makeDevice ("Offline Device", 2, 2), broken });
    ContentWithPanel window (*rig.selector);

    // One closer for each way out. The key presses are handed straight to the dialog, so the test
    // doesn't depend on keyboard focus.
    const std::function<void (zelStandaloneStartup::BrandedOkDialog&)> closers[] = {
        [] (auto& dialog) { dialog.getOkButton().triggerClick(); },
        [] (auto& dialog) { dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); },
        [] (auto& dialog) { dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); },
    };

    for (size_t i = 0; i < std::size (closers); ++i)
    {
        // Adds the round to any failure message: 0 is the OK button, 1 is Return and 2 is Escape.
        SCOPED_TRACE (i);
        // Each round picks the broken device anew from the working one.
        rig.selector->getOutputDeviceBox().setSelectedItemIndex (0, juce::sendNotificationSync);
        rig.selector->getOutputDeviceBox().setSelectedItemIndex (1, juce::sendNotificationSync);
        auto* dialog = rig.selector->getErrorAlert();
        ASSERT_NE (dialog, nullptr);

        if (i == 0) // A person looks at this one.
            writeSnapshot (window.content.createComponentSnapshot (window.content.getLocalBounds()),
                           "standalone-device-error.png");

        closers[i] (*dialog);
        // Waits for the panel to let go of its dialog, since the button's click is only posted.
        // The dialog pointer must not be used from here on, as the dialog may already be
        // destroyed.
        EXPECT_TRUE (vortane::uitest::dispatchUntil ([&] { return rig.selector->getErrorAlert() == nullptr; }));
        EXPECT_EQ (countOpenDialogs (window.content), 0);
    }
}

TEST (StyledAudioDeviceSelector, PickingAnotherDriverTypeRemembersItAndForgetsTheSavedSetup)
{
    SelectorRig rig ({ makeDevice ("Offline Device", 2, 2) }, { "Second" });
    // Only the presence of this entry matters to the test, not its content.
    rig.settings.setValue ("audioSetup", "<DEVICESETUP/>");

    rig.selector->getDriverTypeBox().setSelectedItemIndex (0, juce::sendNotificationSync); // the one running
    EXPECT_TRUE (rig.settings.containsKey ("audioSetup"));
    EXPECT_EQ (vs::getPreferredDriverType (&rig.settings), "");

    // Index 1 is the extra type from the rig. A setup saved under the old type is dropped, and the
    // preferred setup is applied to the new type's device.
    rig.selector->getDriverTypeBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (rig.manager.getCurrentAudioDeviceType(), "Second");
    EXPECT_EQ (vs::getPreferredDriverType (&rig.settings), "Second");
    EXPECT_FALSE (rig.settings.containsKey ("audioSetup"));
    EXPECT_EQ (rig.activeInputs().countNumberOfSetBits(), 1);
    EXPECT_EQ (rig.selector->getDriverTypeBox().getText(), "Second");
    EXPECT_EQ (rig.selector->getOutputDeviceBox().getText(), "Second Device");
}

TEST (StyledAudioDeviceSelector, ResetAudioForgetsTheRememberedValuesAndKeepsEverythingElse)
{
    SelectorRig rig;
    rig.clickChannel (true, 3);
    rig.settings.setValue ("audioSetup", "<DEVICESETUP/>");
    // A remembered input under a different key from the running device's. It has to go too, so the
    // reset can't be limited to the current key.
    rig.settings.setValue ("vortaneStandaloneLastInput_123", "In 2");
    vs::setPreferredDriverType (&rig.settings, "Offline");
    // An unrelated setting, which shows that the reset doesn't simply empty the whole set.
    rig.settings.setValue ("windowX", 40);

    rig.selector->resetAudio();

    // The key list is a copy taken after the reset, so every check on it sees the same moment.
    const auto keys = rig.settings.getAllProperties().getAllKeys();
    EXPECT_FALSE (keys.contains ("audioSetup"));
    EXPECT_FALSE (keys.contains ("vortaneStandalonePreferredDriverType"));
    EXPECT_TRUE (keys.contains ("windowX"));

    // The preferred setup ran again and remembers what runs now (In 4 still runs alone).
    EXPECT_EQ (rig.activeInputs(), SelectorRig::bits ({ 3 }));
    EXPECT_EQ (rig.settings.getValue (vs::makeLastInputKey (rig.manager, &rig.settings)), "In 4");
    EXPECT_FALSE (keys.contains ("vortaneStandaloneLastInput_123"));
}

TEST (StyledAudioDeviceSelector, TestPlaysTheTestSoundOnTheDevice)
{
    SelectorRig rig;
    auto* device = currentOfflineDevice (rig.manager);
    ASSERT_NE (device, nullptr);
    // Silences the fake input so that it can't be mistaken for the test sound in the capture.
    device->silentInput = true;

    // A baseline: one block before the click must be fully silent, or the levels measured later
    // would prove nothing.
    device->startCapture (4800);
    device->pump (128);
    EXPECT_EQ (device->getCapturedOutput().getMagnitude (0, 0, 128), 0.0f);

    rig.selector->getTestButton().triggerClick();
    dispatchFor (20);
    // Capturing restarts only after the click has been dispatched, so the recording begins with
    // the test sound already requested.
    device->startCapture (4800);

    // 30 blocks of 128 are 3840 samples, 80 ms at 48 kHz. That stays within the 4800 asked for and
    // is the length measured below.
    for (int i = 0; i < 30; ++i)
        device->pump (128);

    const auto& played = device->getCapturedOutput();
    EXPECT_GT (played.getRMSLevel (0, 0, 3840), 0.05f);
    EXPECT_GT (played.getRMSLevel (1, 0, 3840), 0.05f);
}

TEST (StyledAudioDeviceSelector, NoDeviceTypesLeaveEveryListEmptyAndDisabled)
{
    juce::AudioDeviceManager manager;
    // The driver type exists but has no devices, so initialise finds nothing to open. SelectorRig
    // isn't used because it installs its own devices; the panel also gets no settings here.
    manager.addAudioDeviceType (std::make_unique<OfflineAudioIODeviceType> ("Empty"));
    manager.initialise (1, 2, nullptr, true);
    zelvox::presets::ZelGlobalLNF lookAndFeel;
    vs::StyledAudioDeviceSelector selector (manager, 1, 2, &lookAndFeel, nullptr);

    EXPECT_EQ (selector.getOutputDeviceBox().getTextWhenNothingSelected(), "No device");
    EXPECT_FALSE (selector.getOutputDeviceBox().isEnabled());
    EXPECT_FALSE (selector.getInputDeviceBox().isEnabled());
    EXPECT_FALSE (selector.getBufferSizeBox().isEnabled());
    EXPECT_FALSE (selector.getSampleRateBox().isEnabled());
    EXPECT_FALSE (selector.getTestButton().isEnabled());
    EXPECT_EQ (selector.getSampleRateBox().getTextWhenNothingSelected(), "No sample rates");
    EXPECT_EQ (selector.getBufferSizeBox().getTextWhenNothingSelected(), "No buffer sizes");
    EXPECT_FALSE (selector.getOutputChannelsLabel().isVisible());
    EXPECT_FALSE (selector.getOutputChannelsViewport().isVisible());
    // An empty grid has no height at all, rather than that of one blank row.
    EXPECT_EQ (selector.getInputChannelGrid().getNumToggles(), 0);
    EXPECT_EQ (selector.getInputChannelGrid().getHeight(), 0);
    EXPECT_FALSE (selector.getInputChannelLabel().isVisible());
}

TEST (StyledAudioDeviceSelector, MeterFollowsTheInputWhileShowingWithQuietLevelsLifted)
{
    const struct
    {
        // The expected value is the cube root of the level, which lifts quiet signals: 0.001 gives
        // 0.1 and 0.125 gives 0.5. Zero and negative levels end at 0.0215443, the cube root of
        // 0.00001, so the input is held at that floor first.
        float level, value;
    } cases[] = { { 0.001f, 0.1f }, { 0.125f, 0.5f }, { 1.0f, 1.0f }, { 0.0f, 0.0215443f }, { -1.0f, 0.0215443f } };

    for (const auto& c : cases)
        EXPECT_NEAR (vs::StandaloneInputLevelMeter::levelToMeterValue (c.level), c.value, 1.0e-5f) << c.level;

    SelectorRig rig;
    auto& meter = rig.selector->getInputMeter();
    auto* device = currentOfflineDevice (rig.manager);
    ASSERT_NE (device, nullptr);

    // Alternates audio and messages, as the device needs pumping by hand and the meter needs the
    // message loop to update. Each step is one block and 5 ms of dispatching, so 300 ms means 60
    // blocks.
    const auto pumpFor = [&] (int ms)
    {
        for (int elapsed = 0; elapsed < ms; elapsed += 5)
        {
            device->pump (128);
            dispatchFor (5);
        }
    };

    pumpFor (150);
    EXPECT_EQ (meter.getLevel(), 0.0f) << "a meter that is not on screen reads nothing";

    // The panel counts as showing only once it is visible and has a window, so it goes on the
    // desktop itself, without a parent.
    rig.selector->addToDesktop (0);
    rig.selector->setVisible (true);
    pumpFor (300);
    // Keeps the level reached with the signal on as the reference for the fall below.
    const auto playing = meter.getLevel();
    EXPECT_GT (playing, 0.05f) << "the first input's sine shows";

    device->silentInput = true;
    // The fall takes time, so the wait is long and the check asks for under a quarter of the
    // earlier level instead of exact silence.
    pumpFor (1500);
    EXPECT_LT (meter.getLevel(), playing / 4.0f) << "silence brings it down";
    rig.selector->removeFromDesktop();
}
