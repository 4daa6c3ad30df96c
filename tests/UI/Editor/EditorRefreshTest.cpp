/*
 * Drives the editor's periodic work by hand and reads the result from the call logs of its pages
 * and preset bar. A change to a listened parameter only sets bits in a mask; the next poll turns
 * those bits into page calls and repaints. Further tests step the tick to check how the meters
 * rise, hold and fall, which jobs run once or on one page, and when the timer slows down and
 * wakes. Logs and counters add up within a test, so they are cleared after the setup and before
 * the step being measured.
 */
#include "UI/Support/EditorFixture.h"

#include "Presets/PresetProvider.h"

#include <thread>

using namespace vortane::uitest;

namespace
{
using Editor = VortaneAudioProcessorEditor;

/** Flips a switch (or moves a choice or a number) to a value other than its current one. */
void change (EditorTest& t, juce::RangedAudioParameter& p)
{
    // The value is normalised to 0..1 and moves to the far end: 0.5 goes to 0, 0.49 goes to 1. A
    // call therefore can't leave the parameter where it was, whatever state an earlier row left it
    // in.
    const auto v = p.getValue();
    p.setValueNotifyingHost (v >= 0.5f ? 0.0f : 1.0f);
    juce::ignoreUnused (t);
}

struct RefreshCase
{
    const char* parameterID;
    juce::uint32 bits;
    const char* expectedCall; // in the stand-in's log; empty when only repaints are expected
    const char* page;         // which stand-in logs it
};

// An empty page asks for silence from all four logs. A page without a call, as for
// chorusRackPrePost, exempts that page's log from the silence check and leaves the proof to the
// repaint counts. The bits also choose which of those repaint checks a row gets.
const RefreshCase refreshCases[] = {
    {"channelSwitch", Editor::ampChannelBit, "bindChannelControls", "amp"},
    {"kleanPowerAmp6L6", Editor::powerAmpLabelBit, "updatePowerAmpLabel", "amp"},
    {"amp7170PowerAmp6L6", Editor::powerAmpLabelBit, "updatePowerAmpLabel", "amp"},
    {"chorusRackPrePost", Editor::chorusPrePostBit, "", "sfx"},
    {"tabBypassPedals", Editor::tabBypassBit, "", ""},
    {"tabBypassAmp", Editor::tabBypassBit | Editor::ampBypassRepaintBit, "", "amp"},
    {"tabBypassCab", Editor::tabBypassBit, "", ""},
    {"tabBypassSfx", Editor::tabBypassBit, "", ""},
    {"cab1On", Editor::cabBlendBit, "applyBlendForEnabledCabs", "cab"},
    {"cab2On", Editor::cabBlendBit, "updateBlendDisplay", "cab"},
    {"cabEqBypass", Editor::cabEqBit, "updateEqButton", "cab"},
    {"unmudOn", Editor::cabEqBit, "updateEqCardState", "cab"},
    {"delayRackStereoMode", Editor::delayStereoBit, "updateStereoModeSwitch", "sfx"},
    {"monoStereoMode", Editor::monoStereoBit, "", ""},
    {"delayRackSync", Editor::delaySyncBit, "bindDelayTimeKnob", "sfx"},
    {"overdrivePedalVintageMode", Editor::vintageModeBit, "", "pedals"},
    {"delayRackTime", Editor::delayTimeBit, "bindDelayTimeKnob", "sfx"},
    {"delayRackDivision", Editor::delayTimeBit, "bindDelayTimeKnob", "sfx"},
};

TEST_F (EditorTest, EachListenedParameterReachesItsRefreshAndNothingElse)
{
    auto& e = openEditor();
    std::vector<const juce::Component*> repainted;
    e.onChildRepaint = [&repainted] (const juce::Component& c) { repainted.push_back (&c); };

    for (const auto& c : refreshCases)
    {
        SCOPED_TRACE (c.parameterID);
        EXPECT_EQ (Editor::refreshBitsFor (c.parameterID), c.bits);

        // Applies whatever opening the editor or the previous row left pending. The logs are
        // emptied only after that, so what they hold at the checks comes from this row's change.
        runPoller();
        clearLogs();
        repainted.clear();
        change (*this, param (c.parameterID));
        runPoller();

        const juce::String page (c.page), call (c.expectedCall);
        const auto logOf = [this] (const juce::String& name) -> zelvox::editor::CallLog& {
            return name == "amp" ? amp().log : name == "cab" ? cab().log : name == "sfx" ? sfx().log : pedals().log;
        };

        if (call.isNotEmpty())
        {
            EXPECT_GE (logOf (page).count (call), 1) << logOf (page).calls.joinIntoString (" ");
        }

        for (const auto* other : {"amp", "cab", "sfx", "pedals"})
        {
            if (page != other)
            {
                EXPECT_TRUE (logOf (other).calls.isEmpty())
                    << other << ": " << logOf (other).calls.joinIntoString (" ");
            }
        }

        if (page == "sfx" && call.isEmpty())
        {
            EXPECT_EQ (std::count (repainted.begin(), repainted.end(), sfx().getChorusPrePostSwitch()), 1);
        }
        if (page == "pedals")
        {
            EXPECT_EQ (std::count (repainted.begin(), repainted.end(), &pedals()), 1);
        }
        if (c.bits == (Editor::tabBypassBit | Editor::ampBypassRepaintBit))
        {
            EXPECT_EQ (std::count (repainted.begin(), repainted.end(), &amp()), 1);
        }
        if (c.bits == Editor::tabBypassBit)
        {
            EXPECT_TRUE (repainted.empty()) << "only the tab headers";
        }
        // cabEqBypass and unmudOn share this bit, so either one runs the same refresh and gives
        // the same counts: two repaints of the EQ toggle and one of the unmud toggle.
        if (c.bits == Editor::cabEqBit)
        {
            EXPECT_EQ (std::count (repainted.begin(), repainted.end(), cab().getEqToggle()), 2);
            EXPECT_EQ (std::count (repainted.begin(), repainted.end(), cab().getUnmudToggle()), 1);
        }
    }
}

TEST_F (EditorTest, SwitchesThatSetNoBitRefreshNothing)
{
    openEditor();

    for (const auto* id : {"cabBypass", "dynaCompMode", "vorOn", "delayRackOn", "reverbRackOn", "chorusRackOn"})
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (Editor::refreshBitsFor (id), 0u);
        runPoller();
        clearLogs();
        change (*this, param (id));
        runPoller();

        for (auto* log : {&amp().log, &cab().log, &sfx().log, &pedals().log})
            EXPECT_TRUE (log->calls.isEmpty()) << log->calls.joinIntoString (" ");
    }
}

