#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The knob and fader of the editor: a juce::Slider whose drag is fine (4000 px for the whole range)
    while Shift is held and coarse (500 px) otherwise, and which resets on a double-click or an
    Alt-click, then runs `onReset` and sends its value to the listeners once more. Message thread. */
class InteractiveSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;
    ~InteractiveSlider() override;

    std::function<void()> onReset;

    static constexpr int normalDragDistance = 500;
    static constexpr int fineDragDistance = 4000;

    /** Pixels of drag for the whole range, without and with Shift. */
    void setDragDistances (int normal, int fine) noexcept { normalDistance = normal; fineDistance = fine; }
    int getDragDistance (bool fine) const noexcept { return fine ? fineDistance : normalDistance; }

    /** Notifies the listeners again with the value the slider already holds. */
    void resendValue();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    bool dragUsesDistance() const;
    float displacementFromPress (juce::Point<float> position) const;
    juce::Point<float> positionForDisplacement (float displacement) const;

    bool altAtPress = false;
    int normalDistance = normalDragDistance, fineDistance = fineDragDistance;

    // JUCE measures a drag from the press point at the current sensitivity, so a sensitivity change
    // mid-drag would rescale the whole way travelled and make the value jump. The drag is re-anchored
    // instead: JUCE is shown a position that gives the value reached plus the travel since the change.
    juce::Point<float> pressPosition;
    double proportionAtPress = 0, proportionAtAnchor = 0;
    float displacementAtAnchor = 0;
};
