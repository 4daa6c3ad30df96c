#pragma once

#include <juce_graphics/juce_graphics.h>

/** The shared colours and identifiers of the editor. JUCE 7's Colour is not constexpr, so each constant
    is a function-local static made on first use and read-only afterwards; none of them may be read
    from a static initialiser of another file. */
namespace zelvox::ui
{
/** Parses an eight-digit ARGB string; characters that are not hex digits are skipped, so "#FF383838"
    and "FF383838" give one colour. */
juce::Colour colourFromArgbString (const char* argb);

/** Resting fill of flat controls. */
const juce::Colour& controlBodyColour();
/** Fill that flat controls blend toward under the pointer. */
const juce::Colour& controlHoverColour();
/** Click-flash overlay of the info card's buttons. */
const juce::Colour& controlOutlineColour();
/** Hover shade the main editor paints over its children. */
const juce::Colour& editorShadeColour();
/** Track of the cabinet blend control. */
const juce::Colour& sliderTrackColour();
/** Text of the cabinet page's on/off controls while off. */
const juce::Colour& offRedColour();

/** The component property under which a control carries its parameter index for AAX automation. */
const juce::Identifier& aaxAutomationParameterProperty();
} // namespace zelvox::ui
