/*
 * Drives the banner through the two juce::Value objects it shares with the fixture, mute and
 * recording, and checks what follows: button texts, enabled states, colour weights, the status
 * line and whether the timer runs. A changed value or a triggered click takes effect when the
 * message loop runs, so each is followed by a dispatch. Fades and blinking depend on the fake
 * clock, which runFor moves on while it calls tick in place of the real timer. The paint tests
 * sample the finished image at points that lie clear of the texts.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/KitPalette.h"

#include "Standalone/StandaloneBanner.h"

namespace
{
using juce::vortane_standalone::StandaloneBanner;

/** Value listeners hear changes asynchronously: deliver them. */
void setAndDeliver (juce::Value& value, const juce::var& newValue)
{
    value = newValue;
    vortane::uitest::dispatchFor (5);
}

class StandaloneBannerTest : public vortane::uitest::GuiTest
{
protected:
    StandaloneBannerTest()
    {
        // Both values are set before the banner is built, so it reads its first state from them
        // and no change has to be delivered.
        mute = true;
        recording = false;
        banner = std::make_unique<StandaloneBanner> (mute, recording);
        parent.setBounds (0, 0, 992, 49);
        parent.addAndMakeVisible (*banner);
        banner->setBounds (0, 0, 992, 49);
    }

    /** Runs the banner's timer steps for a while on the fake clock. */
    void runFor (int ms)
    {
        // The duration is rounded up to whole timer intervals, so the clock may end a little past
        // it.
        for (int elapsed = 0; elapsed < ms; elapsed += StandaloneBanner::timerIntervalMs)
        {
            // The clock moves before the tick, so that each tick sees the time a real timer call
            // would see.
            ui.advance (StandaloneBanner::timerIntervalMs);
            banner->tick();
        }
    }

    // A property that was never set reads as 0.0 too, so a result of 0 does not prove that the
    // banner wrote it.
    double recordDangerAlpha() { return (double) banner->getRecordButton().getProperties()["zel_danger_alpha"]; }

    juce::Value mute, recording;
    juce::Component parent;
    // Declared last and so destroyed first, while the parent and the two values it uses still
    // exist.
    std::unique_ptr<StandaloneBanner> banner;
};

TEST_F (StandaloneBannerTest, LaysOutTheButtonsAndStatusLineAt992)
{
    // The row adds up with margins of 16 and gaps of 8: 16 + 112 + 8 = 136 for the status line,
    // 136 + 600 + 8 = 744 for record, 744 + 112 + 8 = 864 for settings, which ends at 976 = 992 -
    // 16.
    EXPECT_EQ (banner->getMuteButton().getBounds(), juce::Rectangle<int> (16, 8, 112, 32));
    EXPECT_EQ (banner->getRecordButton().getBounds(), juce::Rectangle<int> (744, 8, 112, 32));
    EXPECT_EQ (banner->getSettingsButton().getBounds(), juce::Rectangle<int> (864, 8, 112, 32));
    EXPECT_EQ (banner->getStatusLabel().getBounds(), juce::Rectangle<int> (136, 8, 600, 32));
}

TEST_F (StandaloneBannerTest, MutedAtStartThenLiveFadesTheRecordButtonIn)
{
    EXPECT_EQ (banner->getMuteButton().getButtonText(), "MUTED");
    EXPECT_TRUE (banner->getMuteButton().getToggleState());
    EXPECT_FALSE (banner->getRecordButton().isEnabled());
    EXPECT_EQ (banner->getRecordButton().getButtonText(), "REC");
    EXPECT_EQ (banner->getSettingsButton().getButtonText(), "SETTINGS");
    EXPECT_TRUE (banner->getStatusLabel().isVisible());
    EXPECT_EQ (banner->getStatusLabel().getText(), "Check your audio settings before unmuting.");
    EXPECT_FALSE (banner->isAnimating()) << "an idle banner runs no timer";

    // Any value change lets the pending fade to 0 finish at once, then LIVE fades back to 1.
    ui.advance (300);
    vortane::uitest::dispatchFor (5);
    // The timer is not running at this point, so the step has to be made by hand.
    banner->tick();
    EXPECT_EQ (recordDangerAlpha(), 0.0);

    setAndDeliver (mute, false);
    EXPECT_EQ (banner->getMuteButton().getButtonText(), "LIVE");
    EXPECT_TRUE (banner->getRecordButton().isEnabled());
    EXPECT_FALSE (banner->getStatusLabel().isVisible()) << "the hint goes when live";
    EXPECT_TRUE (banner->isAnimating());

    // 128 ms of the 250 ms fade give a weight of about 0.51; the tolerance covers the size of a
    // timer step.
    runFor (128);
    EXPECT_NEAR (recordDangerAlpha(), 0.5, 0.08);
    // 128 + 144 = 272 ms is past the end of the fade, so the weight must have stopped at exactly
    // 1.
    runFor (144);
    EXPECT_EQ (recordDangerAlpha(), 1.0);
    EXPECT_FALSE (banner->isAnimating()) << "the timer stops with the fade";
}

