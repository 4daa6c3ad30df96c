/*
 * Tests the effects rack page: its lamps, knobs, value read-outs and gestures towards the host.
 * Most knobs are bound to one parameter, but the time knob serves delayRackTime or
 * delayRackDivision depending on delayRackSync, and the decay knob shows seconds for a parameter
 * that runs from 0 to 1. Tests that set the sync state directly must call editorRefresh
 * afterwards, since that rebinds the time knob. Input goes through the page's window, and results
 * are read from parameters, the gesture log and pictures compared inside a named area.
 */
#include "UI/Pages/SFXView.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Pages/PageTestHelpers.h"
#include "UI/Support/ProcessorGuiTest.h"

namespace
{
using namespace vortane::uitest;
using vortane::uitest::pages::pageReference;

constexpr auto background = "VOR_RACK_BG_png";
// Button rectangles in page coordinates. The sync and modulation lamps are drawn wider than their
// buttons, so coverOf turns those two into the drawn area; the other pictures fill the rectangle
// given here.
const juce::Rectangle<int> syncArea{208, 96, 64, 80}, modulationArea{448, 96, 64, 80}, stereoArea{600, 96, 64, 80},
    delayOnArea{848, 96, 64, 80}, reverbOnArea{848, 256, 64, 80}, prePostArea{696, 408, 80, 80},
    chorusOnArea{848, 408, 64, 80};

/** Where a 160 x 160 lamp picture lands around its 64 x 80 button: 80 x 80, centred. */
juce::Rectangle<int> coverOf (juce::Rectangle<int> button)
{
    // For the sync button {208, 96, 64, 80} the centre is (240, 136), which gives {200, 96, 80,
    // 80}: the picture extends 8 pixels past the button on the left and on the right.
    return button.withSizeKeepingCentre (80, 80);
}

class SFXViewTest : public pages::PageTest<SFXView>
{
protected:
    explicit SFXViewTest (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined) :
        PageTest (wrapper)
    {
        // The refresh comes before showPage, which clears the gesture log, so nothing the refresh
        // may write is counted in a test.
        editorRefresh();
        showPage();
    }

    /** What the editor does after building the page and on its refresh. */
    void editorRefresh()
    {
        page->bindDelayTimeKnob();
        page->updateStereoModeSwitch();
        page->resized();
    }

    /** The text a read-out shows once its knob is pressed. */
    juce::String readOut (SFXView::Knob k)
    {
        PeerMouse mouse (*page);
        mouse.press (centreOf (page->getKnob (k)));
        // The text is taken while the button is still down, and no drag comes between press and
        // release.
        const auto text = page->getReadOut (k).getText();
        mouse.release();
        return text;
    }

    InteractiveSlider& timeKnob() { return page->getKnob (SFXView::delayTime); }
    InteractiveSlider& decayKnob() { return page->getKnob (SFXView::reverbDecay); }
};

TEST_F (SFXViewTest, AtTheDefaultsOnlyTheModulationAndPostLampsShow)
{
    const auto image = paintComponent (*page);
    const auto bg = pageReference (background);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> button;
        const char* shown;    // null: the background alone
        const char* notShown; // the picture of the other state
        juce::Rectangle<int> drawnAt;
    };

    // The background picture itself stands for one state of each control. For the stereo switch
    // that is stereo, its default, so the overlay shows the opposite state; for the pre/post lamp
    // the default is the overlay and the bare background is the other state.
    const Case cases[] = {
        {"delay on", delayOnArea, nullptr, "VOR_RACK_DLY_SWITCH_ON_png", delayOnArea},
        {"reverb on", reverbOnArea, nullptr, "VOR_RACK_REV_SWITCH_ON_png", reverbOnArea},
        {"chorus on", chorusOnArea, nullptr, "VOR_RACK_CHO_SWITCH_ON_png", chorusOnArea},
        {"sync", syncArea, nullptr, "VOR_RACK_DLY_LED_SYNC_ON_png", coverOf (syncArea)},
        {"stereo", stereoArea, nullptr, "VOR_RACK_DLY_SWITCH_MS_png", stereoArea},
        {"modulation", modulationArea, "VOR_RACK_DLY__CHO_png", "VOR_RACK_DLY__VIB_png", coverOf (modulationArea)},
        {"pre/post", prePostArea, "VOR_RACK_CHO_LED_ON_png", nullptr, prePostArea},
    };

