/*
 * Reads button properties and builds corner shapes and alpha bytes for button painters, holding no
 * state.
 */
#include "UI/Kit/ButtonPainting.h"

namespace zelvox::ui::buttonpainting
{
bool flag (const juce::Component& c, const char* name, bool fallback)
{
    return (bool) c.getProperties().getWithDefault (juce::Identifier (name), fallback);
}

juce::Path roundedShape (juce::Rectangle<float> a, float radius, bool topLeft, bool topRight, bool bottomLeft,
                         bool bottomRight)
{
    juce::Path p;
    p.addRoundedRectangle (a.getX(), a.getY(), a.getWidth(), a.getHeight(), radius, radius, topLeft, topRight,
                           bottomLeft, bottomRight);
    return p;
}

juce::uint8 alphaByte (float amount)
{
    // Returning early keeps very large amounts out of the conversion to int.
    if (amount >= 1.0f)
        return 255;

    // Below 0 gives 0; 0.25 becomes 63.75 and rounds to 64.
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (amount * 255.0f));
}
} // namespace zelvox::ui::buttonpainting
