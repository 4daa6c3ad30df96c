#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvox::ui
{
/** The cabinet page's RANDO button: no background at rest, a hover fill, a brighter press fill. */
class RandoButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};

/** The one shared instance, made on first use (message thread). */
RandoButtonLookAndFeel& getRandoButtonLookAndFeel();
} // namespace zelvox::ui
