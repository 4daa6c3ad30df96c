/*
 * Checks how an AAX editor takes automation chord clicks away from its controls and tells the host
 * which parameter was meant. A fake key state stands in for the real keys and mouse buttons, and a
 * small editor lays out children that are bound, marked by hand, nested or unbound. A click runs
 * in three steps: the shield's hit test reads the held keys, the press goes to the component
 * found, and the editor is then asked for that component's parameter index. So the keys must be
 * set before the click, and the wrapper type before the processor is made.
 */
#include "UI/Support/GuiTestSupport.h"
#include "UI/Support/UiTestProcessor.h"

#include "UI/Kit/AaxGestureShield.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/ParameterAttachments.h"

#include <set>

namespace
{
using namespace vortane::uitest;
using Key = zelAaxAutomation::KeyState::Key;

class FakeKeys : public zelAaxAutomation::KeyState
{
public:
    bool isDown (Key key) const override { return held.count (key) > 0; }
    std::set<Key> held;
};

// An area that stands for a parameter in its right half and for nothing in its left half.
struct SplitArea : juce::Component, zelAaxAutomation::ParameterHitTest
{
    // The point is in the area's own coordinates. At a width of 100, x = 10 gives -1 and x = 90
    // gives the index; the clicks at 160 and 240 in the editor land there.
    int getParameterIndexAt (juce::Point<int> p) override { return p.x >= getWidth() / 2 ? index : -1; }
    int index = 0;
};

struct ClickCounter : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++clicks; }
    int clicks = 0;
};

class TestEditor : public zelAaxAutomation::Editor
{
public:
    explicit TestEditor (UiTestProcessor& p) : zelAaxAutomation::Editor (p)
    {
        for (auto* c : std::initializer_list<juce::Component*>{&knob, &text, &panel, &area, &stray, &meter})
            addAndMakeVisible (*c);

        panel.addAndMakeVisible (panelKnob);
        setSize (400, 300);

        knob.setBounds (0, 0, 50, 50);
        text.setBounds (50, 0, 50, 50);
        panel.setBounds (100, 0, 50, 50);
        panelKnob.setBounds (0, 0, 50, 50);
        area.setBounds (150, 0, 100, 50);
        stray.setBounds (250, 0, 50, 50);
        meter.setBounds (300, 0, 50, 50);

        knobAttachment = makeSliderAttachment (p.tree, "gain", knob);
        zelAaxAutomation::bindComponentToParameter (panelKnob, p.tree, "drive");
        area.index = p.tree.getParameter ("bright")->getParameterIndex();
        // This leaves panelKnob's own flag on. JUCE's isEnabled() takes the parents into account,
        // so the knob still counts as disabled.
        panel.setEnabled (false);
    }

    // The attachment listens to the knob, so it has to go while the knob still exists.
    ~TestEditor() override { knobAttachment.reset(); }

    juce::Slider knob;
    juce::TextEditor text;
    juce::Component panel;
    juce::Slider panelKnob;
    SplitArea area;
    ClickCounter stray, meter;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> knobAttachment;
};

class ShieldTest : public GuiTest
{
protected:
    ShieldTest()
    {
        keys = std::make_shared<FakeKeys>();
        zelAaxAutomation::setKeyState (keys);
    }

    // The key state is not tied to one editor, so the fake is withdrawn here and does not outlast
    // its test.
    ~ShieldTest() override { zelAaxAutomation::setKeyState (nullptr); }

    std::shared_ptr<FakeKeys> keys;
};

TEST_F (ShieldTest, ChordStates)
{
    // Control with either Windows key gives 1, and adding Alt gives 2. Shift, the right button or
    // the middle button turns a full chord back to 0. The left button is not needed: the rows with
    // 1 do without it.
    const struct
    {
        std::set<Key> held;
        int chord;
    } cases[] = {
        {{}, 0},
        {{Key::control}, 0},
        {{Key::leftWin}, 0},
        {{Key::control, Key::leftWin}, 1},
        {{Key::control, Key::rightWin}, 1},
        {{Key::control, Key::leftWin, Key::alt}, 2},
        {{Key::control, Key::leftWin, Key::shift}, 0},
        {{Key::control, Key::leftWin, Key::rightButton}, 0},
        {{Key::control, Key::leftWin, Key::middleButton}, 0},
    };

    for (const auto& c : cases)
    {
        keys->held = c.held;
        EXPECT_EQ (zelAaxAutomation::isAutomationChordDown(), c.chord);
    }
}

TEST_F (ShieldTest, NoShieldOutsideAax)
{
    for (auto type : {juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone})
    {
        ScopedWrapperType wrapper (type);
        UiTestProcessor processor;
        TestEditor editor (processor);
        // Chord and left button are both held, so the wrapper type alone accounts for the missing
        // shield.
        keys->held = {Key::leftButton, Key::control, Key::leftWin};

        EXPECT_EQ (editor.getGestureShield(), nullptr);
        EXPECT_EQ (editor.getControlParameterIndex (editor.knob), -1);
        EXPECT_EQ (editor.getControlParameterIndex (editor), -1);
        EXPECT_FALSE (editor.knob.getProperties().contains (zelvox::ui::aaxAutomationParameterProperty()));
    }
}

class AaxShieldTest : public ShieldTest
{
protected:
    AaxShieldTest() : wrapper (juce::AudioProcessor::wrapperType_AAX)
    {
        processor = std::make_unique<UiTestProcessor>();
        editor = std::make_unique<TestEditor> (*processor);
        // getComponentAt() finds nothing in an invisible component, so without this the clicks
        // would have no target.
        editor->setVisible (true);
        shield = editor->getGestureShield();
    }

