/*
 * Supplies the editor-wide default colours once, in the constructor, and answers JUCE's font
 * queries from the kit's embedded faces. The overrides keep no state, so the font a control gets
 * depends only on the arguments JUCE passes in.
 */
#include "UI/Kit/ZelGlobalLNF.h"

#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitPalette.h"

namespace zelvox::presets
{
ZelGlobalLNF::ZelGlobalLNF()
{
    using zelvox::ui::colourFromArgbString;

    setColour (juce::PopupMenu::backgroundColourId, colourFromArgbString ("FF4C4C4C"));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colourFromArgbString ("FF1C1C1C"));
    setColour (juce::PopupMenu::textColourId, colourFromArgbString ("FFF2F0E9"));
    setColour (juce::TextEditor::backgroundColourId, colourFromArgbString ("FF2D2D2D"));
    setColour (juce::TextEditor::textColourId, colourFromArgbString ("FFF2F0E9"));
    // The outline is invisible until the editor takes keyboard focus, when the white one replaces
    // it.
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::white);
    setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
}

juce::Typeface::Ptr ZelGlobalLNF::getTypefaceForFont (const juce::Font& font)
{
    // An embedded face wins; an empty result falls through to JUCE's own lookup, so other fonts
    // still resolve.
    if (auto face = zelvox::ui::findEmbeddedTypefaceFor (font))
        return face;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Font ZelGlobalLNF::getTextButtonFont (juce::TextButton&, int)
{
    // The button height is ignored, so text stays at 15 on tall and short buttons alike.
    return zelvox::ui::makeMontserratMediumFont (15.0f);
}

juce::Font ZelGlobalLNF::getPopupMenuFont()
{
    return zelvox::ui::makeMontserratLightFont (21.0f);
}

juce::Font ZelGlobalLNF::getLabelFont (juce::Label& label)
{
    return label.getFont();
}
} // namespace zelvox::presets
