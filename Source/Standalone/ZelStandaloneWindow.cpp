/*
 * Hosts the plugin editor under a banner in a native-titled window, holds the window to sizes the
 * editor accepts and keeps its position in the holder's settings. During a resize the constrainer
 * asks the window for its content and editor afresh, so it follows whatever is there at that
 * moment. The constructor must install the content before placing the window, since the start
 * bounds use the size the content gives it. Holder announcements and the folder dialog come back
 * later through a SafePointer and do nothing once the window is gone.
 */
#include "Standalone/ZelStandaloneWindow.h"

#include "Standalone/RecordingsFolder.h"
#include "Standalone/StandaloneContent.h"

namespace juce::vortane_standalone
{
void BorderedComponentBoundsConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                      const juce::Rectangle<int>& previousBounds,
                                                      const juce::Rectangle<int>& limits,
                                                      bool isStretchingTop, bool isStretchingLeft,
                                                      bool isStretchingBottom, bool isStretchingRight)
{
    auto* wrapped = getWrappedConstrainer();

    if (wrapped == nullptr)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                       isStretchingBottom, isStretchingRight);
        return;
    }

    // The wrapped constrainer judges the editor's size, not the window's. With a border of 40 on
    // top and 5 on the other sides, a requested 810 x 645 window is judged as 800 x 600; if the
    // answer is 900 x 600, the window becomes 910 x 645.
    const auto border = getAdditionalBorder();
    const auto requested = bounds;
    auto inner = border.subtractedFrom (requested);

    wrapped->checkBounds (inner, border.subtractedFrom (previousBounds), limits, isStretchingTop, isStretchingLeft,
                          isStretchingBottom, isStretchingRight);

    auto result = border.addedTo (inner);

    // The edge that is not being dragged stays where it was asked to be.
    const auto x = (isStretchingLeft && ! isStretchingRight) ? requested.getRight() - result.getWidth() : requested.getX();
    // Dragging the top edge from y 100 with height 300 puts the bottom at 400; if the answer is
    // 350 high, y becomes 50 and the bottom stays at 400. A plain move stretches no edge and keeps
    // the requested corner.
    const auto y = (isStretchingTop && ! isStretchingBottom) ? requested.getBottom() - result.getHeight() : requested.getY();
    bounds = result.withPosition (x, y);
}

//==============================================================================
juce::ComponentBoundsConstrainer* DecoratorConstrainer::getWrappedConstrainer() const
{
    // The content pointer is null until the window's constructor has built the content, and again
    // after teardown. Returning null then makes checkBounds use the plain JUCE rules instead of
    // reaching for an editor.
    if (auto* content = owner.getContent())
        if (auto* editor = content->getEditor())
            return editor->getConstrainer();

    return nullptr;
}

juce::BorderSize<int> DecoratorConstrainer::combineBorders (const juce::ComponentPeer::OptionalBorderSize& frame,
                                                            juce::BorderSize<int> contentBorder)
{
    const auto frameSize = frame ? *frame : juce::BorderSize<int>();
    // BorderSize takes top, left, bottom, right in that order. The banner lies above the editor,
    // so it counts at the top alone.
    return { frameSize.getTop() + contentBorder.getTop() + StandaloneContent::bannerHeight,
             frameSize.getLeft() + contentBorder.getLeft(),
             frameSize.getBottom() + contentBorder.getBottom(),
             frameSize.getRight() + contentBorder.getRight() };
}

juce::BorderSize<int> DecoratorConstrainer::getAdditionalBorder() const
{
    // A peer that does not know its frame yet (Linux before the window manager answered, or no peer
    // at all) counts as having none.
    const auto frame = owner.getPeer() != nullptr ? owner.getPeer()->getFrameSizeIfPresent()
                                                  : juce::ComponentPeer::OptionalBorderSize();
    return combineBorders (frame, owner.getContentComponentBorder());
}

//==============================================================================
ZelStandaloneWindow::ZelStandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                                          std::unique_ptr<ZelStandalonePluginHolder> holder)
    : juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      pluginHolder (std::move (holder)),
      recorderController (makeRecorderController (*this)),
      settingsCardOpener (makeSettingsCardOpener())
{
    setConstrainer (&decoratorConstrainer);
    setUsingNativeTitleBar (true);

    // The window base class takes ownership in the next call; the member is a borrowed pointer and
    // must be nulled when the content is cleared.
    content = new StandaloneContent (*this);
    setContentOwned (content, true);

    // getInitialBounds reads the window's current width and height, which setContentOwned has just
    // fitted to the content. Placed earlier, it would centre or clamp the wrong size.
    setBoundsConstrained (getInitialBounds());

    if (auto* editor = pluginHolder->processor->getActiveEditor())
        setResizable (editor->isResizable(), false);

    juce::Component::SafePointer<ZelStandaloneWindow> safeThis (this);

    pluginHolder->onRecordingError = [safeThis] (const juce::String& text)
    {
        if (auto* window = safeThis.getComponent())
            window->showMessage ("Recording error", text);
    };

    pluginHolder->onRecordingFinished = [safeThis] (int number)
    {
        if (auto* window = safeThis.getComponent())
            if (auto* c = window->content)
                c->banner.showRecordingSaved (number);
    };
}

