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

TEST (ScaledImageCache, DrawsWhatAScaledDrawOfTheSourceDraws)
{
    const auto source = makeArtwork (120, 80, 3);

    struct Case
    {
        const char* name;
        juce::Rectangle<float> area;
        float opacity;
        int largest; // a fractional place resamples twice: its edges soften a little
    };

    for (const auto& c : {Case{"whole-pixel place", {10.0f, 6.0f, 60.0f, 40.0f}, 1.0f, 2},
                          Case{"fractional place", {10.5f, 6.25f, 60.0f, 40.0f}, 1.0f, 80},
                          Case{"faded", {0.0f, 0.0f, 60.0f, 40.0f}, 0.4f, 2}})
    {
        SCOPED_TRACE (c.name);
        juce::Image direct (juce::Image::ARGB, 80, 50, true), cached (juce::Image::ARGB, 80, 50, true);
        {
            juce::Graphics g (direct);
            g.fillAll (juce::Colours::darkslateblue);
            g.setOpacity (c.opacity);
            g.drawImage (source, c.area, juce::RectanglePlacement::stretchToFit);
        }
        ScaledImageCache cache;
        {
            juce::Graphics g (cached);
            g.fillAll (juce::Colours::darkslateblue);
            g.setOpacity (c.opacity);
            cache.draw (g, source, c.area);
        }
        EXPECT_LE (largestChannelDifference (direct, cached), c.largest);
        EXPECT_LT (vortane::uitest::meanDifference (direct, cached, direct.getBounds()), 2.0f);
    }
}

TEST (ScaledImageCache, MakesTheCopyAgainOnlyWhenSourceSizeOrScaleChange)
{
    const auto first = makeArtwork (64, 64, 0), second = makeArtwork (64, 64, 90);
    juce::Image canvas (juce::Image::ARGB, 64, 64, true);
    ScaledImageCache cache;

    auto paint = [&] (const juce::Image& source, juce::Rectangle<float> area, float scale)
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        cache.draw (g, source, area);
    };

    paint (first, {0, 0, 32, 32}, 1.0f);
    paint (first, {0, 0, 32, 32}, 1.0f);
    paint (first, {8, 4, 32, 32}, 1.0f); // moved, same size
    EXPECT_EQ (cache.getRebuildCount(), 1);
    EXPECT_EQ (cache.get (first, 32, 32).getWidth(), 32);

    paint (first, {0, 0, 16, 32}, 1.0f);
    EXPECT_EQ (cache.getRebuildCount(), 2);

    paint (second, {0, 0, 16, 32}, 1.0f);
    EXPECT_EQ (cache.getRebuildCount(), 3);

    // Twice the pixels on a display of scale 2.
    paint (second, {0, 0, 16, 32}, 2.0f);
    EXPECT_EQ (cache.getRebuildCount(), 4);
    EXPECT_EQ (cache.get (second, 32, 64).getBounds(), juce::Rectangle<int> (32, 64));
    EXPECT_EQ (cache.getRebuildCount(), 4);
}

TEST (ScaledImageCache, NullSourceOrEmptyAreaDrawsNothing)
{
    juce::Image canvas (juce::Image::ARGB, 20, 20, true);
    ScaledImageCache cache;
    {
        juce::Graphics g (canvas);
        cache.draw (g, {}, {0, 0, 20, 20});
        cache.draw (g, makeArtwork (20, 20, 1), {5, 5, 0, 10});
    }
    EXPECT_EQ (vortane::uitest::maxAlpha (canvas, canvas.getBounds()), 0);
    EXPECT_FALSE (cache.get ({}, 10, 10).isValid());
    EXPECT_FALSE (cache.get (makeArtwork (8, 8, 1), 0, 10).isValid());
}
} // namespace