    for (const auto& c : cases)
    {
        const auto expected = c.shown != nullptr ? pageReference (background, {{c.shown, c.drawnAt}}) : bg;
        const auto other = c.notShown != nullptr ? pageReference (background, {{c.notShown, c.drawnAt}}) : bg;
        // The comparison covers the button's rectangle, although the sync and modulation overlays
        // are drawn 80 pixels wide around it.
        EXPECT_TRUE (showsRatherThan (image, expected, other, {c.name, c.button}));
    }
}

TEST_F (SFXViewTest, EveryAttachedKnobAndEveryButtonDrivesItsParameter)
{
    // The time and decay knobs are absent because they write through their own callbacks: one
    // changes its parameter with the sync state, the other has a different range from its
    // parameter. The tests further down cover them.
    const std::pair<SFXView::Knob, const char*> knobs[] = {
        {SFXView::delayFeedback, "delayRackFeedback"},
        {SFXView::delayDepth, "delayRackModDepth"},
        {SFXView::delayMix, "delayRackMix"},
        {SFXView::delayLevel, "delayRackLevel"},
        {SFXView::reverbPredelay, "reverbRackPredelay"},
        {SFXView::reverbHighPass, "reverbRackHpf"},
        {SFXView::reverbLowPass, "reverbRackLpf"},
        {SFXView::reverbMix, "reverbRackMix"},
        {SFXView::reverbShimmer, "reverbRackShimmer"},
        {SFXView::chorusRate, "chorusRackRate"},
        {SFXView::chorusDepth, "chorusRackDepth"},
        {SFXView::chorusMix, "chorusRackMix"},
    };

    for (const auto& [k, id] : knobs)
    {
        EXPECT_TRUE (page->getKnob (k).getTooltip().isEmpty()) << id;
        pages::expectKnobBound (*page, page->getKnob (k), param (id), recorder, id);
    }

    // The component that takes the press and the toggle that holds the state are different objects
    // here, so both are passed on.
    auto button = [this] (juce::Component& c, juce::Button& toggle, const char* id)
    { pages::expectButtonBound (*page, c, toggle, param (id), recorder, id); };

    button (page->getDelayOnSwitch(), page->getDelayOnSwitch().toggle, "delayRackOn");
    button (page->getStereoSwitch(), page->getStereoSwitch().toggle, "delayRackStereoMode");
    button (page->getModulationButton(), page->getModulationButton().toggle, "delayRackModMode");
    button (page->getReverbOnSwitch(), page->getReverbOnSwitch().toggle, "reverbRackOn");
    button (page->getChorusOnSwitch(), page->getChorusOnSwitch().toggle, "chorusRackOn");
    button (page->getPrePostLed(), page->getPrePostLed().toggle, "chorusRackPrePost");
    button (page->getSyncLed(), page->getSyncLed().toggle, "delayRackSync");
}

