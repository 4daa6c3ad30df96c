/*
 * Turns mouse gestures into slider drags whose sensitivity may change midway, and into resets.
 * mouseDown records the press point and the value's proportion there; mouseDrag measures travel
 * from them and passes the base class an adjusted position. mouseUp and mouseDoubleClick run the
 * reset callback, then resend the value.
 */
#include "UI/Kit/InteractiveSlider.h"

InteractiveSlider::~InteractiveSlider()
{
    onReset = nullptr;
}

bool InteractiveSlider::dragUsesDistance() const
{
    const auto style = getSliderStyle();
    return style == RotaryHorizontalDrag || style == RotaryVerticalDrag || style == RotaryHorizontalVerticalDrag;
}

// Signed travel in pixels, positive toward a higher value: right or up. The combined style adds
// both axes, so 30 px right and 10 px up (d.y is -10) give 40.
float InteractiveSlider::displacementFromPress (juce::Point<float> p) const
{
    const auto d = p - pressPosition;

    const auto style = getSliderStyle();

    if (style == RotaryHorizontalDrag)
        return d.x;

    if (style == RotaryVerticalDrag)
        return -d.y;

    return style == RotaryHorizontalVerticalDrag ? d.x - d.y : 0.0f;
}

// Inverse of displacementFromPress. The combined style gets the whole travel on x, which leaves
// the sum of both axes the same.
juce::Point<float> InteractiveSlider::positionForDisplacement (float displacement) const
{
    if (getSliderStyle() == RotaryVerticalDrag)
        return pressPosition.translated (0.0f, -displacement);

    return pressPosition.translated (displacement, 0.0f);
}

void InteractiveSlider::mouseDown (const juce::MouseEvent& e)
{
    altAtPress = e.mods.isAltDown();
    setMouseDragSensitivity (getDragDistance (e.mods.isShiftDown()));

    pressPosition = e.position;
    proportionAtPress = proportionAtAnchor = valueToProportionOfLength (getValue());
    displacementAtAnchor = 0.0f;

    juce::Slider::mouseDown (e);
}

void InteractiveSlider::mouseDrag (const juce::MouseEvent& e)
{
    const int distance = getDragDistance (e.mods.isShiftDown());
    const float displacement = displacementFromPress (e.position);

    if (distance != getMouseDragSensitivity())
    {
        proportionAtAnchor = valueToProportionOfLength (getValue());
        displacementAtAnchor = displacement;
        setMouseDragSensitivity (distance);
    }

    if (!isEnabled())
        return;

    if (!dragUsesDistance())
    {
        juce::Slider::mouseDrag (e);
        return;
    }

    // With the default distances, 100 px of coarse drag moves the proportion by 0.2. If Shift goes
    // down there, the first term becomes 4000 * 0.2 = 800; 40 px later `shown` is 840, and 840 /
    // 4000 gives 0.21 with no jump.
    const float shown =
        (float) (distance * (proportionAtAnchor - proportionAtPress)) + (displacement - displacementAtAnchor);
    juce::Slider::mouseDrag (e.withNewPosition (positionForDisplacement (shown)));
}

void InteractiveSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);

    // Alt counts when held at either end of the click, but a press that turned into a drag is no
    // reset.
    const bool reset = !e.mouseWasDraggedSinceMouseDown() && (e.mods.isAltDown() || altAtPress);
    altAtPress = false;

    if (!reset)
        return;

    if (onReset)
        onReset();

    resendValue();
}

void InteractiveSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isEnabled())
        juce::Slider::mouseDoubleClick (e);

    if (onReset)
        onReset();

    resendValue();
}

void InteractiveSlider::resendValue()
{
    const double v = getValue();
    const auto range = getRange();
    const double interval = getInterval();

    double step = interval > 0.0 ? interval * 0.5 : (range.getEnd() - range.getStart()) * 0.000001;

    if (!(step > 0.0))
        step = 0.000001;

    double nudge = v;

    if (v + step <= range.getEnd())
        nudge = v + step;
    else if (v - step >= range.getStart())
        nudge = v - step;

    // setValue tells listeners nothing when the value is unchanged, so the slider is first moved
    // away silently. From 3 with interval 1 in 0 .. 10, the nudge 3.5 snaps to 4, and going back
    // to 3 is then a real change.
    if (nudge != v)
        setValue (nudge, juce::dontSendNotification);

    setValue (v, juce::sendNotificationSync);
}