ZelStandaloneWindow::~ZelStandaloneWindow()
{
    storePosition();

    if (content != nullptr)
        content->closeAudioSettings();

    // The callbacks go before playback stops, so nothing announced during the teardown is shown in
    // content that is about to be deleted.
    pluginHolder->onRecordingError = nullptr;
    pluginHolder->onRecordingFinished = nullptr;
    pluginHolder->stopPlaying();
    // This deletes the content, which is why the pointer is nulled straight after. The holder
    // follows later because it holds the processor, and JUCE requires an editor to be gone before
    // its processor is destroyed.
    clearContentComponent();
    content = nullptr;
    pluginHolder.reset();

    recordingsFolderChooser.reset();
    // The constrainer is a member and dies before the DocumentWindow base does, so the base must
    // let go of its pointer here.
    setConstrainer (nullptr);
}

void ZelStandaloneWindow::storePosition()
{
    if (auto* settings = pluginHolder->settings.get())
    {
        settings->setValue ("windowX", getX());
        settings->setValue ("windowY", getY());
    }
}

void ZelStandaloneWindow::closeButtonPressed()
{
    pluginHolder->savePluginState();

    if (onQuitRequested != nullptr)
        onQuitRequested();
    else
        juce::JUCEApplicationBase::quit();
}

juce::Rectangle<int> ZelStandaloneWindow::clampIntoArea (juce::Rectangle<int> wanted, juce::Rectangle<int> userArea)
{
    // In a user area from 0 to 1920, an 800 wide window wanted at 1500 moves to 1120. If the
    // window is wider than the area, jmax keeps the upper limit from falling below the lower one,
    // and the window starts at the left edge.
    const auto x = juce::jlimit (userArea.getX(), juce::jmax (userArea.getX(), userArea.getRight() - wanted.getWidth()), wanted.getX());
    const auto y = juce::jlimit (userArea.getY(), juce::jmax (userArea.getY(), userArea.getBottom() - wanted.getHeight()), wanted.getY());
    return wanted.withPosition (x, y);
}

juce::Rectangle<int> ZelStandaloneWindow::getInitialBounds() const
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* mainDisplay = displays.getPrimaryDisplay();

    if (mainDisplay == nullptr)
        return { 0, 0, w, h };

    if (auto* settings = pluginHolder->settings.get())
    {
        const auto x = settings->getIntValue ("windowX", unsetPosition);
        const auto y = settings->getIntValue ("windowY", unsetPosition);

        // Both coordinates must be present; if either equals the marker, the window is centred
        // instead.
        if (x != unsetPosition && y != unsetPosition)
        {
            const juce::Rectangle<int> wanted (x, y, w, h);

            if (const auto* display = displays.getDisplayForRect (wanted))
                return clampIntoArea (wanted, display->userArea);
        }
    }

    const auto centre = mainDisplay->userArea.getCentre();
    return { centre.x - w / 2, centre.y - h / 2, w, h };
}

juce::File ZelStandaloneWindow::getRecordingsFolder() const
{
    return RecordingsFolder::getFolder (pluginHolder->settings.get());
}

bool ZelStandaloneWindow::hasValidRecordingsFolder() const
{
    return RecordingsFolder::hasValidFolder (pluginHolder->settings.get());
}

void ZelStandaloneWindow::chooseRecordingsFolder (std::function<void (bool)> onChosen, bool quietWhenNotChosen)
{
    const auto start = RecordingsFolder::prepareChooserStart (pluginHolder->settings.get());

    // launchAsync returns at once, so the chooser is kept in a member to outlive this call. A
    // second request replaces the first chooser.
    recordingsFolderChooser = std::make_unique<juce::FileChooser> ("Choose VORTANE recordings folder", start, juce::String(), true);

    juce::Component::SafePointer<ZelStandaloneWindow> safeThis (this);
    recordingsFolderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                          [safeThis, onChosen, quietWhenNotChosen] (const juce::FileChooser& chooser)
                                          {
                                              auto* window = safeThis.getComponent();

                                              if (window == nullptr)
                                                  return;

                                              const auto stored = RecordingsFolder::acceptChoice (window->pluginHolder->settings.get(),
                                                                                                  chooser.getResult());

                                              // A stored folder is reported in either mode. A
                                              // cancelled or refused choice calls onChosen with
                                              // false, unless quietWhenNotChosen is set, when the
                                              // caller hears nothing.
                                              if (onChosen != nullptr && (stored || ! quietWhenNotChosen))
                                                  onChosen (stored);
                                          });
}

void ZelStandaloneWindow::startRecordingFromUi (bool chosen)
{
    if (! chosen)
        return;

    const auto error = pluginHolder->startRecording (getRecordingsFolder());

    if (error.isNotEmpty())
        showMessage ("Recording error", error);
}

void ZelStandaloneWindow::showMessage (const juce::String& title, const juce::String& message)
{
    if (content != nullptr)
        content->showMessage (title, message);
}
} // namespace juce::vortane_standalone
