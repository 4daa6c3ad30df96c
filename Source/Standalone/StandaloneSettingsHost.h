#pragma once

#include "Standalone/StandaloneSettingsComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::vortane_standalone
{
/** The full-window, half-dark layer that centres the audio settings card. Escape, a click outside
    the card and the card's CLOSE all call onClose; the owner removes the host (and with it the card)
    in answer.

    Threads: message thread only. */
class StandaloneSettingsHost final : public juce::Component
{
public:
    StandaloneSettingsHost (std::unique_ptr<StandaloneSettingsComponent> card, std::function<void()> onClose);
    ~StandaloneSettingsHost() override;

    StandaloneSettingsComponent& getCard() noexcept { return *settingsCard; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseUp (const juce::MouseEvent& event) override;

    /** The size a card gets when it has none yet. */
    static constexpr int fallbackCardWidth = 580;
    static constexpr int fallbackCardHeight = 544;

private:
    void close();

    std::unique_ptr<StandaloneSettingsComponent> settingsCard;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneSettingsHost)
};
} // namespace juce::vortane_standalone
