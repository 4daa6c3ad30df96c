/*
 * Runs the amp page through its two channels, 777 and 7170, and checks which parameters its
 * controls write, where they sit and what is painted. A test switches channel with showChannel,
 * acts on the page with the mouse, and then reads parameter values, recorded host gestures or a
 * painted image. Pictures are compared with references put together from the same embedded
 * resources. The recorder is cleared after the set-up and before the action, so that only events
 * caused by the click or drag are judged.
 */
#include "UI/Pages/AmpView.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Pages/PageControls.h"
#include "UI/Pages/PageTestHelpers.h"
#include "UI/Support/ProcessorGuiTest.h"

namespace
{
using namespace vortane::uitest;
using vortane::uitest::pages::pageReference;

class AmpViewTest : public ProcessorGuiTest
{
protected:
    // The wrapper type is passed down to the base, so a derived fixture can choose it before the
    // page and its attachments are built.
    explicit AmpViewTest (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined) :
        ProcessorGuiTest (wrapper)
    {
        // The pixel positions in the tests below hold for this page size.
        page.setBounds (0, 0, 992, 576);
    }

    /** What the editor does when "channelSwitch" has moved. */
    void showChannel (bool is7170)
    {
        // The parameter moves first because the page also reads it directly, for instance in its
        // hit test; rebinding, label and layout then follow for the same channel.
        set ("channelSwitch", is7170 ? 1.0f : 0.0f);
        page.bindChannelControls (is7170);
        page.updatePowerAmpLabel();
        page.resized();
        page.repaint();
    }

    juce::Image painted()
    {
        ui.advance (300); // past the toggles' colour fades
        return paintComponent (page);
    }

