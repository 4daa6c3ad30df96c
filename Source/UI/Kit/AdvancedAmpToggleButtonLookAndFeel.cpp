/*
 * Paints toggles as bare text: the background painter is empty, and drawButtonText picks one
 * colour from a running transition, the toggle state or the hover level, in that order.
 */
#include "UI/Kit/AdvancedAmpToggleButtonLookAndFeel.h"

#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/ButtonPainting.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/KitSeams.h"

namespace zelvox::ui
{
void AdvancedAmpToggleButtonLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&,
                                                               bool, bool)
{
}

juce::Font AdvancedAmpToggleButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeMontserratMediumFont (18.0f);
}

void AdvancedAmpToggleButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    const auto offStart = buttonpainting::flag (b, "forceWhiteOffText", false) ? juce::Colours::white
                                                                               : colourFromArgbString ("#FF6C6E6F");
    // A button not tracked for hover has no level of its own, so the current mouse-over state
    // picks one end of the blend.
    const auto offColour =
        blendByHoverLevel (b, seams::isMouseOver (b, true), offStart, colourFromArgbString ("#FFB6B7B7"));

    juce::Colour text;

    // text is filled only when the call returns true; otherwise the resting colour is used, and
    // hover matters just for the off state.
    if (!getColourTransition (b, text))
        text = b.getToggleState() ? juce::Colours::white : offColour;

    g.setColour (text);
    g.setFont (getTextButtonFont (b, b.getHeight()));
    g.drawText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, false);
}

AdvancedAmpToggleButtonLookAndFeel& getAdvancedAmpToggleButtonLookAndFeel()
{
    static AdvancedAmpToggleButtonLookAndFeel instance;
    return instance;
}
} // namespace zelvox::ui
