#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvox::ui
{
/** Flat rounded buttons: corners squared by the "roundTL", "roundTR", "roundBL", "roundBR" properties, a
    toggle overlay ("suppressToggleOverlay", "invertToggleOverlay") and a press overlay. */
class PresetSelectorButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};

/** The one shared instance, made on first use (message thread). */
PresetSelectorButtonLookAndFeel& getPresetSelectorButtonLookAndFeel();
} // namespace zelvox::ui