TEST_F (EditorTest, AHundredChannelChangesInOnePollRebindOnce)
{
    openEditor();
    runPoller();
    clearLogs();
    const auto startsOn7170 = get ("channelSwitch") > 0.5f;

    // Each change sets the same bit again, so the mask can't tell one flip from a hundred. The
    // page is bound to the value found at the poll: starting at 1, flip 1 gives 0, flip 2 gives 1,
    // and flip 100 gives 1 again.
    for (int i = 0; i < 100; ++i)
        change (*this, param ("channelSwitch"));

    runPoller();
    EXPECT_EQ (amp().log.count ("bindChannelControls"), 1);
    EXPECT_EQ (amp().log.count (startsOn7170 ? "bindChannelControls(1)" : "bindChannelControls(0)"), 1)
        << "an even number of flips ends on the channel it started on";

    runPoller();
    EXPECT_EQ (amp().log.count ("bindChannelControls"), 1) << "the mask was cleared";
}

TEST_F (EditorTest, ChangesFromAnotherThreadOnlyMarkTheMask)
{
    auto& e = openEditor();
    runPoller();
    clearLogs();

    std::thread automation (
        [this]
        {
            for (int i = 0; i < 50; ++i)
            {
                change (*this, param ("delayRackSync"));
                change (*this, param ("cab1On"));
            }
        });
    // Joined before the logs are read, so the checks don't race with the changes, and all 100 of
    // them have been made by then.
    automation.join();

    EXPECT_TRUE (sfx().log.calls.isEmpty()) << "no component was touched off the message thread";
    EXPECT_TRUE (cab().log.calls.isEmpty());

    e.applyPendingRefreshes();
    EXPECT_EQ (sfx().log.count ("bindDelayTimeKnob"), 1);
    EXPECT_EQ (cab().log.count ("applyBlendForEnabledCabs"), 1);
}

