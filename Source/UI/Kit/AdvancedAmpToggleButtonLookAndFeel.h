#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvox::ui
{
/** The amp page's text toggles: text only, grey to white, with the colour transition of the button
    ("forceWhiteOffText" starts the off text from white). */
class AdvancedAmpToggleButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};

/** The one shared instance, made on first use (message thread). */
AdvancedAmpToggleButtonLookAndFeel& getAdvancedAmpToggleButtonLookAndFeel();
} // namespace zelvox::ui
