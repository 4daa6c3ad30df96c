/*
 * Checks the EQ card without the page around it: layout, colours, the fade when a section is
 * switched, and the gestures its bars send to the host. A test writes the switch parameters and
 * then calls follow(), which passes their state to the card. Fades run on ui.nowMs, a clock the
 * tests move by hand, so expected levels can be worked out in advance. Before the first tick() a
 * new state shows at once; after it, the state fades.
 */
#include "UI/Pages/CabTestSupport.h"

#include "UI/Pages/CabEqCard.h"

namespace
{
using namespace vortane::uitest;

class CabEqCardTest : public CabTest
{
protected:
    CabView::EqCard& build()
    {
        card = std::make_unique<CabView::EqCard> (*processor);
        card->setBounds (0, 0, 960, 272);
        return *card;
    }

    /** What the page hands the card after a change of "cabEqBypass" or "unmudOn". */
    void follow()
    {
        // The two parameters have opposite senses: 0 in "cabEqBypass" means the EQ is on, while 0
        // in "unmudOn" means that section is off.
        card->setEqActive (value ("cabEqBypass") < 0.5f);
        card->setUnmudActive (value ("unmudOn") > 0.5f);
    }

    /** Ticks every 16 ms for a while, as the editor's timer does. */
    void tickFor (int ms)
    {
        // Time moves in whole steps, so a length that is no multiple of 16 is rounded up: 100
        // would give 7 ticks, or 112 ms.
        for (int t = 0; t < ms; t += 16)
        {
            ui.advance (16);
            card->tick (ui.nowMs);
        }
    }

    std::unique_ptr<CabView::EqCard> card;
};

TEST_F (CabEqCardTest, ElevenBarsWithTheirParametersPlacesAndColours)
{
    auto& c = build();
    set ("cabEqBypass", 0.0f);
    set ("unmudOn", 1.0f);
    follow();
    const auto image = paintComponent (c);

    for (int i = 0; i < CabView::EqCard::numBars; ++i)
    {
        const auto& spec = CabView::EqCard::getBarTable()[(size_t) i];
        SCOPED_TRACE (spec.caption);
        auto& bar = c.getBar (i);
        auto& p = param (spec.parameterId);

        EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (spec.x - 24, 24, 48, 224));
        EXPECT_EQ (c.getCaption (i).getBounds(), juce::Rectangle<int> (spec.x - 56, 228, 112, 16));
        EXPECT_EQ (c.getCaption (i).getText(), spec.caption);
        EXPECT_EQ (maxAlpha (paintComponent (bar), bar.getLocalBounds()), 0)
            << "the bar draws nothing itself, not even an outline: the card's frames are the background's";
        EXPECT_DOUBLE_EQ (bar.getMinimum(), p.getNormalisableRange().start);
        EXPECT_DOUBLE_EQ (bar.getMaximum(), p.getNormalisableRange().end);
        EXPECT_NEAR (bar.getValue(), p.convertFrom0to1 (p.getValue()), 1.0e-4);

        // The handle's centre runs from y 224 (bottom of the range) to 48 (top).
        const auto proportion = bar.valueToProportionOfLength (bar.getValue());
        // The bar spans y 24 to 248, but the handle's centre stays 24 pixels inside both ends,
        // which leaves 176 of travel. At half the range it sits at 224 - 88 = 136.
        const auto centre = juce::Point<int> (spec.x, juce::roundToInt (224.0 - proportion * 176.0));
        const auto colour = meanColour (image, juce::Rectangle<int> (centre.x - 4, centre.y - 4, 8, 8));
        // Something must be painted here, or the white check below would pass on an empty area,
        // where red and green are both 0.
        EXPECT_GT (colour.getAlpha(), 0);

        if (i == 0 || i == 9)
            EXPECT_GT (colour.getGreen(), colour.getRed() + 20) << "green";
        else if (i == CabView::EqCard::unmudBar)
            EXPECT_GT (colour.getRed(), colour.getGreen() + 20) << "pink";
        else
            EXPECT_LT (std::abs (colour.getRed() - colour.getGreen()), 40) << "white";
    }

    EXPECT_EQ (c.getBar (10).getTooltip(), juce::String::fromUTF8 ("UNMUD threshold (0\xe2\x80\xa6-24 dB)"));
    EXPECT_EQ (c.getBar (0).getTooltip(), "High-pass cutoff (post-cab)");
}

