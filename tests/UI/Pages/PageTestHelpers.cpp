/*
 * Drives a control with simulated mouse input on its window, checks the parameter and the gesture
 * log, then writes the parameter from the host side and checks that the control follows. Both
 * binding checks leave the parameter changed: near 0.8 normalised for a knob, at 0 for a button.
 * Reference pictures are composed from embedded images at the 992 x 576 size that PageTest gives
 * its page.
 */
#include "UI/Pages/PageTestHelpers.h"

#include "UI/Kit/TabView.h"

namespace vortane::uitest::pages
{
void expectKnobBound (juce::Component& window, juce::Slider& knob, juce::RangedAudioParameter& parameter,
                      GestureRecorder& recorder, const juce::String& what)
{
    SCOPED_TRACE (what.toStdString());
    const auto& range = parameter.getNormalisableRange();
    EXPECT_FLOAT_EQ ((float) knob.getMinimum(), range.start);
    EXPECT_FLOAT_EQ ((float) knob.getMaximum(), range.end);
    EXPECT_NEAR (knob.getValue(), parameter.convertFrom0to1 (parameter.getValue()), 1.0e-3 * (range.end - range.start));

    recorder.clear();
    PeerMouse mouse (window);
    const auto centre = window.getLocalPoint (knob.getParentComponent(), centreOf (knob));
    // The drag goes towards the farther end of the travel, so that it has room to move: a knob at
    // its minimum has proportion 0 and is dragged 60 pixels up, whereas a downward drag would
    // leave it at the stop.
    const bool up = knob.valueToProportionOfLength (knob.getValue()) < 0.5;
    mouse.press (centre);
    mouse.dragTo (centre.translated (0.0f, up ? -60.0f : 60.0f));
    mouse.release();

    EXPECT_TRUE (recorder.oneCompleteGesture (parameter));
    EXPECT_EQ (recorder.writtenIndices(), std::set<int> ({parameter.getParameterIndex()}));

    for (const float target : {0.2f, 0.8f})
    {
        automateFromHost (parameter, target);
        // The expected value is read back from the parameter instead of being computed from the
        // target, so a stepped parameter that snaps 0.2 to a neighbour is still compared with what
        // it really holds.
        EXPECT_NEAR (knob.getValue(), parameter.convertFrom0to1 (parameter.getValue()),
                     1.0e-3 * (range.end - range.start))
            << "after automation to " << target;
    }
}

void expectButtonBound (juce::Component& window, juce::Component& target, juce::Button& shows,
                        juce::RangedAudioParameter& parameter, GestureRecorder& recorder, const juce::String& what)
{
    SCOPED_TRACE (what.toStdString());
    const float before = parameter.getValue();
    EXPECT_EQ (shows.getToggleState(), before >= 0.5f);

    recorder.clear();
    PeerMouse mouse (window);
    mouse.click (window.getLocalPoint (target.getParentComponent(), centreOf (target)));
    dispatchFor (0);

    EXPECT_EQ (parameter.getValue() >= 0.5f, before < 0.5f);
    EXPECT_TRUE (recorder.oneCompleteGesture (parameter));
    EXPECT_EQ (recorder.writtenIndices(), std::set<int> ({parameter.getParameterIndex()}));

    for (const float value : {1.0f, 0.0f})
    {
        automateFromHost (parameter, value);
        EXPECT_EQ (shows.getToggleState(), value >= 0.5f) << "after automation to " << value;
    }
}

juce::Image pageReference (const char* backgroundResource,
                           std::initializer_list<std::pair<const char*, juce::Rectangle<int>>> overlays)
{
    std::vector<std::pair<juce::Image, juce::Rectangle<int>>> pictures;

    for (const auto& [name, area] : overlays)
        pictures.emplace_back (loadEmbeddedImage (name), area);

    return composeReference (loadEmbeddedImage (backgroundResource), 992, 576, pictures);
}
} // namespace vortane::uitest::pages