//==============================================================================
struct MeterCase
{
    const char* behaviour;
    float dt, displayed, target, holdIn;
    float expected, holdOut;
};

// Used by the table and the two MeterBallistics tests. Inside an EditorTest the name tick means
// the fixture's function instead, since class scope is searched before this namespace.
const float tick = 1.0f / 60.0f;

// With dt = 1/60 the attack covers 1 - exp(-0.4167) = 0.341 of the gap, below the cap of 24 / 60 =
// 0.4. After 0.25 s only exp(-6.25) = 0.0019 is left, which is inside the 0.002 snap. The release
// covers 0.039 of the gap per tick, so 0.8 falls to 0.769. A target equal to the display arms the
// hold just as a rise does, which is why the last three rows end with 0.1.
const MeterCase meterCases[] = {
    // A rise arms the hold and follows the 40 ms attack (24 full scales per second is the cap).
    {"rise from 0 to 1 follows the attack", tick, 0.0f, 1.0f, 0.0f, 1.0f - std::exp (-tick / 0.04f), 0.1f},
    {"a long tick lands within the snap and takes the target", 0.25f, 0.0f, 1.0f, 0.0f, 1.0f, 0.1f},
    // Small rises follow the 40 ms attack.
    {"small rise follows the attack", tick, 0.5f, 0.6f, 0.0f, 0.5f + 0.1f * (1.0f - std::exp (-tick / 0.04f)), 0.1f},
    // While the hold runs the level stays.
    {"the hold keeps the level", tick, 0.8f, 0.0f, 0.1f, 0.8f, 0.1f - tick},
    // After the hold the level falls with the 420 ms release.
    {"fall after the hold", tick, 0.8f, 0.0f, 0.0f, 0.8f * std::exp (-tick / 0.42f), 0.0f},
    // Small falls follow the 420 ms release.
    {"small fall follows the release", tick, 0.5f, 0.45f, 0.0f, 0.5f - 0.05f * (1.0f - std::exp (-tick / 0.42f)), 0.0f},
    // Within 0.002 of the target it snaps.
    {"snaps onto a near target", tick, 0.5f, 0.5015f, 0.0f, 0.5015f, 0.1f},
    {"non-finite target counts as 0", tick, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.1f},
    {"non-finite display counts as 0", tick, std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 0.0f, 0.1f},
    {"targets above 1 count as 1", 1.0f, 1.0f, 7.0f, 0.0f, 1.0f, 0.1f},
};

TEST (MeterBallistics, SmoothMeterLevelFollowsItsTable)
{
    for (const auto& c : meterCases)
    {
        float hold = c.holdIn;
        EXPECT_NEAR (Editor::smoothMeterLevel (c.dt, c.displayed, c.target, hold), c.expected, 1.0e-5f) << c.behaviour;
        EXPECT_NEAR (hold, c.holdOut, 1.0e-6f) << c.behaviour;
    }
}