TEST_F (CabEqCardTest, SwitchingTheEqOffFadesToGreyIn250Milliseconds)
{
    auto& c = build();
    set ("cabEqBypass", 0.0f);
    set ("unmudOn", 1.0f);
    follow();
    c.tick (ui.nowMs); // the first tick only starts the clock
    const auto lit = paintComponent (c);

    set ("cabEqBypass", 1.0f);
    follow();
    EXPECT_FLOAT_EQ (c.getEqLevel(), 1.0f); // after the first tick a change fades

    // Eight ticks make 128 ms, about half of the 250, so an even fade would stand near 0.49.
    tickFor (128);
    EXPECT_GT (c.getEqLevel(), 0.3f);
    EXPECT_LT (c.getEqLevel(), 0.7f);
    EXPECT_TRUE (c.getCaption (3).isVisible());

    tickFor (144);
    EXPECT_FLOAT_EQ (c.getEqLevel(), 0.0f);
    EXPECT_FLOAT_EQ (c.getUnmudLevel(), 1.0f);

    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (c.getCaption (i).isVisible()) << i;

    EXPECT_TRUE (c.getCaption (10).isVisible());
    EXPECT_FLOAT_EQ (c.getCaption (10).getAlpha(), 1.0f);

    const auto grey = paintComponent (c);
    const auto& bar3 = CabView::EqCard::getBarTable()[3];
    const NamedArea handle3 { "250 Hz handle", { bar3.x - 48, 80, 96, 192 } };
    const NamedArea unmud { "UNMUD handle", { 864 - 48, 0, 96, 272 } };
    EXPECT_TRUE (differsFrom (grey, lit, handle3));
    EXPECT_TRUE (looksLike (grey, lit, unmud));

    // A long gap advances at most 0.4; a clock that went backwards advances nothing.
    set ("cabEqBypass", 0.0f);
    follow();
    ui.advance (1000);
    c.tick (ui.nowMs);
    // The gap is four times the length of the whole fade, yet the level rises from 0 by 0.4 only,
    // the share that 100 ms would give.
    EXPECT_NEAR (c.getEqLevel(), 0.4f, 1.0e-5f);
    c.tick (ui.nowMs - 50);
    EXPECT_NEAR (c.getEqLevel(), 0.4f, 1.0e-5f);
    EXPECT_TRUE (c.getCaption (3).isVisible());
    // A visible caption's alpha starts from 0.3 and grows with the level, so 0.4 gives 0.58. One
    // 8-bit step is about 0.004, which the tolerance covers.
    EXPECT_NEAR (c.getCaption (3).getAlpha(), 0.3f + 0.7f * 0.4f, 0.005f); // alpha is kept in 8 bits
}

TEST_F (CabEqCardTest, ABypassedCardShowsGreyBeforeItsFirstTick)
{
    set ("cabEqBypass", 1.0f);
    auto& c = build();
    // No tick has run, so this sets the level outright. With a fade, a card opened in bypass would
    // first show lit.
    follow();
    EXPECT_FLOAT_EQ (c.getEqLevel(), 0.0f);
    EXPECT_FALSE (c.getCaption (0).isVisible());
}

TEST_F (CabEqCardTest, TouchingABarOfASectionThatIsOffSwitchesItOnFirst)
{
    auto& c = build();
    set ("cabEqBypass", 1.0f);
    set ("unmudOn", 0.0f);
    follow();

    GestureRecorder recorder (*processor);
    Mouse mouse (c.getBar (3));
    mouse.down ({ 24, 150 });
    mouse.drag ({ 24, 100 });
    mouse.up ({ 24, 100 });

    EXPECT_EQ (value ("cabEqBypass"), 0.0f);
    EXPECT_TRUE (recorder.oneCompleteGesture (param ("cabEqBypass")));
    EXPECT_TRUE (recorder.everyWriteInsideBalancedGestures());

    // The switch's gesture ends before the bar's first value reaches the host.
    const auto events = recorder.events();
    const auto bypassIndex = param ("cabEqBypass").getParameterIndex();
    const auto bandIndex = param ("eq250").getParameterIndex();
    int switchEnd = -1, firstBandValue = -1;

    // Keeps the last end of the switch's gesture but the first value of the band, the strictest
    // pair to compare.
    for (int i = 0; i < (int) events.size(); ++i)
    {
        if (events[(size_t) i].index == bypassIndex && events[(size_t) i].kind == GestureRecorder::Kind::end)
            switchEnd = i;

        if (events[(size_t) i].index == bandIndex && events[(size_t) i].kind == GestureRecorder::Kind::value
            && firstBandValue < 0)
            firstBandValue = i;
    }

    // -1 means the event was not found; unchecked, a missing switch end would count as earlier
    // than the band's value.
    ASSERT_GE (switchEnd, 0);
    ASSERT_GE (firstBandValue, 0);
    EXPECT_LT (switchEnd, firstBandValue);

    // The UNMUD bar switches "unmudOn" on; a reset (double-click) does too.
    Mouse unmudMouse (c.getBar (CabView::EqCard::unmudBar));
    unmudMouse.doubleClick ({ 24, 100 });
    EXPECT_EQ (value ("unmudOn"), 1.0f);

    // A section that is on is left alone.
    recorder.clear();
    mouse.down ({ 24, 100 });
    mouse.drag ({ 24, 90 });
    mouse.up ({ 24, 90 });
    EXPECT_EQ (recorder.writesTo (param ("cabEqBypass")), 0);
}

TEST_F (CabEqCardTest, FiveHundredPixelsCoverTheRange)
{
    auto& c = build();
    auto& bar = c.getBar (1);
    bar.setValue (bar.getMinimum(), juce::sendNotificationSync);

    Mouse mouse (bar);
    mouse.down ({ 24, 200 });
    EXPECT_DOUBLE_EQ (bar.getValue(), bar.getMinimum()); // a click does not move it
    // The drag ends at y -300, far above the bar: the range is tied to 500 pixels of mouse travel,
    // not to the bar's height of 224.
    mouse.drag ({ 24, 200 - 500 });
    mouse.up ({ 24, 200 - 500 });
    EXPECT_NEAR (bar.getValue(), bar.getMaximum(), 1.0e-6);
}
} // namespace
