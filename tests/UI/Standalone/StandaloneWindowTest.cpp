/*
 * Tests the standalone window as a whole: its layout and size limits, its saved position,
 * recording, error dialogs, the settings card and quitting. The StandaloneWindowTest fixture
 * builds a window on an offline holder over a PropertySet that outlives it, so a test can close
 * the window and examine what it stored. Clicks and modal results arrive as posted messages, which
 * deliverPostedMessages() runs before the checks. The border and placement arithmetic is tested
 * apart from the window, with tables of rectangles. CountingOpener replaces the real settings card
 * where only the number of cards and their stacking matter.
 */
#include "UI/Support/GuiTestSupport.h"

#include "Standalone/StandaloneTestSupport.h"

#include "PluginProcessor.h"
#include "Standalone/StandaloneContent.h"
#include "Standalone/StandaloneSettingsHost.h"
#include "Standalone/ZelStandaloneApplication.h"
#include "Standalone/ZelStandaloneWindow.h"

namespace
{
namespace sa = juce::vortane_standalone;

/** A card that only records that it was made. */
class CountingOpener : public sa::SettingsCardOpener
{
public:
    explicit CountingOpener (int& counter) : made (counter) {}

    // Keeps a copy of the close function, so a test can close the card from outside as the card
    // itself would. The device and channel arguments are not used.
    std::unique_ptr<juce::Component> createCard (sa::ZelStandalonePluginHolder&, int, int, std::function<void()> close) override
    {
        ++made;
        lastClose = close;
        auto card = std::make_unique<juce::Component>();
        card->setWantsKeyboardFocus (true);
        return card;
    }

    // A reference to the test's own counter, which therefore has to outlive the opener. The window
    // takes over the opener, but the count stays readable in the test.
    int& made;
    std::function<void()> lastClose;
};

class StandaloneWindowTest : public ::testing::Test
{
protected:
    // Each test starts with a window built over empty settings. A test that needs stored values at
    // construction has to reset the window and call makeWindow() again.
    StandaloneWindowTest() { makeWindow(); }

    ~StandaloneWindowTest() override
    {
        // The window goes first because its destructor writes into settings. The messages it
        // leaves behind are then delivered while the fixture's members still exist.
        window.reset();
        deliverPostedMessages();
    }

    // Call this only when window is empty. The assignment would build the new window before
    // destroying the old one, so the new one would start without the values the old one saves on
    // closing.
    void makeWindow()
    {
        window = std::make_unique<sa::ZelStandaloneWindow> ("VORTANE", juce::Colours::black, makeOfflineHolder (settings));
        // Counts the request where the application would quit, so the window and its holder can
        // still be examined after the close button.
        window->onQuitRequested = [this] { ++quitRequests; };
        deliverPostedMessages();
    }

    sa::StandaloneContent& content() { return *window->getContent(); }
    Holder& holder() { return window->getPluginHolder(); }

    // getValue() on this parameter is normalised to 0..1, which is why the tests take 0.5 as the
    // border between off and on.
    juce::RangedAudioParameter& safeModeParameter()
    {
        auto* processor = dynamic_cast<VortaneAudioProcessor*> (holder().processor.get());
        return *processor->getValueTreeState().getParameter ("safeMode");
    }

    /** Live, with a valid recordings folder, so that REC records at once. */
    void prepareToRecord()
    {
        // Written when the window already exists, so the folder has to be looked up at the moment
        // of recording and not just at start.
        settings.setValue ("recordingsFolderPath", recordings.folder.getFullPathName());
        goLive (holder());
    }

    // triggerClick() only posts the click. Without the delivery, the handler would not have run
    // when the test goes on to its checks.
    void click (juce::Button& button)
    {
        button.triggerClick();
        deliverPostedMessages();
    }

    // Decodes a saved state and loads it into a fresh processor, so the answer comes from the
    // stored data and not from the live parameter, which may differ.
    static float safeModeIn (const juce::String& filterState)
    {
        juce::MemoryBlock data;
        EXPECT_TRUE (data.fromBase64Encoding (filterState));
        VortaneAudioProcessor processor;
        processor.setStateInformation (data.getData(), (int) data.getSize());
        return processor.getValueTreeState().getRawParameterValue ("safeMode")->load();
    }

