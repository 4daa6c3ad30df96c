#include "UI/Pages/CabTestSupport.h"

#include "UI/DefaultEditorParts.h"
#include "UI/Editor/VortaneEditor.h"
#include "UI/Kit/MasterKnobLookAndFeel.h"
#include "UI/Pages/CabEqCard.h"
#include "UI/Pages/CabView.h"

namespace
{
using namespace vortane::uitest;

class CabViewTest : public CabTest
{
protected:
    CabView& build()
    {
        page = std::make_unique<CabView> (*processor, &knobs);
        page->setBounds (0, 0, 992, 576);
        dispatchFor (5);
        return *page;
    }

    /** What the editor does when "cab1On" or "cab2On" changed. */
    void cabPowerChanged()
    {
        page->applyBlendForEnabledCabs();
        page->updateBlendDisplay();
    }

    /** What the editor does when "cabEqBypass" or "unmudOn" changed. */
    void eqChanged()
    {
        page->updateEqButton();
        page->updateEqCardState();
    }

    /** Pixels of a painted control that read as the off red (#FFD90429) or as white. */
    static int countPixels (const juce::Image& image, juce::Rectangle<int> area, bool red)
    {
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = pixelAt (image, x, y);
                n += red ? (c.getRed() > 170 && c.getGreen() < 60 && c.getBlue() < 90)
                         : (c.getRed() > 220 && c.getGreen() > 220 && c.getBlue() > 220);
            }

        return n;
    }

    zelvox::ui::MasterKnobLookAndFeel knobs;
    std::unique_ptr<CabView> page;
};

TEST_F (CabViewTest, BlendFollowsThePowerSwitchesWithoutWritingIt)
{
    auto& p = build();
    GestureRecorder recorder (*processor);
    auto& blend = param ("cabBlend");

    const struct
    {
        bool on1, on2;
        float shown;
        const char* text;
        bool enabled;
    } steps[] = {
        { true, true, 0.3f, "70% / 30%", true },
        { false, true, 1.0f, "100% CAB 2", false },
        { true, true, 0.3f, "70% / 30%", true }, // switching back restores the remembered blend
        { true, false, 0.0f, "100% CAB 1", false },
        { false, false, 0.5f, "50% / 50%", false },
        { false, true, 1.0f, "100% CAB 2", false },
        { true, true, 0.3f, "70% / 30%", true },
    };

    set ("cabBlend", 0.3f);
    dispatchFor (5);
    recorder.clear();

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String ((int) s.on1) + juce::String ((int) s.on2));
        automateFromHost (param ("cab1On"), s.on1 ? 1.0f : 0.0f);
        automateFromHost (param ("cab2On"), s.on2 ? 1.0f : 0.0f);
        cabPowerChanged();

        EXPECT_NEAR (p.getBlendBar().getValue(), s.shown, 1.0e-6);
        EXPECT_EQ (p.getBlendLabel().getText(), s.text);
        EXPECT_EQ (p.getBlendBar().isEnabled(), s.enabled);
        EXPECT_NEAR (value ("cabBlend"), 0.3f, 1.0e-6f); // the parameter keeps what the user set
    }

    // The page never answers the power switches with writes of its own: a preset with one cabinet
    // off loads clean, and host automation sounds the same with the editor closed.
    EXPECT_EQ (recorder.writesTo (blend), 0);
}

TEST_F (CabViewTest, APresetWithOneCabinetOffStaysClean)
{
    set ("cab2On", 0.0f);
    set ("cabBlend", 0.6f);
    processor->markPresetClean ("User/One Cab");
    build();
    cabPowerChanged(); // the editor's refresh after the load
    dispatchFor (5);
    EXPECT_FALSE (processor->isPresetModified());
}

TEST_F (CabViewTest, APageBuiltWithOneCabinetOffShowsIt)
{
    set ("cabBlend", 0.4f);
    set ("cab2On", 0.0f);
    auto& p = build();
    EXPECT_EQ (p.getBlendLabel().getText(), "100% CAB 1");
    EXPECT_FALSE (p.getBlendBar().isEnabled());
}

