/*
 * Steps the tuner panel on a fake clock with readings set by the test, and checks its texts,
 * needle, fades, repaint areas and controls. A test sets a reading or goes silent, steps 16 ms at
 * a time and then asks the panel what it shows; 60 steps are 0.96 s. The panel reads and writes
 * the reference pitch and the fast mode through callbacks, so fields of the fixture play the part
 * of the owner's state. The last test leaves the script aside and sends a real tone through the
 * processor and the tuner's own thread.
 */
#include "UI/Support/EditorFixture.h"

using namespace vortane::uitest;

namespace
{
/** A panel whose readings come from a script, stepped tick by tick on the fake clock. */
class TunerPanelTest : public GuiTest
{
protected:
    TunerPanelTest()
    {
        panel = std::make_unique<TunerComponent> ([this] { return reading; }, [this] { ++closes; });
        panel->setBounds (0, 0, 608, 400);
        panel->getReferenceHz = [this] { return referenceHz; };
        panel->setReferenceHz = [this] (float hz) { referenceHz = hz; };
        panel->setFastModeCallbacks ([this] { return fast; }, [this] (bool f) { fast = f; });
    }

    double now() const { return ui.nowMs / 1000.0; }

    void note (int midiNote, float cents, float hz)
    {
        reading.valid = true;
        reading.midiNote = midiNote;
        reading.cents = cents;
        reading.frequencyHz = hz;
        reading.timeSeconds = 0.0; // counts as now
    }

    void silence() { reading = {}; }

    void step (int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            // The clock moves first, so each tick sees 16 ms gone since the last one.
            ui.advance (16);
            panel->tick();
        }
    }

    TunerComponent::Reading reading;
    float referenceHz = 440.0f;
    bool fast = false;
    int closes = 0;
    // Declared last and so destroyed first: its callbacks use the fields above, which have to
    // outlive it.
    std::unique_ptr<TunerComponent> panel;
};

TEST_F (TunerPanelTest, LaysOutTheTextsAndTheMeterInItsBands)
{
    EXPECT_EQ (panel->titleLabel.getBounds(), juce::Rectangle<int> (18, 40, 192, 40));
    EXPECT_EQ (panel->referenceControl.getBounds(), juce::Rectangle<int> (256, 40, 96, 40));
    EXPECT_EQ (panel->muteButton.getBounds(), juce::Rectangle<int> (480, 40, 96, 40));
    EXPECT_EQ (panel->noteLabel.getBounds(), juce::Rectangle<int> (8, 48, 592, 160));
    EXPECT_EQ (panel->frequencyLabel.getBounds(), juce::Rectangle<int> (8, 192, 592, 30));
    EXPECT_EQ (panel->centsLabel.getBounds(), juce::Rectangle<int> (8, 350, 592, 24));
    EXPECT_EQ (TunerComponent::meterArea (608, 400), juce::Rectangle<float> (28, 228, 552, 116));
    EXPECT_EQ (TunerComponent::meterArea (0, 0).getWidth(), 0.0f) << "no negative sizes";
    EXPECT_FALSE (panel->closeButton.isShowing()) << "closing goes through the editor";
}

TEST_F (TunerPanelTest, WithoutAReadingItShowsADashThenFadesToEmptyTexts)
{
    step (60);
    EXPECT_EQ (panel->noteLabel.getText(), "-");
    // The dash and the meter fade separately: the dash stays at 0.4 while the display around it
    // goes to 0.
    EXPECT_NEAR (panel->getNoteAlpha(), 0.4f, 1.0e-3f);
    EXPECT_TRUE (panel->frequencyLabel.getText().isEmpty());
    EXPECT_TRUE (panel->centsLabel.getText().isEmpty());
    EXPECT_NEAR (panel->getDisplayAlpha(), 0.0f, 1.0e-3f);
}

