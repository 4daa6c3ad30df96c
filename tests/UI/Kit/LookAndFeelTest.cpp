/*
 * Checks the kit's look-and-feels by painting real components into images and comparing pixels,
 * fonts and geometry with expected values. Expected colours are mostly built from the palette
 * functions and over(), which lays a translucent colour on another, so they follow the palette.
 * Hover levels, click flashes and colour transitions are kept outside the look-and-feels and
 * looked up for the component being painted; the tests therefore set them up first, step the
 * simulated time, then paint again. Alphas on the 0 to 255 scale stand for fractions, such as 128
 * for a half and 89 for 0.35.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/AdvancedAmpToggleButtonLookAndFeel.h"
#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/InfoPanelButtonLookAndFeel.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/MasterKnobLookAndFeel.h"
#include "UI/Kit/NoDrawLookAndFeel.h"
#include "UI/Kit/PresetBarLNF.h"
#include "UI/Kit/PresetSelectorButtonLookAndFeel.h"
#include "UI/Kit/RandoButtonLookAndFeel.h"

namespace
{
using namespace zelvox::ui;
using namespace vortane::uitest;

//==============================================================================
TEST (MasterKnobGeometry, SizesOfAnEightyEightPixelKnob)
{
    // The expected numbers build on each other: half of 88 less a 2 px margin is a radius of 42, a
    // fifth of that is the 8.4 inset, and 42 - 8.4 - 3 leaves 30.6 for the knob face. Outline and
    // dot agree with 6% and 20% of the face radius.
    const auto g = MasterKnobLookAndFeel::computeGeometry (0, 0, 88, 88);
    EXPECT_FLOAT_EQ (g.centre.x, 44.0f);
    EXPECT_FLOAT_EQ (g.radius, 42.0f);
    EXPECT_FLOAT_EQ (g.ringInset, 8.4f);
    EXPECT_FLOAT_EQ (g.arcRadius, 39.48f);
    EXPECT_FLOAT_EQ (g.arcWidth, 3.0f);
    EXPECT_NEAR (g.knobRadius, 30.6f, 1e-4);
    EXPECT_NEAR (g.outlineWidth, 1.836f, 1e-4);
    EXPECT_NEAR (g.dotDiameter, 6.12f, 1e-4);
    EXPECT_NEAR (g.dotDistance, 22.928f, 1e-4);

    // Half of 3 less the margin would be -0.5, so the radius stops at 0 and the arc keeps a width
    // of at least 1.
    const auto tiny = MasterKnobLookAndFeel::computeGeometry (5, 5, 3, 3);
    EXPECT_FLOAT_EQ (tiny.radius, 0.0f);
    EXPECT_FLOAT_EQ (tiny.arcWidth, 1.0f);
}

// Paints an 88 px knob, the size whose geometry is checked above, so the tests can ask
// computeGeometry where a part must be. The look-and-feel is declared before the knob, so it
// outlives it.
class MasterKnobPaint : public GuiTest
{
protected:
    MasterKnobPaint()
    {
        knob.setLookAndFeel (&lnf);
        knob.setRange (0.0, 1.0);
        knob.setSize (88, 88);
    }

    // A component doesn't own its look-and-feel, so the link is cut while both still exist.
    ~MasterKnobPaint() override { knob.setLookAndFeel (nullptr); }

    // Maps the value linearly onto the knob's sweep. With JUCE's default range of 1.2 pi to 2.8
    // pi, a value of 0.5 gives 2 pi, which points straight up.
    float valueAngle()
    {
        const auto p = knob.getRotaryParameters();
        return p.startAngleRadians +
               (float) knob.valueToProportionOfLength (knob.getValue()) * (p.endAngleRadians - p.startAngleRadians);
    }

    // At 0.5 the dot sits 22.928 px above the centre, so (44, 21.07) rounds to the pixel (44, 21).
    juce::Point<int> dotPixel()
    {
        return MasterKnobLookAndFeel::computeGeometry (0, 0, 88, 88).dotCentre (valueAngle()).roundToInt();
    }

    MasterKnobLookAndFeel lnf;
    juce::Slider knob{juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox};
};

TEST_F (MasterKnobPaint, PointerDotFollowsTheValue)
{
    for (double v : {0.0, 0.5, 1.0})
    {
        SCOPED_TRACE (v);
        knob.setValue (v, juce::dontSendNotification);
        const auto image = paintComponent (knob);
        const auto dot = dotPixel();
        EXPECT_TRUE (coloursNear (pixelAt (image, dot.x, dot.y), juce::Colours::white, 8));

        // The opposite side of the knob face shows the body, not the dot.
        const auto centre = juce::Point<int> (44, 44);
        // Mirrors the dot through the centre: (44, 21) becomes (44, 67). The mirrored point is as
        // far out as the dot, so it still lies on the face.
        const auto opposite = centre + (centre - dot);
        EXPECT_TRUE (coloursNear (pixelAt (image, opposite.x, opposite.y), controlBodyColour(), 3));
    }
}

TEST_F (MasterKnobPaint, DisabledKnobDimsItsArcsAndDot)
{
    knob.setValue (0.5, juce::dontSendNotification);
    knob.setEnabled (false);
    const auto image = paintComponent (knob);
    const auto geo = MasterKnobLookAndFeel::computeGeometry (0, 0, 88, 88);

    const auto dot = dotPixel();
    EXPECT_TRUE (coloursNear (pixelAt (image, dot.x, dot.y),
                              over (controlBodyColour(), juce::Colours::white.withAlpha ((juce::uint8) 128)), 8));

    // The track beyond the value: grey at alpha 89; the value arc before it: white at alpha 128 over
    // the track.
    const auto p = knob.getRotaryParameters();
    // The value is at half the sweep, so 0.3 radians before the end is track alone and 0.3 after
    // the start is covered by the value arc.
    const auto track = geo.centre.getPointOnCircumference (geo.arcRadius, p.endAngleRadians - 0.3f).roundToInt();
    const auto value = geo.centre.getPointOnCircumference (geo.arcRadius, p.startAngleRadians + 0.3f).roundToInt();
    // The largest alpha in a 3 by 3 window is used because the rounded point may fall on a
    // softened edge of the thin arc.
    EXPECT_NEAR (maxAlpha (image, {track.x - 1, track.y - 1, 3, 3}), 89, 6);
    const auto dimTrack = juce::Colour (0xFF5A5A5Au).withAlpha ((juce::uint8) 89);
    EXPECT_TRUE (coloursNear (pixelAt (image, value.x, value.y),
                              over (dimTrack, juce::Colours::white.withAlpha ((juce::uint8) 128)), 12));
    EXPECT_NEAR (maxAlpha (image, {track.x - 1, track.y - 1, 3, 3}), 89, 6);
}

TEST_F (MasterKnobPaint, BodyBrightensWithTheHoverLevel)
{
    const auto bodyAt = [this]
    {
        const auto image = paintComponent (knob);
        // The pixel (32, 56) is about 17 px from the centre, well inside the 30.6 px face. At the
        // value 0 the dot is centred near (30.5, 62.5) with a radius of about 3, so it doesn't
        // reach this pixel.
        return pixelAt (image, 44 - 12, 44 + 12);
    };

    EXPECT_TRUE (coloursNear (bodyAt(), controlBodyColour(), 2));

    ui.setPointerOver ({&knob});
    EXPECT_TRUE (coloursNear (bodyAt(), controlHoverColour(), 2)) << "an untracked knob under the pointer";

    // Once the knob is tracked, its stored level replaces the plain pointer test. The level starts
    // from 0 and this step brings it to a half, although the pointer has been over the knob all
    // along.
    trackHover (knob, true);
    stepHoverLevels (0.125f);
    EXPECT_TRUE (coloursNear (bodyAt(), controlBodyColour().interpolatedWith (controlHoverColour(), 0.5f), 2));

    // A knob disabled mid-fade still shows the level it has reached.
    knob.setEnabled (false);
    EXPECT_TRUE (coloursNear (bodyAt(), controlBodyColour().interpolatedWith (controlHoverColour(), 0.5f), 2));
}

//==============================================================================
class ButtonPaint : public GuiTest
{
protected:
    ~ButtonPaint() override { button.setLookAndFeel (nullptr); }

    juce::Image paint (juce::LookAndFeel& lnf, juce::Button::ButtonState state = juce::Button::buttonNormal)
    {
        button.setLookAndFeel (&lnf);
        button.setSize (120, 40);
        // Set after any setEnabled call of the test, so that a disabled button can still be
        // painted as if held down.
        button.setState (state);
        return paintComponent (button);
    }

    juce::TextButton button;
};

TEST_F (ButtonPaint, PresetSelectorCornersFollowTheirProperties)
{
    auto image = paint (getPresetSelectorButtonLookAndFeel());

    // A rounded corner leaves its outermost pixel fully transparent, so alpha alone tells round
    // from square.
    for (auto corner : {juce::Point<int> (0, 0), {119, 0}, {0, 39}, {119, 39}})
        EXPECT_EQ (pixelAt (image, corner.x, corner.y).getAlpha(), 0) << corner.toString();

    // Corners are round unless a property says otherwise; switching off the two right ones must
    // leave the left ones as they were.
    button.getProperties().set ("roundTR", false);
    button.getProperties().set ("roundBR", false);
    image = paint (getPresetSelectorButtonLookAndFeel());

    EXPECT_EQ (pixelAt (image, 0, 0).getAlpha(), 0);
    EXPECT_EQ (pixelAt (image, 0, 39).getAlpha(), 0);
    EXPECT_GE (pixelAt (image, 119, 0).getAlpha(), 250);
    EXPECT_GE (pixelAt (image, 119, 39).getAlpha(), 250);
}

TEST_F (ButtonPaint, PresetSelectorFillAndOverlays)
{
    const auto white = [] (int a) { return juce::Colours::white.withAlpha ((juce::uint8) a); };
    const auto body = controlBodyColour(), hover = controlHoverColour();

    // The toggle overlay, white at 20, shows when the toggle state differs from the invert flag,
    // unless suppressed. A press adds white at 15 to the hover colour. Disabling scales by 0.7:
    // the body goes from 255 to 178 and the overlay from 20 to 14, while the press adds nothing.
    const struct
    {
        const char* name;
        bool enabled, toggled, suppress, invert;
        juce::Button::ButtonState state;
        juce::Colour expected;
    } cases[] = {
        {"rest", true, false, false, false, juce::Button::buttonNormal, body},
        {"hover", true, false, false, false, juce::Button::buttonOver, hover},
        {"down", true, false, false, false, juce::Button::buttonDown, over (hover, white (15))},
        {"toggled", true, true, false, false, juce::Button::buttonNormal, over (body, white (20))},
        {"toggled, suppressed", true, true, true, false, juce::Button::buttonNormal, body},
        {"off, inverted", true, false, false, true, juce::Button::buttonNormal, over (body, white (20))},
        {"on, inverted", true, true, false, true, juce::Button::buttonNormal, body},
        {"disabled", false, false, false, false, juce::Button::buttonNormal, body.withAlpha ((juce::uint8) 178)},
        {"disabled, toggled, down", false, true, false, false, juce::Button::buttonDown,
         over (body.withAlpha ((juce::uint8) 178), white (14))},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared so that a row never inherits properties from the one before it.
        button.getProperties().clear();
        button.getProperties().set ("suppressToggleOverlay", c.suppress);
        button.getProperties().set ("invertToggleOverlay", c.invert);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        const auto image = paint (getPresetSelectorButtonLookAndFeel(), c.state);
        // The button has no text here, so the mean over a patch in the middle is pure fill, away
        // from corners and outline.
        EXPECT_TRUE (coloursNear (meanColour (image, {50, 15, 20, 10}), c.expected, 2));
    }
}

TEST_F (ButtonPaint, PresetSelectorTextDimsWhenDisabled)
{
    auto& lnf = getPresetSelectorButtonLookAndFeel();
    button.setButtonText ("PRESET");
    // Needed because drawButtonText is called directly below, without the paint helper that would
    // set the size.
    button.setSize (120, 40);

    // Draws the text alone onto a transparent image, so the largest alpha is that of the text
    // colour, with no background mixed in.
    const auto textAlpha = [&]
    {
        juce::Image image (juce::Image::ARGB, 120, 40, true);
        juce::Graphics g (image);
        lnf.drawButtonText (g, button, false, false);
        return maxAlpha (image, image.getBounds());
    };

    EXPECT_EQ (textAlpha(), 255);
    button.setEnabled (false);
    EXPECT_EQ (textAlpha(), 89);

    // The height passed in is 12, yet the font is 21 high: its size isn't cut down to the button.
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 12).getHeight(), 21.0f);
}

TEST_F (ButtonPaint, InfoPanelDrawsUpperCaseLitAccentsAndTheFlash)
{
    auto& lnf = getInfoPanelButtonLookAndFeel();
    button.setSize (120, 40);

    const auto textImage = [&] (const char* text)
    {
        button.setButtonText (text);
        juce::Image image (juce::Image::ARGB, 120, 40, true);
        juce::Graphics g (image);
        lnf.drawButtonText (g, button, false, false);
        return image;
    };

    const auto lower = textImage ("manual");
    const auto upper = textImage ("MANUAL");
    // Rules out two blank images, which would also compare as equal.
    EXPECT_GT (maxAlpha (lower, lower.getBounds()), 0);

    bool same = true;
    for (int y = 0; y < 40 && same; ++y)
        for (int x = 0; x < 120 && same; ++x)
            same = lower.getPixelAt (x, y) == upper.getPixelAt (x, y);
    EXPECT_TRUE (same);

    // Without text the centre patch shows the fill only.
    button.setButtonText ({});
    const auto centre = juce::Rectangle<int> (50, 15, 20, 10);
    EXPECT_TRUE (coloursNear (meanColour (paint (lnf), centre), colourFromArgbString ("#FF2D2D2D"), 1));

    button.getProperties().set ("isLit", true);
    EXPECT_TRUE (coloursNear (meanColour (paint (lnf), centre), colourFromArgbString ("#FFD368AC"), 1));
    // The paint helper leaves the button in its normal state, so the lighter colour comes from the
    // pointer position rather than the button state.
    ui.setPointerOver ({&button});
    EXPECT_TRUE (coloursNear (meanColour (paint (lnf), centre), colourFromArgbString ("#FFDC91C2"), 1));
    // The pointer has to go first, or the flash would be laid over the hover colour instead of the
    // plain lit one.
    ui.clearPointer();

    triggerClickFlash (button);
    ui.advance (clickFlashRiseMs);
    EXPECT_TRUE (coloursNear (meanColour (paint (lnf), centre), controlOutlineColour(), 1));
    // The flash is at full strength when its rise ends and at half strength 150 ms into its fall,
    // hence the outline colour at alpha 128 over the lit fill.
    ui.advance (150);
    EXPECT_TRUE (coloursNear (
        meanColour (paint (lnf), centre),
        over (colourFromArgbString ("#FFD368AC"), controlOutlineColour().withAlpha ((juce::uint8) 128)), 2));
}

TEST_F (ButtonPaint, RandoShowsOnlyWhileHoveredOrDown)
{
    auto& lnf = getRandoButtonLookAndFeel();
    const auto centre = juce::Rectangle<int> (50, 15, 20, 10);

    EXPECT_EQ (maxAlpha (paint (lnf), button.getLocalBounds()), 0);

    trackHover (button, true);
    ui.setPointerOver ({&button});
    stepHoverLevels (0.125f);
    const auto hovered = meanColour (paint (lnf, juce::Button::buttonOver), centre);
    // The hover level shows as opacity: a level of 0.5 gives an alpha of 128. The colour is then
    // compared with its alpha put back to 255, which keeps the two checks apart.
    EXPECT_EQ (hovered.getAlpha(), 128);
    EXPECT_TRUE (coloursNear (hovered.withAlpha ((juce::uint8) 255), controlHoverColour(), 1));

    // Held down, the button is opaque although the hover level is still at a half.
    EXPECT_TRUE (coloursNear (meanColour (paint (lnf, juce::Button::buttonDown), centre),
                              controlHoverColour().brighter (0.05f), 1));

    button.setEnabled (false);
    EXPECT_EQ (maxAlpha (paint (lnf, juce::Button::buttonDown), button.getLocalBounds()), 0);
}

TEST_F (ButtonPaint, AmpToggleTextColours)
{
    auto& lnf = getAdvancedAmpToggleButtonLookAndFeel();
    button.setButtonText ("BRIGHT");

    const auto textColour = [&]
    {
        const auto image = paint (lnf);
        // At least one fully opaque pixel has to exist, or the search below would return its
        // default colour.
        EXPECT_EQ (maxAlpha (image, {0, 0, 120, 40}), 255);
        // The brightest pixel of the glyphs is the text colour.
        juce::Colour best;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                if (auto c = image.getPixelAt (x, y); c.getAlpha() == 255 && c.getBrightness() >= best.getBrightness())
                    best = c;
        return best;
    };

    EXPECT_TRUE (coloursNear (textColour(), colourFromArgbString ("#FF6C6E6F"), 1));
    button.getProperties().set ("forceWhiteOffText", true);
    EXPECT_TRUE (coloursNear (textColour(), juce::Colours::white, 1));
    // Removed before the button is toggled on, so the white expected at the end can't come from
    // this property.
    button.getProperties().remove ("forceWhiteOffText");

    button.setToggleState (true, juce::dontSendNotification);
    startColourTransition (button, juce::Colours::red, juce::Colours::blue, 250);
    ui.advance (125);
    juce::Colour mid;
    // The expected colour is read from the running transition instead of being worked out here, so
    // the test doesn't depend on how red and blue are blended.
    ASSERT_TRUE (getColourTransition (button, mid));
    EXPECT_TRUE (coloursNear (textColour(), mid, 2));

    // 125 + 200 = 325 ms is past the 250 ms of the transition.
    ui.advance (200);
    EXPECT_TRUE (coloursNear (textColour(), juce::Colours::white, 1)) << "the ended transition gives way to on";
}

TEST_F (ButtonPaint, NoDrawAndTheEditorLookAndFeels)
{
    button.setButtonText ("X");
    EXPECT_EQ (maxAlpha (paint (getNoDrawLookAndFeel(), juce::Button::buttonDown), button.getLocalBounds()), 0);

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&getNoDrawLookAndFeel());
    slider.setSize (100, 20);
    EXPECT_EQ (maxAlpha (paintComponent (slider), slider.getLocalBounds()), 0);
    // The slider is a local, so it is detached here by hand; the fixture does that for its button
    // alone.
    slider.setLookAndFeel (nullptr);

    auto bar = makePresetBarLNF();
    juce::Label label ({}, "Clean");
    // A font unlike the expected one in face, size and style, so the checks fail if the label's
    // own font gets through.
    label.setFont (juce::Font ("DejaVu Serif", 40.0f, juce::Font::italic));
    const auto labelFont = bar->getLabelFont (label);
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 18.0f);
    // Comparing pointers shows that the shared typeface object itself is in use, not an equal one
    // loaded again.
    EXPECT_EQ (labelFont.getTypefacePtr().get(), getSharedJostBlackTypeface().get());
    EXPECT_FLOAT_EQ (bar->getTextButtonFont (button, 40).getHeight(), 18.0f);
    EXPECT_EQ (bar->getPopupMenuFont().getTypefacePtr().get(), getSharedMontserratLightTypeface().get());
}
} // namespace