TEST_F (CabViewTest, ABlendMovedWhileOneCabinetIsOffKeepsShowingTheLoneCabinet)
{
    const struct
    {
        const char* off;
        const char* text;
        float shown;
    } cases[] = {
        { "cab2On", "100% CAB 1", 0.0f },
        { "cab1On", "100% CAB 2", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.off);
        set ("cab1On", 1.0f);
        set ("cab2On", 1.0f);
        set ("cabBlend", 0.5f);
        auto& p = build();
        set (c.off, 0.0f);
        cabPowerChanged();

        // Host automation (or an undo) of the blend reaches the bar through its attachment, on the
        // message thread at once or a turn later from another thread.
        set ("cabBlend", 0.3f);
        EXPECT_EQ (p.getBlendLabel().getText(), c.text);
        automateFromHost (param ("cabBlend"), 0.8f);
        dispatchFor (10);

        EXPECT_EQ (p.getBlendLabel().getText(), c.text);
        EXPECT_NEAR (p.getBlendBar().getValue(), c.shown, 1.0e-6);
        EXPECT_FALSE (p.getBlendBar().isEnabled());
        EXPECT_NEAR (value ("cabBlend"), 0.8f, 1.0e-6f);

        // Both on again: the bar shows the blend the host set.
        set (c.off, 1.0f);
        cabPowerChanged();
        EXPECT_EQ (p.getBlendLabel().getText(), "20% / 80%");
        page.reset();
    }
}

TEST (CabViewTexts, BlendRoomVolumeAndDelay)
{
    const struct
    {
        float blend;
        const char* text;
    } blends[] = {
        { 0.0f, "100% CAB 1" }, { 1.0f, "100% CAB 2" }, { 0.5f, "50% / 50%" }, { 0.3f, "70% / 30%" },
        { 0.25f, "75% / 25%" }, { 0.8f, "20% / 80%" },  { 0.99f, "1% / 99%" },  { 0.01f, "99% / 1%" },
    };

    for (const auto& b : blends)
        EXPECT_EQ (CabView::blendText (b.blend), b.text) << b.blend;

    EXPECT_EQ (CabView::roomText (0.0), "0%");
    EXPECT_EQ (CabView::roomText (0.35), "35%");
    EXPECT_EQ (CabView::roomText (0.5), "50%");
    EXPECT_EQ (CabView::roomText (1.5), "100%");
    EXPECT_EQ (CabView::volumeText (-60.0f), "-60.0dB");
    EXPECT_EQ (CabView::volumeText (-6.0f), "-6.0dB");
    EXPECT_EQ (CabView::delayText (2.0f), "2.000ms");
    EXPECT_EQ (CabView::delayText (0.5f), "0.500ms");
}

TEST_F (CabViewTest, RandoChangesBothAndNeverToTheSameEntry)
{
    juce::StringArray names;

    for (int i = 1; i <= 25; ++i)
        names.add ("Cab " + juce::String (i));

    setFactoryCabNamesForTesting (names);
    auto& p = build();
    auto& s1 = *p.getSelector (1);
    auto& s2 = *p.getSelector (2);

    for (int draw = 0; draw < 1000; ++draw)
    {
        const auto before1 = s1.getSelectedIndex(), before2 = s2.getSelectedIndex();
        p.pickRandomCabs();
        const auto after1 = s1.getSelectedIndex(), after2 = s2.getSelectedIndex();

        ASSERT_NE (after1, before1) << draw;
        ASSERT_NE (after2, before2) << draw;
        ASSERT_NE (after1, after2) << draw;
        ASSERT_TRUE (after1 >= 1 && after1 <= 25 && after2 >= 1 && after2 <= 25);
    }

    EXPECT_TRUE (s1.isFlashActive (ui.nowMs));
    dispatchFor (5);
}

TEST_F (CabViewTest, RandoLeavesAOneEntryListAlone)
{
    setFactoryCabNamesForTesting (juce::StringArray ({ "Only" }));
    auto& p = build();
    p.pickRandomCabs();
    EXPECT_EQ (p.getSelector (1)->getSelectedIndex(), 1);
    EXPECT_FALSE (p.getSelector (1)->isFlashActive (ui.nowMs));
    EXPECT_FALSE (p.getSelector (2)->isFlashActive (ui.nowMs));

    // A user list on one side and the factory list on the other are drawn independently.
    publishBank ({ "A", "B" });
    p.getSelector (1)->selectUserIr (1);
    p.pickRandomCabs();
    EXPECT_EQ (p.getSelector (1)->getSelectedIndex(), 2);
    EXPECT_EQ (p.getSelector (2)->getSelectedIndex(), 1);
}

