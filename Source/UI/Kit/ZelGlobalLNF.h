#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvox::presets
{
/** The general look-and-feel of the editor: JUCE's V4 with dark popup menus, text editors and text
    buttons, Montserrat for text buttons and popup menus, and fonts without a typeface of their own
    mapped onto the embedded faces (JUCE asks only the default look-and-feel for that mapping). */
class ZelGlobalLNF : public juce::LookAndFeel_V4
{
public:
    ZelGlobalLNF();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label& label) override;
};
} // namespace zelvox::presets