    // Folder and settings are declared before the window, so they also outlive it when members are
    // destroyed in reverse order.
    TemporaryFolder recordings;
    juce::PropertySet settings;
    std::unique_ptr<sa::ZelStandaloneWindow> window;
    int quitRequests = 0;
};

TEST_F (StandaloneWindowTest, ContentIsTheEditorUnderTheBanner)
{
    auto* editor = content().getEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (holder().processor->getActiveEditor(), editor);

    EXPECT_EQ (content().getWidth(), editor->getWidth());
    // The banner takes 49 pixels above the editor, so an editor of 992 x 720 gives a content of
    // 992 x 769.
    EXPECT_EQ (content().getHeight(), editor->getHeight() + 49);
    EXPECT_EQ (editor->getPosition(), juce::Point<int> (0, 49));
    EXPECT_EQ (content().banner.getBounds(), juce::Rectangle<int> (0, 0, editor->getWidth(), 49));
    EXPECT_EQ (window->getContentComponent(), &content());

    // Only an editor that opens at this size has a fixed total to compare with; at another size
    // the relative checks above are enough.
    if (editor->getWidth() == 992 && editor->getHeight() == 720)
    {
        EXPECT_EQ (content().getBounds().getHeight(), 769);
    }
}

TEST_F (StandaloneWindowTest, ContentAndWindowFollowTheEditorSize)
{
    auto* editor = content().getEditor();
    // The resize starts at the editor, and the content must follow from the inside out: 300 + 49 =
    // 349. It is checked with no message delivery in between, so it has to happen during
    // setSize().
    editor->setSize (500, 300);

    EXPECT_EQ (content().getWidth(), 500);
    EXPECT_EQ (content().getHeight(), 349);
    EXPECT_EQ (editor->getPosition(), juce::Point<int> (0, 49));
    EXPECT_EQ (window->getContentComponent()->getBounds().getHeight(), 349);
    EXPECT_EQ (content().banner.getWidth(), 500);
}

TEST_F (StandaloneWindowTest, DecoratorCountsTheBannerAndAMissingFrameAsNone)
{
    using sa::DecoratorConstrainer;
    // BorderSize takes top, left, bottom, right. Four different numbers make a mixed-up side show.
    const juce::BorderSize<int> contentBorder (3, 4, 5, 6);

    const auto withoutFrame = DecoratorConstrainer::combineBorders ({}, contentBorder);
    EXPECT_EQ (withoutFrame, juce::BorderSize<int> (3 + 49, 4, 5, 6));

    // The sides add up one by one, and the banner counts only at the top: 20 + 3 + 49 = 72, then
    // 5, 7 and 9.
    const auto withFrame = DecoratorConstrainer::combineBorders (juce::ComponentPeer::OptionalBorderSize ({ 20, 1, 2, 3 }), contentBorder);
    EXPECT_EQ (withFrame, juce::BorderSize<int> (20 + 3 + 49, 1 + 4, 2 + 5, 3 + 6));

    auto* decorator = dynamic_cast<DecoratorConstrainer*> (window->getConstrainer());
    ASSERT_NE (decorator, nullptr);
    // At least 49 and not exactly 49, because a window frame or content border may add to the
    // banner's height.
    EXPECT_GE (decorator->getAdditionalBorder().getTop(), 49);
    EXPECT_EQ (decorator->getWrappedConstrainer(), content().getEditor()->getConstrainer());
}

/** A bordered constrainer around a fixed editor constrainer. */
class FixedBorderConstrainer : public sa::BorderedComponentBoundsConstrainer
{
public:
    FixedBorderConstrainer() { editorConstrainer.setSizeLimits (400, 300, 800, 600); }

    // Returning null stands for an editor that has no constrainer of its own.
    juce::ComponentBoundsConstrainer* getWrappedConstrainer() const override { return wrap ? &editorConstrainer : nullptr; }
    juce::BorderSize<int> getAdditionalBorder() const override { return { 59, 5, 5, 5 }; }