    // Members are destroyed in reverse order: the window goes before the page it shows, and the
    // recorder outlives both.
    GestureRecorder recorder{proc()};
    AmpView page{proc()};
    DesktopWindow window{page};
};

TEST_F (AmpViewTest, EveryKnobAndToggleDrivesItsChannelsParameter)
{
    page.toggleAdvancedPanel(); // the toggles show only on the card

    // The same control objects serve both channels, so the checks run once per channel, each time
    // after a rebind.
    for (const bool is7170 : {false, true})
    {
        showChannel (is7170);
        const juce::String channel = is7170 ? "7170 " : "777 ";

        for (int k = 0; k < AmpView::numKnobs; ++k)
            pages::expectKnobBound (page, page.getKnob (k), param (AmpView::knobParameterId (k, is7170)), recorder,
                                    channel + AmpView::knobParameterId (k, is7170));

        for (int t = 0; t < AmpView::numToggles; ++t)
            pages::expectButtonBound (page, page.getToggle (t), page.getToggle (t),
                                      param (AmpView::toggleParameterId (t, is7170)), recorder,
                                      channel + AmpView::toggleParameterId (t, is7170));

        // Indexed by knob number, so it needs one entry per knob. An empty entry means the knob
        // must have no tooltip, which also catches a text left over from the other channel; knob 6
        // keeps its text in both.
        const juce::String tooltips[] = {is7170 ? "7170 Gain" : "777 Vol1",
                                         is7170 ? "7170 Bloom" : "777 Vol2",
                                         {},
                                         {},
                                         {},
                                         {},
                                         "Amp Output (post power amp)",
                                         {},
                                         {}};

        for (int k = 0; k < AmpView::numKnobs; ++k)
            EXPECT_EQ (page.getKnob (k).getTooltip(), tooltips[k]) << channel << k;
    }
}

TEST_F (AmpViewTest, ChannelSwitchMovesTheRowAndSwapsFacesBackgroundAndLamp)
{
    struct Case
    {
        bool is7170;
        int knob0X, rowY;
        const char* background;
        const char* lamp;
    };

    // Ends on the first channel again, so that anything the 7170 leaves behind would show.
    const Case cases[] = {
        {false, 136, 336, "VOR_AMP_KLEAN_BG_png", "VOR_AMP_KLEAN_LED_png"},
        {true, 208, 352, "VOR_AMP_6505_BG_png", "VOR_6505_ALL_ON_png"},
        {false, 136, 336, "VOR_AMP_KLEAN_BG_png", "VOR_AMP_KLEAN_LED_png"},
    };

    for (const auto& c : cases)
    {
        showChannel (c.is7170);
        SCOPED_TRACE (c.is7170 ? "7170" : "777");

        EXPECT_EQ (page.getKnob (0).getBounds(), juce::Rectangle<int> (c.knob0X, c.rowY, 48, 48));
        // The last knob is checked for height as well, since the whole row moves from 336 to 352.
        EXPECT_EQ (page.getKnob (8).getY(), c.rowY);

        const auto power = AmpView::powerArea (c.is7170);
        const auto reference = pageReference (c.background, {{c.lamp, power}});
        const auto image = painted();
        EXPECT_TRUE (looksLike (image, reference, {"grille", {100, 80, 300, 120}}));
        EXPECT_TRUE (looksLike (image, reference, {"power lamp", power}));
        // The wrong channel's background is brought in as a counterexample, so a loose match with
        // the right one is not enough.
        EXPECT_TRUE (showsRatherThan (image, reference,
                                      pageReference (c.is7170 ? "VOR_AMP_KLEAN_BG_png" : "VOR_AMP_6505_BG_png"),
                                      {"grille", {100, 80, 300, 120}}));

        // Knob 0 with the channel's face, turned to its value, over the background.
        auto withFace = reference;
        {
            // Copies of a juce::Image share their pixels, so the knob is drawn into the reference
            // too. The comparisons with the plain reference therefore have to stay above this
            // block. Its end also finishes the drawing before the image is read.
            juce::Graphics g (withFace);
            auto& knob = page.getKnob (0);
            const auto rotary = knob.getRotaryParameters();
            // Turns the value into 0 to 1 along the knob's travel, which then picks the angle: 0
            // is the start angle, 1 the end angle and 0.5 lies halfway between.
            const auto proportion = (float) knob.valueToProportionOfLength (knob.getValue());
            vortane::pages::drawTurnedImage (
                g, loadEmbeddedImage (c.is7170 ? "VOR_AMP_6505_KNOB_png" : "VOR_AMP_KLEAN_KNOB_png"),
                knob.getBounds().toFloat(),
                rotary.startAngleRadians + proportion * (rotary.endAngleRadians - rotary.startAngleRadians));
        }
        EXPECT_TRUE (looksLike (image, withFace, {"knob 0", page.getKnob (0).getBounds()}, 3.0f));
    }

    EXPECT_EQ (page.getKnob (0).getTooltip(), "777 Vol1");
    showChannel (true);
    EXPECT_EQ (page.getKnob (0).getTooltip(), "7170 Gain");
    // Drops what was recorded during the switches, leaving just the events of the check that
    // follows.
    recorder.clear();
    pages::expectKnobBound (page, page.getKnob (0), param ("amp7170Gain"), recorder, "knob 0 on the 7170");
}

TEST_F (AmpViewTest, LampShowsWhetherTheAmpIsBypassed)
{
    struct Case
    {
        bool is7170, bypassed;
        const char* lamp; // null: the background's own dark lamp
    };

    // The heads differ here. The 7170 has a picture for both states, while the 777 has one for the
    // active state and shows the bare background when bypassed.
    const Case cases[] = {
        {true, false, "VOR_6505_ALL_ON_png"},
        {true, true, "VOR_6505_POWER_ON_png"},
        {false, false, "VOR_AMP_KLEAN_LED_png"},
        {false, true, nullptr},
    };

    for (const auto& c : cases)
    {
        showChannel (c.is7170);
        set ("tabBypassAmp", c.bypassed ? 1.0f : 0.0f);
        const auto power = AmpView::powerArea (c.is7170);
        const auto bg = c.is7170 ? "VOR_AMP_6505_BG_png" : "VOR_AMP_KLEAN_BG_png";
        const auto reference = c.lamp != nullptr ? pageReference (bg, {{c.lamp, power}}) : pageReference (bg);
        // The other state of the same head.
        const char* otherLamp = c.is7170 ? (c.bypassed ? "VOR_6505_ALL_ON_png" : "VOR_6505_POWER_ON_png")
                                         : (c.bypassed ? "VOR_AMP_KLEAN_LED_png" : nullptr);
        // The opposite state as a counterexample. For the active 777 it is the background without
        // a lamp; for the bypassed 777 it is the lit lamp.
        const auto other = otherLamp != nullptr ? pageReference (bg, {{otherLamp, power}}) : pageReference (bg);
        EXPECT_TRUE (showsRatherThan (painted(), reference, other, {c.lamp != nullptr ? c.lamp : "dark lamp", power}))
            << c.is7170 << c.bypassed;
    }
}

TEST_F (AmpViewTest, PowerClicksFlipTheBypassOnlyInsideTheChannelsLampWithTheLeftButton)
{
    struct Case
    {
        bool is7170;
        juce::Point<float> at;
        bool rightButton, flips;
    };

    // The 7170 lamp covers x 768 to 911 and y 304 to 415, the 777 lamp x 832 to 959 and y 240 to
    // 399; the right and bottom edges are exclusive. So (911, 415) flips and (912, 416) does not,
    // and (768, 304), a corner of the 7170 lamp, does nothing on the 777. A right click inside a
    // lamp has no effect.
    const Case cases[] = {
        {true, {768, 304}, false, true},   {true, {911, 415}, false, true},  {true, {912, 416}, false, false},
        {true, {912, 350}, false, false},  {true, {800, 416}, false, false}, {true, {800, 350}, true, false},
        {false, {768, 304}, false, false}, {false, {832, 240}, false, true}, {false, {959, 399}, false, true},
        {false, {960, 300}, false, false}, {false, {900, 300}, true, false},
    };

    for (const auto& c : cases)
    {
        showChannel (c.is7170);
        // Starts from "not bypassed" in each case, so a flip always reads 1 and a miss 0.
        set ("tabBypassAmp", 0.0f);
        recorder.clear();

        PeerMouse mouse (page);
        mouse.click (c.at,
                     c.rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
        SCOPED_TRACE ((c.is7170 ? "7170 " : "777 ") + c.at.toString().toStdString());

        EXPECT_EQ (value ("tabBypassAmp"), c.flips ? 1.0f : 0.0f);

        // A hit has to reach the host as one begin, change and end. A miss must leave no event at
        // all, not even an empty gesture.
        if (c.flips)
            EXPECT_TRUE (recorder.oneCompleteGesture (param ("tabBypassAmp")));
        else
            EXPECT_TRUE (recorder.events().empty());
    }
}

TEST_F (AmpViewTest, HitTestAnswersTheBypassInsideThePowerRectangle)
{
    const int bypass = param ("tabBypassAmp").getParameterIndex();

    struct Case
    {
        bool is7170;
        juce::Point<int> at;
        bool inside;
    };

    // Points one pixel outside the edges are paired with points on them, such as (767, 304) and
    // (768, 303) beside the 7170 corner (768, 304). Outside the rectangle the answer is -1.
    const Case cases[] = {
        {true, {768, 304}, true},  {true, {911, 415}, true},   {true, {912, 415}, false},  {true, {911, 416}, false},
        {true, {767, 304}, false}, {true, {768, 303}, false},  {false, {768, 304}, false}, {false, {832, 240}, true},
        {false, {959, 399}, true}, {false, {960, 399}, false}, {false, {959, 400}, false}, {false, {831, 300}, false},
    };

    for (const auto& c : cases)
    {
        // Only the parameter is set and nothing is rebound, so the hit area has to follow the
        // parameter's own value.
        set ("channelSwitch", c.is7170 ? 1.0f : 0.0f);
        EXPECT_EQ (page.getParameterIndexAt (c.at), c.inside ? bypass : -1)
            << (c.is7170 ? "7170 " : "777 ") << c.at.toString();
    }
}

TEST_F (AmpViewTest, AdvancedCardOpensAndClosesByKeyAndByItsButton)
{
    // Checks the card, the button's text, its toggle state and the toggles together, because two
    // routes open and close the panel and they must not drift apart.
    auto expectOpen = [this] (bool open)
    {
        EXPECT_EQ (page.getCard().isVisible(), open);
        EXPECT_EQ (page.getAdvancedButton().getButtonText(), open ? "-" : "+");
        EXPECT_EQ (page.getAdvancedButton().getToggleState(), open);

        for (int t = 0; t < AmpView::numToggles; ++t)
            EXPECT_EQ (page.getToggle (t).isVisible(), open) << t;
    };

    expectOpen (false);
    page.toggleAdvancedPanel(); // the editor's "i"
    expectOpen (true);

    // The width is masked out because it depends on the toggles; their right edge is checked
    // further down instead.
    EXPECT_EQ (page.getCard().getBounds().withWidth (0), juce::Rectangle<int> (96, 516, 0, 40));

    for (int t = 0; t < AmpView::numToggles; ++t)
    {
        EXPECT_EQ (page.getToggle (t).getY(), 524) << t;
        EXPECT_EQ (page.getToggle (t).getHeight(), 24) << t;
        // The first toggle starts at least 16 px inside the card (x > 111), and each later one
        // leaves a gap of at least 8 px after its neighbour.
        EXPECT_GT (page.getToggle (t).getX(), t == 0 ? 96 + 15 : page.getToggle (t - 1).getRight() + 7) << t;
    }

    // The card ends 16 px after the last toggle, so its width follows from the row of toggles.
    EXPECT_EQ (page.getToggle (AmpView::numToggles - 1).getRight() + 16, page.getCard().getRight());

    PeerMouse mouse (page);
    // Closes by mouse what the method call opened, which shows that both work on the same state.
    mouse.click (centreOf (page.getAdvancedButton()));
    expectOpen (false);
    mouse.click (centreOf (page.getAdvancedButton()));
    expectOpen (true);
    page.toggleAdvancedPanel();
    expectOpen (false);
}

TEST_F (AmpViewTest, PowerAmpToggleReadsItsParameterAndKeepsItsWidth)
{
    page.toggleAdvancedPanel();
    auto& toggle = page.getToggle (4);

    // The channels get opposite values, so the label reveals which parameter was read: 1 shows
    // "6L6" and 0 shows "EL84".
    set ("amp7170PowerAmp6L6", 1.0f);
    set ("kleanPowerAmp6L6", 0.0f);
    showChannel (true);
    const auto bounds = toggle.getBounds();
    EXPECT_EQ (toggle.getButtonText(), "6L6");

    showChannel (false);
    EXPECT_EQ (toggle.getButtonText(), "EL84");
    // The two labels differ in length. If the toggle resized with its text, the ones after it
    // would shift on a channel change.
    EXPECT_EQ (toggle.getBounds(), bounds);
}

TEST_F (AmpViewTest, SafeStaysOnTheLimiterWhileTheOtherTogglesFollowTheChannel)
{
    page.toggleAdvancedPanel();

    // Goes back to the 7170 at the end, so binding again after a change is covered too.
    for (const bool is7170 : {true, false, true})
    {
        showChannel (is7170);
        recorder.clear();
        // Toggle 5 must write "safeMode" whichever channel is showing.
        PeerMouse (page).click (centreOf (page.getToggle (5)));
        dispatchFor (0);
        EXPECT_TRUE (recorder.oneCompleteGesture (param ("safeMode")));

        // Cleared between the clicks so that the second one is judged alone.
        recorder.clear();
        PeerMouse (page).click (centreOf (page.getToggle (0)));
        dispatchFor (0);
        EXPECT_TRUE (recorder.oneCompleteGesture (param (is7170 ? "amp7170HPF" : "kleanHPF")));
        // One written index means the click reached this channel's filter and nothing else; a
        // binding left over from the other channel would add a second.
        EXPECT_EQ (recorder.writtenIndices().size(), 1u);
    }
}

TEST_F (AmpViewTest, ChannelButtonFlipsTheChannelAsOneGestureAndShowsTheOtherBadge)
{
    for (const bool is7170 : {true, false})
    {
        showChannel (is7170);
        const auto badge = juce::Rectangle<int> (864, 516, 80, 40);
        const auto bg = is7170 ? "VOR_AMP_6505_BG_png" : "VOR_AMP_KLEAN_BG_png";
        // The badge shows where a click leads, not where the page is: the KLEAN icon on the 7170
        // and the 7170 icon on the 777. The swapped pair serves as the counterexample.
        const auto reference = pageReference (bg, {{is7170 ? "VOR_KLEAN_ICON_png" : "VOR_7170_ICON_png", badge}});
        const auto wrong = pageReference (bg, {{is7170 ? "VOR_7170_ICON_png" : "VOR_KLEAN_ICON_png", badge}});
        EXPECT_TRUE (showsRatherThan (painted(), reference, wrong, {"channel badge", badge}));

        recorder.clear();
        PeerMouse (page).click (centreOf (page.getChannelButton()));
        // The value turns over, so a click on the 7170 leaves 0 and one on the 777 leaves 1.
        EXPECT_EQ (value ("channelSwitch"), is7170 ? 0.0f : 1.0f);
        EXPECT_TRUE (recorder.oneCompleteGesture (param ("channelSwitch")));
    }
}

// A channel change in the middle of a knob drag used to drop the knob's attachment with its gesture
// still open: the host saw a touch that never ended.
TEST_F (AmpViewTest, ChannelSwitchDuringAKnobDragEndsTheOldGestureAndKeepsTheRestBalanced)
{
    showChannel (false);
    recorder.clear();

    PeerMouse mouse (page);
    // Fixed before the switch, because the knob moves from (136, 336) to (208, 352) while the
    // mouse carries on from its old place.
    const auto start = centreOf (page.getKnob (0));
    mouse.press (start);
    mouse.dragTo (start.translated (0, -30));
    // Makes sure the drag has really begun to write before the channel changes; otherwise the test
    // could pass with no gesture open.
    EXPECT_GT (recorder.writesTo (param ("kleanVol1")), 0);

    // The mouse button is still down here, so the knob is bound to another parameter in
    // mid-gesture.
    showChannel (true);
    mouse.dragTo (start.translated (0, -60));
    mouse.release();

    // "channelSwitch" is named separately because showChannel sets it itself, not through the knob
    // being dragged.
    EXPECT_TRUE (recorder.everyWriteInsideBalancedGestures ({param ("channelSwitch").getParameterIndex()}));
    // The same drag goes on and now writes the new channel's parameter, with no need to press
    // again.
    EXPECT_GT (recorder.writesTo (param ("amp7170Gain")), 0);
    const auto old = recorder.eventsFor (param ("kleanVol1"));
    ASSERT_FALSE (old.empty());
    // An end as the last event also means that nothing was written to the old parameter after its
    // gesture closed.
    EXPECT_EQ (old.back().kind, GestureRecorder::Kind::end);
}

// Repeats the fixture with the AAX wrapper type, under which components carry their parameter's
// index as a property.
class AmpViewUnderAax : public AmpViewTest
{
protected:
    AmpViewUnderAax() : AmpViewTest (juce::AudioProcessor::wrapperType_AAX) {}
};

TEST_F (AmpViewUnderAax, KnobsCarryTheirChannelsParameterForTheAutomationShield)
{
    const auto& mark = zelvox::ui::aaxAutomationParameterProperty();

    for (const bool is7170 : {true, false})
    {
        // The index must be renewed at each rebind; a stale one would name the other channel's
        // parameter.
        showChannel (is7170);
        EXPECT_EQ ((int) page.getKnob (0).getProperties()[mark],
                   param (AmpView::knobParameterId (0, is7170)).getParameterIndex());
        EXPECT_EQ ((int) page.getToggle (0).getProperties()[mark],
                   param (AmpView::toggleParameterId (0, is7170)).getParameterIndex());
    }

    // Checked after the loop, since the channel button keeps the same parameter on both channels.
    EXPECT_EQ ((int) page.getChannelButton().getProperties()[mark], param ("channelSwitch").getParameterIndex());
}
} // namespace