TEST_F (StandaloneBannerTest, MuteClickAsksTheCallbackOrWritesTheValue)
{
    banner->getMuteButton().triggerClick();
    vortane::uitest::dispatchFor (10);
    EXPECT_FALSE ((bool) mute.getValue()) << "without a callback the banner writes the value itself";

    std::vector<bool> asked;
    banner->onMuteChanged = [&asked] (bool muted) { asked.push_back (muted); };
    // The value is false by now, so the click asks for true. The callback just notes the request,
    // which is why the value still reads false afterwards.
    banner->getMuteButton().triggerClick();
    vortane::uitest::dispatchFor (10);
    EXPECT_EQ (asked, std::vector<bool> { true });
    EXPECT_FALSE ((bool) mute.getValue()) << "with a callback the value is left to it";
}

TEST_F (StandaloneBannerTest, RecordAndSettingsClicksReachTheirCallbacks)
{
    int records = 0, settings = 0;
    banner->onRecordClicked = [&records] { ++records; };
    banner->onSettingsClicked = [&settings] { ++settings; };
    // The record button is disabled while muted, and JUCE ignores triggerClick on a disabled
    // button, so going live has to come first.
    setAndDeliver (mute, false);

    banner->getRecordButton().triggerClick();
    banner->getSettingsButton().triggerClick();
    vortane::uitest::dispatchFor (10);
    EXPECT_EQ (records, 1);
    EXPECT_EQ (settings, 1);
}

TEST_F (StandaloneBannerTest, RecordingBlinksAndLocksSettings)
{
    setAndDeliver (mute, false);
    setAndDeliver (recording, true);

    EXPECT_EQ (banner->getRecordButton().getButtonText(), "STOP");
    EXPECT_TRUE (banner->getRecordButton().getToggleState());
    EXPECT_FALSE (banner->getSettingsButton().isEnabled());
    EXPECT_TRUE (banner->isAnimating());

    std::vector<bool> blink;

    // Six samples 256 ms apart cover 1536 ms.
    for (int i = 0; i < 6; ++i)
    {
        runFor (256);
        blink.push_back (banner->isBlinkOn());
    }

    // The dot flips about every 500 ms: two samples on, two off, ...
    auto flips = 0;

    // Six samples make five neighbouring pairs. A flip every 500 ms or so changes about three of
    // them; a dot that never blinks would give 0 and one that flips at each sample 5, both outside
    // the limits of 2 and 4.
    for (size_t i = 1; i < blink.size(); ++i)
        flips += blink[i] != blink[i - 1] ? 1 : 0;

    EXPECT_GE (flips, 2);
    EXPECT_LE (flips, 4);

    setAndDeliver (recording, false);
    EXPECT_EQ (banner->getRecordButton().getButtonText(), "REC");
    EXPECT_TRUE (banner->getSettingsButton().isEnabled());
    // The last sample may have left the dot on, so the banner gets one more step before the dot is
    // checked.
    banner->tick();
    EXPECT_FALSE (banner->isBlinkOn());
}