    ~AaxShieldTest() override
    {
        // The editor refers to the processor and goes first. The base class withdraws the fake
        // keys after that, so they are in place as long as the editor lives.
        editor.reset();
        processor.reset();
    }

    int index (const char* id) { return processor->tree.getParameter (id)->getParameterIndex(); }

    // A click at a point as JUCE routes it: to the component found there (the shield when it claims
    // the point); the host then asks the editor about that component.
    std::pair<bool, int> chordClick (juce::Point<int> p,
                                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        auto* target = editor->getComponentAt (p);
        const bool claimed = target == shield;

        if (target == nullptr)
            return {false, -1};

        // The press is given in the target's coordinates: the editor point (275, 25) becomes (25,
        // 25) in stray. It has to come before the question, because the index answered for the
        // shield depends on it.
        Mouse (*target).down (target->getLocalPoint (editor.get(), p).toFloat(), mods);
        return {claimed, editor->getControlParameterIndex (*target)};
    }

    ScopedWrapperType wrapper;
    std::unique_ptr<UiTestProcessor> processor;
    std::unique_ptr<TestEditor> editor;
    zelAaxAutomation::Editor::GestureShield* shield = nullptr;
};

TEST_F (AaxShieldTest, ClaimsOnlyChordClicksOnParameters)
{
    ASSERT_NE (shield, nullptr);
    const std::set<Key> chord{Key::leftButton, Key::control, Key::leftWin};

    editor->stray.getProperties().set (zelvox::ui::aaxAutomationParameterProperty(), 99);
    editor->meter.getProperties().set (zelvox::ui::aaxAutomationParameterProperty(), index ("meter"));

    // The two results can differ: a marked control whose index cannot be used gives true and -1,
    // so the click is kept from the control yet names no parameter to the host.
    const struct
    {
        const char* name;
        std::set<Key> held;
        juce::Point<int> at;
        bool claimed;
        int hostIndex;
    } cases[] = {
        {"bound knob", chord, {25, 25}, true, 0 /* gain */},
        {"bound knob with Alt", {Key::leftButton, Key::control, Key::rightWin, Key::alt}, {25, 25}, true, 0},
        {"no chord", {Key::leftButton}, {25, 25}, false, -1},
        {"chord with Shift", {Key::leftButton, Key::control, Key::leftWin, Key::shift}, {25, 25}, false, -1},
        {"chord with the right button",
         {Key::leftButton, Key::rightButton, Key::control, Key::leftWin},
         {25, 25},
         false,
         -1},
        {"chord, hovering without a button", {Key::control, Key::leftWin}, {25, 25}, false, -1},
        {"text field", chord, {75, 25}, false, -1},
        {"knob in a disabled parent", chord, {125, 25}, false, -1},
        {"area answering -1", chord, {160, 25}, true, -1},
        {"area answering an index", chord, {240, 25}, true, 2 /* bright */},
        {"index out of range", chord, {275, 25}, true, -1},
        {"parameter not automatable", chord, {325, 25}, true, -1},
        {"background", chord, {200, 200}, false, -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        keys->held = c.held;
        // One editor serves all rows, so an index left over from an earlier press would show: the
        // row with the index out of range follows the one that answers 2 and must still give -1.
        const auto [claimed, hostIndex] = chordClick (c.at);
        EXPECT_EQ (claimed, c.claimed);
        EXPECT_EQ (hostIndex, c.hostIndex);
    }

    // A press with the right button in the event's own modifiers records nothing.
    keys->held = chord;
    const auto rightToo =
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier);
    // The fake keys show a plain left-button chord, so the hit test claims the point; the event's
    // modifiers alone make the index -1.
    EXPECT_EQ (chordClick ({25, 25}, rightToo), std::make_pair (true, -1));

    // Asked about any other component, even a marked one: -1.
    EXPECT_EQ (editor->getControlParameterIndex (editor->knob), -1);
}

TEST_F (AaxShieldTest, ClaimedClicksDoNotReachTheControlsBeneath)
{
    keys->held = {Key::leftButton, Key::control, Key::leftWin};
    EXPECT_EQ (editor->getComponentAt (25, 25), shield);

    keys->held = {Key::leftButton};
    EXPECT_EQ (editor->getComponentAt (25, 25), &editor->knob);
    EXPECT_EQ (editor->getComponentAt (275, 25), &editor->stray);
}

TEST_F (AaxShieldTest, ModalComponentsDisarmTheShield)
{
    keys->held = {Key::leftButton, Key::control, Key::leftWin};
    juce::Component modal;
    modal.setVisible (true);
    modal.enterModalState (false);
    EXPECT_FALSE (shield->hitTest (25, 25));
    modal.exitModalState (0);
    EXPECT_TRUE (shield->hitTest (25, 25));
}

TEST_F (AaxShieldTest, StaysOnTopAndCoversTheEditor)
{
    EXPECT_EQ (shield->getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    // JUCE paints children in order, so the last one lies on top and is the first to be hit.
    EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), shield);

    juce::Component late;
    editor->addAndMakeVisible (late);
    EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), shield);

    editor->setSize (640, 480);
    EXPECT_EQ (shield->getBounds(), juce::Rectangle<int> (0, 0, 640, 480));
    editor->removeChildComponent (&late);
}
} // namespace
