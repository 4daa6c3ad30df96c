/*
 * Drives the editor's keys, tabs, tuner, info card, mono/stereo button and dialogs, and checks the
 * components together with the processor state behind them. Direct calls such as
 * toggleTunerOverlay take effect at once, but triggerClick only posts its click, so dispatchFor
 * has to run before the result is read. Components that mirror a parameter catch up when the
 * poller runs. A dialog's fade needs the test clock moved on with ui.advance and then the message
 * loop.
 */
#include "UI/Support/EditorFixture.h"

#include "UI/Kit/DialogContents.h"

using namespace vortane::uitest;

namespace
{
using Editor = VortaneAudioProcessorEditor;

// One key press with the shortcut setting it is made under, and the effects it may have; an effect
// that is not flagged must not happen.
struct KeyCase
{
    juce::juce_wchar character;
    bool shortcutsOn;
    // What keyPressed returns. False leaves the key for the next handler, so a disabled shortcut
    // is not swallowed.
    bool consumed;
    int tabAfter; // -1: unchanged (starts on 1)
    bool flipsChannel;
    bool togglesAdvanced;
    bool togglesTuner;
};

const KeyCase keyCases[] = {
    {'t', true, true, -1, false, false, true},   {'T', false, true, -1, false, false, true},
    {'m', true, true, -1, true, false, false},   {'M', false, false, -1, false, false, false},
    {'p', true, true, 0, false, false, false},   {'P', false, false, -1, false, false, false},
    {'i', true, true, -1, false, true, false},   {'I', false, true, -1, false, true, false},
    {'a', true, true, 1, false, false, false},   {'a', false, false, -1, false, false, false},
    {'c', true, true, 2, false, false, false},   {'C', false, false, -1, false, false, false},
    {'s', true, true, 3, false, false, false},   {'S', false, false, -1, false, false, false},
    {'x', true, false, -1, false, false, false}, {'1', true, false, -1, false, false, false},
};

TEST_F (EditorTest, KeysFollowTheShortcutTable)
{
    for (const auto& c : keyCases)
    {
        SCOPED_TRACE (juce::String::charToString (c.character) + (c.shortcutsOn ? " on" : " off"));
        processor->setLastTab (1);
        auto& e = openEditor();
        // Changed after the editor has opened, so the setting must take effect in a live editor.
        Editor::setShortcutsEnabled (*processor, processor->getValueTreeState().state, c.shortcutsOn);
        // The processor is shared by all rows and an earlier M leaves the channel flipped, so a
        // flip is judged against the value just before the press.
        const auto channel = get ("channelSwitch");
        clearLogs();

        EXPECT_EQ (e.keyPressed (juce::KeyPress (c.character, {}, c.character)), c.consumed);
        EXPECT_EQ (e.getCurrentTab(), c.tabAfter < 0 ? 1 : c.tabAfter);
        EXPECT_EQ (get ("channelSwitch") != channel, c.flipsChannel);
        EXPECT_EQ (amp().log.count ("toggleAdvancedPanel"), c.togglesAdvanced ? 1 : 0);
        EXPECT_EQ (e.getTunerPanel() != nullptr, c.togglesTuner);

        // A tuner left open would be reopened by the next row's editor, and rows that expect no
        // panel would then fail.
        if (e.getTunerPanel() != nullptr)
            e.toggleTunerOverlay();
    }
}

TEST_F (EditorTest, TPressedTwiceOpensAndClosesTheTunerAndTheButtonMirrorsIt)
{
    auto& e = openEditor();
    EXPECT_TRUE (pressKey (e, juce::KeyPress ('t', {}, 't')));
    ASSERT_NE (e.getTunerPanel(), nullptr);
    EXPECT_TRUE (e.getTunerButton().getToggleState());
    EXPECT_TRUE (processor->isTunerWanted());
    EXPECT_TRUE (processor->isTunerMuted()) << "MUTE starts on";

    EXPECT_TRUE (pressKey (e, juce::KeyPress ('t', {}, 't')));
    EXPECT_EQ (e.getTunerPanel(), nullptr);
    // The click catcher lives and dies with the panel; left behind, it would go on taking clicks
    // meant for the editor.
    EXPECT_EQ (e.getTunerClickCatcher(), nullptr);
    EXPECT_FALSE (e.getTunerButton().getToggleState());
    EXPECT_FALSE (processor->isTunerWanted());
    EXPECT_FALSE (processor->isTunerMuted()) << "the output is silenced only while the panel is open";

    // A click on the button toggles it, and the editor puts its state right.
    e.getTunerButton().triggerClick();
    dispatchFor (20);
    EXPECT_NE (e.getTunerPanel(), nullptr);
    EXPECT_TRUE (e.getTunerButton().getToggleState());
}

TEST_F (EditorTest, AClickOutsideTheTunerClosesItAndKeepsMute)
{
    auto& e = openEditor();
    e.toggleTunerOverlay();
    // MUTE starts on, so this click turns it off; the rest of the test follows that choice through
    // a close and a reopening.
    e.getTunerPanel()->muteButton.triggerClick();
    dispatchFor (20);
    EXPECT_FALSE (processor->isTunerMuted());

    ASSERT_NE (e.getTunerClickCatcher(), nullptr);
    Mouse (*e.getTunerClickCatcher()).down ({20, 700}); // the catcher goes with the press
    EXPECT_EQ (e.getTunerPanel(), nullptr);
    // The processor's mute flag is false whenever the panel is closed, so it cannot show what the
    // user chose. The editor keeps the choice separately for the next opening.
    EXPECT_FALSE (e.isTunerMutedForNextOpen());

    e.toggleTunerOverlay();
    EXPECT_FALSE (e.getTunerPanel()->muteButton.getToggleState()) << "the MUTE state of the last opening";
    EXPECT_FALSE (processor->isTunerMuted());
}

TEST_F (EditorTest, TheInfoCardAndTheTunerAreExclusive)
{
    auto& e = openEditor();
    e.toggleTunerOverlay();
    e.toggleInfoCard();
    EXPECT_EQ (e.getTunerPanel(), nullptr);
    EXPECT_NE (e.getInfoCard(), nullptr);

    e.toggleTunerOverlay();
    EXPECT_EQ (e.getInfoCard(), nullptr);
    EXPECT_NE (e.getTunerPanel(), nullptr);

    // Opens the card, which closes the tuner, then closes the card; the tuner must not come back
    // by itself.
    e.toggleInfoCard();
    e.toggleInfoCard();
    EXPECT_EQ (e.getInfoCard(), nullptr);
    EXPECT_EQ (e.getTunerPanel(), nullptr);
}

TEST_F (EditorTest, RightClickOnATabFlipsItsBypassDoubleClickShowsAndFlipsOnce)
{
    auto& e = openEditor();
    e.showTab (1);
    auto& cabs = e.getTabButton (2);
    const auto before = get ("tabBypassCab");

    Mouse (cabs).click ({10, 10}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_NE (get ("tabBypassCab"), before);
    EXPECT_EQ (e.getCurrentTab(), 1) << "the page is not shown";
    // The right click changes the parameter at once, but the tab's own bypass look follows only
    // when the poller has read it.
    runPoller();
    EXPECT_EQ (cabs.isBypassed(), get ("tabBypassCab") > 0.5f);

    const auto flipped = get ("tabBypassCab");
    // A double click holds two presses. Flipping on each would cancel out and leave the value as
    // it was, so the inequality below catches a second flip.
    Mouse (cabs).doubleClick ({10, 10});
    EXPECT_EQ (e.getCurrentTab(), 2);
    EXPECT_NE (get ("tabBypassCab"), flipped) << "flipped once";
    EXPECT_EQ (get ("tabBypassCab"), before);
}

// Counts gesture starts and ends separately, so an unbalanced pair shows up. A host relies on the
// pair to group the changes of one user action.
class GestureCounter : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    int changes = 0, begins = 0, ends = 0;
};

TEST_F (EditorTest, MonoStereoIsOneGestureAndShowsSOrM)
{
    auto& e = openEditor();
    auto& button = e.getMonoStereoButton();
    ASSERT_TRUE (button.isEnabled()) << "two inputs and two outputs";
    GestureCounter counter;
    param ("monoStereoMode").addListener (&counter);

    button.triggerClick();
    dispatchFor (20);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (button.getButtonText(), button.getToggleState() ? "S" : "M");
    EXPECT_EQ ((int) get ("monoStereoMode"), button.getToggleState() ? 1 : 0);
    // Both counters are local to the test, so each is removed from its parameter before it is
    // destroyed.
    param ("monoStereoMode").removeListener (&counter);

    // The tab bypass flips are gestures too.
    GestureCounter tabCounter;
    param ("tabBypassAmp").addListener (&tabCounter);
    e.toggleParameterBool ("tabBypassAmp");
    e.toggleParameterBool ("inputGain"); // not a switch: nothing
    EXPECT_EQ (tabCounter.begins, 1);
    EXPECT_EQ (tabCounter.ends, 1);
    param ("tabBypassAmp").removeListener (&tabCounter);
}

TEST_F (EditorTest, MonoStereoIsDisabledWithAMonoInputOrOutput)
{
    auto& e = openEditor();
    // Stereo is chosen first, so the M expected below has to come from the channel layout and not
    // from a parameter that was on mono anyway.
    set ("monoStereoMode", 1.0f);
    runPoller();
    EXPECT_EQ (e.getMonoStereoButton().getButtonText(), "S");

    for (auto [inputs, outputs] : {std::pair{1, 2}, {2, 1}})
    {
        auto layout = processor->getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (inputs);
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (outputs);

        if (!processor->setBusesLayout (layout))
            continue; // a layout the processor refuses cannot reach the editor

        // Gives the editor the chance to notice the new layout.
        tick();
        EXPECT_FALSE (e.getMonoStereoButton().isEnabled()) << inputs << " x " << outputs;
        EXPECT_EQ (e.getMonoStereoButton().getButtonText(), "M");
    }
}

//==============================================================================
TEST_F (EditorTest, DialogsStackAboveThePanelsAndFocusReturnsDownTheStack)
{
    auto& e = openEditor();
    e.setVisible (true);
    e.toggleTunerOverlay();
    int firstOk = 0;
    e.showOk ("First", "one", [&firstOk] { ++firstOk; });
    e.showConfirmDialog ("Second", "two", {}, {}, "YES", "NO");
    ASSERT_EQ (e.getDialogHosts().size(), 2u);

    auto* first = e.getDialogHosts()[0].get();
    auto* second = e.getDialogHosts()[1].get();
    // Children are kept back to front, so a higher index is drawn above a lower one: catcher,
    // tuner panel, first dialog, second dialog.
    const auto indexOf = [&e] (juce::Component* c) { return e.getIndexOfChildComponent (c); };
    EXPECT_LT (indexOf (e.getTunerClickCatcher()), indexOf (e.getTunerPanel()));
    EXPECT_LT (indexOf (e.getTunerPanel()), indexOf (first));
    EXPECT_LT (indexOf (first), indexOf (second));
    EXPECT_EQ (first->getBounds(), e.getLocalBounds());

    // Removes the host from the list at once, with no fade. The repeated call passes a pointer
    // that is no longer in the list and must change nothing.
    Editor::closeDialog (e, second);
    EXPECT_EQ (e.getDialogHosts().size(), 1u);
    Editor::closeDialog (e, second); // already gone: nothing
    EXPECT_EQ (e.getDialogHosts().size(), 1u);

    // OK posts its click; the close request starts the fade, then onOk runs; 250 ms later it is gone.
    auto* ok = dynamic_cast<ZelVorOkDialogContent*> (first->getContent());
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->okButton.getButtonText(), "OK");
    ok->okButton.triggerClick();
    dispatchFor (30);
    EXPECT_EQ (firstOk, 1);
    // The callback has already run while the host is still listed and fading, so onOk must not
    // count on the dialog being gone.
    EXPECT_TRUE (first->isDismissing());
    // 300 ms takes the clock past the 250 ms fade; the loop after it lets the removal happen.
    ui.advance (300);
    dispatchFor (60);
    EXPECT_TRUE (e.getDialogHosts().empty());
}

TEST_F (EditorTest, DestroyingTheEditorMidFadeLeavesNothingBehind)
{
    auto& e = openEditor();
    e.showOk ("Gone", "soon");
    auto& host = *e.getDialogHosts()[0];
    // A SafePointer turns null when its component is deleted, which proves that closing the editor
    // destroyed the content without waiting for the fade to finish.
    juce::Component::SafePointer<juce::Component> content (host.getContent());
    Editor::requestCloseDialog (e, &host);
    closeEditor();
    EXPECT_EQ (content, nullptr);
    ui.advance (400);
    dispatchFor (60); // a late fade completion finds nothing to do
}
} // namespace
