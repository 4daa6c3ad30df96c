/*
 * Paints a card in layers: two drop shadows, a gradient body, a highlight band, a shade band and
 * an outline, clipped to the rounded shape. CardImage::draw renders this through drawCard into an
 * image and reuses it until the scale, the style, the area's size or its place within a pixel
 * changes. Below that, shadows come from a process-wide cache, so a blur runs once for a given
 * size, radius, colour and blur amount.
 */
#include "UI/Kit/Card.h"

#include "UI/Kit/StackBlur.h"

#include <map>
#include <tuple>

namespace zelvox::ui
{
namespace
{
// The radius is kept in hundredths, so nearly equal floats share an image: 8.0 and 8.004 both give
// 800. A new input to the shadow must join both the fields and the comparison, or different
// shadows would share one entry.
struct ShadowKey
{
    int width, height, radiusHundredths, blur;
    juce::uint32 argb;

    bool operator<(const ShadowKey& other) const
    {
        return std::tie (width, height, radiusHundredths, blur, argb) <
               std::tie (other.width, other.height, other.radiusHundredths, other.blur, other.argb);
    }
};

using ShadowCache = std::map<ShadowKey, juce::Image>;

// Never destroyed: its images may be drawn by statics that outlive the GUI.
ShadowCache& shadowCache()
{
    static auto* cache = new ShadowCache();
    return *cache;
}

constexpr int minimumShadowBlur = 2;
} // namespace

int shadowMarginForBlur (int blur) noexcept
{
    // Room for the blur to spread on every side: 78 pixels for a blur of 36, 6 for a blur of 0 or
    // less.
    return juce::jmax (6, 2 * blur + 6);
}

size_t getShadowCacheSize()
{
    return shadowCache().size();
}

CardStyle makePopupCardStyle (juce::Colour accent)
{
    // withAlpha replaces the alpha, so an accent's own transparency does not carry over. Corner
    // radius and outline thickness keep the defaults of CardStyle.
    CardStyle s;
    s.shadow1Colour = juce::Colour::fromRGBA (0, 0, 0, 0x4C);
    s.shadow1Blur = 36;
    s.shadow1Spread = 5.0f;
    s.shadow1Offset = 10.0f;
    s.shadow2Colour = accent.brighter (0.24f).withAlpha ((juce::uint8) 0x24);
    s.shadow2Blur = 24;
    s.shadow2Spread = 2.0f;
    s.shadow2Offset = 2.0f;
    s.bodyTop = accent.brighter (0.16f).withAlpha ((juce::uint8) 0xE6);
    s.bodyBottom = accent.darker (0.24f).withAlpha ((juce::uint8) 0xD6);
    s.outline = juce::Colours::white.withAlpha ((juce::uint8) 0x2E);
    s.highlight = juce::Colours::white.withAlpha ((juce::uint8) 8);
    s.shade = juce::Colours::black.withAlpha ((juce::uint8) 0x2E);
    return s;
}

juce::Image makeShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blur)
{
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);
    const int margin = shadowMarginForBlur (blur);

    juce::Image image (juce::Image::ARGB, width + 2 * margin, height + 2 * margin, true, juce::NativeImageType());

    {
        // The inner block ends the drawing context before the blur touches the pixels.
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) margin, (float) margin, (float) width, (float) height, cornerRadius);
    }

    if (image.isValid() && image.getWidth() > 0 && image.getHeight() > 0 && blur > 0)
    {
        const int radius = juce::jlimit (stackblur::minRadius, stackblur::maxRadius, blur);

        switch (image.getFormat())
        {
            case juce::Image::SingleChannel:
                stackBlurSingleChannel (image, radius);
                break;
            case juce::Image::RGB:
                stackBlurRGB (image, radius);
                break;
            case juce::Image::ARGB:
                stackBlurARGB (image, radius);
                break;
            case juce::Image::UnknownFormat:
            default:
                break;
        }
    }

    return image;
}

