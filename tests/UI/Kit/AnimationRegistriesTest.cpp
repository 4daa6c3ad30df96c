/*
 * Checks the shared registries that keep hover levels, click flashes and colour or text
 * transitions for components. Hover levels move when a step is passed in, in seconds, while
 * flashes and transitions are worked out from the clock at the moment of the query. The tests
 * replace both the clock and the pointer, so that each amount can be given exactly. Finished or
 * orphaned entries are counted after the step and repaint functions have run, since a query that
 * answers "over" need not remove anything. The last test follows how a registry at rest is woken
 * again.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/AnimationRegistries.h"

#include <memory>

namespace
{
using namespace zelvox::ui;
using namespace vortane::uitest;

using AnimationRegistries = GuiTest;

TEST_F (AnimationRegistries, UntrackedComponentsAnswerTheirDefault)
{
    juce::Component c;
    // An untracked component has no level of its own, so the flag decides: true answers 1 and
    // false answers 0.
    EXPECT_EQ (getHoverLevel (c, true), 1.0f);
    EXPECT_EQ (getHoverLevel (c, false), 0.0f);
    EXPECT_EQ (blendByHoverLevel (c, true, juce::Colours::black, juce::Colours::white), juce::Colours::white);
}

TEST_F (AnimationRegistries, HoverRisesAndFallsAtFourPerSecond)
{
    juce::Component parent, child;
    parent.addAndMakeVisible (child);
    trackHover (parent, true);

    // A level moves by 4 * dt and stays between 0 and 1: 0.05 s gives 0.2, then 0.1 s gives 0.6
    // and another 0.1 s gives 1. Without the pointer, 0.125 s takes off 0.5, and the last 0.2 s
    // would take off 0.8 but stops at 0. The rows build on one another, so their order matters.
    const struct
    {
        const char* step;
        const juce::Component* pointer;
        float dt, expected;
    } steps[] = {
        {"pointer over a child counts", &child, 0.05f, 0.2f},     {"keeps rising", &child, 0.1f, 0.6f},
        {"a stall moves at most 0.4", &child, 0.1f, 1.0f},        {"stays at 1", &parent, 0.1f, 1.0f},
        {"falls when the pointer leaves", nullptr, 0.125f, 0.5f}, {"down to 0", nullptr, 0.2f, 0.0f},
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.step);
        ui.clearPointer();
        if (s.pointer != nullptr)
            ui.setPointerOver ({s.pointer});
        stepHoverLevels (s.dt);
        EXPECT_NEAR (getHoverLevel (parent, false), s.expected, 1e-5);
    }
}

TEST_F (AnimationRegistries, ChildrenCountOnlyWhenAsked)
{
    juce::Component parent, child;
    parent.addAndMakeVisible (child);
    trackHover (parent, false);
    trackHover (parent, true); // an existing entry keeps its flag

    ui.setPointerOver ({&child});
    stepHoverLevels (0.1f);
    // An untracked component would answer 1 here, so the 0 comes from the entry itself.
    EXPECT_EQ (getHoverLevel (parent, true), 0.0f);
}

TEST_F (AnimationRegistries, TickerLimitsItsStep)
{
    juce::Component c;
    trackHover (c, true);
    ui.setPointerOver ({&c});

    // The ticker measures its steps by the clock. The first tick has no earlier one to measure
    // from and counts as 1/60 s. The stall would add 5 * 4 = 20, but the step is cut to 0.1 s and
    // adds 0.4; the 50 ms after it add 0.2.
    AnimationTicker ticker;
    ticker.tick();
    EXPECT_NEAR (getHoverLevel (c, false), 4.0f / 60.0f, 1e-5) << "first tick";

    ui.advance (5000);
    ticker.tick();
    EXPECT_NEAR (getHoverLevel (c, false), 4.0f / 60.0f + 0.4f, 1e-5) << "a five-second stall";

    ui.advance (50);
    ticker.tick();
    EXPECT_NEAR (getHoverLevel (c, false), 4.0f / 60.0f + 0.6f, 1e-5);
}

TEST_F (AnimationRegistries, DisabledComponentsFadeOutEvenWhenHeld)
{
    juce::Component parent, c;
    parent.addAndMakeVisible (c);
    setHoverHeld (c, true);
    stepHoverLevels (0.1f);
    stepHoverLevels (0.1f);
    stepHoverLevels (0.1f);
    ASSERT_EQ (getHoverLevel (c, false), 1.0f);

    // Being disabled outweighs both the hold and the pointer, and it counts through the parent
    // too. The level falls from 1 by 0.125 * 4 = 0.5.
    parent.setEnabled (false);
    ui.setPointerOver ({&c});
    stepHoverLevels (0.125f);
    EXPECT_NEAR (getHoverLevel (c, true), 0.5f, 1e-5);
}

TEST_F (AnimationRegistries, HeldRegistersWithChildrenIncluded)
{
    juce::Component parent, child;
    parent.addAndMakeVisible (child);
    setHoverHeld (parent, true);
    // Letting go does not remove the entry that the hold made, so the pointer over the child can
    // still raise the parent by 0.25 * 4 = 1.
    setHoverHeld (parent, false);

    ui.setPointerOver ({&child});
    stepHoverLevels (0.25f);
    EXPECT_EQ (getHoverLevel (parent, false), 1.0f);
}

TEST_F (AnimationRegistries, RepaintsOnlyWhenALevelMoves)
{
    juce::Component c;
    // JUCE ignores repaint() on an invisible component, and the counter would stay at 0.
    c.setVisible (true);
    auto& repaints = RepaintCounter::attachTo (c);
    trackHover (c, true);

    stepHoverLevels (0.1f);
    EXPECT_EQ (repaints.count, 0) << "resting at 0";

    ui.setPointerOver ({&c});
    stepHoverLevels (0.1f);
    EXPECT_EQ (repaints.count, 1);

    stepHoverLevels (0.0002f);
    EXPECT_EQ (repaints.count, 1) << "a move of 0.0008 is below the threshold";
}

TEST_F (AnimationRegistries, DeletedComponentsLeaveNoEntries)
{
    auto c = std::make_unique<juce::Component>();
    trackHover (*c, true);
    triggerClickFlash (*c);
    startColourTransition (*c, juce::Colours::red, juce::Colours::blue, 100);
    const auto before = getAnimationRegistrySizes();
    ASSERT_EQ (before.hover, 1u);

    c.reset();

    // Queries against a new component at (possibly) the same address see nothing stale.
    juce::Component other;
    EXPECT_EQ (getHoverLevel (other, false), 0.0f);
    EXPECT_EQ (getClickFlashAmount (other), 0.0f);

    // Entries of a deleted component may stay until their registry is next gone through, so each
    // of the three gets one pass before the sizes are compared.
    stepHoverLevels (0.016f);
    repaintActiveClickFlashes();
    repaintActiveTransitions();
    const auto after = getAnimationRegistrySizes();
    EXPECT_EQ (after.hover, 0u);
    EXPECT_EQ (after.flashes, 0u);
    EXPECT_EQ (after.transitions, 0u);
}

TEST_F (AnimationRegistries, ClickFlashRisesInFiftyAndFallsInThreeHundred)
{
    juce::Component c;
    c.setVisible (true);
    triggerClickFlash (c);

    // The rise is at / 50 and the fall 1 - (at - 50) / 300: 25 ms gives 0.5, 200 ms gives 1 - 150
    // / 300 = 0.5, and 349 ms leaves 1 / 300. At 350 ms the flash is over.
    const struct
    {
        int at;
        float amount;
    } table[] = {{0, 0.0f}, {25, 0.5f}, {50, 1.0f}, {200, 0.5f}, {349, 1.0f / 300.0f}, {350, 0.0f}, {900, 0.0f}};

    const auto start = ui.nowMs;

    for (const auto& row : table)
    {
        ui.nowMs = start + (juce::uint32) row.at;
        EXPECT_NEAR (getClickFlashAmount (c), row.amount, 1e-5) << row.at << " ms";
    }

    auto& repaints = RepaintCounter::attachTo (c);
    // The clock goes back from 900 ms to 349 ms. This works because the queries past the end left
    // the entry in place; the repaint pass at 350 ms drops it, without a last repaint.
    ui.nowMs = start + 349;
    repaintActiveClickFlashes();
    EXPECT_EQ (repaints.count, 1);
    EXPECT_EQ (getAnimationRegistrySizes().flashes, 1u);

    ui.nowMs = start + 350;
    repaintActiveClickFlashes();
    EXPECT_EQ (repaints.count, 1);
    EXPECT_EQ (getAnimationRegistrySizes().flashes, 0u);
}

TEST_F (AnimationRegistries, RetriggeringRestartsTheFlash)
{
    juce::Component c;
    triggerClickFlash (c);
    ui.advance (200);
    triggerClickFlash (c);
    // The first flash stood at 0.5 by now, but the second click starts again from 0 and does not
    // carry on from there.
    EXPECT_EQ (getClickFlashAmount (c), 0.0f);
    ui.advance (25);
    EXPECT_NEAR (getClickFlashAmount (c), 0.5f, 1e-5);
    EXPECT_EQ (getAnimationRegistrySizes().flashes, 1u);
}

TEST_F (AnimationRegistries, ColourAndTextTransitionsShareOneEntry)
{
    juce::Component c;
    juce::Colour colour;
    juce::String from, to;
    float progress = -1;

    startColourTransition (c, juce::Colours::black, juce::Colours::white, 200);
    EXPECT_FALSE (getButtonTextTransition (c, from, to, progress));
    ui.advance (50);
    ASSERT_TRUE (getColourTransition (c, colour));
    EXPECT_EQ (colour, juce::Colours::black.interpolatedWith (juce::Colours::white, 0.25f));

    // The new start replaces the entry's time and duration but leaves its colours. That is why the
    // colour below is again at a quarter, now 25 of 100 ms; by the old timing it would be at 75 /
    // 200 = 0.375.
    startButtonTextTransition (c, "+", "-", 100);
    ui.advance (25);
    ASSERT_TRUE (getButtonTextTransition (c, from, to, progress));
    EXPECT_EQ (from, "+");
    EXPECT_EQ (to, "-");
    EXPECT_FLOAT_EQ (progress, 0.25f);

    // The colour query still answers from the entry's stale colours while it runs.
    ASSERT_TRUE (getColourTransition (c, colour));
    EXPECT_EQ (colour, juce::Colours::black.interpolatedWith (juce::Colours::white, 0.25f));
    EXPECT_EQ (getAnimationRegistrySizes().transitions, 1u);

    // 25 + 75 reaches the duration of 100 ms exactly, which already counts as over for both
    // queries.
    ui.advance (75);
    EXPECT_FALSE (getButtonTextTransition (c, from, to, progress));
    EXPECT_FALSE (getColourTransition (c, colour));
}

TEST_F (AnimationRegistries, ShortDurationsEndOnTheNextMillisecond)
{
    juce::Component c;
    c.setVisible (true);
    juce::Colour colour;

    startColourTransition (c, juce::Colours::black, juce::Colours::white, 0);
    // Even with a duration of 0 the transition runs at its starting instant and answers the first
    // colour, so a caller sees it begin before it ends.
    EXPECT_TRUE (getColourTransition (c, colour));
    EXPECT_EQ (colour, juce::Colours::black);
    ui.advance (1);
    EXPECT_FALSE (getColourTransition (c, colour));

    repaintActiveTransitions();
    EXPECT_EQ (getAnimationRegistrySizes().transitions, 0u);
}

TEST_F (AnimationRegistries, PurgeRemovesTheEditorsDescendantsOnly)
{
    juce::Component editor, page, knob, outside;
    editor.addAndMakeVisible (page);
    page.addAndMakeVisible (knob);
    auto dead = std::make_unique<juce::Component>();

    for (auto* c : {&editor, &page, &knob, &outside, dead.get()})
    {
        trackHover (*c, true);
        triggerClickFlash (*c);
        startColourTransition (*c, juce::Colours::red, juce::Colours::blue, 250);
    }

    // Deleted before the purge, which must therefore cope with an entry whose component can no
    // longer be asked for its parents. Of the five entries in each registry, those of editor,
    // page, knob and dead go.
    dead.reset();
    purgeAnimationRegistries (editor);

    const auto sizes = getAnimationRegistrySizes();
    EXPECT_EQ (sizes.hover, 1u);
    EXPECT_EQ (sizes.flashes, 1u);
    EXPECT_EQ (sizes.transitions, 1u);

    // A flash has amount 0 at its start. After 10 of the 50 ms of rise it is at 0.2, which shows
    // that the entry left over is the one of outside.
    ui.advance (10);
    EXPECT_GT (getClickFlashAmount (outside), 0.0f);
}

// With the real pointer (no test hook) a settled registry stops asking for ticks, and what starts an
// animation wakes the driver.
TEST_F (AnimationRegistries, AtRestNothingStepsUntilSomethingStartsToMove)
{
    auto hooks = seams::getHooks();
    // The other hooks are kept, because the test still moves the time through ui.nowMs.
    hooks.mouseOver = {};
    seams::setHooks (hooks);

    struct Waker : AnimationWakeListener
    {
        void animationsWoke() override { ++count; }
        int count = 0;
    } waker;
    addAnimationWakeListener (waker);

    juce::Component c;
    c.setBounds (0, 0, 20, 20);
    c.setVisible (true);
    trackHover (c, true);
    EXPECT_EQ (waker.count, 1) << "a new entry";
    EXPECT_TRUE (areAnimationsRunning());

    stepHoverLevels (0.1f);
    EXPECT_FALSE (areAnimationsRunning()) << "every level at its target";

    // The entry exists already, but its target changes from 0 to 1, and that wakes the driver as
    // well. The three steps below reach 0.4, 0.8 and 1 without waking it again.
    setHoverHeld (c, true);
    EXPECT_EQ (waker.count, 2);
    auto& repaints = RepaintCounter::attachTo (c);

    for (int i = 0; i < 3; ++i)
        stepHoverLevels (0.1f);
    EXPECT_NEAR (getHoverLevel (c, false), 1.0f, 1e-6);
    EXPECT_FALSE (areAnimationsRunning()) << "risen to the held level";

    const int settledRepaints = repaints.count;
    stepHoverLevels (0.1f);
    EXPECT_EQ (repaints.count, settledRepaints) << "a step at rest repaints nothing";

    triggerClickFlash (c);
    EXPECT_EQ (waker.count, 3);
    EXPECT_TRUE (areAnimationsRunning());
    ui.nowMs += clickFlashRiseMs + clickFlashFallMs;
    repaintActiveClickFlashes();
    EXPECT_FALSE (areAnimationsRunning()) << "the flash is over";

    startColourTransition (c, juce::Colours::red, juce::Colours::blue, 100);
    EXPECT_EQ (waker.count, 4);
    EXPECT_TRUE (areAnimationsRunning());

    // The waker is a local object, so it must be taken off the list before it goes out of scope.
    removeAnimationWakeListener (waker);
    triggerClickFlash (c);
    EXPECT_EQ (waker.count, 4) << "a removed listener hears nothing";
}
} // namespace
