/*
 * Checks the card's style values, the geometry of its bands, its shadow images and the picture
 * that CardImage keeps of a whole card. Drawing a card asks for two blurred shadow images, which
 * come from a cache shared by all callers, and then paints the body inside the rounded outline.
 * Because that cache outlives a single test, the tests compare its size with the size at their
 * start and use colours of their own. The drawing tests paint into images in memory and read the
 * pixels back.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/Card.h"

namespace
{
using namespace zelvox::ui;
using vortane::uitest::coloursNear;

TEST (CardStyle, PopupStyleFollowsTheAccent)
{
    const juce::Colour accent (0xFF4C4C4Cu);
    const auto s = makePopupCardStyle (accent);
    const CardStyle d;

    EXPECT_EQ (s.shadow1Colour.getARGB(), 0x4C000000u);
    EXPECT_EQ (s.shadow1Blur, 36);
    EXPECT_FLOAT_EQ (s.shadow1Spread, 5.0f);
    EXPECT_FLOAT_EQ (s.shadow1Offset, 10.0f);
    EXPECT_EQ (s.shadow2Blur, 24);
    EXPECT_FLOAT_EQ (s.shadow2Spread, 2.0f);
    EXPECT_FLOAT_EQ (s.shadow2Offset, 2.0f);

    // brighter (k): 255 - (255 - c) / (1 + k); darker (k): c / (1 + k); truncated.
    auto brighter = [] (int c, float k) { return (juce::uint8) (255.0f - (255 - c) / (1.0f + k)); };
    auto darker = [] (int c, float k) { return (juce::uint8) (int) (c / (1.0f + k)); };
    // The accent is a grey, so one channel stands for all three. For 0x4C = 76, brighter by 0.24
    // gives 255 - 179 / 1.24 = 110.6, cut to 110; brighter by 0.16 gives 100.7, cut to 100; darker
    // by 0.24 gives 76 / 1.24 = 61.3, cut to 61.
    EXPECT_EQ (s.shadow2Colour, juce::Colour (brighter (0x4C, 0.24f), brighter (0x4C, 0.24f), brighter (0x4C, 0.24f),
                                              (juce::uint8) 0x24));
    EXPECT_EQ (s.bodyTop, juce::Colour (brighter (0x4C, 0.16f), brighter (0x4C, 0.16f), brighter (0x4C, 0.16f),
                                        (juce::uint8) 0xE6));
    EXPECT_EQ (s.bodyBottom,
               juce::Colour (darker (0x4C, 0.24f), darker (0x4C, 0.24f), darker (0x4C, 0.24f), (juce::uint8) 0xD6));
    EXPECT_EQ (s.outline.getARGB(), 0x2EFFFFFFu);
    EXPECT_EQ (s.highlight.getARGB(), 0x08FFFFFFu);
    EXPECT_EQ (s.shade.getARGB(), 0x2E000000u);
    EXPECT_FLOAT_EQ (s.cornerRadius, d.cornerRadius);
    EXPECT_FLOAT_EQ (s.outlineThickness, d.outlineThickness);

    EXPECT_EQ (d.shadow1Colour.getARGB(), 0x7A000000u);
    EXPECT_EQ (d.shadow2Colour.getARGB(), 0x3B000000u);
    EXPECT_EQ (d.shade.getARGB(), 0x3D000000u);
}

TEST (CardBands, HighlightAndShadeHeights)
{
    // The bands keep 1.5 away from the card's edges: the width is 300 - 3 = 297, the top 20 + 1.5
    // and the bottom 220 - 1.5. The highlight ends at 113.5 and the shade starts at 114.5, so the
    // two do not overlap.
    const auto tall = computeCardBands ({10.0f, 20.0f, 300.0f, 200.0f});
    EXPECT_FLOAT_EQ (tall.highlight.getHeight(), 92.0f);
    EXPECT_FLOAT_EQ (tall.shade.getHeight(), 104.0f);
    EXPECT_FLOAT_EQ (tall.highlight.getY(), 21.5f);
    EXPECT_FLOAT_EQ (tall.shade.getBottom(), 218.5f);
    EXPECT_FLOAT_EQ (tall.highlight.getWidth(), 297.0f);

    // A height of 2 is less than the 3 that the insets take, and the bands come out with height 0
    // rather than a negative one.
    const auto flat = computeCardBands ({0.0f, 0.0f, 100.0f, 2.0f});
    EXPECT_FLOAT_EQ (flat.highlight.getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (flat.shade.getHeight(), 0.0f);
}

// Each test uses its own colour so that cache entries of other tests do not blur the counts.
TEST (ShadowCache, KeysByBodySizeRadiusBlurAndColour)
{
    const juce::Colour c (0x51010203u);
    const auto before = getShadowCacheSize();

    // Equal addresses mean that both calls got the same cache entry. Radii 18.0 and 18.004 share
    // one, while 18.01 below gets its own, so the radius counts to about a hundredth.
    const auto& a = getCachedShadowImage (100, 50, 18.0f, c, 20);
    const auto& b = getCachedShadowImage (100, 50, 18.004f, c, 20);
    EXPECT_EQ (&a, &b);
    EXPECT_EQ (getShadowCacheSize(), before + 1);

    getCachedShadowImage (100, 50, 18.01f, c, 20);
    getCachedShadowImage (100, 51, 18.0f, c, 20);
    getCachedShadowImage (100, 50, 18.0f, c.withAlpha ((juce::uint8) 0x52), 20);
    // The first entry and three more: one for the other radius, one for the other height and one
    // for the other alpha.
    EXPECT_EQ (getShadowCacheSize(), before + 4);

    // Blur 0, 1 and 2 are one key with the margin of blur 2.
    const auto& b0 = getCachedShadowImage (30, 30, 4.0f, c, 0);
    const auto& b2 = getCachedShadowImage (30, 30, 4.0f, c, 2);
    EXPECT_EQ (&b0, &b2);
    EXPECT_EQ (b0.getWidth(), 30 + 2 * 10);

    // Blur above 254 blurs with 254 but keeps its own key and margin.
    const auto& big = getCachedShadowImage (10, 10, 2.0f, c, 300);
    // The margin follows the blur that was asked for, not the limit of 254: 2 * 300 + 6 = 606 on
    // each side, so the image is 1222 wide.
    EXPECT_EQ (big.getWidth(), 10 + 2 * (2 * 300 + 6));
    EXPECT_EQ (getShadowCacheSize(), before + 6);
    EXPECT_EQ (&getCachedShadowImage (10, 10, 2.0f, c, 300), &big);
}

TEST (ShadowCache, ImageHoldsTheBlurredBodyAtItsMargin)
{
    const juce::Colour c (0x80000000u);
    const auto image = makeShadowImage (40, 20, 6.0f, c, 8);
    const int m = shadowMarginForBlur (8);
    ASSERT_EQ (image.getWidth(), 40 + 2 * m);
    ASSERT_EQ (image.getHeight(), 20 + 2 * m);
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);

    // The body's middle keeps most of the colour's alpha, the corners of the image none, and the
    // edge of the body is softened to about half.
    EXPECT_GT (image.getPixelAt (m + 20, m + 10).getAlpha(), 100);
    // The margin has to be wide enough for the blur to fade out completely; otherwise the shadow
    // would end in a visible straight edge.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    // Half of the alpha 0x80 = 128 is 64. The point lies on the left edge at mid-height, clear of
    // the rounded corners, which would soften it further.
    EXPECT_NEAR (image.getPixelAt (m, m + 10).getAlpha(), 64, 16);
}

TEST (DrawCard, TransparentLayersAddNothingToTheCache)
{
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (image);
    const auto before = getShadowCacheSize();

    // A shadow without alpha is left out before the cache is asked, so it costs neither a blur nor
    // an entry.
    drawCachedDropShadow (g, {20.0f, 20.0f, 100.0f, 100.0f}, 12.0f, juce::Colours::transparentBlack, 30, 4.0f, 2.0f);
    EXPECT_EQ (getShadowCacheSize(), before);
    EXPECT_EQ (vortane::uitest::maxAlpha (image, image.getBounds()), 0);
}

TEST (DrawCard, ZeroWidthCardsMakeBodiesOfTheSpread)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    const juce::Colour c (0x53000000u);

    // The spread is added on both sides: with 8, the body of 0 by 10 becomes 16 by 26. With no
    // spread the width of 0 is raised to 1, which gives 1 by 10.
    drawCachedDropShadow (g, {50.0f, 50.0f, 0.0f, 10.0f}, 3.0f, c, 4, 8.0f, 0.0f);
    drawCachedDropShadow (g, {50.0f, 50.0f, 0.0f, 10.0f}, 3.0f, c, 4, 0.0f, 0.0f);

    // The size is taken after the drawing, so the two requests below must find entries that are
    // already there; a different body size would add a new one.
    const auto before = getShadowCacheSize();
    getCachedShadowImage (16, 26, 3.0f, c, 4);
    getCachedShadowImage (1, 10, 3.0f, c, 4);
    EXPECT_EQ (getShadowCacheSize(), before);
}

TEST (DrawCard, TwoCardsOfOneSizeShareTheirShadows)
{
    juce::Image image (juce::Image::ARGB, 400, 200, true);
    juce::Graphics g (image);
    CardStyle s;
    // Two colours not used elsewhere in these tests, so the first card must add one entry for each
    // shadow. The second card differs in position alone, which is not part of the key.
    s.shadow1Colour = juce::Colour (0x54000000u);
    s.shadow2Colour = juce::Colour (0x55000000u);

    const auto before = getShadowCacheSize();
    drawCard (g, {10.0f, 10.0f, 150.0f, 120.0f}, s);
    EXPECT_EQ (getShadowCacheSize(), before + 2);
    drawCard (g, {200.0f, 30.0f, 150.0f, 120.0f}, s);
    EXPECT_EQ (getShadowCacheSize(), before + 2);
}

TEST (DrawCard, PaintsOnlyInsideItsOutlineAndRestoresTheGraphics)
{
    juce::Image image (juce::Image::ARGB, 300, 260, true);
    const juce::Rectangle<float> area (40.0f, 30.0f, 200.0f, 180.0f);

    {
        juce::Graphics g (image);
        drawCard (g, area, CardStyle());

        // The clip and the brush are back as they were: this fill reaches the whole image.
        g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 1));
        // The pixel lies outside the card, which starts at (40, 30), so a clip left behind by
        // drawCard would keep it at 0. The checks above the card therefore start at x = 1.
        g.fillRect (0, 0, 1, 1);
    }

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 1);

    // The shadows fall down and outwards, yet nothing lands outside the rounded outline: beside, below
    // and in the cut-off corners of the card.
    EXPECT_EQ (vortane::uitest::maxAlpha (image, {1, 0, 299, 30}), 0);
    // The card ends at y = 30 + 180 = 210, so this strip begins right below it; the next one
    // begins one pixel past its right edge at 40 + 200 = 240.
    EXPECT_EQ (vortane::uitest::maxAlpha (image, {0, 210, 300, 50}), 0);
    EXPECT_EQ (vortane::uitest::maxAlpha (image, {241, 30, 59, 180}), 0);
    EXPECT_EQ (vortane::uitest::maxAlpha (image, {40, 30, 3, 3}), 0);
    EXPECT_EQ (vortane::uitest::maxAlpha (image, {237, 207, 3, 3}), 0);

    // Inside, the body is dark and mostly opaque; the outline is lighter than the body next to it.
    const auto body = vortane::uitest::meanColour (image, {120, 110, 40, 20});
    EXPECT_GT (body.getAlpha(), 200);
    EXPECT_LT (body.getBrightness(), 0.15f);
    // Column 140 is the middle of the card, far from the rounded corners; row 30 is its top edge
    // and row 34 lies just inside.
    const auto outline = vortane::uitest::pixelAt (image, 140, 30);
    const auto inside = vortane::uitest::pixelAt (image, 140, 34);
    EXPECT_GT (outline.getBrightness(), inside.getBrightness());
}

TEST (DrawCard, ShadowsDoNotTakeTheCallersColour)
{
    juce::Image plain (juce::Image::ARGB, 240, 200, true), afterRed (juce::Image::ARGB, 240, 200, true);
    const juce::Rectangle<float> area (20.0f, 20.0f, 200.0f, 160.0f);
    {
        juce::Graphics g (plain);
        drawCard (g, area, CardStyle());
    }
    {
        juce::Graphics g (afterRed);
        g.setColour (juce::Colours::red);
        drawCard (g, area, CardStyle());
    }
    // The two canvases differ in nothing but the brush set beforehand, so any red that reached the
    // shadows would show up here.
    EXPECT_LT (vortane::uitest::meanDifference (plain, afterRed, plain.getBounds()), 0.01f);
}

TEST (CardImage, CompositesWhatDrawCardDraws)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<float> area;
        float scale;
        CardStyle style;
    };

    auto popup = makePopupCardStyle (juce::Colour (0xFF3A6EA5u));
    popup.cornerRadius = 12.0f;

    for (const auto& c : {Case{"whole pixels", {30.0f, 20.0f, 200.0f, 150.0f}, 1.0f, CardStyle()},
                          Case{"within a pixel", {30.5f, 20.25f, 199.5f, 150.0f}, 1.0f, CardStyle()},
                          Case{"popup style", {12.0f, 8.0f, 180.0f, 120.0f}, 1.0f, popup},
                          Case{"display scale 1.5", {30.0f, 20.0f, 160.0f, 120.0f}, 1.5f, CardStyle()}})
    {
        SCOPED_TRACE (c.name);
        juce::Image direct (juce::Image::ARGB, 400, 300, true), cached (juce::Image::ARGB, 400, 300, true);
        // A new object for each case, so the picture is built for this area, scale and style and
        // not taken over from the case before.
        CardImage card;

        for (auto* image : {&direct, &cached})
        {
            juce::Graphics g (*image);
            g.fillAll (juce::Colour (0xFF606870u));
            // The scale is set on the Graphics, so the card has to find it there: at 1.5 the 160
            // by 120 card covers 240 by 180 pixels of the canvas.
            g.addTransform (juce::AffineTransform::scale (c.scale));

            if (image == &direct)
                drawCard (g, c.area, c.style);
            else
                card.draw (g, c.area, c.style);
        }

        EXPECT_LT (vortane::uitest::meanDifference (direct, cached, direct.getBounds()), 0.25f);
        // The point (100, 90) lies inside the card in all four cases, also at scale 1.5, where the
        // card spans 45 to 285 across and 30 to 210 down.
        EXPECT_TRUE (vortane::uitest::coloursNear (vortane::uitest::pixelAt (cached, 100, 90),
                                                   vortane::uitest::pixelAt (direct, 100, 90), 2));
    }
}

TEST (CardImage, DrawsAgainOnlyWhenTheCardChanges)
{
    juce::Image canvas (juce::Image::ARGB, 300, 200, true);
    CardImage card;
    CardStyle style, rounder;
    rounder.cornerRadius = 24.0f;

    auto paint = [&] (juce::Rectangle<float> area, const CardStyle& s)
    {
        // A new Graphics for each call, as in separate repaints; what is reused has to live in the
        // CardImage.
        juce::Graphics g (canvas);
        card.draw (g, area, s);
    };

    paint ({10, 10, 200, 120}, style);
    paint ({10, 10, 200, 120}, style);
    paint ({40, 30, 200, 120}, style); // moved by whole pixels
    EXPECT_EQ (card.getRebuildCount(), 1);
    // The position is the same as in the call before, so the new width alone causes this rebuild,
    // and the corner radius alone the next one.
    paint ({40, 30, 220, 120}, style);
    EXPECT_EQ (card.getRebuildCount(), 2);
    paint ({40, 30, 220, 120}, rounder);
    EXPECT_EQ (card.getRebuildCount(), 3);
}
} // namespace
