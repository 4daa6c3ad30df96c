/*
 * Paints a button as stacked layers over one rounded shape: the body fill, a faint white toggle
 * overlay, then a fainter press overlay, with the text drawn separately. Per-button differences
 * come from component properties read at each paint, so the one shared instance holds no button's
 * state.
 */
#include "UI/Kit/PresetSelectorButtonLookAndFeel.h"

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

void PresetSelectorButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                                            bool highlighted, bool down)
{
    using buttonpainting::flag;

    // A corner without its property is rounded, as the default is true.
    const bool enabled = b.isEnabled();
    const auto shape =
        buttonpainting::roundedShape (b.getLocalBounds().toFloat(), cornerRadius, flag (b, "roundTL", true),
                                      flag (b, "roundTR", true), flag (b, "roundBL", true), flag (b, "roundBR", true));

    // A disabled button is passed as not hovered, whatever the mouse does.
    auto fill = blendByHoverLevel (b, enabled && (highlighted || down), controlBodyColour(), controlHoverColour());
    // 178 of 255 is about 70 percent; the toggle overlay drops in the same ratio, from 20 to 14.
    g.setColour (enabled ? fill : fill.withAlpha ((juce::uint8) 178));
    g.fillPath (shape);

    // Inverting lights the overlay while the toggle is off. "suppressToggleOverlay" wins over both
    // cases.
    const bool overlayOn = flag (b, "invertToggleOverlay", false) ? !b.getToggleState() : b.getToggleState();

    if (!flag (b, "suppressToggleOverlay", false) && overlayOn)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (enabled ? 20 : 14)));
        g.fillPath (shape);
    }

    // Lies on top of the toggle overlay, so a pressed button that is on shows both.
    if (enabled && down)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
        g.fillPath (shape);
    }
}

juce::Font PresetSelectorButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeMontserratMediumFont (21.0f);
}

void PresetSelectorButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    if (b.getButtonText().isEmpty())
        return;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (b.isEnabled() ? 255 : 89)));
    g.setFont (getTextButtonFont (b, b.getHeight()));
    g.drawText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, true);
}

PresetSelectorButtonLookAndFeel& getPresetSelectorButtonLookAndFeel()
{
    static PresetSelectorButtonLookAndFeel instance;
    return instance;
}
} // namespace zelvox::ui