TEST (MeterBallistics, AfterAPeakTheDisplayHoldsAHundredMillisecondsThenFalls)
{
    float hold = 0.0f, level = 0.0f;

    // Each tick leaves 0.659 of the gap, so after 15 ticks it is under 0.002 and the level snaps
    // to 1. The rest of the 40 ticks keep re-arming the hold, with the target level with the
    // display.
    for (int i = 0; i < 40; ++i)
    {
        const auto next = Editor::smoothMeterLevel (tick, level, 1.0f, hold);
        ASSERT_LE (next - level, 24.0f * tick + 1.0e-6f);
        level = next;
    }

    ASSERT_NEAR (level, 1.0f, 1.0e-6f);
    int heldTicks = 0;

    // The level passed in stays the same; only hold runs down through the reference, and the loop
    // ends on the first result that falls. Six ticks make 0.1 s, and the tolerance of 0.02 s
    // accepts 5 to 7.
    while (Editor::smoothMeterLevel (tick, level, 0.0f, hold) == level)
        ++heldTicks;

    EXPECT_NEAR (heldTicks * tick, 0.1f, 0.02f) << "about 0.1 s of 1/60 s ticks";
}

//==============================================================================
TEST_F (EditorTest, StalledAudioDecaysTheMetersFromTheSecondTickAndSnapsToZero)
{
    processor->prepareToPlay (sineRate, 256);
    auto& e = openEditor();
    playSine (220.0f, 0.5f, 40);
    tick();
    const auto playing = processor->getInputMeterLevel();
    ASSERT_GT (playing, 0.5f);

    tick();
    EXPECT_EQ (processor->getInputMeterLevel(), playing) << "the first stalled tick keeps the level";
    tick();
    EXPECT_LT (processor->getInputMeterLevel(), playing) << "the second one decays it";

    // The exact zeros need a snap at the end: the 420 ms release alone would still leave about
    // 1.3e-7 of the level after 400 ticks of 1/60 s.
    tick (400);
    EXPECT_EQ (processor->getInputMeterLevel(), 0.0f);
    EXPECT_EQ (processor->getOutputMeterLevel(), 0.0f);
    EXPECT_EQ (e.getDisplayedInputLevel(), 0.0f) << "the display follows down to 0";
    processor->releaseResources();
}

TEST_F (EditorTest, TheMetersRepaintOnlyWhileTheyMove)
{
    auto& e = openEditor();
    // JUCE ignores repaints of an invisible component, so a count of 0 on a hidden editor would
    // prove nothing. The three ticks after it let the opening work finish before the counter is
    // attached.
    e.setVisible (true);
    tick (3);
    auto& counter = RepaintCounter::attachTo (e);
    tick (10);
    EXPECT_EQ (counter.count, 0) << "silence: nothing moves, nothing is repainted";
}

TEST_F (EditorTest, RackOverlaysAndCabAnimationTickOnlyOnTheirVisiblePage)
{
    auto& e = openEditor();
    e.showTab (1);
    clearLogs();
    tick (3);
    EXPECT_EQ (sfx().log.count ("tickKnobValueOverlays"), 0);
    EXPECT_EQ (cab().log.count ("animationTick"), 0);

    e.showTab (3);
    tick (3);
    EXPECT_EQ (sfx().log.count ("tickKnobValueOverlays"), 3);

    e.showTab (2);
    tick (2);
    EXPECT_EQ (cab().log.count ("animationTick"), 2);
}

TEST_F (EditorTest, FirstTickFollowsTheChannelLayoutOnce)
{
    openEditor();
    clearLogs();
    tick();
    EXPECT_EQ (sfx().log.count ("updateStereoModeSwitch"), 1);
    EXPECT_EQ (sfx().log.count ("resized"), 1);
    tick (3);
    EXPECT_EQ (sfx().log.count ("updateStereoModeSwitch"), 1) << "no change, no update";
}

TEST_F (EditorTest, TheDefaultPresetAppearingRescansTheListOnce)
{
    auto& e = openEditor();
    zelvox::presets::ProcessorPresetProvider provider (*processor);
    const auto defaultFile = provider.getPresetRootFolder().getChildFile ("Factory").getChildFile ("Default.zel");
    defaultFile.deleteFile();
    clearLogs();

    tick (3);
    EXPECT_EQ (presetBar().log.count ("refreshPresetList"), 0);
    EXPECT_TRUE (e.isWatchingDefaultPreset());

    // An empty file is enough, as the watch goes by its presence. After the one rescan the watch
    // ends, so the remaining ticks of the five don't scan again.
    ASSERT_TRUE (defaultFile.create());
    tick (5);
    EXPECT_EQ (presetBar().log.count ("refreshPresetList"), 1);
    EXPECT_FALSE (e.isWatchingDefaultPreset());
}