    // Mutable because the const getter has to hand out a non-const pointer to it.
    mutable juce::ComponentBoundsConstrainer editorConstrainer;
    bool wrap = true;
};

TEST (StandaloneDecoratorConstrainer, EditorLimitsApplyInsideTheBorderAndTheHeldEdgesStay)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> requested;
        // The edges being dragged. The opposite edges have to stay where they are when the size is
        // corrected.
        bool top, left, bottom, right;
        juce::Rectangle<int> expected;
    };

    // Border: 10 wide in total, 64 high. Editor limits 400..800 x 300..600. The window was at
    // (0, 0, 600, 500) before the drag.
    const Case cases[] = {
        { "too small, dragging bottom-right: the top-left stays", { 100, 100, 200, 200 }, false, false, true, true, { 100, 100, 410, 364 } },
        { "too small, dragging top-left: the bottom-right stays", { 400, 400, 200, 100 }, true, true, false, false, { 190, 136, 410, 364 } },
        { "too big, a plain move", { 10, 20, 2000, 2000 }, false, false, false, false, { 10, 20, 810, 664 } },
        { "within limits: unchanged", { 0, 0, 600, 500 }, false, false, true, true, { 0, 0, 600, 500 } },
    };

    FixedBorderConstrainer constrainer;
    const juce::Rectangle<int> limits (-10000, -10000, 20000, 20000);

    for (const auto& c : cases)
    {
        auto bounds = c.requested;
        // With the border added, the limits become 410 x 364 up to 810 x 664. In the top-left drag
        // the requested right and bottom edges are 600 and 500, so the corrected position is 600 -
        // 410 = 190 and 500 - 364 = 136.
        constrainer.checkBounds (bounds, { 0, 0, 600, 500 }, limits, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ (bounds, c.expected) << c.name;
    }

    constrainer.wrap = false;
    auto bounds = juce::Rectangle<int> (0, 0, 50, 50);
    constrainer.checkBounds (bounds, bounds, limits, false, false, true, true);
    EXPECT_EQ (bounds, juce::Rectangle<int> (0, 0, 50, 50)) << "without an editor constrainer nothing is imposed";
}

TEST (StandaloneWindowPlacement, SavedPositionIsPulledIntoTheDisplayArea)
{
    const juce::Rectangle<int> area (0, 0, 1400, 1000);

    struct Case
    {
        juce::Rectangle<int> wanted, expected;
    };

    // In the third case the position is the largest that still fits: 1400 - 992 = 408 and 1000 -
    // 769 = 231. The size is never changed, so in the last case the same sum would give -200, and
    // the top-left corner wins instead.
    const Case cases[] = {
        { { 100, 80, 992, 769 }, { 100, 80, 992, 769 } },
        { { -300, -50, 992, 769 }, { 0, 0, 992, 769 } },
        { { 900, 700, 992, 769 }, { 408, 231, 992, 769 } },
        { { 50, 50, 1600, 1200 }, { 0, 0, 1600, 1200 } }, // larger than the area: pinned to its top-left
    };

    for (const auto& c : cases)
        EXPECT_EQ (sa::ZelStandaloneWindow::clampIntoArea (c.wanted, area), c.expected) << c.wanted.toString();
}

TEST_F (StandaloneWindowTest, InitialBoundsCentreUnlessAPositionWasSaved)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto w = window->getWidth(), h = window->getHeight();
    // Centred in the user area, which leaves out taskbars and the like, with the window's current
    // size.
    const auto centred = juce::Rectangle<int> (display->userArea.getCentreX() - w / 2, display->userArea.getCentreY() - h / 2, w, h);

    EXPECT_EQ (window->getInitialBounds(), centred) << "first start";

    // With this x the position counts as not saved, so the valid y of 40 is ignored too and the
    // window is centred. It is not pulled to the edge as clampIntoArea() would do with a negative
    // x.
    settings.setValue ("windowX", -100);
    settings.setValue ("windowY", 40);
    EXPECT_EQ (window->getInitialBounds(), centred) << "an unset x";

    settings.setValue ("windowX", 30);
    settings.setValue ("windowY", 40);
    EXPECT_EQ (window->getInitialBounds().getPosition(), juce::Point<int> (30, 40));

    // Only 20 pixels of the window would show at this x, so it has to move left until its right
    // edge meets that of the user area.
    settings.setValue ("windowX", display->userArea.getRight() - 20);
    EXPECT_EQ (window->getInitialBounds(), sa::ZelStandaloneWindow::clampIntoArea ({ display->userArea.getRight() - 20, 40, w, h },
                                                                                   display->userArea));
}

TEST_F (StandaloneWindowTest, ClosingStoresPositionDeviceStateAndMute)
{
    window->setTopLeftPosition (123, 77);
    // Destroying the window is enough to store these values; no close button is involved. The
    // defaults of -1 and false differ from the expected values, so a key that was not written
    // makes the test fail.
    window.reset();

    EXPECT_EQ (settings.getIntValue ("windowX", -1), 123);
    EXPECT_EQ (settings.getIntValue ("windowY", -1), 77);
    EXPECT_TRUE (settings.containsKey ("audioSetup"));
    EXPECT_TRUE (settings.getBoolValue ("shouldMuteInput", false));

    makeWindow();
    EXPECT_EQ (window->getInitialBounds().getPosition(), juce::Point<int> (123, 77)) << "the next window starts there";
}

