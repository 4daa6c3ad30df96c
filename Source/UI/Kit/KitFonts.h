#pragma once

#include <juce_graphics/juce_graphics.h>

/** The four embedded typefaces and their font factories.

    JUCE 7 has no FontOptions: a factory font is a juce::Font made from the shared typeface and then
    given its height, so it draws with that face only (JUCE 7 does no glyph fallback for a font that
    holds a typeface). A font asked for by family name alone does not reach these faces on Linux (a
    typeface loaded from memory cannot be found by name): every text of the UI takes its font from a
    factory below. */
namespace zelvox::ui
{
/** Process-wide typefaces parsed once from the embedded files; null when parsing failed. The holder is
    never released, so no destructor touches a typeface during shutdown. Any thread. */
const juce::Typeface::Ptr& getSharedMontserratMediumTypeface();
const juce::Typeface::Ptr& getSharedMontserratLightTypeface();
const juce::Typeface::Ptr& getSharedMontserratBoldTypeface();
const juce::Typeface::Ptr& getSharedJostBlackTypeface();

juce::Font makeMontserratMediumFont (float height);
juce::Font makeMontserratLightFont (float height);
juce::Font makeMontserratBoldFont (float height);
juce::Font makeJostBlackFont (float height);

/** What every factory does with its typeface: the typeface at the height, or, when the typeface is
    null, JUCE's default sans-serif at the height (bold when asked). */
juce::Font makeFontFromTypeface (const juce::Typeface::Ptr& typeface, float height, bool bold);

/** The embedded face that a font without a typeface of its own maps onto, or null when none applies:
    a font naming one of the embedded faces gets that face, a bold font Montserrat Bold, a name with
    "Light" Montserrat Light, anything else Montserrat Medium. */
juce::Typeface::Ptr findEmbeddedTypefaceFor (const juce::Font& font);
} // namespace zelvox::ui
