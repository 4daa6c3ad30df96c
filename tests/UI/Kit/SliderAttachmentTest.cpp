/*
 * Drives an InteractiveSlider with synthetic mouse events and checks its value, its listener
 * notifications and its reset callback, first on a bare slider and then on one attached to a
 * processor's "gain" parameter. The last tests cover the attachment helpers themselves: the
 * parameter index they leave on a component under the AAX wrapper, and what happens with an
 * unknown id. The fixtures set the start value and count resets, so a test only has to send events
 * and read the results.
 */
#include "UI/Support/GuiTestSupport.h"
#include "UI/Support/UiTestProcessor.h"

#include "UI/Kit/InteractiveSlider.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/ParameterAttachments.h"

namespace
{
using namespace vortane::uitest;

// The left button flag is part of each set because a drag event has to report the button as still
// held; the modifier alone would describe a mouse moving with no button down.
const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto altLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

// Stores the value at the moment of each notification, so a repeat of an unchanged value still
// adds an entry. Comparing slider values alone could not show that.
struct ValueLog : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider* s) override { values.push_back (s->getValue()); }
    std::vector<double> values;
};

class SliderTest : public GuiTest
{
protected:
    SliderTest()
    {
        slider.setSize (80, 80);
        slider.setRange (0.0, 1.0);
        // Set silently and before the listener is added, so the log starts empty.
        slider.setValue (0.5, juce::dontSendNotification);
        slider.addListener (&log);
        slider.onReset = [this] { ++resets; };
    }

    // The log is declared after the slider and is destroyed first, so it is taken off here, before
    // the slider could hold a pointer to a dead listener.
    ~SliderTest() override { slider.removeListener (&log); }

    InteractiveSlider slider{juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox};
    ValueLog log;
    int resets = 0;
};

TEST_F (SliderTest, ShiftMidDragGoesFineWithoutAJump)
{
    Mouse mouse (slider);
    mouse.down ({10, 40}, left);

    // 100 px coarse: a fifth of the range.
    for (int x = 20; x <= 110; x += 10)
        mouse.drag ({(float) x, 40}, left);
    // The drag runs from x = 10 to 110. At 500 px for the whole range that is 0.5 + 100 / 500 =
    // 0.7.
    EXPECT_NEAR (slider.getValue(), 0.7, 1e-9);

    // Shift pressed: nothing moves until the mouse does, then 40 px go 8 times slower.
    mouse.drag ({110, 40}, shift);
    EXPECT_NEAR (slider.getValue(), 0.7, 1e-9) << "no step back when the sensitivity changes";
    EXPECT_EQ (slider.getMouseDragSensitivity(), InteractiveSlider::fineDragDistance);

    // Tracks the last value so that a step backwards inside the fine drag fails at once, even if
    // the end value is right.
    double previous = slider.getValue();
    for (int x = 120; x <= 150; x += 10)
    {
        mouse.drag ({(float) x, 40}, shift);
        EXPECT_GE (slider.getValue(), previous);
        previous = slider.getValue();
    }
    // 8 * 500 = 4000 px now cover the range, so 40 px add 0.01 and give 0.71.
    EXPECT_NEAR (slider.getValue(), 0.7 + 40.0 / 4000.0, 1e-9);

    // Shift released: coarse again from where it is.
    mouse.drag ({150, 40}, left);
    // The event before this one repeats x = 150 and moves nothing, so just these 10 px count: 0.71
    // + 0.02 = 0.73.
    mouse.drag ({160, 40}, left);
    EXPECT_NEAR (slider.getValue(), 0.71 + 10.0 / 500.0, 1e-9);

    mouse.up ({160, 40}, left);
    // A drag that was never an Alt press or a double-click must not report a reset.
    EXPECT_EQ (resets, 0);
}

TEST_F (SliderTest, ResendNudgesAndNotifiesTheSameValue)
{
    // The top of the range leaves no room to nudge upwards, yet the listener must hear once, and
    // hear 1.0 itself rather than a neighbouring value.
    slider.setValue (1.0, juce::dontSendNotification);
    slider.resendValue();
    ASSERT_EQ (log.values.size(), 1u);
    EXPECT_EQ (log.values.back(), 1.0);

    // With equal ends there is no other value to nudge to. Staying silent is accepted, and so is
    // sending 0.3; a value outside the range is not.
    slider.setRange (0.3, 0.3);
    log.values.clear();
    slider.resendValue();
    EXPECT_TRUE (log.values.empty() || log.values.back() == 0.3);
}

