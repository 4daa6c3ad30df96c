/*
 * Compares a cache of scaled images with plain drawing, in what it paints and in how often it has
 * to rebuild its copy. The cache keeps a copy of the source resampled for one placement, and
 * getRebuildCount() is the running total of copies made, so the tests can tell reuse from renewal.
 * Generated artwork with a different value in nearly every pixel makes small errors in scaling or
 * position measurable. A null source or an empty area must give no pixels and no valid image.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/ScaledImageCache.h"

#include <algorithm>

namespace
{
using namespace zelvox::ui;

// A 2x artwork with detail at every pixel and a transparent edge, so a wrong resampling or a
// misplaced copy shows up in the comparison.
juce::Image makeArtwork (int w, int h, juce::uint8 seed)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7 + seed), (juce::uint8) (y * 5),
                                                  (juce::uint8) ((x ^ y) * 3), (juce::uint8) (x < 4 ? 0 : 255)));
    return image;
}

// Walks the size of the first image, so both should be equally large. The channels are 8-bit
// values that widen to int before subtraction, so a negative difference doesn't wrap around.
int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = std::max ({worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                               std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha())});
        }
    return worst;
}

TEST (ScaledImageCache, DrawsWhatADirectDrawOfTheSourceDraws)
{
    const auto source = makeArtwork (120, 80, 3);

    struct Case
    {
        const char* name;
        juce::Rectangle<float> area;
        float angle, opacity;
    };

    // The source is 120 by 80, so a 60 by 40 area halves it evenly, while the 40 by 40 areas
    // squeeze the width to a third and the height to a half. Angles are in radians.
    for (const auto& c : {Case{"whole-pixel place", {10.0f, 6.0f, 60.0f, 40.0f}, 0.0f, 1.0f},
                          Case{"fractional place", {10.5f, 6.25f, 60.0f, 40.0f}, 0.0f, 1.0f},
                          Case{"faded", {0.0f, 0.0f, 60.0f, 40.0f}, 0.0f, 0.4f},
                          Case{"turned", {12.0f, 8.0f, 40.0f, 40.0f}, 2.1f, 1.0f},
                          Case{"turned, fractional place", {12.3f, 8.6f, 40.0f, 40.0f}, -0.7f, 1.0f}})
    {
        SCOPED_TRACE (c.name);
        juce::Image direct (juce::Image::ARGB, 80, 60, true), cached (juce::Image::ARGB, 80, 60, true);
        {
            juce::Graphics g (direct);
            g.fillAll (juce::Colours::darkslateblue);
            g.setOpacity (c.opacity);
            // The reference picture turns about the centre of the area, the pivot drawTurned must
            // use as well.
            g.addTransform (juce::AffineTransform::rotation (c.angle, c.area.getCentreX(), c.area.getCentreY()));
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (source, c.area, juce::RectanglePlacement::stretchToFit);
        }
        ScaledImageCache cache;
        for (int paint = 0; paint < 2; ++paint) // the second paint draws from the kept copy
        {
            juce::Graphics g (cached);
            // The opaque fill wipes out the first paint, so the comparison sees the second one,
            // drawn from the copy.
            g.fillAll (juce::Colours::darkslateblue);
            g.setOpacity (c.opacity);
            cache.drawTurned (g, source, c.area, c.angle);
        }
        EXPECT_EQ (cache.getRebuildCount(), 1);
        // A difference of 2 in 255 is accepted for rounding, since the copy is resampled first and
        // composited afterwards.
        EXPECT_LE (largestChannelDifference (direct, cached), 2);
    }
}

TEST (ScaledImageCache, MakesTheCopyAgainOnlyWhenItsPixelsChange)
{
    const auto first = makeArtwork (64, 64, 0), second = makeArtwork (64, 64, 90);
    juce::Image canvas (juce::Image::ARGB, 64, 64, true);
    ScaledImageCache cache;

    // The scale transform plays the part of a display's pixel density. The canvas isn't cleared
    // between steps, because only the rebuild count is checked.
    auto paint = [&] (const juce::Image& source, juce::Rectangle<float> area, float scale, float angle = 0.0f)
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        cache.drawTurned (g, source, area, angle);
    };

    struct Step
    {
        const char* what;
        const juce::Image& source;
        juce::Rectangle<float> area;
        float scale, angle;
        int rebuilds;
    };

    // The steps share one cache, so their order matters and the counts add up. A move by whole
    // pixels keeps the copy, since the same pixels just land elsewhere. Moving from 8 to 8.5
    // changes how the source falls on the pixel grid and needs a new one.
    for (const auto& s : {Step{"first paint", first, {0, 0, 32, 32}, 1.0f, 0.0f, 1},
                          Step{"same again", first, {0, 0, 32, 32}, 1.0f, 0.0f, 1},
                          Step{"moved by whole pixels", first, {8, 4, 32, 32}, 1.0f, 0.0f, 1},
                          Step{"moved within a pixel", first, {8.5f, 4, 32, 32}, 1.0f, 0.0f, 2},
                          Step{"resized", first, {8.5f, 4, 16, 32}, 1.0f, 0.0f, 3},
                          Step{"other source", second, {8.5f, 4, 16, 32}, 1.0f, 0.0f, 4},
                          Step{"display scale 2", second, {8.5f, 4, 16, 32}, 2.0f, 0.0f, 5},
                          Step{"turned", second, {8.5f, 4, 16, 32}, 2.0f, 0.5f, 6},
                          Step{"turned again the same", second, {8.5f, 4, 16, 32}, 2.0f, 0.5f, 6}})
    {
        SCOPED_TRACE (s.what);
        paint (s.source, s.area, s.scale, s.angle);
        EXPECT_EQ (cache.getRebuildCount(), s.rebuilds);
    }

    // The 16 by 32 area at scale 2 covers 32 by 64 physical pixels, the size asked for here.
    EXPECT_EQ (cache.get (second, 32, 64).getBounds(), juce::Rectangle<int> (32, 64));
}

TEST (ScaledImageCache, AComponentKeepsItsOwnCache)
{
    juce::Component a, b;
    const juce::Identifier id ("testCopy");
    auto& cacheA = ScaledImageCache::forComponent (a, id);
    // Addresses are compared: the same component and id must lead to the same cache object, and
    // another component to a different one even under the same id.
    EXPECT_EQ (&cacheA, &ScaledImageCache::forComponent (a, id));
    EXPECT_NE (&cacheA, &ScaledImageCache::forComponent (b, id));
}

TEST (ScaledImageCache, NullSourceOrEmptyAreaDrawsNothing)
{
    juce::Image canvas (juce::Image::ARGB, 20, 20, true);
    ScaledImageCache cache;
    {
        juce::Graphics g (canvas);
        cache.draw (g, {}, {0, 0, 20, 20});
        // The source is valid this time and the area has a width of 0, so each call lacks a
        // different half of what drawing needs.
        cache.draw (g, makeArtwork (20, 20, 1), {5, 5, 0, 10});
    }
    EXPECT_EQ (vortane::uitest::maxAlpha (canvas, canvas.getBounds()), 0);
    EXPECT_FALSE (cache.get ({}, 10, 10).isValid());
    EXPECT_FALSE (cache.get (makeArtwork (8, 8, 1), 0, 10).isValid());
}
} // namespace