TEST_F (SFXViewTest, SyncTurnsTheTimeKnobIntoFourteenDivisionsAndBack)
{
    const float pi = juce::MathConstants<float>::pi;
    set ("delayRackSync", 1.0f);
    editorRefresh();

    // Fourteen divisions are the whole numbers 0 to 13 with a step of 1. Index 5 is the default
    // and reads as 1/4.
    EXPECT_EQ (timeKnob().getMinimum(), 0.0);
    EXPECT_EQ (timeKnob().getMaximum(), 13.0);
    EXPECT_EQ (timeKnob().getInterval(), 1.0);
    EXPECT_EQ (timeKnob().getValue(), 5.0);
    EXPECT_EQ (readOut (SFXView::delayTime), "1/4");
    // The travel runs from -135 to +135 degrees, a sweep of 270 degrees that stops at both ends.
    EXPECT_FLOAT_EQ (timeKnob().getRotaryParameters().startAngleRadians, -0.75f * pi);
    EXPECT_FLOAT_EQ (timeKnob().getRotaryParameters().endAngleRadians, 0.75f * pi);
    EXPECT_TRUE (timeKnob().getRotaryParameters().stopAtEnd);

    recorder.clear();
    PeerMouse mouse (*page);
    mouse.press (centreOf (timeKnob()));
    mouse.dragTo (centreOf (timeKnob()).translated (0, -120));
    mouse.release();
    EXPECT_GT (value ("delayRackDivision"), 5.0f);
    EXPECT_TRUE (recorder.oneCompleteGesture (param ("delayRackDivision")));
    EXPECT_EQ (recorder.writtenIndices(), std::set<int> ({param ("delayRackDivision").getParameterIndex()}));

    set ("delayRackSync", 0.0f);
    editorRefresh();
    EXPECT_EQ (timeKnob().getMinimum(), 20.0);
    EXPECT_EQ (timeKnob().getMaximum(), 2000.0);
    // The free range is skewed: half the travel gives 500 ms, while a linear range from 20 to 2000
    // would give 1010.
    EXPECT_NEAR (timeKnob().proportionOfLengthToValue (0.5), 500.0, 1.0);
    // The earlier drag changed the division alone, so the free time is still at its default of 250
    // ms when the knob returns to it.
    EXPECT_EQ (timeKnob().getValue(), 250.0);
    EXPECT_EQ (readOut (SFXView::delayTime), "250ms");
}

