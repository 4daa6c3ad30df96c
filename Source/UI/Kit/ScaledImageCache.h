#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvox::ui
{
/** A copy of an image resampled once to the pixels it covers where it is drawn: its drawn size times
    the display scale, its place within a pixel and its turn baked in. A paint then only copies
    pixels instead of filtering the full-size artwork, and draws what a direct draw would. The copy
    is made again only when the source, the drawn size, the place within a pixel, the turn or the
    scale change; moving by whole pixels reuses it. Message thread only (no lock); each drawn image
    needs its own cache. */
class ScaledImageCache
{
public:
    /** Draws the source stretched to fill `area`, as `g.drawImage (source, area, stretchToFit)` does
        with high-quality resampling, at the graphics' opacity. A null source or an empty area draws
        nothing. */
    void draw (juce::Graphics& g, const juce::Image& source, juce::Rectangle<float> area);

    /** The same, turned by `angle` (radians, clockwise) about the area's centre. */
    void drawTurned (juce::Graphics& g, const juce::Image& source, juce::Rectangle<float> area, float angle);

    /** The source resampled to width x height, made on a change; null for a null source or an empty
        size. */
    const juce::Image& get (const juce::Image& source, int width, int height);

    /** Forgets the copy (for example to free its memory). */
    void reset();

    /** How many copies this cache has made: a paint that reuses the copy leaves it unchanged. */
    int getRebuildCount() const noexcept { return rebuilds; }

    /** The cache kept in a component's properties under `id`, made on first use and gone with the
        component: for painters shared by many components (a look-and-feel's knob faces). */
    static ScaledImageCache& forComponent (juce::Component& component, const juce::Identifier& id);

private:
    struct Placement
    {
        juce::Rectangle<float> local; // the drawn area inside the copy, in physical pixels
        float angle = 0.0f, scale = 1.0f;

        bool operator== (const Placement& other) const noexcept
        {
            return local == other.local && angle == other.angle && scale == other.scale;
        }
    };

    void drawPlaced (juce::Graphics& g, const juce::Image& source, juce::Rectangle<float> area, float angle);
    bool rebuildNeeded (const juce::Image& image, const Placement& p, int w, int h) const;

    juce::Image source, copy;
    Placement placement;
    int rebuilds = 0;
};
} // namespace zelvox::ui