TEST_F (StandaloneWindowTest, CloseButtonSavesTheProcessorStateAndQuits)
{
    EXPECT_FALSE (settings.containsKey ("filterState"));
    window->closeButtonPressed();
    EXPECT_EQ (quitRequests, 1);
    // JUCE's base64 form of a memory block is its size, a dot and then the data, so the dot shows
    // that an encoded block was stored.
    EXPECT_TRUE (settings.getValue ("filterState").containsChar ('.'));
}

TEST_F (StandaloneWindowTest, QuittingWhileRecordingSavesTheLimiterAsThePlayerHadIt)
{
    ASSERT_LT (safeModeParameter().getValue(), 0.5f) << "the limiter starts off";
    prepareToRecord();
    click (content().banner.getRecordButton());
    ASSERT_TRUE ((bool) holder().isRecording.getValue());
    ASSERT_GT (safeModeParameter().getValue(), 0.5f) << "forced on while recording";

    // Order matters inside this call: the recording must end and give the limiter back its old
    // value before the processor state is saved. Saved the other way round, the state would keep
    // the forced value, and the next start would have the limiter on.
    window->closeButtonPressed();

    EXPECT_EQ (safeModeIn (settings.getValue ("filterState")), 0.0f);
    EXPECT_TRUE (Holder::getRecordingFile (recordings.folder, 1, false).existsAsFile());
}

TEST_F (StandaloneWindowTest, RecAndStopRunARecording)
{
    prepareToRecord();
    auto& banner = content().banner;
    click (banner.getRecordButton());
    EXPECT_EQ (banner.getRecordButton().getButtonText(), "STOP");
    EXPECT_FALSE (banner.getSettingsButton().isEnabled());

    click (banner.getRecordButton());
    // A second round, for messages that were posted while the click itself was being handled.
    deliverPostedMessages();
    EXPECT_FALSE ((bool) holder().isRecording.getValue());
    EXPECT_EQ (banner.getRecordButton().getButtonText(), "REC");
    EXPECT_EQ (safeModeParameter().getValue(), 0.0f) << "the limiter is back off";
    EXPECT_EQ (banner.getStatusLabel().getText(), "Rec 1 DI + Amp saved successfully.");
}

TEST_F (StandaloneWindowTest, MutingDuringARecordingEndsItFirst)
{
    prepareToRecord();
    auto& banner = content().banner;
    click (banner.getRecordButton());
    ASSERT_TRUE ((bool) holder().isRecording.getValue());

    click (banner.getMuteButton());
    deliverPostedMessages();

    EXPECT_TRUE ((bool) holder().shouldMuteInput.getValue());
    EXPECT_FALSE ((bool) holder().isRecording.getValue());
    EXPECT_EQ (banner.getMuteButton().getButtonText(), "MUTED");
    EXPECT_EQ (banner.getRecordButton().getButtonText(), "REC");
    // REC is disabled while the input is muted, so a new take needs LIVE first.
    EXPECT_FALSE (banner.getRecordButton().isEnabled());
    EXPECT_EQ (safeModeParameter().getValue(), 0.0f);
    EXPECT_TRUE (Holder::getRecordingFile (recordings.folder, 1, true).existsAsFile());
}

TEST_F (StandaloneWindowTest, RecordingErrorsAppearInTheBrandedDialog)
{
    prepareToRecord();
    // Closed after prepareToRecord(), so that folder and mute are in order and the missing device
    // is the one thing left to complain about.
    holder().deviceManager.closeAudioDevice();
    click (content().banner.getRecordButton());

    auto* dialog = content().getMessageDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "Recording error");
    EXPECT_EQ (dialog->getMessage(), "No active audio device is available.");
    EXPECT_EQ (dialog->getBounds(), content().getLocalBounds());

    // Calls the holder's callback directly, so a second error arrives while the first dialog is
    // still open, without a device having to fail.
    holder().onRecordingError ("Recording stopped because the active audio device became unavailable.");
    EXPECT_NE (content().getMessageDialog(), dialog) << "a second message replaces the first";
    EXPECT_EQ (content().getMessageDialog()->getMessage(), "Recording stopped because the active audio device became unavailable.");

    // Asks the content for its dialog again, since the earlier pointer no longer names the one on
    // show.
    click (content().getMessageDialog()->getOkButton());
    deliverPostedMessages();
    EXPECT_EQ (content().getMessageDialog(), nullptr) << "one OK closes it";
}

