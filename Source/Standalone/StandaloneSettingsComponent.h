#pragma once

#include "Standalone/StandaloneLookAndFeels.h"
#include "Standalone/StyledAudioDeviceSelector.h"
#include "Standalone/ZelStandalonePluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::vortane_standalone
{
/** The audio settings card: a shadowed rounded card with the header "zelvox  |" and the title
    "Audio Settings", the device selector in its body, and CLOSE, RESET AUDIO and (for a processor
    with inputs and outputs) MUTED/LIVE in its footer. The mute button shows and sets the holder's
    input mute, the same value the banner shows. The card owns the look-and-feel that it, its buttons
    and the selector draw with.

    Threads: message thread only. */
class StandaloneSettingsComponent final : public juce::Component,
                                          private juce::Value::Listener
{
public:
    StandaloneSettingsComponent (ZelStandalonePluginHolder& holder,
                                 juce::AudioDeviceManager& deviceManager,
                                 int numInputChannels,
                                 int numOutputChannels);
    ~StandaloneSettingsComponent() override;

    /** Set by the host: closes the card. */
    std::function<void()> onClose;

    StyledAudioDeviceSelector& getSelector() noexcept { return selector; }

    /** Null when the processor has no inputs or no outputs. */
    juce::TextButton* getMuteButton() noexcept { return hasMuteButton ? &muteButton : nullptr; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::Label& getHeaderLabel() noexcept { return headerLabel; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }

    static constexpr int cardWidth = 644;
    static constexpr int minimumCardHeight = 608;
    /** The card's height above and below the selector: header, footer and margins. */
    static constexpr int heightAroundSelector = 112;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    void valueChanged (juce::Value&) override;
    int getWantedHeight() const;

    /** Below the header and above the footer, inside the margins: where the selector goes. */
    juce::Rectangle<int> getBodyBounds() const;

    ZelStandalonePluginHolder& holder;
    juce::Value muteValue;
    SettingsLookAndFeel settingsLookAndFeel;
    StyledAudioDeviceSelector selector;
    juce::Label headerLabel, titleLabel;
    juce::TextButton muteButton, resetButton, closeButton;
    const bool hasMuteButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneSettingsComponent)
};
} // namespace juce::vortane_standalone
