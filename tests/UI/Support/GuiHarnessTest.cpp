/*
 * Checks the GUI test helpers themselves by driving a small board with one knob and one toggle,
 * each attached to a parameter. Synthetic events go from the window's peer to a control and
 * through its attachment to the parameter, where the recorder logs them; the automation test runs
 * the opposite way. The pixel probes are tried on plain images without the board.
 */
#include "UI/Kit/InteractiveSlider.h"
#include "UI/Kit/ParameterAttachments.h"
#include "UI/Support/GuiTestSupport.h"
#include "UI/Support/UiTestProcessor.h"

namespace
{
using namespace vortane::uitest;

/** A window with one attached knob and one attached toggle, as a page holds them. */
struct Board : juce::Component
{
    explicit Board (juce::AudioProcessorValueTreeState& tree)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        toggle.setClickingTogglesState (true);
        addAndMakeVisible (knob);
        addAndMakeVisible (toggle);
        knobAttachment = makeSliderAttachment (tree, "gain", knob);
        toggleAttachment = makeButtonAttachment (tree, "bright", toggle);
        setSize (200, 100);
        knob.setBounds (10, 10, 80, 80);
        toggle.setBounds (110, 10, 80, 80);
    }

    InteractiveSlider knob;
    juce::ToggleButton toggle;
    // Declared after the controls so that the attachments are destroyed first, while the controls
    // they listen to still exist.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> knobAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> toggleAttachment;
};

class GuiHarness : public GuiTest
{
protected:
    // The order is needed: each later helper refers to an earlier one. Destruction runs backwards,
    // so the mouse lets go while the window still has a peer, and the window leaves the desktop
    // before the board dies.
    UiTestProcessor processor;
    GestureRecorder recorder{processor};
    Board board{processor.tree};
    DesktopWindow window{board};
    PeerMouse mouse{board};

    juce::RangedAudioParameter& gain() { return *processor.tree.getParameter ("gain"); }
    juce::RangedAudioParameter& bright() { return *processor.tree.getParameter ("bright"); }
};

TEST_F (GuiHarness, PeerEventsDragAKnobInsideOneGestureAndReachItsListeners)
{
    struct Counter : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        void mouseUp (const juce::MouseEvent&) override { ++ups; }
        int downs = 0, ups = 0;
    } listener;
    board.knob.addMouseListener (&listener, false);

    mouse.press (centreOf (board.knob));
    mouse.dragTo (centreOf (board.knob).translated (0, -100));
    mouse.release();
    // The listener is a local that dies before the board, so the knob must drop its pointer here.
    board.knob.removeMouseListener (&listener);

    EXPECT_EQ (listener.downs, 1);
    EXPECT_EQ (listener.ups, 1);
    // 100 pixels up adds 100 / 500 = 0.2 to 0.25, so about 0.45 is expected.
    EXPECT_NEAR (gain().getValue(), 0.25f + 100.0f / 500.0f, 0.01f);
    EXPECT_TRUE (recorder.oneCompleteGesture (gain()));
}

TEST_F (GuiHarness, PostedClicksArriveThroughTheDispatchLoop)
{
    mouse.click (centreOf (board.toggle));
    dispatchFor (0);

    EXPECT_EQ (bright().getValue(), 1.0f);
    EXPECT_TRUE (recorder.oneCompleteGesture (bright()));
}

TEST_F (GuiHarness, RecorderCatchesAWriteOutsideAGestureAndAnUnendedGesture)
{
    gain().setValueNotifyingHost (0.5f);
    EXPECT_FALSE (recorder.everyWriteInsideBalancedGestures());

    recorder.clear();
    gain().beginChangeGesture();
    gain().setValueNotifyingHost (0.6f);
    // The gesture is still open here, with a depth of 1; the end below brings it to 0 and the same
    // log passes.
    EXPECT_FALSE (recorder.everyWriteInsideBalancedGestures());
    gain().endChangeGesture();
    EXPECT_TRUE (recorder.everyWriteInsideBalancedGestures());
}

TEST_F (GuiHarness, HostAutomationFromAnotherThreadMovesTheControls)
{
    automateFromHost (gain(), 0.75f);
    automateFromHost (bright(), 1.0f);

    EXPECT_DOUBLE_EQ (board.knob.getValue(), 0.75);
    EXPECT_TRUE (board.toggle.getToggleState());
}

TEST_F (GuiHarness, PixelProbesCompareNamedAreas)
{
    juce::Image red (juce::Image::ARGB, 20, 20, true), mixed (juce::Image::ARGB, 20, 20, true);
    red.clear (red.getBounds(), juce::Colours::red);
    mixed.clear (mixed.getBounds(), juce::Colours::red);
    mixed.clear ({10, 0, 10, 20}, juce::Colours::blue);

    EXPECT_TRUE (looksLike (mixed, red, {"left half", {0, 0, 10, 20}}));
    EXPECT_TRUE (differsFrom (mixed, red, {"right half", {10, 0, 10, 20}}));
    // Red against blue differs by (255 + 255) / 4 = 127.5 per channel; over the whole image that
    // halves to 63.75, far above the default tolerance of 2.
    EXPECT_FALSE (looksLike (mixed, red, {"whole", {0, 0, 20, 20}}));
}
} // namespace
