/*
 * Checks a hover fade stored in a component's properties: the fader is a reference-counted object
 * there, and its alpha sits beside it under "hoverAlpha". Ticks are called by hand, each moving
 * the alpha by a ninth, upwards while the component is held or under the pointer and downwards
 * otherwise.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/HoverFader.h"

#include <memory>

namespace
{
using namespace zelvox::presets;
using namespace vortane::uitest;

using HoverFaderTest = GuiTest;

TEST_F (HoverFaderTest, FadesInNineTicksAndStopsWhenSettled)
{
    juce::Component c;
    c.setVisible (true);
    installHoverFader (c);
    auto* fader = findHoverFader (c);
    ASSERT_NE (fader, nullptr);
    EXPECT_EQ ((double) c.getProperties()["hoverAlpha"], 0.0);

    installHoverFader (c);
    EXPECT_EQ (findHoverFader (c), fader) << "a second install keeps the first fader";

    auto& repaints = RepaintCounter::attachTo (c);
    setHoverFaderHeld (c, true);
    EXPECT_TRUE (fader->isTimerRunning());

    // Nine steps of 1/9 reach 1. The timer still runs then; the tenth tick finds nothing to change
    // and stops it.
    for (int tick = 1; tick <= 9; ++tick)
        fader->timerCallback();

    EXPECT_NEAR (getHoverAlpha (c, false), 1.0f, 1e-5);
    EXPECT_EQ (repaints.count, 9);
    EXPECT_TRUE (fader->isTimerRunning());

    fader->timerCallback();
    EXPECT_FALSE (fader->isTimerRunning());
    EXPECT_EQ (repaints.count, 9) << "settling does not repaint";

    setHoverFaderHeld (c, false);
    ui.setPointerOver ({&c});
    fader->timerCallback();
    EXPECT_NEAR (getHoverAlpha (c, false), 1.0f, 1e-5) << "the pointer keeps it up";

    ui.clearPointer();
    fader->timerCallback();
    EXPECT_NEAR (getHoverAlpha (c, false), 8.0f / 9.0f, 1e-5);
}

TEST_F (HoverFaderTest, WithoutAFaderHeldWritesTheAlphaAtOnce)
{
    juce::Component c;
    EXPECT_EQ (getHoverAlpha (c, true), 1.0f);
    EXPECT_EQ (getHoverAlpha (c, false), 0.0f);

    setHoverFaderHeld (c, true);
    EXPECT_EQ ((double) c.getProperties()["hoverAlpha"], 1.0);
    setHoverFaderHeld (c, false);
    EXPECT_EQ ((double) c.getProperties()["hoverAlpha"], 0.0);
    EXPECT_EQ (findHoverFader (c), nullptr);

    // An alpha out of range is clamped when read, so 3.0 blends to pure white.
    c.getProperties().set ("hoverAlpha", 3.0);
    EXPECT_EQ (getHoverAlpha (c, false), 1.0f);
    EXPECT_EQ (blendByHoverAlpha (c, false, juce::Colours::black, juce::Colours::white), juce::Colours::white);
}

TEST_F (HoverFaderTest, FaderOutlivingItsComponentStopsAtTheNextTick)
{
    auto c = std::make_unique<juce::Component>();
    installHoverFader (*c);
    // This extra reference keeps the fader alive after its component; its next tick has to notice
    // that and stop.
    HoverFader::Ptr keep (findHoverFader (*c));
    keep->setHeld (true);
    ASSERT_TRUE (keep->isTimerRunning());

    c.reset();
    keep->timerCallback();
    EXPECT_FALSE (keep->isTimerRunning());
}

TEST_F (HoverFaderTest, RemovingThePropertyReleasesTheFader)
{
    juce::Component c;
    installHoverFader (c);
    HoverFader::Ptr keep (findHoverFader (c));
    // One reference belongs to the property and one to keep.
    EXPECT_EQ (keep->getReferenceCount(), 2);
    c.getProperties().remove ("hoverFader");
    EXPECT_EQ (keep->getReferenceCount(), 1);
}
} // namespace