TEST_F (SliderTest, DoubleClickResetsAndAlwaysResends)
{
    // 0.25 is the value a double-click returns to, and Alt is the modifier that makes a single
    // click do the same.
    slider.setDoubleClickReturnValue (true, 0.25, juce::ModifierKeys::altModifier);
    Mouse mouse (slider);

    mouse.doubleClick ({40, 40});
    EXPECT_EQ (slider.getValue(), 0.25);
    EXPECT_EQ (resets, 1);

    // The slider already stands at 0.25 here, and setting a juce::Slider to the value it has
    // notifies nobody, so an entry in the log has to come from a deliberate resend.
    log.values.clear();
    mouse.doubleClick ({40, 40});
    EXPECT_EQ (resets, 2);
    ASSERT_FALSE (log.values.empty()) << "already at the default, still one notification";
    EXPECT_EQ (log.values.back(), 0.25);

    slider.setValue (0.9, juce::dontSendNotification);
    // Disabling blocks the change of value but not the callback: 0.9 stays while the count goes
    // from 2 to 3.
    slider.setEnabled (false);
    mouse.doubleClick ({40, 40});
    EXPECT_EQ (slider.getValue(), 0.9);
    EXPECT_EQ (resets, 3);
}

class AttachedSlider : public GuiTest
{
protected:
    UiTestProcessor processor;
    InteractiveSlider slider{juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox};
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    int resets = 0;

    AttachedSlider()
    {
        slider.setSize (80, 80);
        attachment = makeSliderAttachment (processor.tree, "gain", slider);
        slider.onReset = [this] { ++resets; };
        // The parameter takes a normalised value and the slider one in its own range. The tests
        // expect the same number from both, so "gain" has to map the two one to one.
        processor.tree.getParameter ("gain")->setValueNotifyingHost (0.8f);
        slider.setValue (0.8, juce::sendNotificationSync);
    }

    // The attachment refers to both the slider and the parameter tree, so it goes before either of
    // them.
    ~AttachedSlider() override { attachment.reset(); }
};

TEST_F (AttachedSlider, AltClickResetsToTheDefaultInOneGesture)
{
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        // The flag picks the counter, and the increment applies to the one picked.
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
        int begins = 0, ends = 0;
    } gestures;

    auto* gain = processor.tree.getParameter ("gain");
    gain->addListener (&gestures);

    ValueLog log;
    slider.addListener (&log);
    Mouse mouse (slider);
    mouse.down ({40, 40}, altLeft);
    EXPECT_NEAR (slider.getValue(), 0.25, 1e-6) << "reset on the press";
    EXPECT_NEAR (gain->getValue(), 0.25f, 1e-6);
    mouse.up ({40, 40}, altLeft);

    EXPECT_EQ (resets, 1);
    // The reset on the press and the resend on the release have to share one begin and one end, or
    // the host would see two separate touches.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    ASSERT_FALSE (log.values.empty());
    EXPECT_NEAR (log.values.back(), 0.25, 1e-6) << "the default sent again on release";

    // Both listeners are locals and die before the fixture's slider and processor, so they must be
    // removed here.
    slider.removeListener (&log);
    gain->removeListener (&gestures);
}

