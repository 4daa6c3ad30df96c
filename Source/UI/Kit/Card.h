#pragma once

#include <juce_graphics/juce_graphics.h>

/** Translucent dark cards: a rounded body with a vertical gradient, a top highlight, a bottom shade,
    a thin outline and two soft shadow layers. The blurred shadow images are made once per distinct
    size, radius, blur and colour and kept for the life of the process. Message thread only (the
    cache has no lock). */
namespace zelvox::ui
{
struct CardStyle
{
    juce::Colour shadow1Colour = juce::Colour::fromRGBA (0, 0, 0, 0x7A);
    int shadow1Blur = 52;
    float shadow1Spread = 8.0f;
    float shadow1Offset = 16.0f;

    juce::Colour shadow2Colour = juce::Colour::fromRGBA (0, 0, 0, 0x3B);
    int shadow2Blur = 32;
    float shadow2Spread = 4.0f;
    float shadow2Offset = 5.0f;

    juce::Colour bodyTop = juce::Colour::fromFloatRGBA (0.06f, 0.06f, 0.07f, 0.87f);
    juce::Colour bodyBottom = juce::Colour::fromFloatRGBA (0.01f, 0.01f, 0.02f, 0.82f);
    juce::Colour outline = juce::Colours::white.withAlpha (0.20f);
    juce::Colour highlight = juce::Colours::white.withAlpha (0.10f);
    juce::Colour shade = juce::Colour::fromRGBA (0, 0, 0, 0x3D);

    float cornerRadius = 18.0f;
    float outlineThickness = 1.0f;
};

/** The style of popup lists, tinted by an accent colour. */
CardStyle makePopupCardStyle (juce::Colour accent);

/** Draws the card, clipped to its rounded outline; leaves the graphics state as it found it. */
void drawCard (juce::Graphics& g, juce::Rectangle<float> area, const CardStyle& style);

/** A card drawn once into an image with its shadows and body, and composited from it on every
    paint; made again only when the card's size, its place within a pixel, its style or the display
    scale change. Each drawn card needs its own. */
class CardImage
{
public:
    /** Draws what drawCard draws for the area and style. */
    void draw (juce::Graphics& g, juce::Rectangle<float> area, const CardStyle& style);

    /** How many times the image has been made (for tests). */
    int getRebuildCount() const noexcept { return rebuilds; }

private:
    juce::Image image;
    CardStyle drawnStyle;
    juce::Rectangle<float> drawnArea; // in the image's own pixels
    float drawnScale = 0.0f;
    int rebuilds = 0;
};

/** One shadow layer of a card: the card grown by `spread` on every side, moved down by `offset`. */
void drawCachedDropShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour colour,
                           int blur, float spread, float offset);

/** The cached shadow image for the key (size, radius to the hundredth, blur, colour), made on a miss. */
const juce::Image& getCachedShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blur);

/** A rounded rectangle of width x height at a margin of max (6, 2 blur + 6) inside a cleared ARGB
    image, filled in the colour and blurred. */
juce::Image makeShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blur);

/** The margin around a shadow's body: room for the blur to spread out. */
int shadowMarginForBlur (int blur) noexcept;

/** The number of images the shadow cache holds. */
size_t getShadowCacheSize();

/** The top highlight and bottom shade bands of a card, inside its 1.5-pixel inset. */
struct CardBands
{
    juce::Rectangle<float> highlight, shade;
};

CardBands computeCardBands (juce::Rectangle<float> area);
} // namespace zelvox::ui