TEST_F (EditorTest, ThePresetNameIsHandedOverOnlyWhenItChanges)
{
    openEditor();
    clearLogs();
    tick (3);
    EXPECT_EQ (presetBar().log.count ("setCurrentPreset"), 0);

    processor->markPresetClean ("User/Lead");
    tick (2);
    // The whole log is compared, so the second tick must add nothing and the new name must be set
    // before the displayed one is updated. The bar drops the folder and shows only Lead.
    EXPECT_EQ (presetBar().log.calls, juce::StringArray ({"setCurrentPreset(User/Lead,0)", "updateDisplayedName"}));
    EXPECT_EQ (presetBar().bar.text, "Lead");
}

TEST_F (EditorTest, TheValueSwapShowsTheInputValueWhileTheKnobMoves)
{
    auto& e = openEditor();
    auto& knob = e.getInputKnob();
    ASSERT_TRUE (knob.onDragStart != nullptr);
    knob.onDragStart();
    knob.setValue (knob.getValue() + 3.0, juce::sendNotificationSync);
    tick (10);

    juce::Label* caption = nullptr;
    // The caption is recognised only by its x position of 72. There is no break, so a second label
    // at that position would win over the first, and a change of the layout has to be followed
    // here.
    for (auto* child : e.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getX() == 72)
            caption = label;

    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getText(), param ("inputGain").getCurrentValueAsText());
    knob.onDragEnd();
    tick (300);
    EXPECT_EQ (caption->getText(), "INPUT") << "the caption comes back after the hold and the fade";
}
} // namespace

namespace
{
TEST_F (EditorTest, APresetLoadRefreshesEveryPageThatFollowsTheSound)
{
    auto& e = openEditor();
    clearLogs();
    e.refreshAfterPresetLoad();

    EXPECT_EQ (amp().log.count ("bindChannelControls"), 1);
    EXPECT_GE (amp().log.count ("updatePowerAmpLabel"), 1);
    EXPECT_EQ (sfx().log.count ("bindDelayTimeKnob"), 1);
    EXPECT_EQ (cab().log.calls, juce::StringArray ({"applyBlendForEnabledCabs", "updateBlendDisplay", "updateEqButton",
                                                    "updateEqCardState"}));

    clearLogs();
    // Called directly because a JUCE change message is delivered asynchronously. It reaches the
    // cab page with one call only, while a preset load runs that page's whole list of four in a
    // fixed order.
    e.changeListenerCallback (processor.get());
    EXPECT_EQ (cab().log.calls, juce::StringArray ({"updateEqCardState"}));
}

TEST_F (EditorTest, APressOnThePresetBarFlashesItForThreeHundredMilliseconds)
{
    auto& e = openEditor();
    auto& bar = e.getPresetBar()->getBarComponent();
    const juce::Rectangle<int> probe (290, 100, 20, 16);
    const auto plain = meanColour (paintComponent (e), probe);

    // A press whose event belongs to the editor must not flash; one whose event comes from the bar
    // must. The colour is averaged over the probe area and compared with the picture taken before
    // any press.
    Mouse (e).down ({500, 600}); // on the editor itself: nothing
    EXPECT_TRUE (coloursNear (meanColour (paintComponent (e), probe), plain, 1));

    // JUCE hands a mouse listener the bar's own event.
    e.mouseDown (Mouse (bar).makeEvent ({20, 20}, juce::ModifierKeys::leftButtonModifier, 1, false));
    const auto flashed = meanColour (paintComponent (e), probe);
    EXPECT_GT (flashed.getBrightness(), plain.getBrightness() + 0.05f) << "the grey flash over the bar";

    ui.advance (301);
    EXPECT_TRUE (coloursNear (meanColour (paintComponent (e), probe), plain, 1)) << "over after 300 ms";
}
} // namespace