TEST (CabViewRandom, PickExcluding)
{
    EXPECT_FALSE (CabView::pickRandomIndexExcluding (1, 1).has_value());
    EXPECT_FALSE (CabView::pickRandomIndexExcluding (0, -1).has_value());
    // Two entries, both exclusions the same: only the first counts.
    EXPECT_EQ (CabView::pickRandomIndexExcluding (2, 1, 2), std::optional<int> (2));
    EXPECT_EQ (CabView::pickRandomIndexExcluding (3, 1, 2), std::optional<int> (3));
}

TEST_F (CabViewTest, PowerAndPhaseTextsFollowTheirParameters)
{
    auto& p = build();
    const juce::Rectangle<int> power1 { 184, 456, 40, 40 }, phase1 { 240, 456, 40, 40 };

    auto image = paintComponent (p);
    EXPECT_GT (countPixels (image, power1, false), 10); // "ON" in white
    EXPECT_EQ (countPixels (image, power1, true), 0);
    EXPECT_EQ (countPixels (image, phase1, true), 0);   // "PH" in white

    automateFromHost (param ("cab1On"), 0.0f);
    automateFromHost (param ("cab1PhaseFlip"), 1.0f);
    image = paintComponent (p);
    EXPECT_GT (countPixels (image, power1, true), 10);  // "OFF" in red
    EXPECT_GT (countPixels (image, phase1, true), 10);  // "PH" in red
}

TEST_F (CabViewTest, EqAndUnmudLeds)
{
    auto& p = build();
    const NamedArea eqLed { "EQ LED", { 345, 287, 112, 96 } }, unmudLed { "UNMUD LED", { 544, 287, 112, 96 } };

    set ("cabEqBypass", 0.0f);
    set ("unmudOn", 1.0f);
    eqChanged();
    const auto bothOn = paintComponent (p);

    // Host automation alone makes the UNMUD LED go.
    automateFromHost (param ("unmudOn"), 0.0f);
    eqChanged();
    auto image = paintComponent (p);
    EXPECT_TRUE (differsFrom (image, bothOn, unmudLed));
    EXPECT_TRUE (looksLike (image, bothOn, eqLed));

    // Clicking the EQ switch off: one gesture writing 1, the LED gone, the card bypassed.
    GestureRecorder recorder (*processor);
    p.getEqSwitch().triggerClick();
    dispatchFor (5);
    EXPECT_TRUE (recorder.oneCompleteGesture (param ("cabEqBypass")));
    EXPECT_EQ (value ("cabEqBypass"), 1.0f);
    EXPECT_FALSE (p.getEqSwitch().getToggleState());
    image = paintComponent (p);
    EXPECT_TRUE (differsFrom (image, bothOn, eqLed, 1.5f)); // the lit EQ LED is a small part of its area
    EXPECT_EQ (p.getEqCard()->getEqLevel(), 0.0f); // never ticked: the state shows at once
}

TEST_F (CabViewTest, RestoreAndGetTheSelection)
{
    auto& p = build();
    publishBank ({ "A", "B", "C" });

    p.restoreCabSelection (2, true, 7, false);
    bool user = false;
    int index = 0;
    ASSERT_TRUE (p.getCabSelection (2, user, index));
    EXPECT_TRUE (user);
    EXPECT_EQ (index, 3);
    EXPECT_EQ (processor->getCabUserIRIndex (2), 3);

    p.restoreCabSelection (1, false, 99, false);
    dispatchFor (5);
    ASSERT_TRUE (p.getCabSelection (1, user, index));
    EXPECT_FALSE (user);
    EXPECT_EQ (index, p.getSelector (1)->getFactoryCount());

    p.restoreCabSelection (2, false, 4, true); // forced to the first factory entry
    ASSERT_TRUE (p.getCabSelection (2, user, index));
    EXPECT_FALSE (user);
    EXPECT_EQ (index, 1);

    publishBank ({});
    p.restoreCabSelection (1, true, 2, false); // an empty bank: factory entry 1
    ASSERT_TRUE (p.getCabSelection (1, user, index));
    EXPECT_FALSE (user);
    EXPECT_EQ (index, 1);
    dispatchFor (5);
}

TEST_F (CabViewTest, AnImportRefreshesTheOtherSelector)
{
    auto& p = build();
    publishBank ({ "A", "B", "C", "D", "E" });
    p.getSelector (2)->selectUserIr (5);

    for (auto* name : { "x.wav", "y.wav", "z.wav" })
        addWav (name);

    p.getSelector (1)->importChosenFiles ({ folder });
    ASSERT_TRUE (waitForImport (*p.getSelector (1)));

    EXPECT_EQ (p.getSelector (2)->getShownText(), "User: z"); // index 5 of 3 clamps to the last
    EXPECT_EQ (processor->getCabUserIRIndex (2), 3);
    EXPECT_EQ (p.getSelector (1)->getShownText(), "User: x");
}

