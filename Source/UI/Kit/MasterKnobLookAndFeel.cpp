/*
 * Draws a rotary knob scaled to its bounds: a track arc, a value arc over it, a filled body with
 * two rings, and a dot pointing at the value. computeGeometry derives the sizes from the
 * rectangle, and drawRotarySlider paints from back to front with them. A disabled slider keeps its
 * shape but gets fainter arcs and dot and no hover.
 */
#include "UI/Kit/MasterKnobLookAndFeel.h"

#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/KitSeams.h"

namespace zelvox::ui
{
// The angle runs clockwise in radians from twelve o'clock, the convention of JUCE's rotary angles
// and arcs, so a slider angle can be passed unchanged.
juce::Point<float> MasterKnobLookAndFeel::Geometry::dotCentre (float angle) const
{
    return centre.getPointOnCircumference (dotDistance, angle);
}

MasterKnobLookAndFeel::Geometry MasterKnobLookAndFeel::computeGeometry (int x, int y, int width, int height)
{
    const juce::Rectangle<float> area ((float) x + 2.0f, (float) y + 2.0f, (float) juce::jmax (width - 4, 0),
                                       (float) juce::jmax (height - 4, 0));
    Geometry g;
    g.centre = area.getCentre();
    g.radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    g.ringInset = juce::jmax (0.2f * g.radius, 1.0f);
    g.arcRadius = g.radius - juce::jmax (0.06f * g.radius, 1.0f);
    g.arcWidth = juce::jlimit (2.0f, 6.0f, 0.18f * g.radius) * 0.5f;
    g.knobRadius = g.radius - g.arcWidth - g.ringInset;
    g.outlineWidth = juce::jmax (0.06f * g.knobRadius, 1.0f);
    g.innerRingWidth = juce::jmax (0.02f * g.knobRadius, 1.0f);
    g.dotDiameter = juce::jlimit (2.5f, 6.5f, 0.2f * g.knobRadius);
    g.dotDistance = g.knobRadius - 0.6f * g.dotDiameter - 4.0f;
    return g;
}

void MasterKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                              float startAngle, float endAngle, juce::Slider& slider)
{
    const auto geo = computeGeometry (x, y, width, height);
    // Worked out from the slider's current value, skew included; the position JUCE passes in is
    // left unused.
    const auto proportion = (float) slider.valueToProportionOfLength (slider.getValue());
    // Linear between the end angles: from 1 to 5 radians, a proportion of 0.25 gives 2.
    const float valueAngle = startAngle + proportion * (endAngle - startAngle);
    const bool enabled = slider.isEnabled();
    const auto [cx, cy] = std::pair (geo.centre.x, geo.centre.y);

    const juce::PathStrokeType stroke (geo.arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, geo.arcRadius, geo.arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (0xFF5A5A5Au).withAlpha ((juce::uint8) (enabled ? 255 : 89)));
    g.strokePath (track, stroke);

    juce::Path value;
    value.addCentredArc (cx, cy, geo.arcRadius, geo.arcRadius, 0.0f, startAngle, valueAngle, true);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (enabled ? 255 : 128)));
    g.strokePath (value, stroke);

    const float kr = geo.knobRadius;
    const juce::Rectangle<float> knob (cx - kr, cy - kr, 2.0f * kr, 2.0f * kr);

    // A disabled knob counts as not hovered even with the pointer over it.
    const bool hovered = enabled && seams::isMouseOver (slider, true);
    g.setColour (blendByHoverLevel (slider, hovered, controlBodyColour(), controlHoverColour()));
    g.fillEllipse (knob);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
    // The line is centred on the ellipse's edge, so half of its width falls outside knobRadius.
    g.drawEllipse (knob, geo.outlineWidth);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
    // The faint light ring lies 1 px inside the dark one, so it has to be drawn after it to stay
    // visible where they overlap.
    g.drawEllipse (knob.getX() + 1.0f, knob.getY() + 1.0f, juce::jmax (2.0f * kr - 2.0f, 0.0f),
                   juce::jmax (2.0f * kr - 2.0f, 0.0f), geo.innerRingWidth);

    // Uses the same angle as the end of the value arc, so the dot and the arc agree.
    const auto dot = geo.dotCentre (valueAngle);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (enabled ? 255 : 128)));
    g.fillEllipse (juce::Rectangle<float> (geo.dotDiameter, geo.dotDiameter).withCentre (dot));
}
} // namespace zelvox::ui
