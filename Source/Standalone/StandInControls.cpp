/*
 * Turns the banner's REC and STOP requests into calls on the window and its plugin holder, and
 * builds a plain device-selector card for SETTINGS. The controller keeps no recording state of its
 * own: it reads the holder's isRecording Value, which stopping also writes. The card reports CLOSE
 * and Escape through the callback it was given and never deletes itself.
 */
#include "Standalone/StandaloneControls.h"

#include "Standalone/StandaloneLookAndFeels.h"
#include "Standalone/ZelStandaloneWindow.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The recorder controller and the settings-card opener the window uses until the recorder's and the
// audio settings card's own versions replace this file.
namespace juce::vortane_standalone
{
namespace
{
/** REC asks for a recordings folder when none is valid, then records into it; STOP and the mute
    end the recording with the limiter restored. */
class WindowRecorderController final : public RecorderController
{
public:
    explicit WindowRecorderController (ZelStandaloneWindow& windowToUse) : window (windowToUse) {}

    bool isRunning() const override { return (bool) window.getPluginHolder().isRecording.getValue(); }

    void startFromUi() override
    {
        if (window.hasValidRecordingsFolder())
        {
            window.startRecordingFromUi (true);
            return;
        }

        // Should the window be deleted before the folder choice is answered, this pointer reads
        // null and the callback does nothing; capturing `this` could dangle.
        juce::Component::SafePointer<ZelStandaloneWindow> safeWindow (&window);
        window.chooseRecordingsFolder (
            [safeWindow] (bool chosen)
            {
                if (auto* w = safeWindow.getComponent())
                    w->startRecordingFromUi (chosen);
            },
            false);
    }

    void stopFromUi() override
    {
        // isRecording is cleared before stopRecording, so isRunning() already answers false while
        // the recorder is being stopped.
        auto& holder = window.getPluginHolder();
        holder.isRecording = false;
        holder.stopRecording (true, {});
    }

private:
    ZelStandaloneWindow& window;
};

/** A plain card: JUCE's device selector on a dark panel over the dimmed window, and CLOSE. */
class StandInSettingsCard final : public juce::Component
{
public:
    // The minimums of 0 let the user switch off all channels; the four false flags leave out MIDI
    // inputs, the MIDI output, stereo pairing and the advanced-options button.
    StandInSettingsCard (juce::AudioDeviceManager& manager, int maxInputs, int maxOutputs, std::function<void()> closeCard)
        : selector (manager, 0, maxInputs, 0, maxOutputs, false, false, false, false), close (std::move (closeCard))
    {
        // Clicks on the dimmed area stop at the card instead of reaching the components behind it.
        setInterceptsMouseClicks (true, true);
        setWantsKeyboardFocus (true);
        selector.setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (selector);

        closeButton.setButtonText ("CLOSE");
        closeButton.setLookAndFeel (&lookAndFeel);
        attachHoverAnimator (closeButton);
        closeButton.onClick = [this] { close(); };
        addAndMakeVisible (closeButton);
    }

    ~StandInSettingsCard() override
    {
        // Both children must let go of the look-and-feel before it is destroyed.
        selector.setLookAndFeel (nullptr);
        closeButton.setLookAndFeel (nullptr);
    }

    // In a 1000 x 700 area the card sits at (178, 140); an area smaller than 644 x 420 shrinks it
    // to fit.
    juce::Rectangle<int> getCardBounds() const { return getLocalBounds().withSizeKeepingCentre (644, 420).constrainedWithin (getLocalBounds()); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 148));
        g.setColour (palette::windowBackground());
        g.fillRoundedRectangle (getCardBounds().toFloat(), 12.0f);
    }

    void resized() override
    {
        // A full-size card leaves 596 x 372 inside the margin: 32 rows for the button, a gap of 8,
        // and 596 x 332 for the selector.
        auto card = getCardBounds().reduced (24);
        closeButton.setBounds (card.removeFromBottom (32).withSizeKeepingCentre (112, 32));
        selector.setBounds (card.withTrimmedBottom (8));
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key.getKeyCode() != juce::KeyPress::escapeKey)
            return false;

        // The content's callback posts the deletion, so the card still exists when this handler
        // returns.
        close();
        return true;
    }

private:
    SettingsLookAndFeel lookAndFeel;
    juce::AudioDeviceSelectorComponent selector;
    juce::TextButton closeButton;
    std::function<void()> close;
};

class StandInSettingsCardOpener final : public SettingsCardOpener
{
public:
    std::unique_ptr<juce::Component> createCard (ZelStandalonePluginHolder& holder, int maxInputChannels, int maxOutputChannels,
                                                 std::function<void()> close) override
    {
        return std::make_unique<StandInSettingsCard> (holder.deviceManager, maxInputChannels, maxOutputChannels, std::move (close));
    }
};
} // namespace

std::unique_ptr<RecorderController> makeRecorderController (ZelStandaloneWindow& window)
{
    return std::make_unique<WindowRecorderController> (window);
}

std::unique_ptr<SettingsCardOpener> makeSettingsCardOpener()
{
    return std::make_unique<StandInSettingsCardOpener>();
}
} // namespace juce::vortane_standalone
