/*
 * Paints a rotary knob with an artificial face and reads how often its kept, turned copy is
 * rebuilt: once for two paints at 0.25, and once more after the value moves to 0.75. The last
 * picture is then compared with the same artwork turned directly by drawTurnedImage, which ties
 * the kept copy to the angle of the knob's value.
 */
#include "UI/Pages/PageControls.h"
#include "UI/Support/GuiTestSupport.h"

namespace
{
using namespace vortane::uitest;

// A knob face with a pointer mark at the top, so that its turn shows.
juce::Image pointerFace()
{
    juce::Image face (juce::Image::ARGB, 80, 80, true);
    juce::Graphics g (face);
    g.setColour (juce::Colours::darkgrey);
    g.fillEllipse (0.0f, 0.0f, 80.0f, 80.0f);
    g.setColour (juce::Colours::white);
    g.fillRect (36.0f, 2.0f, 8.0f, 30.0f);
    return face;
}

TEST (TurningFace, AKnobAtRestReusesItsTurnedFaceAndATurnRedrawsIt)
{
    const auto face = pointerFace();
    vortane::pages::TurningFaceLookAndFeel lookAndFeel (face, true);
    InteractiveSlider knob;
    vortane::pages::setUpRotaryKnob (knob, lookAndFeel);
    // The plain 0 to 1 range makes the value equal to the share of the travel, so the direct
    // drawing below can use 0.75 as its factor between the start and end angles.
    knob.setRange (0.0, 1.0);
    knob.setValue (0.25, juce::dontSendNotification);
    knob.setBounds (0, 0, 40, 40);

    const auto first = paintComponent (knob);
    const auto again = paintComponent (knob);
    auto& copy = vortane::pages::knobFaceCopy (knob);
    EXPECT_EQ (copy.getRebuildCount(), 1) << "a still knob draws from its kept face";
    EXPECT_EQ (meanDifference (first, again, first.getBounds()), 0.0f);

    knob.setValue (0.75, juce::dontSendNotification);
    const auto turned = paintComponent (knob);
    EXPECT_EQ (copy.getRebuildCount(), 2);
    EXPECT_TRUE (differsFrom (turned, first, {"knob", knob.getLocalBounds()}));

    // What the kept face draws is what turning the artwork itself draws.
    juce::Image direct (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (direct);
        const auto rotary = knob.getRotaryParameters();
        vortane::pages::drawTurnedImage (g, face, {40.0f, 40.0f},
                                         rotary.startAngleRadians +
                                             0.75f * (rotary.endAngleRadians - rotary.startAngleRadians));
    }
    EXPECT_TRUE (looksLike (turned, direct, {"knob", knob.getLocalBounds()}, 0.5f));
    knob.setLookAndFeel (nullptr);
}
} // namespace
