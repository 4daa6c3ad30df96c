/*
 * Checks the preset bar in a desktop window: layout, labels, colours, mouse input, the load flash
 * and the failure dialog. The fixture writes three presets to a temporary folder and puts a
 * Controller over that folder and the window. Tests act on the Controller directly or send mouse
 * events through the window's peer. They then read the bar's children, painted pixels,
 * provider.loads or the dialogs on the window. Flash and hover fader are stepped by hand, so the
 * expected levels follow from tick counts and not from wall time.
 */
#include "UI/PresetBrowser/PresetBrowserGuiSupport.h"

#include "UI/Kit/HoverFader.h"
#include "UI/Kit/ZelGlobalLNF.h"

namespace
{
using namespace zelvox::presets;
using browsertest::EditorWindow;
using browsertest::makeTree;
using browsertest::settle;
using browsertest::TreeProvider;
using presettest::TempFolder;
using vortane::uitest::coloursNear;
using vortane::uitest::meanColour;
using vortane::uitest::paintComponent;
using vortane::uitest::pixelAt;

/** The whole browser over a stand-in editor window, its bar where the editor puts it. */
class PresetBarTest : public vortane::uitest::GuiTest
{
protected:
    PresetBarTest()
    {
        // The files go in before the Controller is built, because it takes its preset list while
        // being constructed.
        makeTree (root.get(), {"Factory/Default.zel", "Factory/Solo.zel", "User/Mine.zel"});
        controller = std::make_unique<Controller> (provider, editor);
        bar().setBounds (272, 88, 448, 40);
    }

    ~PresetBarTest() override
    {
        // The bar is a child of editor, so the Controller goes while the window still exists;
        // settle() then runs what was posted meanwhile, before the other members are destroyed.
        controller.reset();
        settle();
    }

    Controller::Bar& bar() { return *controller->getBar(); }
    // Looks the overlay up among the bar's children on every call and gives null when there is
    // none, so tests assert on it before the first dereference.
    Controller::FlashOverlay* flash()
    {
        for (auto* child : bar().getChildren())
            if (auto* overlay = dynamic_cast<Controller::FlashOverlay*> (child))
                return overlay;

        return nullptr;
    }