TEST_F (TunerPanelTest, ATickRepaintsOnlyWhatMoves)
{
    panel->setVisible (true);
    auto* recorder = &RepaintRecorder::attachTo (*panel);
    const auto& dirty = recorder->areas;
    const auto tick = [&]
    {
        // Clears first, so dirty, which refers to the recorder's list, holds the areas of exactly
        // one tick.
        recorder->areas.clear();
        step();
    };
    const auto meter = TunerComponent::meterArea (608, 400).getSmallestIntegerContainer();

    tick();
    EXPECT_FALSE (dirty.isEmpty()) << "the first tick draws the meter";

    step (60);
    tick();
    EXPECT_TRUE (dirty.isEmpty()) << "faded and silent: nothing to repaint";

    note (69, -20.0f, 435.0f);
    step (200);
    tick();
    EXPECT_TRUE (dirty.isEmpty()) << "a held note whose needle has settled";

    note (69, 20.0f, 445.0f);
    // The first tick with the new note isn't checked. From the next one on, the needle's move may
    // only touch a narrow part of the meter, under 552 / 4 = 138 px.
    step();

    for (int i = 0; i < 30; ++i)
    {
        tick();
        juce::RectangleList<int> meterPart (dirty);
        // Clipped to the meter so that label repaints above and below don't widen the bounds being
        // measured.
        meterPart.clipTo (meter);
        EXPECT_LT (meterPart.getBounds().getWidth(), meter.getWidth() / 4)
            << "only the segments near the needle, tick " << i;
        EXPECT_FALSE (dirty.intersects (panel->titleLabel.getBounds())) << "tick " << i;
    }

    step (200);
    ui.setPointerOver ({&panel->muteButton});
    step();
    tick();
    EXPECT_TRUE (dirty.containsRectangle (panel->muteButton.getBounds())) << "the hover fade starts";
    EXPECT_FALSE (dirty.intersects (panel->referenceControl.getBounds()));
    step (30);
    tick();
    EXPECT_TRUE (dirty.isEmpty()) << "the hover fade has ended";

    // The panel isn't told of this change and has to find it by asking getReferenceHz during the
    // tick.
    referenceHz = 432.0f; // set behind the panel
    tick();
    EXPECT_TRUE (dirty.containsRectangle (panel->referenceControl.getBounds())) << "the reference shown changes";
}

// The editor slows its tick while the open panel rests, so the panel must not call itself at rest
// while anything on it still moves.
TEST_F (TunerPanelTest, RestsOnlyOnceNothingOnItMoves)
{
    panel->setVisible (true);
    const auto stepUntilRest = [this]
    {
        // The bound of 400 ticks, 6.4 s on the fake clock, lets a panel that never rests fail
        // rather than hang.
        for (int i = 0; i < 400 && !panel->isAtRest(); ++i)
            step();

        return panel->isAtRest();
    };

    step();
    EXPECT_FALSE (panel->isAtRest()) << "just opened: the dash fades in";
    ASSERT_TRUE (stepUntilRest()) << "silent, once the dash has faded in";

    note (64, 12.0f, 332.0f);
    step();
    EXPECT_FALSE (panel->isAtRest()) << "a fresh reading";
    step (120);
    EXPECT_FALSE (panel->isAtRest()) << "a held note, even with its needle settled";

    silence();
    step();
    EXPECT_FALSE (panel->isAtRest()) << "the hold after the note";
    ASSERT_TRUE (stepUntilRest());
    EXPECT_NEAR (panel->getDisplayAlpha(), 0.0f, 1.0e-3f) << "rests only once the meter has faded out";
    EXPECT_EQ (panel->noteLabel.getText(), "-");

    ui.setPointerOver ({&panel->muteButton});
    step();
    EXPECT_FALSE (panel->isAtRest()) << "the mute button's hover fade";
    EXPECT_TRUE (stepUntilRest());
}

