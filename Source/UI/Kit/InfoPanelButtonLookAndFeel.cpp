/*
 * Paints flat rounded text buttons in layers: a fill chosen by the button's "isLit" property and
 * blended toward its hover shade, a click flash over that, and white upper-case text on top. Lit
 * state, hover level and flash amount are read from the button at paint time, so one shared
 * instance can serve many buttons.
 */
#include "UI/Kit/InfoPanelButtonLookAndFeel.h"

#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/ButtonPainting.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/KitSeams.h"

namespace zelvox::ui
{
namespace
{
constexpr float cornerRadius = 12.0f;
}

void InfoPanelButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool,
                                                       bool)
{
    const bool lit = buttonpainting::flag (b, "isLit", false);
    const auto base = colourFromArgbString (lit ? "#FFD368AC" : "#FF2D2D2D");
    const auto hover = colourFromArgbString (lit ? "#FFDC91C2" : "#FF4C4C4C");
    const auto area = b.getLocalBounds().toFloat();

    const float level = juce::jlimit (0.0f, 1.0f, getHoverLevel (b, seams::isMouseOver (b, true)));
    g.setColour (base.interpolatedWith (hover, level));
    g.fillRoundedRectangle (area, cornerRadius);

    // JUCE draws the text after the background, so the flash tints the fill but never covers the
    // caption. At zero the layer is skipped.
    if (const float flash = getClickFlashAmount (b); flash > 0.0f)
    {
        g.setColour (controlOutlineColour().withAlpha (buttonpainting::alphaByte (flash)));
        g.fillRoundedRectangle (area, cornerRadius);
    }
}

juce::Font InfoPanelButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeMontserratMediumFont (15.0f);
}

void InfoPanelButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    g.setColour (juce::Colours::white);
    g.setFont (getTextButtonFont (b, b.getHeight()));
    g.drawText (b.getButtonText().toUpperCase(), b.getLocalBounds(), juce::Justification::centred, false);
}

InfoPanelButtonLookAndFeel& getInfoPanelButtonLookAndFeel()
{
    // A component does not own its look-and-feel, so the instance has to outlive the buttons that
    // use it; a function-local static lasts until exit.
    static InfoPanelButtonLookAndFeel instance;
    return instance;
}
} // namespace zelvox::ui
