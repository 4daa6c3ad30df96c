/*
 * Checks the drawing code of the standalone window: button bodies, hover fades, the parent chosen
 * for menus and the level meter. Colour weights travel as properties on the button: an animator or
 * a test writes them, and the look-and-feel reads them when it paints. Two kinds of hover
 * animator, the standalone one and the dialog's, are stored under different property names but
 * found through the same lookup and run through the same steps. Colours are checked by painting
 * into an image and comparing single pixels within a small tolerance.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/KitPalette.h"

#include "Standalone/BrandedOkDialog.h"
#include "Standalone/StandaloneLookAndFeels.h"

namespace
{
namespace sa = juce::vortane_standalone;
using vortane::uitest::coloursNear;
using vortane::uitest::paintComponent;
using vortane::uitest::pixelAt;

class StandaloneLookAndFeelsTest : public vortane::uitest::GuiTest
{
protected:
    StandaloneLookAndFeelsTest()
    {
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 112, 32);
        parent.setBounds (0, 0, 200, 100);
        parent.addAndMakeVisible (button);
    }

    // A component does not own its look-and-feel, and JUCE expects no component to be using one
    // when it is destroyed, so the link is cut before the members go.
    ~StandaloneLookAndFeelsTest() override { button.setLookAndFeel (nullptr); }

    // Paints the button anew on each call, so the result reflects the properties and states set
    // just before.
    juce::Colour bodyAtCentre()
    {
        const auto image = paintComponent (button);
        return pixelAt (image, 8, 4); // inside the rounded body, clear of the centred text
    }

    sa::ButtonLookAndFeel lookAndFeel;
    juce::Component parent;
    juce::TextButton button;
};

struct BodyCase
{
    const char* name;
    // The first two say in which toggle state the body may turn red; the third is the state the
    // button is put in.
    bool dangerWhenOn, dangerWhenOff, toggled;
    double dangerAlpha; // < 0: property left out
    double hoverAlpha;  // < 0: no animator property
    const char* expected;
};

TEST_F (StandaloneLookAndFeelsTest, ButtonBodyFollowsDangerAndHoverWeights)
{
    const BodyCase cases[] = {
        { "plain at rest", false, false, false, -1.0, 0.0, "#FF2D2D2D" },
        { "plain hovered", false, false, false, -1.0, 1.0, "#FF4C4C4C" },
        { "danger when on, on", true, false, true, -1.0, 0.0, "#FF952020" },
        { "danger when on, off", true, false, false, -1.0, 0.0, "#FF2D2D2D" },
        { "danger when on, on, hovered", true, false, true, -1.0, 1.0, "#FFB03030" },
        { "record button off is red", true, true, false, 1.0, 0.0, "#FF952020" },
        { "record button on is red", true, true, true, 1.0, 0.0, "#FF952020" },
        { "danger weight 0 is grey", true, true, false, 0.0, 0.0, "#FF2D2D2D" },
    };

    for (const auto& c : cases)
    {
        auto& properties = button.getProperties();
        // A row that leaves a property out must not inherit it from the row before.
        properties.clear();
        properties.set (sa::props::dangerWhenOn, c.dangerWhenOn);
        properties.set (sa::props::dangerWhenOff, c.dangerWhenOff);

        // Without this property the red has full weight: "danger when on, on" leaves it out and
        // still expects #952020. A weight of 0 turns the body grey even where both flags are set.
        if (c.dangerAlpha >= 0.0)
            properties.set (sa::props::dangerAlpha, c.dangerAlpha);

        if (c.hoverAlpha >= 0.0)
            properties.set (sa::props::hoverAlpha, c.hoverAlpha);

        button.setToggleState (c.toggled, juce::dontSendNotification);
        EXPECT_TRUE (coloursNear (bodyAtCentre(), zelvox::ui::colourFromArgbString (c.expected), 2)) << c.name;
    }
}

TEST_F (StandaloneLookAndFeelsTest, DisabledButtonIsTranslucentAndCountsNoHover)
{
    button.getProperties().set (sa::props::hoverAlpha, 1.0);
    parent.setEnabled (false); // a disabled parent disables the drawing too

    // Neither the stored weight of 1 nor the highlight flag passed as true may count while the
    // button is disabled.
    EXPECT_EQ (sa::currentHoverAlpha (button, true), 0.0f);
    const auto body = bodyAtCentre();
    // An alpha of 115 out of 255 is about 45 per cent.
    EXPECT_NEAR (body.getAlpha(), 115, 2);
    // With the alpha put back to 255 the colour alone is compared: the plain body, not the hovered
    // #4C4C4C.
    EXPECT_TRUE (coloursNear (body.withAlpha ((juce::uint8) 255), zelvox::ui::colourFromArgbString ("#FF2D2D2D"), 2));
}

TEST_F (StandaloneLookAndFeelsTest, WithoutAnimatorHighlightDrawsTheFullHoverColour)
{
    // With no weight stored on the button, the highlight flag decides between 1 and 0.
    EXPECT_EQ (sa::currentHoverAlpha (button, true), 1.0f);
    EXPECT_EQ (sa::currentHoverAlpha (button, false), 0.0f);

    sa::attachHoverAnimator (button);
    EXPECT_EQ (sa::currentHoverAlpha (button, true), 0.0f) << "the animator's weight starts at 0 and wins";
}

TEST_F (StandaloneLookAndFeelsTest, AttachingTwiceKeepsTheFirstAnimator)
{
    sa::attachHoverAnimator (button);
    auto* first = sa::findHoverAnimator (button, sa::props::hoverAnimator);
    sa::attachHoverAnimator (button);
    EXPECT_NE (first, nullptr);
    // The same address shows that the second call did not replace the animator, which would also
    // lose the weight of a fade under way.
    EXPECT_EQ (sa::findHoverAnimator (button, sa::props::hoverAnimator), first);
}

// Entering and leaving within 100 ms: the exit fade starts from the weight reached and takes a full
// 250 ms; the standalone fade is linear, the dialog's a smoothstep.
TEST_F (StandaloneLookAndFeelsTest, HoverFadesRestartFromTheWeightReached)
{
    struct Case
    {
        // The property the animator is stored under, then the property it writes its weight to.
        const char* holder;
        const char* alpha;
        float afterEnter100, afterExit125;
    };

    // Linear: 0.4 after 100 ms; half way back after 125 ms. Smoothstep: 0.352 at t = 0.4; then
    // 0.352 x (1 - 0.5) = 0.176 at t = 0.5.
    const Case cases[] = { { sa::props::hoverAnimator, sa::props::hoverAlpha, 0.4f, 0.2f },
                           { zelStandaloneStartup::hoverAnimatorProperty, zelStandaloneStartup::hoverAlphaProperty, 0.352f, 0.176f } };

    for (const auto& c : cases)
    {
        // A new button for each case, so that it carries just the one kind of animator.
        juce::TextButton target;

        // juce::String compares the characters; comparing the two pointers would depend on where
        // the names are stored.
        if (juce::String (c.holder) == sa::props::hoverAnimator)
            sa::attachHoverAnimator (target);
        else
            zelStandaloneStartup::attachHoverAnimator (target);

        auto* animator = sa::findHoverAnimator (target, c.holder);
        ASSERT_NE (animator, nullptr) << c.holder;
        const auto event = vortane::uitest::Mouse (target).makeEvent ({ 1.0f, 1.0f }, {}, 0, false);

        animator->mouseEnter (event);
        ui.advance (100);
        animator->timerCallback();
        // Read from the button's property here and from the animator itself after the exit, so
        // both places that hold the weight are covered.
        EXPECT_NEAR ((double) target.getProperties()[c.alpha], c.afterEnter100, 0.01) << c.holder;

        animator->mouseExit (event);
        // Half of the exit fade. Had the fade started from 1 instead of the 0.4 reached, the
        // linear case would stand at 0.5 here, not 0.2.
        ui.advance (125);
        animator->timerCallback();
        EXPECT_NEAR (animator->getAlpha(), c.afterExit125, 0.01) << c.holder;
        EXPECT_TRUE (animator->isTimerRunning());

        // The second 125 ms complete the 250 ms, so the weight must be exactly 0 and the timer
        // must have stopped.
        ui.advance (125);
        animator->timerCallback();
        EXPECT_EQ (animator->getAlpha(), 0.0f) << c.holder;
        EXPECT_FALSE (animator->isTimerRunning()) << "the timer runs only during a fade";
    }
}

TEST_F (StandaloneLookAndFeelsTest, MenusOpenInsideTheWindowContent)
{
    // The last argument keeps the window off the desktop, so the test needs no native window.
    juce::DocumentWindow window ("menus", juce::Colours::black, 0, false);
    auto* content = new juce::Component();
    content->setSize (300, 200);
    // The window takes ownership of the content and deletes it, which is why it is a bare pointer
    // here; true fits the window to the content's size.
    window.setContentOwned (content, true);

    juce::Component panel;
    juce::ComboBox box;
    panel.addAndMakeVisible (box);
    content->addAndMakeVisible (panel);

    // The box sits two levels down, so the search has to climb past the panel and stop at the
    // content, one step below the window.
    EXPECT_EQ (sa::SettingsLookAndFeel::findMenuParentFor (&box), content);

    juce::Component loose, looseChild;
    loose.addAndMakeVisible (looseChild);
    // Without a window above it the search ends at the topmost component, which for a component
    // with no parent is the component itself.
    EXPECT_EQ (sa::SettingsLookAndFeel::findMenuParentFor (&looseChild), &loose);
    EXPECT_EQ (sa::SettingsLookAndFeel::findMenuParentFor (&loose), &loose);
    EXPECT_EQ (sa::SettingsLookAndFeel::findMenuParentFor (nullptr), nullptr);

    sa::SettingsLookAndFeel settingsLookAndFeel;
    juce::Label label;
    EXPECT_EQ (settingsLookAndFeel.getOptionsForComboBoxPopupMenu (box, label).getParentComponent(), content);
}

TEST_F (StandaloneLookAndFeelsTest, LevelMeterLightsSegmentsByLevelWithTheTopOneRed)
{
    sa::SettingsLookAndFeel settingsLookAndFeel;
    // Seven segments share 108 pixels with six gaps of 5, so each is 78 / 7 = 11.14 wide and the
    // step is 16.14. With the start at 1 and half a width of about 5.5, segment 1 is sampled at
    // 22.64, rounded to 23, and segment 6 at 103.
    const auto segmentCentre = [] (int i) { return juce::roundToInt (1.0f + (float) i * ((108.0f - 30.0f) / 7.0f + 5.0f) + 5.5f); };

    struct Case
    {
        float level;
        int lit;
    };

    // Half the level is 3.5 segments and lights 4; a level of 2 lights no more than the 7 there
    // are.
    for (const auto c : { Case { 0.0f, 0 }, Case { 0.5f, 4 }, Case { 1.0f, 7 }, Case { 2.0f, 7 } })
    {
        // A new, cleared image for each level, so an unlit segment passes only if it was really
        // drawn in its own colour.
        juce::Image image (juce::Image::ARGB, 110, 24, true);
        juce::Graphics g (image);
        settingsLookAndFeel.drawLevelMeter (g, 110, 24, c.level);

        for (int i = 0; i < 7; ++i)
        {
            // Red belongs to the last segment alone, index 6, and so appears only when all seven
            // are lit.
            const auto expected = i >= c.lit ? sa::palette::comboBody() : (i == 6 ? sa::palette::dangerBody() : sa::palette::lightText());
            EXPECT_TRUE (coloursNear (pixelAt (image, segmentCentre (i), 12), expected, 2)) << "level " << c.level << " segment " << i;
        }
    }
}
} // namespace
