/*
 * Ties the content's size to the processor's editor in both directions and routes the banner's
 * clicks to the recorder, the mute Value and the settings card. When the editor changes size,
 * fitToEditor() resizes the content around it; when the content is resized from outside, resized()
 * fits the editor below the banner. A flag tells the two cases apart. Overlays ask to be closed
 * through posted messages, so they are destroyed outside their own handlers.
 */
#include "Standalone/StandaloneContent.h"

#include "Standalone/ZelStandaloneWindow.h"

namespace juce::vortane_standalone
{
StandaloneContent::StandaloneContent (ZelStandaloneWindow& window)
    : owner (window),
      banner (window.getPluginHolder().shouldMuteInput, window.getPluginHolder().isRecording)
{
    auto& processor = *owner.getPluginHolder().processor;

    // The processor is new here, so this makes its editor and registers it as the active one.
    if (processor.hasEditor())
        editor.reset (processor.createEditorIfNeeded());

    // Covers a processor without an editor as well as one that failed to create it.
    if (editor == nullptr)
        editor = std::make_unique<juce::GenericAudioProcessorEditor> (processor);

    editor->addComponentListener (this);
    addAndMakeVisible (*editor);
    fitToEditor();

    addAndMakeVisible (banner);

    banner.onMuteChanged = [this] (bool muted)
    {
        auto& recorder = owner.getRecorderController();

        // The recording ends before the mute is set, so none goes on with a muted input.
        if (muted && recorder.isRunning())
            recorder.stopFromUi();

        owner.getPluginHolder().shouldMuteInput = muted;
    };

    banner.onRecordClicked = [this]
    {
        auto& recorder = owner.getRecorderController();

        if (recorder.isRunning())
            recorder.stopFromUi();
        else
            recorder.startFromUi();
    };

    banner.onSettingsClicked = [this] { showAudioSettings(); };
}

StandaloneContent::~StandaloneContent()
{
    messageDialog.reset();
    closeAudioSettings();

    if (editor != nullptr)
    {
        // Order matters: listening ends first, then the processor drops its pointer to the active
        // editor, and only then is the editor deleted.
        editor->removeComponentListener (this);
        owner.getPluginHolder().processor->editorBeingDeleted (editor.get());
        editor.reset();
    }
}

void StandaloneContent::componentMovedOrResized (juce::Component&, bool, bool)
{
    fitToEditor();
}

void StandaloneContent::fitToEditor()
{
    if (editor == nullptr)
        return;

    // setSize() calls resized() at once; the flag makes it only place the editor there, not size
    // it, which would feed back into this method.
    const juce::ScopedValueSetter<bool> following (preventResizingEditor, true);
    // Measured in the content's space: an 800 x 600 editor scaled by 1.5 covers 1200 x 900, so the
    // content becomes 1200 x 949.
    const auto area = getLocalArea (editor.get(), editor->getLocalBounds());
    setSize (area.getWidth(), area.getHeight() + bannerHeight);
}

void StandaloneContent::resized()
{
    banner.setBounds (0, 0, getWidth(), juce::jmin (getHeight(), bannerHeight));

    if (editor != nullptr)
    {
        // The editor may carry a transform (a scaled editor): its place is worked out in its own
        // coordinate space.
        const auto topLeft = juce::Point<float> (0.0f, (float) banner.getHeight())
                                 .transformedBy (editor->getTransform().inverted());

        if (preventResizingEditor)
        {
            // At a scale of 1.5 the banner's 49 pixels are 32.67 editor units, rounded to 33.
            editor->setTopLeftPosition (topLeft.roundToInt());
        }
        else
        {
            const auto below = getLocalBounds().withTrimmedTop (banner.getHeight()).toFloat();
            const auto wanted = editor->getLocalArea (this, below).withPosition (topLeft).getSmallestIntegerContainer();
            // The editor's constrainer may settle on another size; the resulting resize reaches
            // fitToEditor(), which brings the content into line.
            editor->setBoundsConstrained (wanted);
        }
    }

    // The dialog comes last in the list, so it ends up in front of the card.
    for (auto* overlay : { settingsHost.get(), static_cast<juce::Component*> (messageDialog.get()) })
    {
        if (overlay != nullptr)
        {
            overlay->setBounds (getLocalBounds());
            overlay->toFront (true);
        }
    }
}

void StandaloneContent::showMessage (const juce::String& title, const juce::String& message)
{
    auto dialog = std::make_unique<zelStandaloneStartup::BrandedOkDialog> (
        title, message,
        [safeThis = juce::Component::SafePointer<StandaloneContent> (this)]
        {
            // Deferred: the dialog is never deleted from inside its own button or key handler.
            juce::MessageManager::callAsync ([safeThis]
                                             {
                                                 if (auto* content = safeThis.getComponent())
                                                 {
                                                     content->messageDialog.reset();
                                                     content->repaint();
                                                 }
                                             });
        });

    // Destroys a dialog that is still open, which also takes it out of the content.
    messageDialog = std::move (dialog);
    addAndMakeVisible (*messageDialog);
    messageDialog->setBounds (getLocalBounds());
    messageDialog->toFront (true);
    messageDialog->grabKeyboardFocus();
}

void StandaloneContent::showAudioSettings()
{
    if (settingsHost != nullptr)
    {
        settingsHost->toFront (true);

        if (messageDialog != nullptr)
            messageDialog->toFront (true);

        return;
    }

    auto& holder = owner.getPluginHolder();
    auto maxOutputs = 0;

    if (! holder.channelConfiguration.isEmpty())
        maxOutputs = juce::jmax (0, (int) holder.channelConfiguration.getReference (0).numOuts);

    // The main output bus overrules the channel configuration: a stereo bus gives 2 even if the
    // configuration says 8. With neither, the maximum stays 0.
    if (auto* bus = holder.processor->getBus (false, 0))
        maxOutputs = juce::jmax (0, bus->getNumberOfChannels());

    auto card = owner.getSettingsCardOpener().createCard (
        holder, 1, maxOutputs,
        [safeThis = juce::Component::SafePointer<StandaloneContent> (this)]
        {
            juce::MessageManager::callAsync ([safeThis]
                                             {
                                                 if (auto* content = safeThis.getComponent())
                                                     content->closeAudioSettings();
                                             });
        });

    if (card == nullptr)
        return;

    settingsHost = std::move (card);
    addAndMakeVisible (*settingsHost);
    settingsHost->setBounds (getLocalBounds());
    // The card takes the keyboard focus only when no dialog is waiting above it.
    settingsHost->toFront (messageDialog == nullptr);

    if (messageDialog != nullptr)
        messageDialog->toFront (true);
}

void StandaloneContent::closeAudioSettings()
{
    // Closing can be posted twice, for example by two quick clicks; the second call finds no card.
    if (settingsHost == nullptr)
        return;

    removeChildComponent (settingsHost.get());
    settingsHost.reset();
    repaint();
}
} // namespace juce::vortane_standalone
