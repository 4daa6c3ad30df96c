#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvox::ui
{
/** The large INPUT, GATE and OUTPUT knobs of the top bar: a track and value arc around a flat body
    that brightens with the hover level, and a pointer dot. The editor owns one instance. */
class MasterKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Sizes of a knob drawn into a bounds rectangle; angles are JUCE's (radians clockwise from 12). */
    struct Geometry
    {
        juce::Point<float> centre;
        float radius = 0, ringInset = 0, arcRadius = 0, arcWidth = 0, knobRadius = 0;
        float outlineWidth = 0, innerRingWidth = 0, dotDiameter = 0, dotDistance = 0;

        juce::Point<float> dotCentre (float angle) const;
    };

    static Geometry computeGeometry (int x, int y, int width, int height);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
} // namespace zelvox::ui