const juce::Image& getCachedShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blur)
{
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);
    // Clamped before the key is built, so blurs of 0, 1 and 2 share one entry.
    blur = juce::jmax (minimumShadowBlur, blur);

    const ShadowKey key{width, height, juce::roundToInt (cornerRadius * 100.0f), blur, colour.getARGB()};
    auto& cache = shadowCache();

    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    // Map nodes do not move, so the returned reference stays valid as more shadows are added.
    return cache.emplace (key, makeShadowImage (width, height, cornerRadius, colour, blur)).first->second;
}

void drawCachedDropShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour colour,
                           int blur, float spread, float offset)
{
    if (colour.getAlpha() == 0)
        return;

    // Spread widens the body on both sides: 200 with a spread of 5 gives 210. A large negative
    // spread still leaves 1 pixel.
    const int bodyWidth = juce::jmax (1, juce::roundToInt (juce::jmax (area.getWidth() + 2.0f * spread, 0.0f)));
    const int bodyHeight = juce::jmax (1, juce::roundToInt (juce::jmax (area.getHeight() + 2.0f * spread, 0.0f)));
    const int usedBlur = juce::jmax (blur, minimumShadowBlur);
    const int margin = shadowMarginForBlur (usedBlur);

    const auto& image = getCachedShadowImage (bodyWidth, bodyHeight, cornerRadius, colour, usedBlur);

    // Steps back over the image's own margin so that the body sits at the area: x 0, spread 5 and
    // blur 36 give -5 - 78 = -83.
    const int px = juce::roundToInt (area.getX() - spread) - margin;
    const int py = juce::roundToInt (area.getY() - spread + offset) - margin;

    if (!image.isValid() || g.getClipBounds().isEmpty())
        return;

    g.drawImageAt (image, px, py, true);
}

CardBands computeCardBands (juce::Rectangle<float> a)
{
    // For an area at y 0 and 100 high, inner runs from 1.5 to 98.5, the highlight from 1.5 to 47.5
    // and the shade from 46.5 to 98.5, so the bands overlap by 1.
    const juce::Rectangle<float> inner (a.getX() + 1.5f, a.getY() + 1.5f, juce::jmax (a.getWidth() - 3.0f, 0.0f),
                                        juce::jmax (a.getHeight() - 3.0f, 0.0f));
    const float highlightHeight = juce::jmin (inner.getHeight(), 0.46f * a.getHeight());
    const float shadeHeight = juce::jmin (inner.getHeight(), 0.52f * a.getHeight());

    return {inner.withHeight (highlightHeight), inner.withY (inner.getBottom() - shadeHeight).withHeight (shadeHeight)};
}

void drawCard (juce::Graphics& g, juce::Rectangle<float> a, const CardStyle& s)
{
    juce::Graphics::ScopedSaveState saved (g);

    juce::Path clip;
    clip.addRoundedRectangle (a, s.cornerRadius);
    // The clip also cuts the shadows, so they tint the card from beneath a translucent body
    // instead of spreading around it.
    g.reduceClipRegion (clip);

    // The shadow images are masks filled with the current brush: the black a component's paint
    // starts with, whatever the caller drew before.
    g.setColour (juce::Colours::black);
    drawCachedDropShadow (g, a, s.cornerRadius, s.shadow1Colour, s.shadow1Blur, s.shadow1Spread, s.shadow1Offset);
    drawCachedDropShadow (g, a, s.cornerRadius, s.shadow2Colour, s.shadow2Blur, s.shadow2Spread, s.shadow2Offset);

    g.setGradientFill (
        juce::ColourGradient (s.bodyTop, a.getX(), a.getY(), s.bodyBottom, a.getX(), a.getBottom(), false));
    g.fillRoundedRectangle (a, s.cornerRadius);

    const auto bands = computeCardBands (a);
    const float cx = bands.highlight.getCentreX();

    if (!bands.highlight.isEmpty())
    {
        g.setGradientFill (juce::ColourGradient (s.highlight, cx, bands.highlight.getY(), s.highlight.withAlpha (0.0f),
                                                 cx, bands.highlight.getBottom(), false));
        g.fillRect (bands.highlight);
    }

    if (!bands.shade.isEmpty())
    {
        g.setGradientFill (juce::ColourGradient (s.shade.withAlpha (0.0f), cx, bands.shade.getY(), s.shade, cx,
                                                 bands.shade.getBottom(), false));
        g.fillRect (bands.shade);
    }

    // Inset by half a pixel so that a 1-pixel stroke lies inside the clip.
    g.setColour (s.outline);
    g.drawRoundedRectangle (a.getX() + 0.5f, a.getY() + 0.5f, juce::jmax (a.getWidth() - 1.0f, 0.0f),
                            juce::jmax (a.getHeight() - 1.0f, 0.0f), s.cornerRadius, s.outlineThickness);
}