TEST_F (AttachedSlider, ResetCallbacksByModifier)
{
    // Value and callback are judged apart. With Alt only at the release the value stays at 0.8 but
    // one reset is still counted; Alt alone at the press gives both the default and the callback.
    const struct
    {
        const char* name;
        juce::ModifierKeys press, release;
        bool drag;
        double value;
        int resets;
    } cases[] = {
        {"Alt alone at the press", altLeft, altLeft, false, 0.25, 1},
        {"Alt only at the release", left, altLeft, false, 0.8, 1},
        {"Alt with Shift", altLeft.withFlags (juce::ModifierKeys::shiftModifier), left, false, 0.8, 1},
        {"Alt with Ctrl", altLeft.withFlags (juce::ModifierKeys::ctrlModifier), left, false, 0.8, 1},
        {"plain click", left, left, false, 0.8, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Sent synchronously so that the attached parameter is back at 0.8 too before the next
        // press.
        slider.setValue (0.8, juce::sendNotificationSync);
        resets = 0;
        Mouse mouse (slider);
        mouse.down ({40, 40}, c.press);
        mouse.up ({40, 40}, c.release);
        EXPECT_NEAR (slider.getValue(), c.value, 1e-6);
        EXPECT_EQ (resets, c.resets);
    }

    // Alt press then a drag: no reset callback on release.
    slider.setValue (0.8, juce::sendNotificationSync);
    resets = 0;
    Mouse mouse (slider);
    mouse.down ({40, 40}, altLeft);
    mouse.drag ({60, 40}, altLeft);
    mouse.up ({60, 40}, altLeft);
    EXPECT_EQ (resets, 0);
}

TEST (ParameterAttachments, MarksOnlyUnderTheAaxWrapper)
{
    const auto& mark = zelvox::ui::aaxAutomationParameterProperty();

    for (auto type : {juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone})
    {
        // Must come before the processor, because a JUCE processor takes its wrapper type when it
        // is constructed.
        ScopedWrapperType wrapper (type);
        UiTestProcessor processor;
        juce::Slider slider;
        juce::ToggleButton button;
        auto a = makeSliderAttachment (processor.tree, "gain", slider);
        auto b = makeButtonAttachment (processor.tree, "bright", button);
        EXPECT_FALSE (slider.getProperties().contains (mark));
        EXPECT_FALSE (button.getProperties().contains (mark));
    }

    ScopedWrapperType aax (juce::AudioProcessor::wrapperType_AAX);
    UiTestProcessor processor;
    const auto indexOf = [&] (const char* id) { return processor.tree.getParameter (id)->getParameterIndex(); };

    juce::Slider knob;
    auto a = makeSliderAttachment (processor.tree, "gain", knob);
    ASSERT_TRUE (knob.getProperties().contains (mark));
    EXPECT_EQ ((int) knob.getProperties()[mark], indexOf ("gain"));

    zelAaxAutomation::bindComponentToParameter (knob, processor.tree, "drive");
    EXPECT_EQ ((int) knob.getProperties()[mark], indexOf ("drive")) << "re-binding replaces the index";

    // Binding to a parameter that cannot be automated has to remove the "drive" mark, not leave
    // the old index behind.
    zelAaxAutomation::bindComponentToParameter (knob, processor.tree, "meter");
    EXPECT_FALSE (knob.getProperties().contains (mark)) << "not automatable";

    // Puts a mark back first; without it the next check would pass merely because "meter" had
    // already cleared the property.
    zelAaxAutomation::bindComponentToParameter (knob, processor.tree, "drive");
    zelAaxAutomation::bindComponentToParameter (knob, processor.tree, "noSuchId");
    EXPECT_FALSE (knob.getProperties().contains (mark)) << "unknown id";

    juce::ToggleButton button;
    auto b = makeButtonAttachment (processor.tree, "bright", button);
    EXPECT_EQ ((int) button.getProperties()[mark], indexOf ("bright"));
    a.reset();
    b.reset();
}

TEST (ParameterAttachments, UnknownIdsBindNothing)
{
    UiTestProcessor processor;
    InteractiveSlider slider;
    // A range and value unlike the usual 0 to 1, so that any change made by the failed binding
    // would show.
    slider.setRange (2.0, 3.0);
    slider.setValue (2.5);
    auto attachment = makeSliderAttachment (processor.tree, "noSuchId", slider);
    // The caller still gets an object for an unknown id, so it needs no null check.
    ASSERT_NE (attachment, nullptr);
    EXPECT_EQ (slider.getMinimum(), 2.0);
    EXPECT_EQ (slider.getMaximum(), 3.0);
    EXPECT_FALSE (slider.isDoubleClickReturnEnabled());
    attachment.reset();
}
} // namespace
