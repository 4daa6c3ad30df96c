/*
 * Stores one resampled copy of an image together with the placement it was made for. draw() and
 * drawTurned() both run through drawPlaced(), which finds the physical pixels covered, remakes the
 * copy if rebuildNeeded() says so, and copies it to the screen. get() uses the same single slot
 * for a plain pixel size, so alternating different sizes or placements on one cache rebuilds each
 * time.
 */
#include "UI/Kit/ScaledImageCache.h"

namespace zelvox::ui
{
namespace
{
juce::AffineTransform turnAbout (float angle, juce::Rectangle<float> area)
{
    return angle == 0.0f ? juce::AffineTransform()
                         : juce::AffineTransform::rotation (angle, area.getCentreX(), area.getCentreY());
}

// Holds one cache inside a component's properties.
class CacheHolder : public juce::DynamicObject
{
public:
    ScaledImageCache cache;
};
} // namespace

// Images compare by their shared pixel data, not by content: after painting into the same source
// image, reset() is needed to see the change.
bool ScaledImageCache::rebuildNeeded (const juce::Image& image, const Placement& p, int w, int h) const
{
    return image != source || !copy.isValid() || copy.getWidth() != w || copy.getHeight() != h ||
           !(p == placement);
}

// The returned reference is to the cache's own member, so a later rebuild or reset() changes what
// it refers to.
const juce::Image& ScaledImageCache::get (const juce::Image& image, int width, int height)
{
    if (!image.isValid() || width < 1 || height < 1)
    {
        reset();
        return copy;
    }

    const Placement p{{(float) width, (float) height}, 0.0f, 1.0f};

    if (rebuildNeeded (image, p, width, height))
    {
        source = image;
        placement = p;
        copy = juce::Image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (copy);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (image, p.local, juce::RectanglePlacement::stretchToFit);
        ++rebuilds;
    }

    return copy;
}

void ScaledImageCache::reset()
{
    source = {};
    copy = {};
    placement = {};
}

void ScaledImageCache::draw (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    drawPlaced (g, image, area, 0.0f);
}

void ScaledImageCache::drawTurned (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                                   float angle)
{
    drawPlaced (g, image, area, angle);
}

void ScaledImageCache::drawPlaced (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                                   float angle)
{
    if (!image.isValid() || area.isEmpty() || g.getClipBounds().isEmpty())
        return;

    // The lower bound keeps the division by the scale below finite.
    const auto scale = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());

    // The pixels the drawn (and turned) area touches, from a whole pixel: drawn there, the copy
    // lands pixel for pixel.
    const auto physical = area * scale;
    const auto covered = physical.transformedBy (turnAbout (angle, physical)).getSmallestIntegerContainer();
    const auto origin = covered.getPosition().toFloat();
    // An area at x 10.25, 20 wide, at scale 2 covers physical 20.5 to 60.5, so the copy spans 20
    // to 61 and the local x is 0.5. Moving by one unit keeps that 0.5, and the copy is reused.
    const Placement p{physical - origin, angle, scale};

    if (covered.isEmpty())
        return;

    if (rebuildNeeded (image, p, covered.getWidth(), covered.getHeight()))
    {
        source = image;
        placement = p;
        // Cleared to transparent, so pixels outside the turned or fractional edges let the
        // background through.
        copy = juce::Image (juce::Image::ARGB, covered.getWidth(), covered.getHeight(), true);
        juce::Graphics cg (copy);
        cg.addTransform (turnAbout (angle, p.local));
        cg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        cg.drawImage (image, p.local, juce::RectanglePlacement::stretchToFit);
        ++rebuilds;
    }

    // At other scales the transform undoes the display scale, so the copy's pixels match the
    // physical ones.
    if (scale == 1.0f)
        g.drawImageAt (copy, covered.getX(), covered.getY());
    else
        g.drawImageTransformed (copy, juce::AffineTransform::translation (origin.x, origin.y).scaled (1.0f / scale));
}

ScaledImageCache& ScaledImageCache::forComponent (juce::Component& component, const juce::Identifier& id)
{
    auto& properties = component.getProperties();

    if (auto* holder = dynamic_cast<CacheHolder*> (properties[id].getObject()))
        return holder->cache;

    // The var stored in the properties owns the holder by reference count, so no delete is needed
    // here. Another kind of value under the same id is replaced.
    auto* holder = new CacheHolder();
    properties.set (id, juce::var (holder));
    return holder->cache;
}
} // namespace zelvox::ui