    // Declaration order matters: the Controller is built over provider and editor, and provider
    // over root, so members must be destroyed in reverse, with controller first.
    EditorWindow editor;
    TempFolder root;
    TreeProvider provider{root.get()};
    std::unique_ptr<Controller> controller;
};

TEST_F (PresetBarTest, LayoutTable)
{
    struct Case
    {
        int width;
        int plus, display, previous, next, unitWidth;
    };

    // The bar is split into 28 equal units: 2 for plus, 22 for the display, 2 each for previous
    // and next. At 448 a unit is 16, so the display runs from 32 to 384 and next ends at 448. At
    // 450 the unit is still 16 and 2 pixels remain; at 280 it is 10.
    for (const auto& c :
         {Case{448, 0, 32, 384, 416, 16}, Case{450, 0, 32, 384, 416, 16}, Case{280, 0, 20, 240, 260, 10}})
    {
        SCOPED_TRACE (c.width);
        bar().setSize (c.width, 40);
        EXPECT_EQ (bar().getPlusButton().getBounds(), juce::Rectangle<int> (c.plus, 0, 2 * c.unitWidth, 40));
        EXPECT_EQ (bar().getDisplayButton().getBounds(), juce::Rectangle<int> (c.display, 0, 22 * c.unitWidth, 40));
        EXPECT_EQ (bar().getPreviousButton().getBounds(), juce::Rectangle<int> (c.previous, 0, 2 * c.unitWidth, 40));
        EXPECT_EQ (bar().getNextButton().getBounds(), juce::Rectangle<int> (c.next, 0, 2 * c.unitWidth, 40));
        ASSERT_NE (flash(), nullptr);
        EXPECT_EQ (flash()->getBounds(), bar().getDisplayButton().getBounds());
    }

    // The remainder of a width not divisible by 28 is the bar's own background.
    bar().setSize (450, 40);
    // Next ends at 416 + 32 = 448, so x = 448 is the first column that no button covers.
    const auto image = paintComponent (bar());
    EXPECT_TRUE (coloursNear (pixelAt (image, 448, 20), juce::Colour (0xFF383838u), 1));
}

TEST_F (PresetBarTest, BuiltOverTheEditorAndGoneWithTheController)
{
    EXPECT_EQ (bar().getParentComponent(), &editor);
    EXPECT_TRUE (bar().isVisible());
    EXPECT_NE (dynamic_cast<ZelGlobalLNF*> (&editor.getLookAndFeel()), nullptr);
    EXPECT_EQ (&controller->getBarComponent(), &bar());

    // A SafePointer turns null when its component is deleted, so the check after the reset never
    // touches a dangling pointer.
    juce::Component::SafePointer<juce::Component> barPointer (&bar());
    controller.reset();
    EXPECT_EQ (barPointer, nullptr);
    EXPECT_EQ (dynamic_cast<ZelGlobalLNF*> (&editor.getLookAndFeel()), nullptr) << "the editor's own look is back";
}

// What the editor holds: the browser through its small preset-bar interface.
TEST_F (PresetBarTest, ServesTheEditorThroughItsInterface)
{
    // The fixture's own Controller must go first: its bar would otherwise stay on the editor and
    // the final count of children could not be 0.
    controller.reset();
    std::unique_ptr<zelvox::editor::PresetBar> presetBar = std::make_unique<Controller> (provider, editor);
    auto& component = presetBar->getBarComponent();
    EXPECT_EQ (component.getParentComponent(), &editor);
    auto* shown = dynamic_cast<Controller::Bar*> (&component);
    ASSERT_NE (shown, nullptr);

    presetBar->setCurrentPreset ("Factory/Solo", true);
    presetBar->updateDisplayedName();
    EXPECT_EQ (shown->getDisplayButton().getLabel(), "Solo *");

    ASSERT_TRUE (root.get().getChildFile ("User/Later.zel").create().wasOk());
    presetBar->refreshPresetList();
    presetBar->setCurrentPreset ("User/Later", false);
    EXPECT_EQ (shown->getDisplayButton().getLabel(), "Later");
    presetBar.reset();
    EXPECT_EQ (editor.getNumChildComponents(), 0);
}

TEST_F (PresetBarTest, ShowsNameMarkerAndTooltip)
{
    EXPECT_EQ (bar().getDisplayButton().getLabel(), "Default");
    // The label is the last part of the id plus " *" when modified, while the tooltip keeps the
    // whole id.
    controller->setCurrentPreset ("User/Mine", true);
    EXPECT_EQ (bar().getDisplayButton().getLabel(), "Mine *");
    EXPECT_EQ (bar().getDisplayButton().getTooltip(), "User/Mine");
    controller->setCurrentPreset ("User/Mine", false);
    EXPECT_EQ (bar().getDisplayButton().getLabel(), "Mine");
}

// The buttons act at mouse-down: holding "<" steps once.
TEST_F (PresetBarTest, ButtonsActOnMouseDownOnce)
{
    auto& previous = bar().getPreviousButton();
    const auto centre = previous.getLocalBounds().getCentre();
    browsertest::peerMove (previous, centre);
    browsertest::peerMouse (previous, centre, true, juce::Time::currentTimeMillis());
    EXPECT_EQ (provider.loads, juce::StringArray ("User/Mine")) << "previous from the default wraps to the last";
    // Keeps the button held for 100 ms with the message loop running, so that a repeated step
    // would show up as a second load before or at the release.
    vortane::uitest::dispatchFor (100);
    browsertest::peerMouse (previous, centre, false, juce::Time::currentTimeMillis());
    EXPECT_EQ (provider.loads.size(), 1);

    // The list runs Default, Solo, Mine, so next from User/Mine wraps to Factory/Default.
    browsertest::click (bar().getNextButton());
    EXPECT_EQ (provider.loads, juce::StringArray ({"User/Mine", "Factory/Default"}));
    EXPECT_EQ (bar().getDisplayButton().getLabel(), "Default");

    browsertest::click (bar().getPlusButton());
    auto* prompt = editor.topDialog<ZelNamePrompt>();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->title, "Save Preset");
    EXPECT_EQ (prompt->textEditor.getText(), "My Preset");
    // triggerClick() only posts the click, so the overlay is still there until settle() has run
    // the message loop.
    prompt->cancelButton.triggerClick();
    settle();
    EXPECT_TRUE (editor.overlays().empty());
}