TEST_F (TunerPanelTest, RepaintingOnlyWhatEachTickMarksLeavesTheSamePictureAsAFullPaint)
{
    panel->setVisible (true);
    auto* recorder = &RepaintRecorder::attachTo (*panel);
    const juce::Colour backdrop (0xff4a3b2c);
    juce::Image kept (juce::Image::ARGB, 608, 400, true);

    // Acts as a screen would: only the given areas change and the rest keeps its old pixels. The
    // backdrop is filled in first, as painting translucent parts over the previous frame would add
    // up.
    const auto paintInto = [&] (juce::Image& image, const juce::RectangleList<int>& areas)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (areas);
        g.fillAll (backdrop);
        panel->paintEntireComponent (g, true);
    };

    // Returns the largest difference in one colour byte between the kept picture and a complete
    // repaint. The script below accepts up to 6 of 255.
    const auto largestDifference = [&]
    {
        juce::Image fresh (juce::Image::ARGB, 608, 400, true);
        paintInto (fresh, juce::RectangleList<int> (panel->getLocalBounds()));
        const juce::Image::BitmapData a (kept, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (fresh, juce::Image::BitmapData::readOnly);
        int worst = 0;

        for (int y = 0; y < a.height; ++y)
        {
            const auto* p = a.getLinePointer (y);
            const auto* q = b.getLinePointer (y);

            // Compares width times pixel stride bytes, 608 * 4 = 2432 for ARGB, and so leaves out
            // any padding at the end of the line.
            for (int i = 0; i < a.width * a.pixelStride; ++i)
                worst = juce::jmax (worst, std::abs ((int) p[i] - (int) q[i]));
        }

        return worst;
    };

    paintInto (kept, juce::RectangleList<int> (panel->getLocalBounds()));

    // A note comes in flat, swings sharp, settles in tune, is hovered over and then fades out.
    const std::vector<std::pair<int, std::function<void()>>> script{
        {5, [] {}},
        {20, [&] { note (64, -35.0f, 81.0f); }},
        {25, [&] { note (64, 30.0f, 83.9f); }},
        {40, [&] { note (64, 0.5f, 82.4f); }},
        {15, [&] { ui.setPointerOver ({&panel->muteButton, &panel->referenceControl}); }},
        {10, [&] { ui.clearPointer(); }},
        {60, [&] { silence(); }},
    };

    int tickCount = 0;

    for (const auto& [ticks, change] : script)
    {
        change();

        for (int i = 0; i < ticks; ++i, ++tickCount)
        {
            recorder->areas.clear();
            step();
            paintInto (kept, recorder->areas);

            // A missed area stays wrong until something repaints it: every fourth tick and the end
            // of each phase are enough to see it, at a fraction of the full paints' cost.
            if (tickCount % 4 == 0 || i == ticks - 1)
            {
                ASSERT_LE (largestDifference(), 6) << "tick " << tickCount;
            }
        }
    }
}

TEST_F (TunerPanelTest, SixtyCentsSharpIsCompressedTowardsFifty)
{
    EXPECT_NEAR (TunerComponent::compressCents (60.0f), 48.75f, 1.0e-4f);
    EXPECT_NEAR (TunerComponent::compressCents (-60.0f), -48.75f, 1.0e-4f);
    EXPECT_EQ (TunerComponent::compressCents (12.0f), 12.0f);

    note (69, 60.0f, 455.6f);
    step (200);
    EXPECT_EQ (panel->getActiveMix(), 1.0f) << "a shown note lights the meter";
    // Both the needle and the cents text show the compressed value: 60 becomes 48.75 and is
    // rounded to +49. The frequency text keeps the raw 455.6, rounded to 456.
    EXPECT_NEAR (panel->getNeedle(), 48.75f, 0.01f);
    EXPECT_EQ (panel->centsLabel.getText(), "+49 Cents");
    EXPECT_EQ (panel->frequencyLabel.getText(), "456 Hz");
    EXPECT_EQ (panel->noteLabel.getText(), "A");

    note (69, 5000.0f, 900.0f);
    step (300);
    EXPECT_LT (panel->getNeedle(), 50.0f) << "the needle never passes 50";
}

TEST_F (TunerPanelTest, InTuneFlashesGreenOnEntryAndLightsTheCentreWithinThreeCents)
{
    note (64, 20.0f, 331.0f);
    step (100);
    EXPECT_FALSE (panel->isInTune());

    note (64, 0.5f, 329.7f);
    int ticksToTune = 0;

    // Stops on the very tick that enters the in-tune state, so the flash colour can be checked
    // before its 0.15 s are over. The needle takes time to come down from 20 cents, so the count
    // isn't fixed.
    while (!panel->isInTune() && ticksToTune < 200)
    {
        step();
        ++ticksToTune;
    }

    ASSERT_TRUE (panel->isInTune());
    EXPECT_EQ (panel->centsLabel.findColour (juce::Label::textColourId), TunerComponent::meterGreen);
    step (12); // more than 0.15 s
    EXPECT_EQ (panel->centsLabel.findColour (juce::Label::textColourId), juce::Colour (0xff669bbc));

    // Within 3 cents the three centre segments are green: probe the centre of segment 24.
    auto image = paintComponent (*panel);
    const auto area = TunerComponent::meterArea (608, 400);
    const auto x = (int) TunerComponent::segmentCentreX (area, 24);
    const auto c = pixelAt (image, x, (int) area.getCentreY());
    EXPECT_GT (c.getGreen(), c.getBlue()) << "green, not blue";
}

