/*
 * Drives two ways of showing a knob's value during a drag, a label that swaps its text and a round
 * overlay, through press, hold and fade cycles. Time comes from a simulated clock: tickAfter in
 * either fixture advances ui.nowMs and hands the new time to the display's tick, so fades are
 * sampled at exact milliseconds. Presses are synthetic mouse events on the knob, and the results
 * are read back as state, alpha, text and visibility. What a tick or press does depends on the
 * phase reached before it, so the steps inside a test can't be reordered.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/InteractiveSlider.h"
#include "UI/Kit/KnobValueDisplays.h"

namespace
{
using namespace vortane::uitest;

// One knob and one label shared by the swap tests. The owner's callbacks are set in the
// constructor, before make() builds a swap on the same knob, because the tests check that they
// still run while the swap is attached and after it has gone. The swap is a local of each test, so
// it is destroyed before the knob and label it was given.
class ValueSwapTest : public GuiTest
{
protected:
    ValueSwapTest()
    {
        knob.setSize (80, 80);
        knob.setRange (0.0, 10.0);
        knob.setValue (5.0, juce::dontSendNotification);
        knob.onValueChange = [this] { ++ownerChanges; };
        knob.onDragStart = [this] { ++ownerStarts; };
        knob.onDragEnd = [this] { ++ownerEnds; };
    }

    // Hold and fade are in seconds, while the ticks count milliseconds: the defaults 2.5 and 0.25
    // mean 2500 ms and 250 ms. The text callback reads the knob when it is called, so a value of
    // 7.5 gives "7.5 dB".
    std::unique_ptr<KnobLabelValueSwap> make (bool caption, double hold = 2.5, double fade = 0.25)
    {
        return std::make_unique<KnobLabelValueSwap> (
            knob, label, [this] { return juce::String (knob.getValue(), 1) + " dB"; }, caption, "INPUT", hold, fade);
    }

    void press() { Mouse (knob).down ({40, 40}); }
    void dragTo (float x) { Mouse (knob).drag ({x, 40}); }
    void release() { Mouse (knob).up ({40, 40}); }

    // One tick at the new time and none in between, so the tests step to each phase boundary
    // separately.
    void tickAfter (KnobLabelValueSwap& swap, int ms)
    {
        ui.advance (ms);
        swap.tick (ui.nowMs);
    }

    InteractiveSlider knob{juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox};
    juce::Label label;
    int ownerChanges = 0, ownerStarts = 0, ownerEnds = 0;
};

TEST_F (ValueSwapTest, CaptionTurnsIntoTheValueAndBack)
{
    auto swap = make (true);
    EXPECT_EQ (label.getText(), "INPUT");
    // Both flags start as true, so a label whose mouse handling was left alone would fail the
    // check.
    bool clicks = true, childClicks = true;
    label.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);

    knob.setValue (6.0, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "INPUT") << "automation does not show the value";

    press();
    EXPECT_EQ (swap->getState(), KnobLabelValueSwap::valueShown);
    EXPECT_EQ (label.getAlpha(), 1.0f);
    // The same kind of call as before the press, but now the text follows at once, because a drag
    // is in progress.
    knob.setValue (7.5, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "7.5 dB");
    release();
    EXPECT_EQ (swap->getState(), KnobLabelValueSwap::holding);

    // The "after" values are increments from the previous row, not absolute times. 2499 ms is one
    // short of the 2.5 s hold, and 1 more ends it with alpha still at 1. Fading out then takes 250
    // ms, the text changes at alpha 0, where the switch can't be seen, and the caption needs
    // another 250 ms to come in.
    const struct
    {
        int after;
        int state;
        float alpha;
        const char* text;
    } steps[] = {
        {2499, KnobLabelValueSwap::holding, 1.0f, "7.5 dB"},
        {1, KnobLabelValueSwap::valueFadingOut, 1.0f, "7.5 dB"},
        {125, KnobLabelValueSwap::valueFadingOut, 0.5f, "7.5 dB"},
        {125, KnobLabelValueSwap::captionFadingIn, 0.0f, "INPUT"},
        {125, KnobLabelValueSwap::captionFadingIn, 0.5f, "INPUT"},
        {125, KnobLabelValueSwap::idleCaption, 1.0f, "INPUT"},
    };

    for (const auto& s : steps)
    {
        tickAfter (*swap, s.after);
        EXPECT_EQ (swap->getState(), s.state) << s.after;
        EXPECT_NEAR (label.getAlpha(), s.alpha, 0.01f);
        EXPECT_EQ (label.getText(), s.text);
    }

    // Value changes are only bounded from below, while start and end must reach the owner exactly
    // once for the one gesture.
    EXPECT_GT (ownerChanges, 0);
    EXPECT_EQ (ownerStarts, 1);
    EXPECT_EQ (ownerEnds, 1);
}

TEST_F (ValueSwapTest, WithoutCaptionTheValueFadesInAndTheLabelEndsHidden)
{
    auto swap = make (false, -1.0, 0.0);
    EXPECT_FALSE (label.isVisible());

    press();
    EXPECT_EQ (swap->getState(), KnobLabelValueSwap::valueFadingIn);
    EXPECT_EQ (label.getAlpha(), 0.0f);
    // Half alpha after 25 ms means the fade-in lasts 50 ms, whatever the fade argument says.
    tickAfter (*swap, 25);
    EXPECT_NEAR (label.getAlpha(), 0.5f, 0.01f);
    tickAfter (*swap, 25);
    EXPECT_EQ (swap->getState(), KnobLabelValueSwap::valueShown);
    release();

    // With a hold of 0 the first tick after the release begins the fade-out, and the next reading
    // is measured from that tick: 125 of 250 ms is half.
    tickAfter (*swap, 1);
    EXPECT_EQ (swap->getState(), KnobLabelValueSwap::valueFadingOut) << "a hold of -1 s is 0";
    tickAfter (*swap, 125);
    EXPECT_NEAR (label.getAlpha(), 0.5f, 0.01f) << "a fade of 0 s is 250 ms";

    // A new drag in the fade-out fades in again from 0.
    press();
    EXPECT_EQ (swap->getState(), KnobLabelValueSwap::valueFadingIn);
    EXPECT_EQ (label.getAlpha(), 0.0f);
    // Released while the fade-in has only just begun. One tick still gets it into the fade-out,
    // and 250 ms more complete it.
    release();
    tickAfter (*swap, 1);
    tickAfter (*swap, 250);
    EXPECT_EQ (swap->getState(), KnobLabelValueSwap::idleHidden);
    EXPECT_FALSE (label.isVisible());
    EXPECT_EQ (label.getText(), "");
}

TEST_F (ValueSwapTest, DragDuringFadeOutWithCaptionComesBackAtFullAlpha)
{
    auto swap = make (true);
    press();
    release();
    tickAfter (*swap, 2500);
    tickAfter (*swap, 125);
    // Proves that the next press really interrupts a fade; at full alpha the checks after it would
    // pass without showing anything.
    ASSERT_LT (label.getAlpha(), 1.0f);
    press();
    EXPECT_EQ (label.getAlpha(), 1.0f);
    EXPECT_EQ (swap->getState(), KnobLabelValueSwap::valueShown);
    release();
}

TEST_F (ValueSwapTest, DestroyingTheSwapRestoresTheOwnersCallbacks)
{
    auto swap = make (true);
    destroyKnobLabelValueSwap (swap);
    EXPECT_EQ (swap, nullptr);

    // Cleared after the swap has gone, so the counts below come from the restored callbacks alone.
    ownerChanges = ownerStarts = ownerEnds = 0;
    press();
    knob.setValue (2.0, juce::sendNotificationSync);
    release();
    EXPECT_EQ (ownerStarts, 1);
    EXPECT_EQ (ownerEnds, 1);
    EXPECT_GT (ownerChanges, 0);
    EXPECT_EQ (label.getText(), "INPUT") << "the label keeps what it showed";
}

// Places the knob and its overlay side by side in one parent. The listener is a second one of the
// overlay's own kind, through which the tests hand over the mouse events.
class RackOverlayTest : public GuiTest
{
protected:
    RackOverlayTest()
    {
        parent.setSize (200, 200);
        parent.addAndMakeVisible (knob);
        knob.setBounds (50, 50, 80, 80);
        knob.setRange (0.0, 1.0);
        // In milliseconds: a hold of 2500, a fade-in of 50 and a fade-out of 250, as the readings
        // in the tests bear out. The text callback gives two decimals, so 0.75 reads "0.75".
        overlay = std::make_unique<rackKnobValueOverlay> (
            knob, [this] { return juce::String (knob.getValue(), 2); }, 2500, 50, 250);
        // addChildComponent, unlike addAndMakeVisible, leaves the overlay hidden until a press
        // shows it.
        parent.addChildComponent (*overlay);
        overlay->setBounds (40, 40, 100, 100);
        listener = std::make_unique<rackKnobValueOverlay::KnobListener> (*overlay);
    }

    ~RackOverlayTest() override { overlay.reset(); }

    // A press on the knob as JUCE delivers it: to the knob, then to a listener of the overlay's kind
    // (the overlay's own one is registered on the knob; synthetic events reach only the component).
    void press()
    {
        const auto e = Mouse (knob).makeEvent ({40, 40}, juce::ModifierKeys::leftButtonModifier, 1, false);
        knob.mouseDown (e);
        overlayListener().mouseDown (e);
    }

    void release()
    {
        const auto e = Mouse (knob).makeEvent ({40, 40}, juce::ModifierKeys::leftButtonModifier, 1, false);
        knob.mouseUp (e);
        overlayListener().mouseUp (e);
    }

    rackKnobValueOverlay::KnobListener& overlayListener() { return *listener; }

    void tickAfter (int ms)
    {
        ui.advance (ms);
        overlay->tick (ui.nowMs);
    }

    juce::Component parent;
    InteractiveSlider knob{juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox};
    std::unique_ptr<rackKnobValueOverlay> overlay;
    std::unique_ptr<rackKnobValueOverlay::KnobListener> listener;
};

TEST_F (RackOverlayTest, ShowsOnPressHoldsAndFades)
{
    EXPECT_FALSE (overlay->isVisible());
    press();
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getState(), rackKnobValueOverlay::fadingIn);
    tickAfter (25);
    EXPECT_NEAR (overlay->getAlpha(), 0.5f, 0.01f);
    tickAfter (25);
    EXPECT_EQ (overlay->getState(), rackKnobValueOverlay::shown);

    knob.setValue (0.75, juce::sendNotificationSync);
    EXPECT_EQ (overlay->getText(), "0.75");

    release();
    // The tick that reaches the end of the hold starts the fade-out, so the half-way alpha comes
    // 125 ms after this one.
    tickAfter (2500);
    EXPECT_EQ (overlay->getState(), rackKnobValueOverlay::fadingOut);
    tickAfter (125);
    EXPECT_NEAR (overlay->getAlpha(), 0.5f, 0.01f);

    press();
    EXPECT_EQ (overlay->getAlpha(), 1.0f) << "a press during the fade shows it at once";
    release();
    // The interrupted fade leaves nothing behind: the second release gets a full hold and a full
    // fade before the overlay hides.
    tickAfter (2500);
    tickAfter (250);
    EXPECT_EQ (overlay->getState(), rackKnobValueOverlay::hidden);
    EXPECT_FALSE (overlay->isVisible());
}

TEST_F (RackOverlayTest, PaintsNothingWithoutTextAndADiscOtherwise)
{
    rackKnobValueOverlay empty (knob, nullptr, 2500, 50, 250);
    empty.setSize (100, 100);
    empty.setVisible (true);
    EXPECT_EQ (maxAlpha (paintComponent (empty), {0, 0, 100, 100}), 0);

    press();
    const auto image = paintComponent (*overlay);
    // Both samples lie on the middle row of a 100 px square. x = 20 is 30 px from the centre and
    // inside the disc, at 65% of 255, about 166; x = 5 is 45 px out and past its edge.
    EXPECT_EQ (pixelAt (image, 20, 50).getAlpha(), 166);
    EXPECT_EQ (pixelAt (image, 5, 50).getAlpha(), 0);
    release();

    // There is no expectation here: the call runs the drawing code at a fifth of the usual size
    // and has to return.
    rackKnobValueOverlay narrow (
        knob, [] { return juce::String ("1"); }, 2500, 50, 250);
    narrow.setSize (20, 20);
    paintComponent (narrow);
}
} // namespace
