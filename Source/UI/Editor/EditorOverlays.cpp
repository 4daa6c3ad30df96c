// The editor's tabs, keyboard shortcuts, mono/stereo switch and its two overlays: the tuner panel
// and the info card.

#include "UI/Editor/VortaneEditor.h"

#include "PluginProcessor.h"
#include "UI/Editor/EditorPresetBar.h"

namespace
{
/** Flips a switch parameter as one host gesture; anything but a bool parameter is left alone. */
void flipBoolParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID)
{
    // An unknown ID gives a null pointer and a parameter of another type fails the cast, so both
    // end at the null check below.
    auto* parameter = dynamic_cast<juce::AudioParameterBool*> (tree.getParameter (parameterID));

    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    // The value is read inside the gesture and sent in normalised form, where a bool parameter is
    // 0 or 1.
    parameter->setValueNotifyingHost (parameter->get() ? 0.0f : 1.0f);
    parameter->endChangeGesture();
}

/** True while one of the preset browser's dialogs covers the editor. */
bool hasPresetDialogOver (const juce::Component& editor)
{
    // Only direct children are examined, so a dialog layer must be added to the editor itself to
    // be found. The cast goes sideways from Component to PresetDialogLayer, which works for a
    // class that derives from both.
    for (auto* child : editor.getChildren())
        if (dynamic_cast<const zelvox::editor::PresetDialogLayer*> (child) != nullptr)
            return true;

    return false;
}
} // namespace

void VortaneAudioProcessorEditor::showTab (int index)
{
    currentTab = index;
    processor.setLastTab (juce::jlimit (0, 3, index));

    // The position in this array is the tab index: 0 pedals, 1 amps, 2 cabs, 3 rack. The tab
    // buttons and the letters P, A, C and S in keyPressed rely on the same order.
    const std::array<juce::Component*, 4> pages{pedalsPage.get(), ampPage.get(), cabPage.get(), sfxPage.get()};

    // Visibility also decides which page the timer animates, since the cabs and rack ticks are
    // skipped while their page is hidden.
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i] != nullptr)
            pages[i]->setVisible (currentTab == (int) i);

    for (size_t i = 0; i < tabButtons.size(); ++i)
    {
        tabButtons[i]->setSelected (currentTab == (int) i);
        tabButtons[i]->repaint();
    }

    // The headers and the selected-tab dot 16 px above them.
    auto area = tabButtons.front()->getBounds();

    for (auto* tab : tabButtons)
        area = area.getUnion (tab->getBounds());

    repaint (area.expanded (0, 32));
}

void VortaneAudioProcessorEditor::toggleParameterBool (const juce::String& parameterID)
{
    flipBoolParameter (processor.getValueTreeState(), parameterID);
}

void VortaneAudioProcessorEditor::toggleMonoStereo()
{
    // The parameter is set from the button's state rather than flipped, so a button and a
    // parameter that had drifted apart agree again after the click.
    const bool on = monoStereoButton.getToggleState();

    if (auto* mode =
            dynamic_cast<juce::AudioParameterChoice*> (processor.getValueTreeState().getParameter ("monoStereoMode")))
    {
        // One gesture, as every other switch of the editor, so that hosts record the click as one
        // automation event.
        const auto& range = mode->getNormalisableRange();
        mode->beginChangeGesture();
        // The host expects a normalised value, so the choice index 0 or 1 is converted first. With
        // two choices index 1 becomes 1.0, but with three it would be 0.5.
        mode->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (on ? 1.0f : 0.0f)));
        mode->endChangeGesture();
    }

    monoStereoButton.setButtonText (on ? "S" : "M");
}

bool VortaneAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Under a dialog the keys belong to the dialog: the keys it does not use reach here on their way
    // up and must not change the sound, the page or the tuner behind the question.
    if (!dialogHosts.empty() || hasPresetDialogOver (*this))
        return false;

    // Lower case makes Shift and Caps Lock irrelevant. A key without a text character gives 0,
    // matches nothing below and is returned as unused.
    const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());

    if (c == 't')
    {
        toggleTunerOverlay();
        return true;
    }

    const bool shortcuts = getShortcutsEnabled (processor.getValueTreeState().state);

    if (shortcuts && c == 'm')
    {
        // Only the parameter moves here; the amp page is rebound later, when the refresh poller
        // handles the "channelSwitch" change.
        flipBoolParameter (processor.getValueTreeState(), "channelSwitch");
        return true;
    }

    if (shortcuts && c == 'p')
    {
        showTab (0);
        return true;
    }

    if (c == 'i')
    {
        // The key counts as used even when there is no amp page, so it does not travel on to a
        // parent component.
        if (ampPage != nullptr)
            ampPage->toggleAdvancedPanel();

        return true;
    }

    if (!shortcuts)
        return false;

    switch (c)
    {
        case 'a':
            showTab (1);
            return true;
        case 'c':
            showTab (2);
            return true;
        case 's':
            showTab (3);
            return true;
        default:
            return false;
    }
}