TEST_F (StandaloneBannerTest, ABlinkOrAFadeRepaintsTheRecordButtonAlone)
{
    setAndDeliver (mute, false);
    setAndDeliver (recording, true);
    banner->setVisible (true);
    // Attached after both value changes were delivered, since those also repaint other parts, such
    // as the settings button being disabled.
    auto& recorder = vortane::uitest::RepaintRecorder::attachTo (*banner);
    const auto record = banner->getRecordButton().getBounds();

    // Two seconds of recording: the dot blinks, the button's colour has faded in.
    for (int i = 0; i < 2000 / StandaloneBanner::timerIntervalMs; ++i)
    {
        // Cleared before each step, so that a failure names the tick that caused the repaint.
        recorder.areas.clear();
        runFor (StandaloneBanner::timerIntervalMs);

        for (const auto& area : recorder.areas)
            ASSERT_TRUE (record.contains (area)) << "tick " << i << ": " << area.toString();
    }

    EXPECT_TRUE (banner->isOpaque()) << "nothing beneath the banner is repainted for it";
}

TEST_F (StandaloneBannerTest, RecordingMarkIsDrawnOnlyWhileRecording)
{
    setAndDeliver (mute, false);
    // Longer than the 250 ms fade, so the body has its full red before it is measured.
    runFor (300);
    const auto& record = banner->getRecordButton();
    // A 3 x 3 square around the button's vertical centre, 21 pixels in from its left edge, where
    // the left side of the ring passes.
    const auto ringLeftEdge = juce::Rectangle<int> (record.getX() + 21, record.getBounds().getCentreY() - 1, 3, 3);

    auto image = vortane::uitest::paintComponent (*banner);
    // The red #952020 has no channel above 0x95 = 149, which stays under 170, while a white ring
    // goes well over 180.
    EXPECT_LT (vortane::uitest::maxBrightness (image, ringLeftEdge), 170) << "only the red body";

    setAndDeliver (recording, true);
    image = vortane::uitest::paintComponent (*banner);
    EXPECT_GT (vortane::uitest::maxBrightness (image, ringLeftEdge), 180) << "the white ring of the mark";
}

TEST_F (StandaloneBannerTest, SavedRecordingFadesInHoldsAndFadesOut)
{
    setAndDeliver (mute, false);
    banner->showRecordingSaved (7);
    auto& label = banner->getStatusLabel();

    EXPECT_EQ (label.getText(), "Rec 7 DI + Amp saved successfully.");
    EXPECT_FALSE (label.isVisible()) << "fully transparent at the start of the fade";

    runFor (128);
    EXPECT_TRUE (label.isVisible());
    EXPECT_NEAR (label.getAlpha(), 0.5f, 0.1f);

    // The clock now stands at 1256 ms, well past the fade-in and still inside the hold.
    runFor (128 + 1000);
    EXPECT_EQ (label.getAlpha(), 1.0f) << "held";

    // Muted meanwhile: the saved text still wins while it shows.
    setAndDeliver (mute, true);
    EXPECT_EQ (label.getText(), "Rec 7 DI + Amp saved successfully.");

    // This brings the clock to 2156 ms; SavedTextLeavesAnEmptyLineWhenLive shows that the text is
    // gone by 2100. Muting also started the record button's fade to 0, and the timer may stop only
    // when both are over.
    runFor (900);
    EXPECT_EQ (label.getText(), "Check your audio settings before unmuting.") << "the hint comes back once the text is gone";
    EXPECT_EQ (label.getAlpha(), 1.0f);
    EXPECT_FALSE (banner->isAnimating());
}

// While live there is no mute hint to return to, so the label has to be hidden when the saved text
// ends.
TEST_F (StandaloneBannerTest, SavedTextLeavesAnEmptyLineWhenLive)
{
    setAndDeliver (mute, false);
    banner->showRecordingSaved (3);
    runFor (2100);
    EXPECT_FALSE (banner->getStatusLabel().isVisible());
}

TEST_F (StandaloneBannerTest, PaintsTheBackgroundAndBottomLine)
{
    const auto image = vortane::uitest::paintComponent (*banner);
    // x = 5 lies left of the mute button, which starts at 16, so this is bare background. The line
    // sampled next is row 48, the last of the 49.
    EXPECT_TRUE (vortane::uitest::coloursNear (vortane::uitest::pixelAt (image, 5, 20), zelvox::ui::colourFromArgbString ("#FF161616"), 1));
    EXPECT_TRUE (vortane::uitest::coloursNear (vortane::uitest::pixelAt (image, 500, 48), zelvox::ui::colourFromArgbString ("#FF2D2D2D"), 1));
}
} // namespace