TEST_F (StandaloneWindowTest, RecWithoutAValidFolderAsksForOneAndCancellingStartsNothing)
{
    goLive (holder());
    click (content().banner.getRecordButton());
    ASSERT_NE (window->getRecordingsFolderChooser(), nullptr) << "the folder chooser opened";

    // Quitting dismisses the chooser's dialog: the retry then finds nothing open.
    for (int i = 0; i < 50 && sa::dismissActiveModalComponents(); ++i)
        deliverPostedMessages();

    deliverPostedMessages();
    // False means that no modal component is left. The loop above gives up after 50 rounds, so a
    // box that refuses to close fails here and doesn't hang the test.
    EXPECT_FALSE (sa::dismissActiveModalComponents());
    // The prompt is remembered even when the player cancels, and a cancel is not treated as an
    // error, so no dialog follows.
    EXPECT_TRUE (settings.getBoolValue ("recordingsFolderPrompted", false));
    EXPECT_FALSE ((bool) holder().isRecording.getValue());
    EXPECT_EQ (content().getMessageDialog(), nullptr);
}

TEST_F (StandaloneWindowTest, OneSettingsCardAndMessagesLieAboveIt)
{
    int cards = 0;
    auto opener = std::make_unique<CountingOpener> (cards);
    // Taken before the move. The pointer stays good because the window now owns the opener.
    auto* counting = opener.get();
    window->setSettingsCardOpener (std::move (opener));

    click (content().banner.getSettingsButton());
    click (content().banner.getSettingsButton());
    EXPECT_EQ (cards, 1);
    auto* card = content().getSettingsCard();
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getBounds(), content().getLocalBounds());

    content().showMessage ("Title", "Above the card");
    auto* dialog = content().getMessageDialog();
    // A higher child index lies further in front in JUCE, so the dialog covers the card.
    EXPECT_GT (content().getIndexOfChildComponent (dialog), content().getIndexOfChildComponent (card));

    // With a card already open this brings it forward and makes no new one, which is the moment
    // when it could slip over the dialog.
    content().showAudioSettings();
    EXPECT_GT (content().getIndexOfChildComponent (content().getMessageDialog()), content().getIndexOfChildComponent (card))
        << "bringing the card forward keeps the dialog on top";

    counting->lastClose();
    deliverPostedMessages();
    EXPECT_EQ (content().getSettingsCard(), nullptr);
}

TEST_F (StandaloneWindowTest, TheCardShowsTheDeviceSelector)
{
    // No opener is set here, so the window uses its own, which makes a StandaloneSettingsHost.
    content().showAudioSettings();
    auto* card = content().getSettingsCard();
    ASSERT_NE (card, nullptr);

    auto* host = dynamic_cast<juce::vortane_standalone::StandaloneSettingsHost*> (card);
    ASSERT_NE (host, nullptr);
    EXPECT_TRUE (host->getCard().isParentOf (&host->getCard().getSelector()));
    // keyPressed() is called directly, so the test doesn't depend on keyboard focus. It returns
    // true because the key was used.
    EXPECT_TRUE (card->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    deliverPostedMessages();
    EXPECT_EQ (content().getSettingsCard(), nullptr);
}

TEST_F (StandaloneWindowTest, FinishedRecordingIsAnnouncedInTheBanner)
{
    // No recording is made: the callback alone sets the text, and the 4 passed in must appear as
    // the take number.
    holder().onRecordingFinished (4);
    EXPECT_EQ (content().banner.getStatusLabel().getText(), "Rec 4 DI + Amp saved successfully.");
}

TEST (StandaloneQuit, ActiveModalComponentsAreDismissedLastFirst)
{
    juce::Component first, second;
    std::vector<int> order;
    // Adding the result to 10 or 20 records in one number both which component closed and how. A
    // dismissal with result 1 would appear as 11 or 21.
    first.enterModalState (false, juce::ModalCallbackFunction::create ([&order] (int result) { order.push_back (10 + result); }));
    second.enterModalState (false, juce::ModalCallbackFunction::create ([&order] (int result) { order.push_back (20 + result); }));

    EXPECT_TRUE (juce::vortane_standalone::dismissActiveModalComponents());
    // Asked before any message is delivered, so a dismissed component must stop counting as active
    // at once, even though its callback has not run yet.
    EXPECT_FALSE (juce::vortane_standalone::dismissActiveModalComponents()) << "the retry finds none and quits";
    // The callbacks run here. They hold a reference to order, so they must be delivered before
    // this test returns.
    deliverPostedMessages();
    EXPECT_EQ (order, (std::vector<int> { 20, 10 })) << "each dismissed with result 0, the last first";
}
} // namespace