// A still editor slows its tick, so that an editor left open costs the host next to nothing; whatever
// stirs it brings the full rate back, at once for the pointer and animations, at the next tick for a
// signal or a change from the host.
TEST_F (EditorTest, AStillEditorSlowsItsTickAndAnythingThatMovesBringsItBack)
{
    struct WakeCase
    {
        const char* name;
        std::function<void (Editor&)> stir;
    };

    const WakeCase cases[] = {
        {"a change from the host", [this] (Editor&) { change (*this, param ("tabBypassPedals")); }},
        {"a click flash", [] (Editor& e) { zelvox::ui::triggerClickFlash (e.getTunerButton()); }},
        {"the tuner panel", [] (Editor& e) { e.toggleTunerOverlay(); }},
        {"the pointer over the editor", [] (Editor& e)
         {
             DesktopWindow window (e);
             PeerMouse mouse (e);
             mouse.moveTo ({500.0f, 400.0f});
         }},
        // Last: the processor's meters hold the level of the last block it played.
        {"a signal at the meters", [this] (Editor&) { playSine (440.0f, 0.5f, 8); }},
    };

    // The pointer is the real one here: with a stand-in pointer no event tells when it moves, so the
    // kit counts its hover as always moving.
    auto hooks = zelvox::ui::seams::getHooks();
    hooks.mouseOver = {};
    zelvox::ui::seams::setHooks (hooks);
    processor->prepareToPlay (sineRate, 256);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& e = openEditor();
        EXPECT_EQ (e.getTimerInterval(), Editor::tickIntervalMs);

        tick (Editor::stillTicksBeforeSlowTick - 1);
        EXPECT_EQ (e.getTimerInterval(), Editor::tickIntervalMs) << "slowed before the editor was still long enough";
        // This tick is the one that reaches the limit; the check above allows no slowing one tick
        // earlier. It is followed by an ASSERT because the wake check below would prove nothing on
        // an editor that never slowed.
        tick();
        ASSERT_EQ (e.getTimerInterval(), Editor::slowTickIntervalMs) << "a still editor kept its full rate";

        c.stir (e);
        tick();
        EXPECT_EQ (e.getTimerInterval(), Editor::tickIntervalMs);

        if (e.getTunerPanel() != nullptr)
            e.toggleTunerOverlay();

        closeEditor();
    }
}

// An open tuner panel with nothing to show is still: the tick slows as for a page, and a reading
// wakes it at the next slow tick.
TEST_F (EditorTest, AnOpenTunerPanelWithNothingToShowLetsTheTickSlow)
{
    auto hooks = zelvox::ui::seams::getHooks();
    hooks.mouseOver = {}; // the real pointer, as in the test above
    zelvox::ui::seams::setHooks (hooks);
    processor->prepareToPlay (sineRate, 256);
    auto& e = openEditor();
    e.toggleTunerOverlay();
    ASSERT_NE (e.getTunerPanel(), nullptr);

    // The number of ticks isn't fixed because the panel's opening fade has to end first. The bound
    // of 2000 turns a tick that never slows into a failure instead of a hang.
    for (int i = 0; i < 2000 && e.getTimerInterval() != Editor::slowTickIntervalMs; ++i)
        tick();

    ASSERT_EQ (e.getTimerInterval(), Editor::slowTickIntervalMs) << "a silent tuner kept the full rate";
    EXPECT_TRUE (e.getTunerPanel()->isAtRest());

    bool woken = false;

    for (int round = 0; round < 300 && !woken; ++round)
    {
        playSine (110.0f, 0.3f, 4);
        // Real time is needed here, since the fake clock doesn't drive the analysis thread. A
        // reading may therefore take several rounds, hence the loop of up to 300.
        juce::Thread::sleep (2); // the tuner's own thread analyses what was played
        tick();
        woken = e.getTimerInterval() == Editor::tickIntervalMs;
    }

    EXPECT_TRUE (woken) << "a note on the tuner left the tick slow";
    e.toggleTunerOverlay();
    processor->releaseResources();
}
