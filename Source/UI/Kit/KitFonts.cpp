/*
 * Loads four embedded typefaces on demand and builds fonts from them. Each getter keeps its face
 * for the life of the process, and the make functions pair a getter with a height and a fallback
 * weight. findEmbeddedTypefaceFor goes the other way, from a font to the face that should draw it.
 */
#include "UI/Kit/KitFonts.h"

#include "EmbeddedResources.h"

namespace zelvox::ui
{
namespace
{
// Gives null for a missing resource. The getters store that null as well, so a failed load is not
// tried again and the fonts built from it use the fallback.
juce::Typeface::Ptr loadEmbeddedTypeface (const char* resourceName)
{
    size_t size = 0;
    auto* data = EmbeddedResources::getEmbeddedResource (resourceName, size);

    if (data == nullptr)
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data, size);
}

} // namespace

// Initialisation of a function-local static is thread-safe, so callers racing for a face still
// load it once and share the same reference.
#define VORTANE_SHARED_TYPEFACE(getter, resourceName)                                                                  \
    const juce::Typeface::Ptr& getter()                                                                                \
    {                                                                                                                  \
        /* Heap-held and never deleted: the face outlives every static that might still draw text. */                  \
        static const auto* holder = new juce::Typeface::Ptr (loadEmbeddedTypeface (resourceName));                     \
        return *holder;                                                                                                \
    }

VORTANE_SHARED_TYPEFACE (getSharedMontserratMediumTypeface, "MontserratMedium_ttf")
VORTANE_SHARED_TYPEFACE (getSharedMontserratLightTypeface, "MontserratLight_ttf")
VORTANE_SHARED_TYPEFACE (getSharedMontserratBoldTypeface, "MontserratBold_ttf")
VORTANE_SHARED_TYPEFACE (getSharedJostBlackTypeface, "JostBlack_ttf")

#undef VORTANE_SHARED_TYPEFACE

juce::Font makeFontFromTypeface (const juce::Typeface::Ptr& typeface, float height, bool bold)
{
    // `bold` is ignored here because the face carries its own weight; it matters only to the
    // fallback font below.
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);

    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Font makeMontserratMediumFont (float height)
{
    return makeFontFromTypeface (getSharedMontserratMediumTypeface(), height, false);
}

juce::Font makeMontserratLightFont (float height)
{
    return makeFontFromTypeface (getSharedMontserratLightTypeface(), height, false);
}

juce::Font makeMontserratBoldFont (float height)
{
    // Passing true keeps the fallback bold when the embedded bold face is unavailable.
    return makeFontFromTypeface (getSharedMontserratBoldTypeface(), height, true);
}

juce::Font makeJostBlackFont (float height)
{
    return makeFontFromTypeface (getSharedJostBlackTypeface(), height, false);
}

// The order of the tests decides the result. The exact match has to come first, since the later
// tests would send a Jost Black font to Montserrat Bold or Medium. Bold then wins over "Light": an
// unrelated bold font with "Light" in its name gets the bold face. A face that failed to load is
// passed over, and the result is null when the final choice, medium, is null too.
juce::Typeface::Ptr findEmbeddedTypefaceFor (const juce::Font& font)
{
    // The first call loads all four faces, even if the first one matches.
    const auto& medium = getSharedMontserratMediumTypeface();
    const auto& light = getSharedMontserratLightTypeface();
    const auto& bold = getSharedMontserratBoldTypeface();
    const auto& jost = getSharedJostBlackTypeface();

    // A font built from one of the faces (its name and style are the face's own) keeps that face.
    for (auto* face : {&medium, &light, &bold, &jost})
        if (*face != nullptr && font.getTypefaceName() == (*face)->getName() &&
            font.getTypefaceStyle() == (*face)->getStyle())
            return *face;

    if (font.isBold() && bold != nullptr)
        return bold;

    if (font.getTypefaceName().contains ("Light") && light != nullptr)
        return light;

    return medium;
}
} // namespace zelvox::ui
