#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zelvox::ui
{
/** The preset bar's fonts: every label in Jost Black 18 whatever font it holds. */
class PresetBarLNF : public juce::LookAndFeel_V4
{
public:
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label&) override;
};

std::unique_ptr<PresetBarLNF> makePresetBarLNF();
} // namespace zelvox::ui
