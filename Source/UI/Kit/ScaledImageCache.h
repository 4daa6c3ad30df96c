#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zelvox::ui
{
/** A copy of an image resampled once to the size it is drawn at, in physical pixels (the drawn size
    times the display scale), so that a paint copies pixels instead of filtering the full-size
    artwork. The copy is made again only when the source, the drawn size or the scale changes. Message
    thread only (no lock); each drawn image needs its own cache. */
class ScaledImageCache
{
public:
    /** Draws the source stretched to fill `area`, as `g.drawImage (source, area, stretchToFit)` does,
        with the graphics' opacity. A null source or an empty area draws nothing. */
    void draw (juce::Graphics& g, const juce::Image& source, juce::Rectangle<float> area);

    /** The source resampled to width x height physical pixels, made on a change; null for a null
        source or an empty size. */
    const juce::Image& get (const juce::Image& source, int width, int height);

    /** Forgets the copy (for example when the artwork is replaced or to free its memory). */
    void reset();

    /** The source resampled to width x height with high-quality filtering; null for a null source or an
        empty size. */
    static juce::Image makeScaledCopy (const juce::Image& source, int width, int height);

    /** How many copies this cache has made: a paint that reuses the copy leaves it unchanged. */
    int getRebuildCount() const noexcept { return rebuilds; }

private:
    juce::Image source, copy;
    int rebuilds = 0;
};
} // namespace zelvox::ui
