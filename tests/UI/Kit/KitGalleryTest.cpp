/*
 * Compares pixels of a painted gallery of the UI kit with the colours its widgets should show.
 * Tests get a widget's rectangle from Layout, choose a probe inside or beside it and build the
 * expected colour with over(), which takes the lower colour first. Painting happens once for each
 * of the two fixtures, and their tests share that image, so they may only read it.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/KitPalette.h"
#include "UI/Kit/MasterKnobLookAndFeel.h"
#include "ui_kit_gallery/KitGallery.h"

namespace
{
using namespace vortane::gallery;
using namespace vortane::uitest;

class KitGalleryTest : public GuiTest
{
protected:
    // The static is painted on first use, inside a running test and so after GuiTest has been set
    // up, and is then kept for the other tests of this fixture.
    static const juce::Image& gallery()
    {
        static const juce::Image image = paintGallery();
        return image;
    }
};

TEST_F (KitGalleryTest, KnobPointerDotsSitAtTheirValues)
{
    // Serves only as the source of the default rotary start and end angles.
    juce::Slider reference (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    const auto p = reference.getRotaryParameters();

    for (int k = 0; k < numKnobs; ++k)
    {
        SCOPED_TRACE (k);
        const auto cell = Layout::knob (k);
        const auto geo = zelvox::ui::MasterKnobLookAndFeel::computeGeometry (cell.getX(), cell.getY(), cell.getWidth(),
                                                                             cell.getHeight());
        // Knob values are fractions of the sweep. With JUCE's default sweep from 1.2 pi to 2.8 pi,
        // a value of 0.5 gives 2 pi, which is straight up.
        const float angle = p.startAngleRadians + (float) knobValues[k] * (p.endAngleRadians - p.startAngleRadians);
        const auto dot = geo.dotCentre (angle).roundToInt();
        // Knob 3 has a half transparent dot: white at 128 over the body grey 56 comes to about
        // 156.
        const auto expected =
            k == 3 ? over (zelvox::ui::controlBodyColour(), juce::Colours::white.withAlpha ((juce::uint8) 128))
                   : juce::Colours::white;
        EXPECT_TRUE (coloursNear (pixelAt (gallery(), dot.x, dot.y), expected, 8));
    }
}

TEST_F (KitGalleryTest, CornersOfTheFlatButtons)
{
    const auto bg = backgroundColour();

    for (int s = 0; s < numButtonStates; ++s)
    {
        SCOPED_TRACE (s);
        const auto round = Layout::button (ButtonRow::presetSelector, (ButtonState) s);
        const auto square = Layout::button (ButtonRow::presetSelectorSquareRight, (ButtonState) s);
        // The right edge is exclusive, hence the - 1. Rounded corners let the background through;
        // the square variant rounds its left side but fills both corners on the right, where the
        // checks expect something other than background.
        EXPECT_EQ (pixelAt (gallery(), round.getRight() - 1, round.getY()), bg);
        EXPECT_EQ (pixelAt (gallery(), square.getX(), square.getY()), bg);
        EXPECT_NE (pixelAt (gallery(), square.getRight() - 1, square.getY()), bg);
        EXPECT_NE (pixelAt (gallery(), square.getRight() - 1, square.getBottom() - 1), bg);
    }
}

TEST_F (KitGalleryTest, OverlayAlphasOverTheBackground)
{
    using zelvox::ui::controlBodyColour;
    using zelvox::ui::controlHoverColour;
    const auto bg = backgroundColour();
    const auto white = [] (int a) { return juce::Colours::white.withAlpha ((juce::uint8) a); };

    // Probe a strip of the left padding, clear of the text.
    const auto probe = [] (ButtonState s)
    {
        const auto r = Layout::button (ButtonRow::presetSelector, s);
        return meanColour (gallery(), {r.getX() + 14, r.getCentreY() - 4, 6, 8});
    };

    EXPECT_TRUE (coloursNear (probe (ButtonState::normal), controlBodyColour(), 2));
    EXPECT_TRUE (coloursNear (probe (ButtonState::hover), controlHoverColour(), 2));
    EXPECT_TRUE (coloursNear (probe (ButtonState::down), over (controlHoverColour(), white (15)), 2));
    // Worked through: white at 20 over the body grey 56 gives 56 + 199 * 20 / 255, about 72.
    EXPECT_TRUE (coloursNear (probe (ButtonState::toggled), over (controlBodyColour(), white (20)), 2));
    EXPECT_TRUE (
        coloursNear (probe (ButtonState::disabled), over (bg, controlBodyColour().withAlpha ((juce::uint8) 178)), 2));
    // Disabling lets the background shine through the body, and the white wash weakens in step: 20
    // * 178 / 255 is about 14.
    EXPECT_TRUE (coloursNear (probe (ButtonState::disabledToggled),
                              over (over (bg, controlBodyColour().withAlpha ((juce::uint8) 178)), white (14)), 2));

    const auto rando = [] (ButtonState s)
    {
        const auto r = Layout::button (ButtonRow::rando, s);
        return meanColour (gallery(), {r.getX() + 14, r.getCentreY() - 4, 6, 8});
    };

    // This row has no fill of its own at rest or disabled, so the match with the background is
    // exact; only hovering fills it.
    EXPECT_EQ (rando (ButtonState::normal), bg);
    EXPECT_TRUE (coloursNear (rando (ButtonState::hover), controlHoverColour(), 2));
    EXPECT_EQ (rando (ButtonState::disabled), bg);

    // Averaged over the whole cell, so a mark anywhere in it could shift the result, even in the
    // pressed state.
    const auto noDraw = Layout::button (ButtonRow::noDraw, ButtonState::down);
    EXPECT_EQ (meanColour (gallery(), noDraw), bg);
}

TEST_F (KitGalleryTest, CardsDarkenWhatIsBehindThem)
{
    const auto card = Layout::card();
    // Both probes take the same rows, one at the card's centre and one ending 8 px to its left, so
    // they compare the stripes with and without the card above them.
    const auto stripeInside = meanColour (gallery(), {card.getCentreX() - 10, card.getCentreY() - 5, 20, 10});
    const auto stripeOutside = meanColour (gallery(), {card.getX() - 18, card.getCentreY() - 5, 10, 10});
    EXPECT_LT (stripeInside.getBrightness(), stripeOutside.getBrightness() * 0.5f);

    EXPECT_EQ (pixelAt (gallery(), card.getX(), card.getY()), backgroundColour()) << "the rounded corner stays clear";
    const auto popup = Layout::popupCard();
    // Taken at the same depth below the top of each card: the popup's card must come out lighter
    // than the dialog's.
    EXPECT_GT (meanColour (gallery(), {popup.getCentreX() - 10, popup.getY() + 60, 20, 10}).getBrightness(),
               meanColour (gallery(), {card.getCentreX() - 10, card.getY() + 60, 20, 10}).getBrightness());
}
} // namespace

namespace
{
using namespace vortane::gallery;
using namespace vortane::uitest;

class KitGalleryWidgets : public GuiTest
{
protected:
    // A function-local static belongs to its own function, so this fixture paints a second image.
    static const juce::Image& gallery()
    {
        static const juce::Image image = paintGallery();
        return image;
    }
};

TEST_F (KitGalleryWidgets, DialogsSitOnTheFullBackdrop)
{
    for (auto area : {Layout::dialogOneLine(), Layout::dialogLong()})
    {
        // The first stripe's colour under black at alpha 140, beside the card.
        const auto dimmed = pixelAt (gallery(), area.getX() + 4, area.getY() + 30);
        // Black at 140 leaves 115/255 of each channel: 58, 74 and 90 become about 26, 33 and 41.
        EXPECT_TRUE (coloursNear (
            dimmed, over (juce::Colour (0xFF3A4A5Au), juce::Colours::black.withAlpha ((juce::uint8) 140)), 2));
    }

    // Card heights, 180 for one line and 360 for the long message: inside the card a pixel differs
    // from the dimmed stripe at the left edge of its row, just outside it matches.
    for (auto [area, h] : {std::pair (Layout::dialogOneLine(), 180), std::pair (Layout::dialogLong(), 360)})
    {
        SCOPED_TRACE (h);
        // The card is centred in its area, and 150 px right of the centre is still well inside its
        // 480 px width. The probed rows keep a few pixels away from the card's edges, where
        // antialiasing would blur the answer.
        const int top = area.getY() + (area.getHeight() - h) / 2, x = area.getCentreX() + 150;
        const auto backdropAt = [&] (int y) { return pixelAt (gallery(), area.getX() + 4, y); };

        for (int y : {top - 2, top + h + 1})
            EXPECT_EQ (pixelAt (gallery(), x, y), backdropAt (y)) << y;

        for (int y : {top + 3, top + h - 4})
            EXPECT_NE (pixelAt (gallery(), x, y), backdropAt (y)) << y;
    }
}

TEST_F (KitGalleryWidgets, PopupRowsAndTabWash)
{
    const auto popup = Layout::popup();
    // Row 3 is hovered: its background is the hover grey at 0.85 over the popup's card.
    const int rowY = popup.getY() + 4 + 3 * 28 + 14;
    const auto hovered = pixelAt (gallery(), popup.getRight() - 30, rowY);
    // So near the left edge the highlight does not reach, which gives the bare card colour in the
    // same row.
    const auto card = pixelAt (gallery(), popup.getX() + 6, rowY);
    EXPECT_TRUE (coloursNear (hovered, over (card, juce::Colour (0xFF8E8E8Eu).withAlpha (0.85f)), 3));
    const auto ticked = pixelAt (gallery(), popup.getRight() - 30, popup.getY() + 4 + 4 * 28 + 14);
    EXPECT_TRUE (coloursNear (ticked, juce::Colour (0xFF1C1C1Cu), 2));

    // Tab 0 is at rest and tab 1 hovered; 10 px are cut from each side to keep the edges out of
    // the mean.
    const auto rest = meanColour (gallery(), Layout::tab (0).reduced (10));
    const auto hover = meanColour (gallery(), Layout::tab (1).reduced (10));
    EXPECT_TRUE (coloursNear (hover, over (rest, juce::Colours::white.withAlpha ((juce::uint8) 38)), 2));
}
} // namespace
