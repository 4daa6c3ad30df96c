#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Small pieces the button look-and-feels share. */
namespace zelvox::ui::buttonpainting
{
/** A boolean button property, `fallback` when missing. */
bool flag (const juce::Component& c, const char* name, bool fallback);

/** The rectangle with radius `radius` on the corners whose flags are set. */
juce::Path roundedShape (juce::Rectangle<float> area, float radius, bool topLeft, bool topRight, bool bottomLeft,
                         bool bottomRight);

/** An alpha of 0 .. 1 as a byte: 255 at 1 and above, else rounded. */
juce::uint8 alphaByte (float amount);
} // namespace zelvox::ui::buttonpainting
