/*
 * Paints a button whose background exists only while it is enabled and hovered or pressed. A press
 * gives a solid fill at once, and a hover gives a fill whose opacity follows the animated hover
 * level. The text takes its colours from the button itself.
 */
#include "UI/Kit/RandoButtonLookAndFeel.h"

#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/ButtonPainting.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitPalette.h"

namespace zelvox::ui
{
namespace
{
constexpr float cornerRadius = 12.0f;
}

void RandoButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                                   bool highlighted, bool down)
{
    // A disabled button gets no background, even under the mouse.
    if (!(highlighted || down) || !b.isEnabled())
        return;

    const auto area = b.getLocalBounds().toFloat();

    // The press is tested before the hover level, so the press fill shows at full strength even
    // when the hover animation has barely begun.
    if (down)
    {
        g.setColour (controlHoverColour().brighter (0.05f));
        g.fillRoundedRectangle (area, cornerRadius);
        return;
    }

    const float level = getHoverLevel (b, true);

    if (level <= 0.0f)
        return;

    g.setColour (controlHoverColour().withAlpha (buttonpainting::alphaByte (level)));
    g.fillRoundedRectangle (area, cornerRadius);
}

juce::Font RandoButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeMontserratMediumFont (18.0f);
}

void RandoButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool down)
{
    g.setFont (getTextButtonFont (b, b.getHeight()));
    // The "on" colour here means pressed; the toggle state is not consulted.
    g.setColour (b.findColour (down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.drawText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, true);
}

RandoButtonLookAndFeel& getRandoButtonLookAndFeel()
{
    static RandoButtonLookAndFeel instance;
    return instance;
}
} // namespace zelvox::ui