TEST_F (SFXViewTest, AltClickWithoutADragSendsOneCompleteGestureToTheDefault)
{
    struct Case
    {
        bool synced;
        const char* id;
        float start, expected;
    };

    // Each start value differs from the default, so the reset has to write something: 9 goes to 5
    // for the division and 800 to 250 for the free time.
    const Case cases[] = {{true, "delayRackDivision", 9.0f, 5.0f}, {false, "delayRackTime", 800.0f, 250.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        set ("delayRackSync", c.synced ? 1.0f : 0.0f);
        set (c.id, c.start);
        editorRefresh();
        recorder.clear();

        PeerMouse (*page).click (centreOf (timeKnob()),
                                 juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

        EXPECT_EQ (value (c.id), c.expected);
        EXPECT_EQ (timeKnob().getValue(), c.expected);
        EXPECT_TRUE (recorder.oneCompleteGesture (param (c.id)));
        EXPECT_EQ (recorder.writtenIndices().size(), 1u);
    }

    // An Alt+drag is an ordinary drag.
    const float before = value ("delayRackTime");
    // The loop ended on the unsynced case, so the knob is bound to delayRackTime and this drag
    // starts at the default of 250. If Alt still caused a reset after a drag, the value would end
    // at 250 and both checks below would fail.
    PeerMouse mouse (*page);
    mouse.press (centreOf (timeKnob()), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    mouse.dragTo (centreOf (timeKnob()).translated (0, -80));
    mouse.release();
    EXPECT_NE (value ("delayRackTime"), before);
    EXPECT_NE (value ("delayRackTime"), 250.0f);
}

TEST_F (SFXViewTest, DecayMappingBothWays)
{
    const struct
    {
        // The range runs from 0.1 to 10 seconds with 5 seconds at the centre. A quarter of the
        // travel gives 0.1 + 9.9 * 0.25^(1 / 0.98556), about 2.525 seconds, which lies within the
        // tolerance of 2.53; a linear range would give 2.575.
        float normalised, seconds;
    } cases[] = {{0.5f, 5.0f}, {0.0f, 0.1f}, {1.0f, 10.0f}, {0.25f, 2.53f}};

    for (const auto& c : cases)
    {
        EXPECT_NEAR (decayNormalisedToSeconds (c.normalised), c.seconds, 0.01f) << c.normalised;
        EXPECT_NEAR (decaySecondsToNormalised (c.seconds), c.normalised, 0.002f) << c.seconds;
    }

    // Input outside the range is clamped in both directions: 50 seconds gives 1, -1 second gives
    // 0, and a normalised 2 gives 10 seconds.
    EXPECT_EQ (decaySecondsToNormalised (50.0f), 1.0f);
    EXPECT_EQ (decaySecondsToNormalised (-1.0f), 0.0f);
    EXPECT_EQ (decayNormalisedToSeconds (2.0f), 10.0f);
    // The skew follows from the centre: ln 0.5 / ln ((5 - 0.1) / (10 - 0.1)) is about 0.98556.
    EXPECT_NEAR (decayKnobRange().skew, 0.98556f, 1.0e-4f);

    // The knob: 5 s at the centre of the travel; it follows the parameter from elsewhere.
    EXPECT_NEAR (decayKnob().valueToProportionOfLength (5.0), 0.5, 1.0e-6);
    EXPECT_NEAR (decayKnob().getValue(), 5.0, 0.01);
    automateFromHost (param ("reverbRackDecay"), 0.25f);
    EXPECT_NEAR (decayKnob().getValue(), 2.53, 0.01);
    EXPECT_EQ (readOut (SFXView::reverbDecay), "2.53s");
    // The slider's own text has a space before the unit, while the read-out shows the same kind of
    // value without one.
    EXPECT_EQ (decayKnob().getTextFromValue (5.0), "5.00 s");

    // A drag to 2.53 s sends about 0.25 inside one gesture.
    set ("reverbRackDecay", 0.5f);
    recorder.clear();
    PeerMouse mouse (*page);
    mouse.press (centreOf (decayKnob()));
    // The value is set between press and release in place of a mouse movement, which allows an
    // exact target. The synchronous notification makes the write happen before the release, inside
    // the gesture that the press opened.
    decayKnob().setValue (2.53, juce::sendNotificationSync);
    mouse.release();
    EXPECT_NEAR (value ("reverbRackDecay"), 0.25f, 0.006f);
    EXPECT_TRUE (recorder.oneCompleteGesture (param ("reverbRackDecay")));
}

TEST_F (SFXViewTest, DecayResetsToItsDefaultAsOneGesture)
{
    for (const bool doubleClick : {false, true})
    {
        set ("reverbRackDecay", 0.8f);
        recorder.clear();
        PeerMouse mouse (*page);

        if (doubleClick)
            mouse.doubleClick (centreOf (decayKnob()));
        else
            mouse.click (centreOf (decayKnob()),
                         juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

        // The parameter must be back at exactly 0.5, while the knob may be off by 0.005 seconds,
        // since its value comes from the skewed conversion.
        EXPECT_EQ (value ("reverbRackDecay"), 0.5f) << doubleClick;
        EXPECT_NEAR (decayKnob().getValue(), 5.0, 0.005);
        EXPECT_TRUE (recorder.oneCompleteGesture (param ("reverbRackDecay"))) << doubleClick;
    }
}

// The time and decay knobs write through their own callbacks; changes that come without a drag (the
// wheel, keys, accessibility) used to reach the host outside any gesture.
TEST_F (SFXViewTest, TimeAndDecayWritesWithoutADragComeInsideGestures)
{
    struct Case
    {
        const char* name;
        bool synced;
        SFXView::Knob knob;
        const char* id;
    };

    const Case cases[] = {{"time, free", false, SFXView::delayTime, "delayRackTime"},
                          {"time, synced", true, SFXView::delayTime, "delayRackDivision"},
                          {"decay", false, SFXView::reverbDecay, "reverbRackDecay"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set ("delayRackSync", c.synced ? 1.0f : 0.0f);
        // Rebinds the time knob to the parameter that belongs to this sync state, before the knob
        // is used and the log is cleared.
        editorRefresh();
        auto& knob = page->getKnob (c.knob);

        recorder.clear();
        PeerMouse (*page).wheel (centreOf (knob), 0.5f);
        // The wheel may lead to more than one gesture, so the checks ask for at least one write
        // and for balanced gestures around all of them.
        EXPECT_GT (recorder.writesTo (param (c.id)), 0) << "the wheel";
        EXPECT_TRUE (recorder.everyWriteInsideBalancedGestures());

        recorder.clear();
        // No mouse press surrounds this change, so the knob's callback has to open and close the
        // gesture itself. In the synced case 0.2 of the travel is 2.6, which the step of 1 rounds
        // to division 3.
        knob.setValue (knob.proportionOfLengthToValue (0.2), juce::sendNotificationSync); // keys, accessibility
        EXPECT_TRUE (recorder.oneCompleteGesture (param (c.id)));
        EXPECT_EQ (recorder.writtenIndices().size(), 1u);
    }
}

TEST_F (SFXViewTest, StereoSwitchIsOffAndDeafOnAMonoLayout)
{
    const auto image = [this] { return paintComponent (*page); };
    const auto mono = pageReference (background, {{"VOR_RACK_DLY_SWITCH_MS_png", stereoArea}});
    const auto stereo = pageReference (background);
    const NamedArea area{"stereo switch", stereoArea};

    ASSERT_TRUE (setChannelLayout (proc(), 1, 1));
    // The layout change is followed by the same two calls that editorRefresh makes, because the
    // switch takes its enabled state and picture from them.
    page->updateStereoModeSwitch();
    page->resized();
    EXPECT_FALSE (page->getStereoSwitch().isEnabled());
    EXPECT_TRUE (showsRatherThan (image(), mono, stereo, area));

    recorder.clear();
    PeerMouse (*page).click (centreOf (page->getStereoSwitch()));
    dispatchFor (0);
    EXPECT_TRUE (recorder.events().empty());
    // The switch shows the mono picture while the parameter still holds 1, so the display and the
    // stored choice differ on this layout. That is why going back to two channels below brings the
    // stereo picture back without another write.
    EXPECT_EQ (value ("delayRackStereoMode"), 1.0f);

    ASSERT_TRUE (setChannelLayout (proc(), 2, 2));
    page->updateStereoModeSwitch();
    page->resized();
    EXPECT_TRUE (page->getStereoSwitch().isEnabled());
    EXPECT_TRUE (showsRatherThan (image(), stereo, mono, area));
    pages::expectButtonBound (*page, page->getStereoSwitch(), page->getStereoSwitch().toggle,
                              param ("delayRackStereoMode"), recorder, "stereo on 2 in 2 out");
}

TEST_F (SFXViewTest, ReadOutsShowTheParametersInTheirUnits)
{
    struct Case
    {
        SFXView::Knob knob;
        const char* id;
        float plain; // NAN: the default
        const char* text;
    };

    // The NaN marks default rows for the reader; the loop itself decides by the null id and never
    // reads plain in those rows.
    const float atDefault = std::numeric_limits<float>::quiet_NaN();
    // Order matters because nothing is reset between rows: a default row has to come before the
    // row that changes the same parameter. Values are plain ones, so a feedback of 1.5 reads as
    // 150%, and the decay rows use the 0 to 1 scale of that parameter.
    const Case cases[] = {
        {SFXView::delayTime, nullptr, atDefault, "250ms"},
        {SFXView::delayFeedback, nullptr, atDefault, "50%"},
        {SFXView::delayFeedback, "delayRackFeedback", 1.5f, "150%"},
        {SFXView::delayDepth, nullptr, atDefault, "50%"},
        {SFXView::delayMix, nullptr, atDefault, "25%"},
        {SFXView::delayLevel, nullptr, atDefault, "0.0dB"},
        {SFXView::delayLevel, "delayRackLevel", -12.0f, "-12.0dB"},
        {SFXView::reverbPredelay, nullptr, atDefault, "22ms"},
        {SFXView::reverbDecay, nullptr, atDefault, "5.00s"},
        {SFXView::reverbDecay, "reverbRackDecay", 0.0f, "0.10s"},
        {SFXView::reverbDecay, "reverbRackDecay", 1.0f, "10.00s"},
        {SFXView::reverbHighPass, nullptr, atDefault, "100hz"},
        {SFXView::reverbLowPass, nullptr, atDefault, "6000hz"},
        {SFXView::reverbMix, nullptr, atDefault, "25%"},
        {SFXView::reverbShimmer, nullptr, atDefault, "0%"},
        {SFXView::chorusRate, nullptr, atDefault, "0.15hz"},
        {SFXView::chorusRate, "chorusRackRate", param ("chorusRackRate").convertFrom0to1 (0.5f), "0.50hz"},
        {SFXView::chorusDepth, nullptr, atDefault, "25%"},
        {SFXView::chorusMix, nullptr, atDefault, "50%"},
    };

    for (const auto& c : cases)
    {
        if (c.id != nullptr)
            set (c.id, c.plain);

        EXPECT_EQ (readOut (c.knob), c.text) << c.text;
    }
}

TEST_F (SFXViewTest, ReadOutFadesInHoldsAndFadesOut)
{
    auto& readOut = page->getReadOut (SFXView::delayMix);
    EXPECT_FALSE (readOut.isVisible());
    EXPECT_EQ (readOut.getBounds(), page->getKnob (SFXView::delayMix).getBounds());

    PeerMouse mouse (*page);
    mouse.press (centreOf (page->getKnob (SFXView::delayMix)));
    EXPECT_TRUE (readOut.isVisible());
    // Time comes from the test clock and moves on when advanced, and a tick passes the new time to
    // the overlays. After 60 ms the fade-in has to be complete.
    ui.advance (60);
    page->tickValueOverlays ((int) ui.nowMs);
    EXPECT_EQ (readOut.getAlpha(), 1.0f);

    mouse.release();
    // Together these steps fix the timing: the hold lasts beyond 2400 ms after the release but has
    // ended by 2600, and the fade is over within 300 ms of the tick that starts it. That tick is
    // needed, since a single jump to the end would not begin the fade at 2600.
    ui.advance (2400);
    page->tickValueOverlays ((int) ui.nowMs);
    EXPECT_TRUE (readOut.isVisible()) << "still holding";
    ui.advance (200);
    page->tickValueOverlays ((int) ui.nowMs); // the fade starts
    ui.advance (300);
    page->tickValueOverlays ((int) ui.nowMs);
    EXPECT_FALSE (readOut.isVisible());
}

TEST_F (SFXViewTest, SyncLedPressRebindsTheTimeKnobAtOnce)
{
    PeerMouse (*page).click (centreOf (page->getSyncLed()));
    dispatchFor (0);
    EXPECT_EQ (value ("delayRackSync"), 1.0f);
    // No editorRefresh is called here, so a maximum of 13 shows that the press on the LED makes
    // the page rebind the knob itself.
    EXPECT_EQ (timeKnob().getMaximum(), 13.0);
}

TEST_F (SFXViewTest, HoldingTheTimeKnobKeepsItsRangeUntilTheNextChangeAfterTheRelease)
{
    PeerMouse mouse (*page);
    mouse.press (centreOf (timeKnob()));
    automateFromHost (param ("delayRackSync"), 1.0f);
    // With the button down the call must leave the range alone, although sync is already on. The
    // same call after the release then switches the knob to the divisions.
    page->bindDelayTimeKnob();
    EXPECT_EQ (timeKnob().getMaximum(), 2000.0);

    mouse.release();
    page->bindDelayTimeKnob();
    EXPECT_EQ (timeKnob().getMaximum(), 13.0);
    // The sync parameter is passed as an exception, because the host automation writes it while no
    // gesture of the page belongs to it.
    EXPECT_TRUE (recorder.everyWriteInsideBalancedGestures ({param ("delayRackSync").getParameterIndex()}));
}

// The drag's gesture used to end on whichever parameter the sync state named at the release.
TEST_F (SFXViewTest, ASyncChangeDuringATimeDragKeepsTheDragOnItsParameter)
{
    PeerMouse mouse (*page);
    const auto start = centreOf (timeKnob());
    mouse.press (start);
    mouse.dragTo (start.translated (0, -40));
    automateFromHost (param ("delayRackSync"), 1.0f);
    // The rebind is requested between the two halves of the drag. The second half and the release
    // must still go to delayRackTime, so the log shows one gesture there and no write to the
    // division.
    page->bindDelayTimeKnob();
    mouse.dragTo (start.translated (0, -80));
    mouse.release();

    EXPECT_TRUE (recorder.oneCompleteGesture (param ("delayRackTime")));
    EXPECT_EQ (recorder.writesTo (param ("delayRackDivision")), 0);
    EXPECT_TRUE (recorder.everyWriteInsideBalancedGestures ({param ("delayRackSync").getParameterIndex()}));
}

TEST_F (SFXViewTest, HostAutomationOfTheReverbSwitchShowsItsPictureByItself)
{
    const auto on = pageReference (background, {{"VOR_RACK_REV_SWITCH_ON_png", reverbOnArea}});
    const auto off = pageReference (background);
    const NamedArea area{"reverb on", reverbOnArea};

    // Neither a refresh nor a rebind follows the automation, so the switch has to pick up the new
    // state on its own.
    automateFromHost (param ("reverbRackOn"), 1.0f);
    EXPECT_TRUE (showsRatherThan (paintComponent (*page), on, off, area));
    automateFromHost (param ("reverbRackOn"), 0.0f);
    EXPECT_TRUE (showsRatherThan (paintComponent (*page), off, on, area));
}
class SFXViewUnderAax : public SFXViewTest
{
protected:
    SFXViewUnderAax() : SFXViewTest (juce::AudioProcessor::wrapperType_AAX) {}

    // Reads the parameter index stored as a property on the component. JUCE returns an empty value
    // for a property that is not set, and the cast turns that into 0.
    int markOf (juce::Component& c) { return (int) c.getProperties()[zelvox::ui::aaxAutomationParameterProperty()]; }
};

TEST_F (SFXViewUnderAax, TheAutomationShieldFindsEachControlsParameter)
{
    EXPECT_EQ (markOf (timeKnob()), param ("delayRackTime").getParameterIndex());
    set ("delayRackSync", 1.0f);
    editorRefresh();
    // The time knob's mark has to move with its binding, so after the refresh it names the
    // division instead of the free time.
    EXPECT_EQ (markOf (timeKnob()), param ("delayRackDivision").getParameterIndex());
    EXPECT_EQ (markOf (decayKnob()), param ("reverbRackDecay").getParameterIndex());

    // The mark is expected on the outer component of each button, not on the toggle inside it.
    const std::pair<juce::Component*, const char*> buttons[] = {
        {&page->getDelayOnSwitch(), "delayRackOn"},   {&page->getStereoSwitch(), "delayRackStereoMode"},
        {&page->getSyncLed(), "delayRackSync"},       {&page->getModulationButton(), "delayRackModMode"},
        {&page->getReverbOnSwitch(), "reverbRackOn"}, {&page->getPrePostLed(), "chorusRackPrePost"},
        {&page->getChorusOnSwitch(), "chorusRackOn"},
    };

    for (const auto& [button, id] : buttons)
        EXPECT_EQ (markOf (*button), param (id).getParameterIndex()) << id;
}
} // namespace
