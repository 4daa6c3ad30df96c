#pragma once

#include "Standalone/StandaloneLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce::vortane_standalone
{
/** The 49-pixel bar above the editor: the input mute (MUTED/LIVE), the recorder (REC/STOP with a
    blinking mark), SETTINGS and a status line. It watches the holder's mute and recording Values and
    reports clicks through its three callbacks; it writes the mute Value itself only when no mute
    callback is assigned. Known inside the content as StandaloneContent::Banner. Message thread
    only; its timer runs only while something animates or a recording runs. */
class StandaloneBanner : public juce::Component,
                         private juce::Value::Listener,
                         private juce::Timer
{
public:
    StandaloneBanner (juce::Value& muteValue, juce::Value& recordingValue);
    ~StandaloneBanner() override;

    /** Fades in "Rec <n> DI + Amp saved successfully.", holds it, fades it out. */
    void showRecordingSaved (int recordingNumber);

    std::function<void()> onSettingsClicked;
    std::function<void()> onRecordClicked;
    std::function<void (bool)> onMuteChanged;

    static constexpr int height = 49;
    static constexpr int buttonWidth = 112;
    static constexpr int buttonHeight = 32;
    static constexpr int statusFadeInMs = 250;
    static constexpr int statusHoldMs = 1500;
    static constexpr int statusFadeOutMs = 250;
    static constexpr int dangerFadeMs = 250;
    static constexpr int blinkPeriodMs = 500;
    static constexpr int timerIntervalMs = 16;

    static const juce::String& muteHintText();

    // Read by tests and by the snapshot tool.
    juce::TextButton& getMuteButton() noexcept { return muteButton; }
    juce::TextButton& getRecordButton() noexcept { return recordButton; }
    juce::TextButton& getSettingsButton() noexcept { return settingsButton; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    bool isBlinkOn() const noexcept { return blinkOn; }
    float getDangerAlpha() const noexcept { return dangerAlpha; }
    bool isAnimating() const { return isTimerRunning(); }

    /** One timer step at the kit clock's current time (tests drive the clock). */
    void tick() { timerCallback(); }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

private:
    void valueChanged (juce::Value& value) override;
    void timerCallback() override;

    void updateMuteButton();
    void updateRecordButton();
    void updateStatusText();
    void updateTimer();
    /** Where the REC button's recording dot is drawn. */
    juce::Rectangle<float> recordDot() const;

    juce::TextButton muteButton;
    juce::TextButton recordButton;
    juce::TextButton settingsButton;
    juce::Value& muteValue;
    juce::Value& recordingValue;
    ButtonLookAndFeel buttonLookAndFeel;
    juce::Label statusLabel;
    juce::String statusText;
    int statusPhase = 0;
    float statusAlpha = 0.0f;
    juce::uint32 statusPhaseStart = 0;
    juce::uint32 lastBlinkToggle = 0;
    bool blinkOn = false;
    float dangerAlpha = 1.0f;
    float dangerFrom = 1.0f;
    float dangerTo = 1.0f;
    juce::uint32 dangerFadeStart = 0;
    bool dangerFading = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneBanner)
};
} // namespace juce::vortane_standalone