namespace
{
// Must compare what drawCard reads from the style; a field left out here would leave an outdated
// image on screen.
bool sameStyle (const CardStyle& a, const CardStyle& b)
{
    return std::tie (a.shadow1Colour, a.shadow1Blur, a.shadow1Spread, a.shadow1Offset, a.shadow2Colour, a.shadow2Blur,
                     a.shadow2Spread, a.shadow2Offset, a.bodyTop, a.bodyBottom, a.outline, a.highlight, a.shade,
                     a.cornerRadius, a.outlineThickness) ==
           std::tie (b.shadow1Colour, b.shadow1Blur, b.shadow1Spread, b.shadow1Offset, b.shadow2Colour, b.shadow2Blur,
                     b.shadow2Spread, b.shadow2Offset, b.bodyTop, b.bodyBottom, b.outline, b.highlight, b.shade,
                     b.cornerRadius, b.outlineThickness);
}
} // namespace

void CardImage::draw (juce::Graphics& g, juce::Rectangle<float> area, const CardStyle& style)
{
    if (area.isEmpty() || g.getClipBounds().isEmpty())
        return;

    // The lower bound keeps the division by scale below finite.
    const auto scale = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());

    // The card is clipped to its outline, so the image covers the area's pixels and no more. The
    // image starts on a whole pixel and the area keeps its place within it, so the edges are
    // antialiased as they would be drawn directly.
    const auto physical = area * scale;
    // At scale 2 an x of 10.3 is 20.6 pixels: the origin is 20 and local starts at 0.6. A width of
    // 100 then ends at 200.6 and needs 201 pixels.
    const juce::Point<float> origin (std::floor (physical.getX()), std::floor (physical.getY()));
    const auto local = physical - origin;
    const int w = (int) std::ceil (local.getRight()), h = (int) std::ceil (local.getBottom());

    // Compares the local area, so a card moved by whole pixels can keep its image.
    if (!image.isValid() || drawnScale != scale || drawnArea != local || !sameStyle (drawnStyle, style))
    {
        image = juce::Image (juce::Image::ARGB, w, h, true);
        juce::Graphics ig (image);
        // Lets drawCard work in the caller's coordinates while its output lands at the image's top
        // left.
        ig.addTransform (juce::AffineTransform::scale (scale).translated (-origin.x, -origin.y));
        drawCard (ig, area, style);
        drawnArea = local;
        drawnScale = scale;
        drawnStyle = style;
        ++rebuilds;
    }

    // At scale 1 the image is drawn directly. Otherwise it is placed in pixels and divided by the
    // scale, cancelling the context's own: origin 20 at scale 2 becomes 10.
    if (scale == 1.0f)
        g.drawImageAt (image, (int) origin.x, (int) origin.y);
    else
        g.drawImageTransformed (image, juce::AffineTransform::translation (origin.x, origin.y).scaled (1.0f / scale));
}
} // namespace zelvox::ui
