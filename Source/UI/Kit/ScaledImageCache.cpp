#include "UI/Kit/ScaledImageCache.h"

namespace zelvox::ui
{
juce::Image ScaledImageCache::makeScaledCopy (const juce::Image& image, int width, int height)
{
    if (!image.isValid() || width < 1 || height < 1)
        return {};

    juce::Image scaled (juce::Image::ARGB, width, height, true);
    juce::Graphics g (scaled);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, juce::Rectangle<float> ((float) width, (float) height), juce::RectanglePlacement::stretchToFit);
    return scaled;
}

const juce::Image& ScaledImageCache::get (const juce::Image& image, int width, int height)
{
    if (!image.isValid() || width < 1 || height < 1)
    {
        reset();
        return copy;
    }

    if (image != source || copy.getWidth() != width || copy.getHeight() != height)
    {
        source = image;
        copy = makeScaledCopy (image, width, height);
        ++rebuilds;
    }

    return copy;
}

void ScaledImageCache::reset()
{
    source = {};
    copy = {};
}

void ScaledImageCache::draw (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    if (!image.isValid() || area.isEmpty() || g.getClipBounds().isEmpty())
        return;

    const auto scale = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int width = juce::roundToInt (area.getWidth() * scale);
    const int height = juce::roundToInt (area.getHeight() * scale);
    const auto& scaled = get (image, width, height);

    if (!scaled.isValid())
        return;

    // At one pixel per unit and a whole-pixel origin the copy lands pixel for pixel.
    if (scale == 1.0f && area.getX() == std::floor (area.getX()) && area.getY() == std::floor (area.getY()))
    {
        g.drawImageAt (scaled, (int) area.getX(), (int) area.getY());
        return;
    }

    g.drawImage (scaled, area, juce::RectanglePlacement::stretchToFit);
}
} // namespace zelvox::ui
