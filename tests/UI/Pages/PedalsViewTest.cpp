/*
 * Tests the pedal page through its window: mouse input goes in at page coordinates, and the
 * results are read from the parameters, the gesture log and painted pictures. Two tables tie
 * control indices to parameter IDs, image names and rectangles, and the loops walk the page by
 * those indices. A picture check names the expected reference first, then the one it must not
 * resemble, then the area to look at. The fixture runs with an undefined wrapper type by default;
 * a subclass selects AAX, where LEDs and the mode switch also report parameter indices.
 */
#include "UI/Pages/PedalsView.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Pages/PageTestHelpers.h"
#include "UI/Support/ProcessorGuiTest.h"

namespace
{
using namespace vortane::uitest;
using vortane::uitest::pages::pageReference;

struct Pedal
{
    const char* power;
    const char* led;
    const char* pressed;
    juce::Rectangle<int> ledArea, pressedArea;
};

// Rows follow the page's pedal index, because the loops use the same number for the row, the
// footswitch and the LED. A row left out would have null names. In the third row the LED (y 256 to
// 336) and the pushed footswitch (y 320 to 368) share 16 rows, so a lit LED can reach into the
// footswitch area.
const Pedal pedals[PedalsView::numPedals] = {
    {"dynaCompMode", "VOR_PEDALS_CMP_LED_png", "VOR_PEDALS_CMP_TOGGLE_png", {88, 400, 56, 64}, {144, 240, 48, 48}},
    {"tsDriveMode", "VOR_PEDALS_OD_LED_png", "VOR_PEDALS_OD_TOGGLE_png", {464, 152, 64, 64}, {480, 384, 48, 48}},
    {"vorOn", "VOR_PEDALS_S_LED_png", "VOR_PEDALS_S_TOGGLE_png", {784, 256, 80, 80}, {800, 320, 48, 48}},
};

const juce::Rectangle<int> modeSwitchArea{472, 304, 48, 48};
constexpr auto background = "VOR_PEDALS_BG_png";

class PedalsViewTest : public pages::PageTest<PedalsView>
{
protected:
    explicit PedalsViewTest (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined) :
        PageTest (wrapper)
    {
        // Showing the page here gives each test a page on the display and an empty gesture log
        // from its first line.
        showPage();
    }
};

TEST_F (PedalsViewTest, EveryKnobAndFootswitchDrivesItsParameter)
{
    struct Knob
    {
        const char* id;
        int x, y;
    };

    // Listed by knob index, with the top left corner of each 81 x 81 knob. The array size comes
    // from the page, so too many rows would not compile.
    const Knob knobs[PedalsView::numKnobs] = {
        {"compPedalCompression", 80, 128}, {"compPedalOutput", 176, 128},    {"overdrivePedalDrive", 400, 80},
        {"overdrivePedalVolume", 512, 80}, {"overdrivePedalTone", 400, 192}, {"overdrivePedalBite", 512, 192},
        {"vorDriveDb", 720, 80},           {"vorAmount", 848, 80},           {"vorFreq", 784, 160},
    };

    for (int k = 0; k < PedalsView::numKnobs; ++k)
    {
        EXPECT_EQ (page->getKnob (k).getBounds(), juce::Rectangle<int> (knobs[k].x, knobs[k].y, 81, 81)) << knobs[k].id;
        EXPECT_TRUE (page->getKnob (k).getTooltip().isEmpty());
        pages::expectKnobBound (*page, page->getKnob (k), param (knobs[k].id), recorder, knobs[k].id);
    }

    // The footswitch is passed twice because it takes the press and also carries the toggle state
    // itself.
    for (int p = 0; p < PedalsView::numPedals; ++p)
        pages::expectButtonBound (*page, page->getFootswitch (p), page->getFootswitch (p), param (pedals[p].power),
                                  recorder, pedals[p].power);

    // Fixed rectangles: a new size of the page moves nothing.
    page->setBounds (0, 0, 700, 400);
    EXPECT_EQ (page->getKnob (0).getBounds(), juce::Rectangle<int> (80, 128, 81, 81));
    EXPECT_EQ (page->getLed (2).getBounds(), pedals[2].ledArea);
}

TEST_F (PedalsViewTest, HoldingAFootswitchShowsItPushedInAndTheReleaseFlipsThePedalAndItsLed)
{
    for (int p = 0; p < PedalsView::numPedals; ++p)
    {
        // Pedals handled earlier stay switched on while the loop goes on. Their LEDs are missing
        // from these references, which hold at most one overlay, and that does no harm because
        // each check looks at the current pedal's own rectangles.
        SCOPED_TRACE (pedals[p].power);
        const NamedArea pushed{pedals[p].pressed, pedals[p].pressedArea}, led{pedals[p].led, pedals[p].ledArea};
        const auto idle = pageReference (background);
        const auto held = pageReference (background, {{pedals[p].pressed, pedals[p].pressedArea}});
        const auto lit = pageReference (background, {{pedals[p].led, pedals[p].ledArea}});

        EXPECT_TRUE (showsRatherThan (paintComponent (*page), idle, held, pushed));

        PeerMouse mouse (*page);
        mouse.press (centreOf (page->getFootswitch (p)));
        EXPECT_TRUE (showsRatherThan (paintComponent (*page), held, idle, pushed));
        EXPECT_EQ (value (pedals[p].power), 0.0f) << "the press alone changes nothing";

        mouse.release();
        dispatchFor (0);
        const auto after = paintComponent (*page);
        EXPECT_TRUE (showsRatherThan (after, idle, held, pushed));
        EXPECT_EQ (value (pedals[p].power), 1.0f);
        EXPECT_TRUE (showsRatherThan (after, lit, idle, led));
    }
}

TEST_F (PedalsViewTest, AClickOnALitLedTurnsItsPedalOff)
{
    for (int p = 0; p < PedalsView::numPedals; ++p)
    {
        set (pedals[p].power, 1.0f);
        // Clearing after the parameter has been set keeps the preparation out of the log, so the
        // gesture found below belongs to the click on the LED.
        recorder.clear();
        PeerMouse (*page).click (centreOf (page->getLed (p)));
        dispatchFor (0);

        EXPECT_EQ (value (pedals[p].power), 0.0f) << pedals[p].power;
        EXPECT_TRUE (recorder.oneCompleteGesture (param (pedals[p].power)));
        EXPECT_TRUE (showsRatherThan (paintComponent (*page), pageReference (background),
                                      pageReference (background, {{pedals[p].led, pedals[p].ledArea}}),
                                      {"dark LED", pedals[p].ledArea}));
    }
}

TEST_F (PedalsViewTest, HostAutomationLightsAndDarkensTheShiLed)
{
    const NamedArea led{"SHI LED", pedals[2].ledArea};

    const auto lit = pageReference (background, {{pedals[2].led, pedals[2].ledArea}});
    const auto dark = pageReference (background);

    // Switching on comes first, so the dark picture afterwards has to be the result of a change
    // and not of the default state.
    automateFromHost (param ("vorOn"), 1.0f);
    EXPECT_TRUE (showsRatherThan (paintComponent (*page), lit, dark, led));

    automateFromHost (param ("vorOn"), 0.0f);
    EXPECT_TRUE (showsRatherThan (paintComponent (*page), dark, lit, led));
}

TEST_F (PedalsViewTest, AnyMouseButtonFlipsTheModeSwitchAndItsPictureFollows)
{
    const NamedArea lever{"mode switch", modeSwitchArea};
    const auto modern = pageReference (background, {{"VOR_PEDALS_OD_SWITCH_png", modeSwitchArea}});
    const auto vintage = pageReference (background);

    for (const auto button : {juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier,
                              juce::ModifierKeys::middleButtonModifier})
    {
        // The state is read on each pass because every click starts from what the last one left.
        // With three buttons the switch therefore goes one way, back, and the first way again, so
        // both directions are covered. The modern state draws an overlay, while vintage shows the
        // bare background.
        const bool wasVintage = value ("overdrivePedalVintageMode") > 0.5f;
        EXPECT_TRUE (showsRatherThan (paintComponent (*page), wasVintage ? vintage : modern,
                                      wasVintage ? modern : vintage, lever));

        recorder.clear();
        PeerMouse (*page).click (centreOf (page->getModeSwitch()), button);
        EXPECT_EQ (value ("overdrivePedalVintageMode") > 0.5f, !wasVintage) << button;
        EXPECT_TRUE (recorder.oneCompleteGesture (param ("overdrivePedalVintageMode")));
        EXPECT_TRUE (showsRatherThan (paintComponent (*page), wasVintage ? modern : vintage,
                                      wasVintage ? vintage : modern, lever));
    }
}

TEST_F (PedalsViewTest, KnobFacesTurnWithTheValue)
{
    auto& knob = page->getKnob (0);
    const NamedArea area{"ZODI knob", knob.getBounds()};
    // These are plain values from the parameter's own scale, 0 to 10, not normalised ones.
    set ("compPedalCompression", 0.0f);
    const auto atMinimum = paintComponent (*page);
    set ("compPedalCompression", 10.0f);
    const auto atMaximum = paintComponent (*page);

    EXPECT_TRUE (differsFrom (atMinimum, atMaximum, area, 1.0f));
    // Knob 0 starts at x 80, y 128, so this 60 x 60 corner is clear of it and must match the plain
    // background.
    EXPECT_TRUE (looksLike (atMinimum, pageReference (background), {"outside the knobs", {0, 0, 60, 60}}));
}

class PedalsViewUnderAax : public PedalsViewTest
{
protected:
    PedalsViewUnderAax() : PedalsViewTest (juce::AudioProcessor::wrapperType_AAX) {}
};

TEST_F (PedalsViewUnderAax, LedsAnswerTheirFootswitchsParameterUnlessDisabled)
{
    for (int p = 0; p < PedalsView::numPedals; ++p)
    {
        auto& led = page->getLed (p);
        const int index = param (pedals[p].power).getParameterIndex();
        EXPECT_EQ (led.getParameterIndexAt ({0, 0}), index) << pedals[p].power;
        // The point lies far outside the LED, yet the index is the same, so the answer does not
        // depend on the position.
        EXPECT_EQ (led.getParameterIndexAt ({1000, -5}), index) << "the whole LED answers";

        // The LED itself stays enabled here; its answer follows the footswitch's state. Enabling
        // the footswitch again restores the page for the checks after the loop.
        page->getFootswitch (p).setEnabled (false);
        EXPECT_EQ (led.getParameterIndexAt ({0, 0}), -1);
        page->getFootswitch (p).setEnabled (true);
    }

    page->setEnabled (false);
    EXPECT_EQ (page->getLed (0).getParameterIndexAt ({0, 0}), -1) << "disabled through a parent";
    page->setEnabled (true);

    // The mode switch carries its index as a component property, where the LEDs are asked through
    // a call with a position.
    EXPECT_EQ ((int) page->getModeSwitch().getProperties()[zelvox::ui::aaxAutomationParameterProperty()],
               param ("overdrivePedalVintageMode").getParameterIndex());
}

TEST_F (PedalsViewTest, OutsideAaxTheLedsAnswerNothing)
{
    EXPECT_EQ (page->getLed (0).getParameterIndexAt ({0, 0}), -1);
}
} // namespace
