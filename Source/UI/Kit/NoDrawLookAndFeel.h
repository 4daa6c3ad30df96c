#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvox::ui
{
/** Buttons and linear sliders that draw nothing but keep their mouse behaviour: their picture is
    painted by the parent. */
class NoDrawLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
    void drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider::SliderStyle,
                           juce::Slider&) override
    {
    }
};

/** The one shared instance, made on first use (message thread). */
NoDrawLookAndFeel& getNoDrawLookAndFeel();
} // namespace zelvox::ui