TEST_F (TunerPanelTest, HoldAndFadeFollowTheMode)
{
    for (bool fastMode : {false, true})
    {
        SCOPED_TRACE (fastMode ? "fast" : "normal");
        fast = fastMode;
        note (57, 0.0f, 220.0f);
        step (30);
        silence();
        const double holdEnds = now() + (fastMode ? 0.32 : 0.25);
        const double fadeEnds = holdEnds + (fastMode ? 0.38 : 0.3);

        // Looks one tick ahead so that only ticks inside the hold are checked. In normal mode that
        // is 15 ticks, the last at 0.240 s; the next would land at 0.256 s, past 0.25.
        while (now() + 0.016 < holdEnds)
        {
            step();
            ASSERT_EQ (panel->getDisplayAlpha(), 1.0f) << "held at " << now();
            ASSERT_EQ (panel->noteLabel.getText(), "A");
        }

        // Adds 50 ms of margin, so normal mode runs to 0.25 + 0.3 + 0.05 = 0.6 s after the note
        // ended.
        while (now() < fadeEnds + 0.05)
            step();

        EXPECT_NEAR (panel->getDisplayAlpha(), 0.0f, 1.0e-3f);
        step (30);
        EXPECT_EQ (panel->noteLabel.getText(), "-");
    }
}

TEST_F (TunerPanelTest, TheReferenceControlDragsWheelsAndResets)
{
    auto& control = panel->referenceControl;
    Mouse mouse (control);
    mouse.down ({40, 20});
    // Upwards is negative y, so this drag of 40 px raises the pitch by 40 / 8 = 5 Hz, from 440 to
    // 445.
    mouse.drag ({40, -20});
    mouse.up ({40, -20});
    EXPECT_EQ (referenceHz, 445.0f) << "40 px up is 5 Hz";

    juce::MouseWheelDetails up{}, down{};
    up.deltaY = 1.0f;
    down.deltaY = -1.0f;
    const auto event = mouse.makeEvent ({40, 20}, {}, 0, false);

    // From 445 there are 25 Hz to the top and then 80 Hz down to the bottom. The wheel is turned
    // for many steps each way, so it has to stop at the ends of the range, 470 and 390.
    for (int i = 0; i < 40; ++i)
        control.mouseWheelMove (event, up);
    EXPECT_EQ (referenceHz, 470.0f);

    for (int i = 0; i < 100; ++i)
        control.mouseWheelMove (event, down);
    EXPECT_EQ (referenceHz, 390.0f);

    mouse.doubleClick ({40, 20});
    EXPECT_EQ (referenceHz, 440.0f);
}

TEST_F (TunerPanelTest, ATitleClickFlipsFastModeAndItsColour)
{
    EXPECT_EQ (panel->titleLabel.findColour (juce::Label::textColourId), juce::Colour (0xffe6e7e8));
    Mouse mouse (*panel);
    // The title label covers x 18 to 210 and y 40 to 80, so (100, 60) hits it and (400, 300) below
    // doesn't. The click is sent to the panel, not to the label.
    mouse.click ({100, 60});
    EXPECT_TRUE (fast);
    EXPECT_TRUE (panel->isFastModeShown());
    EXPECT_EQ (panel->titleLabel.findColour (juce::Label::textColourId), juce::Colour (0xff669cbd));

    mouse.click ({400, 300}); // not on the title
    EXPECT_TRUE (fast);
    EXPECT_EQ (closes, 0) << "a press inside the panel does not close it";
}

TEST_F (TunerPanelTest, MuteReportsEachClick)
{
    std::vector<bool> told;
    panel->onMuteChanged = [&told] (bool m) { told.push_back (m); };
    panel->muteButton.triggerClick();
    panel->muteButton.triggerClick();
    dispatchFor (20);
    // The first click reports false, so the panel starts out muted. Both clicks are queued before
    // messages run and have to arrive separately and in order.
    EXPECT_EQ (told, (std::vector<bool>{false, true}));
}

//==============================================================================
TEST_F (EditorTest, ATone110HzThroughTheProcessorReadsA110)
{
    processor->prepareToPlay (sineRate, 256);
    auto& e = openEditor();
    e.toggleTunerOverlay();
    auto* panel = e.getTunerPanel();
    ASSERT_NE (panel, nullptr);

    bool locked = false;

    for (int round = 0; round < 300 && !locked; ++round)
    {
        playSine (110.0f, 0.3f, 4);
        // The analysis thread runs in real time and the panel on the fake clock: the sleep serves
        // the one and the advance the other.
        juce::Thread::sleep (2);
        ui.advance (16);
        panel->tick();
        // Both texts must be right in the same round; the right note with another frequency, such
        // as 111 Hz, is not yet a lock.
        locked = panel->noteLabel.getText() == "A" && panel->frequencyLabel.getText() == "110 Hz";
    }

    EXPECT_TRUE (locked) << panel->noteLabel.getText() << " " << panel->frequencyLabel.getText();
    e.toggleTunerOverlay();
    processor->releaseResources();
}
} // namespace
