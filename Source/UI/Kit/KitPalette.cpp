/*
 * Parses colour strings and hands out the shared palette, each entry parsed on its first call and
 * then returned by reference.
 */
#include "UI/Kit/KitPalette.h"

#include <juce_data_structures/juce_data_structures.h>

namespace zelvox::ui
{
juce::Colour colourFromArgbString (const char* argb)
{
    // Alpha is the leading pair of digits, so it can't be left out: "#383838" would parse as
    // 0x00383838, which is fully transparent.
    return juce::Colour::fromString (juce::StringRef (argb));
}

// The string is parsed once per colour, so paint code can call these getters on every repaint
// without parsing again.
#define VORTANE_PALETTE_COLOUR(name, argb)                                                                             \
    const juce::Colour& name()                                                                                         \
    {                                                                                                                  \
        static const juce::Colour colour = colourFromArgbString (argb);                                                \
        return colour;                                                                                                 \
    }

VORTANE_PALETTE_COLOUR (controlBodyColour, "#FF383838")
VORTANE_PALETTE_COLOUR (controlHoverColour, "#FF4C4C4C")
VORTANE_PALETTE_COLOUR (controlOutlineColour, "#FF7A7A7A")
VORTANE_PALETTE_COLOUR (editorShadeColour, "#FF161616")
VORTANE_PALETTE_COLOUR (sliderTrackColour, "#FF2D2D2D")
VORTANE_PALETTE_COLOUR (offRedColour, "#FFD90429")

#undef VORTANE_PALETTE_COLOUR

const juce::Identifier& aaxAutomationParameterProperty()
{
    // juce::Identifier pools its string, so keeping one object avoids a pool lookup on each use.
    static const juce::Identifier id ("zelAaxAutomationParameter");
    return id;
}
} // namespace zelvox::ui