//==============================================================================
void VortaneAudioProcessorEditor::toggleTunerOverlay()
{
    // At most one overlay is open. The two toggles call each other only to close the other one,
    // and since both are never open together the inner call goes straight to its closing branch.
    if (infoCard != nullptr)
        toggleInfoCard();

    if (tunerPanel != nullptr)
    {
        // The mute choice is saved before the panel is destroyed, so that the next opening can
        // restore it. The processor's own mute is lifted below, because it applies only while the
        // tuner is open.
        tunerMuted = tunerPanel->muteButton.getToggleState();
        removeChildComponent (tunerClickCatcher.get());
        tunerClickCatcher.reset();
        removeChildComponent (tunerPanel.get());
        tunerPanel.reset();
        processor.stopTuner();
        processor.setTunerMuted (false);
    }
    else
    {
        // The catcher fills the editor beneath the panel, so a click outside the panel closes the
        // tuner.
        tunerClickCatcher = std::make_unique<OverlayClickCatcher> ([this] { toggleTunerOverlay(); });
        addAndMakeVisible (*tunerClickCatcher);
        tunerClickCatcher->setBounds (getLocalBounds());

        auto& p = processor;
        tunerPanel = std::make_unique<TunerComponent> (
            [&p] { return TunerComponent::getTunerReading (p.getTunerEstimate()); }, [this] { toggleTunerOverlay(); });
        tunerPanel->getReferenceHz = [&p] { return p.getTunerReferenceHz(); };
        tunerPanel->setReferenceHz = [&p] (float hz) { p.setTunerReferenceHz (hz); };
        tunerPanel->setFastModeCallbacks ([&p] { return p.isTunerFastMode(); },
                                          [&p] (bool fast) { p.setTunerFastMode (fast); });
        // The saved choice is restored silently and passed to the processor explicitly below,
        // before the tuner starts; the change callback is attached only after that.
        tunerPanel->muteButton.setToggleState (tunerMuted, juce::dontSendNotification);
        tunerPanel->repaint();
        processor.setTunerMuted (tunerMuted);
        tunerPanel->onMuteChanged = [this] (bool muted)
        {
            tunerMuted = muted;
            processor.setTunerMuted (muted);
        };

        addAndMakeVisible (*tunerPanel);
        // Centres the panel: an editor of 992 x 720 puts it at x = 192, y = 160.
        tunerPanel->setBounds ((getWidth() - 608) / 2, (getHeight() - 400) / 2, 608, 400);
        grabKeyboardFocus();
        processor.startTuner();
    }

    // The panel can also be closed by key, by its own callback or by a click outside, so the
    // button is set from the panel's existence and not from its own click.
    tunerButton.setToggleState (tunerPanel != nullptr, juce::dontSendNotification);
    keepOverlaysOnTop();
    repaint();
}

void VortaneAudioProcessorEditor::toggleInfoCard()
{
    if (tunerPanel != nullptr)
        toggleTunerOverlay();

    if (infoCard != nullptr)
    {
        removeChildComponent (infoClickCatcher.get());
        infoClickCatcher.reset();
        removeChildComponent (infoCard.get());
        infoCard.reset();
    }
    else
    {
        infoClickCatcher = std::make_unique<OverlayClickCatcher> ([this] { toggleInfoCard(); });
        addAndMakeVisible (*infoClickCatcher);
        infoClickCatcher->setBounds (getLocalBounds());
        infoCard = std::make_unique<InfoCard> (processor);
        addAndMakeVisible (*infoCard);
        // The card gets no bounds in this branch, so the editor's layout is run again to place it.
        resized();
    }

    keepOverlaysOnTop();
    repaint(); // the tuner icon is hidden while the card is open
}

//==============================================================================
void VortaneAudioProcessorEditor::keepOverlaysOnTop()
{
    // Each call puts its component above the previous ones, so the list runs from bottom to top
    // with every catcher under its own panel. Passing false leaves the keyboard focus where it is.
    for (juce::Component* c : {(juce::Component*) tunerClickCatcher.get(), (juce::Component*) tunerPanel.get(),
                               (juce::Component*) infoClickCatcher.get(), (juce::Component*) infoCard.get()})
        if (c != nullptr && c->getParentComponent() == this)
            c->toFront (false);

    // Dialogs are raised last and so end up above both overlays.
    for (auto& host : dialogHosts)
        if (host->getParentComponent() == this)
            host->toFront (false);
}