TEST_F (PresetBarTest, LoadFlashRisesAndFalls)
{
    ASSERT_NE (flash(), nullptr);
    EXPECT_FALSE (flash()->isVisible());
    // At this size the display is 352 by 40, so the sample is a strip of 344 by 12 across its
    // middle, where the name is drawn.
    const auto before = meanColour (paintComponent (bar()), bar().getDisplayButton().getBounds().reduced (4, 14));

    controller->loadPresetById ("Factory/Solo");
    EXPECT_TRUE (flash()->isVisible());
    EXPECT_TRUE (flash()->isFlashing());

    for (int i = 0; i < 3; ++i) // 50 ms of 1/60 s ticks
        flash()->step();

    // A level of 0.4 is 0.4 * 255 = 102 in 8-bit alpha, and the second check allows one such step
    // either way.
    EXPECT_NEAR (flash()->getLevel(), 0.4f, 0.01f);
    EXPECT_NEAR (flash()->getAlpha(), 102.0f / 255.0f, 1.0f / 255.0f);

    // A white wash over the name at its peak.
    const auto during = meanColour (paintComponent (bar()), bar().getDisplayButton().getBounds().reduced (4, 14));
    EXPECT_GT (during.getBrightness(), before.getBrightness() + 0.2f);

    for (int i = 0; i < 18; ++i) // 300 ms
        flash()->step();

    EXPECT_FALSE (flash()->isVisible());
    EXPECT_FALSE (flash()->isFlashing());
    EXPECT_EQ (flash()->getLevel(), 0.0f);

    // A new flash starts from 0 whatever the phase.
    controller->loadPresetById ("Factory/Default");
    // One step first, so the second load meets a flash already under way and has to restart it.
    flash()->step();
    controller->loadPresetById ("Factory/Solo");
    EXPECT_EQ (flash()->getLevel(), 0.0f);
    flash()->setVisible (false);
    EXPECT_FALSE (flash()->isFlashing()) << "hiding stops it";
}

TEST_F (PresetBarTest, FailedLoadKeepsTheNameAndDoesNotFlash)
{
    controller->setCurrentPreset ("User/Mine", true);
    // The file exists, so the load gets as far as the provider and is refused there.
    provider.failingLoads.insert ("Factory/Solo");
    controller->loadPresetById ("Factory/Solo");

    EXPECT_EQ (bar().getDisplayButton().getLabel(), "Mine *");
    EXPECT_FALSE (flash()->isVisible());
    auto* message = editor.topDialog<ZelOK>();
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->title, "Preset not loaded");
    EXPECT_EQ (message->message, "We couldn't load this preset. Please try again.");
    EXPECT_EQ (message->button.getButtonText(), "OK");
    message->button.triggerClick();
    settle();
}

TEST_F (PresetBarTest, ButtonColoursAndThePopupHold)
{
    auto& plus = bar().getPlusButton();
    // Takes the fill at mid-width near the top edge, clear of the rounded left corners. Painting
    // is also what makes the button notice presetPopupOpen, so a call matters even when its result
    // is dropped.
    auto fillOf = [&] { return pixelAt (paintComponent (plus), 16, 4); };
    // Ten ticks called directly bring the fader to its end value without running the message loop.
    auto runFader = [&]
    {
        for (int i = 0; i < 10; ++i)
            findHoverFader (plus)->timerCallback();
    };

    EXPECT_TRUE (coloursNear (fillOf(), juce::Colour (0xFF383838u), 1));

    presetPopupOpen.store (true);
    fillOf(); // the first paint with the popup open holds the fader
    runFader();
    EXPECT_TRUE (coloursNear (fillOf(), juce::Colour (0xFF4C4C4Cu), 1)) << "lit while the popup is open";

    // The flag lives outside the fixture, so it has to be false again before the test ends, or
    // buttons painted by later tests in the same process would be lit.
    presetPopupOpen.store (false);
    fillOf(); // and the first paint after it releases it
    runFader();
    EXPECT_TRUE (coloursNear (fillOf(), juce::Colour (0xFF383838u), 1));

    // No ticks follow here: the pressed fill shows at the very next paint.
    plus.setState (juce::Button::buttonDown);
    EXPECT_TRUE (coloursNear (fillOf(), juce::Colour (0xFF545454u), 1)) << "pressed";
    plus.setState (juce::Button::buttonNormal);

    // Rounded on the left only: the top-left corner pixel is clear, the top-right one filled.
    const auto image = paintComponent (plus);
    EXPECT_EQ (pixelAt (image, 0, 0).getAlpha(), 0);
    EXPECT_GT (pixelAt (image, 31, 0).getAlpha(), 240);

    // Without a parent the button does not inherit the look set on the editor, and under the
    // default one it paints nothing at all.
    Controller::Bar::PresetButton unstyled ("<", {});
    unstyled.setSize (32, 40);
    EXPECT_EQ (vortane::uitest::maxAlpha (paintComponent (unstyled), unstyled.getLocalBounds()), 0);
}
} // namespace