TEST_F (CabViewTest, ControlsSitWhereTheLayoutSays)
{
    auto& p = build();
    EXPECT_EQ (p.getSelector (1)->getBounds(), juce::Rectangle<int> (48, 392, 384, 40));
    EXPECT_EQ (p.getSelector (2)->getBounds(), juce::Rectangle<int> (560, 392, 384, 40));
    EXPECT_EQ (p.getRandoButton().getBounds(), juce::Rectangle<int> (448, 392, 96, 40));
    EXPECT_EQ (p.getBlendBar().getBounds(), juce::Rectangle<int> (400, 464, 192, 22));
    EXPECT_EQ (p.getBlendLabel().getBounds(), juce::Rectangle<int> (400, 486, 192, 24));
    EXPECT_EQ (p.getRoomBar().getBounds(), juce::Rectangle<int> (400, 512, 192, 22));
    EXPECT_EQ (p.getEqCard()->getBounds(), juce::Rectangle<int> (16, 16, 960, 272));
    EXPECT_EQ (p.getEqToggle()->getBounds(), juce::Rectangle<int> (345, 287, 112, 96));
    EXPECT_EQ (p.getUnmudToggle()->getBounds(), juce::Rectangle<int> (544, 287, 112, 96));
}
} // namespace

namespace
{
bool showsText (const juce::Component& c, const juce::String& text)
{
    if (auto* label = dynamic_cast<const juce::Label*> (&c); label != nullptr && label->getText() == text)
        return true;

    for (auto* child : c.getChildren())
        if (showsText (*child, text))
            return true;

    return false;
}

class CabViewInEditorTest : public vortane::uitest::CabTest
{
};

TEST_F (CabViewInEditorTest, TheEditorShowsTheImportsMessage)
{
    auto editor = std::make_unique<VortaneAudioProcessorEditor> (*processor, zelvox::editor::makeDefaultEditorParts());
    auto* page = dynamic_cast<CabView*> (editor->getCabPage());
    ASSERT_NE (page, nullptr); // the real page, not a stand-in

    addWav ("good.wav");
    vortane::irfixtures::WavSpec longOne;
    longOne.rate = 8000.0;
    longOne.frames = 4 * 8000;
    addWav ("long.wav", longOne);

    auto& selector = *page->getSelector (1);
    selector.importChosenFiles ({ folder });
    ASSERT_TRUE (waitForImport (selector));
    vortane::uitest::dispatchFor (20);

    EXPECT_EQ (processor->getUserIRNames(), juce::StringArray ({ "good" }));
    EXPECT_FALSE (editor->getDialogHosts().empty());
    EXPECT_TRUE (showsText (*editor, "1 cabs couldn't be loaded."));

    editor->closeAllDialogs();
    editor.reset();
    vortane::uitest::dispatchFor (20);
}

// A user choice the cabinet cannot build (here an entry past the bank) is not claimed: the selector
// and the processor's state go back to the factory cabinet that still plays, and the player is told
// in the import's words.
TEST_F (CabViewInEditorTest, AUserChoiceThatCannotPlayIsNotClaimed)
{
    processor->prepareToPlay (48000.0, 256);
    auto editor = std::make_unique<VortaneAudioProcessorEditor> (*processor, zelvox::editor::makeDefaultEditorParts());
    auto* page = dynamic_cast<CabView*> (editor->getCabPage());
    ASSERT_NE (page, nullptr);
    auto& selector = *page->getSelector (1);

    publishBank ({ "Only" });
    selector.selectUserIr (2);
    EXPECT_EQ (selector.getSourceMode(), CabSelector::userMode);

    for (int waited = 0; waited < 5000 && selector.getSourceMode() == CabSelector::userMode; waited += 5)
        vortane::uitest::dispatchFor (5);

    EXPECT_EQ (selector.getSourceMode(), CabSelector::factoryMode);
    EXPECT_EQ (processor->getCabUserIRIndex (1), 0);
    EXPECT_EQ (processor->getCabUserIRIndex (2), 0);
    EXPECT_TRUE (showsText (*editor, "1 cabs couldn't be loaded."));
    EXPECT_EQ (processor->takeFailedCabUserIr (1), 0) << "told once";

    editor->closeAllDialogs();
    editor.reset();
    processor->releaseResources();
    vortane::uitest::dispatchFor (20);
}
} // namespace
