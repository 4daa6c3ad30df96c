#pragma once

#include "UI/Kit/KitSeams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <set>

/** Headless GUI test helpers: a fake clock, pointer and modifier state behind the kit's seams, pixel
    probes, synthetic mouse and key events, a dispatch loop and a repaint counter. */
namespace vortane::uitest
{
/** Replaces the kit's clock, pointer-over test and modifier keys for its lifetime. */
class FakeUi
{
public:
    FakeUi();
    ~FakeUi();

    void advance (int ms) { nowMs += (juce::uint32) ms; }

    /** Marks the pointer as over these components (and, for include-children queries, their parents). */
    void setPointerOver (std::initializer_list<const juce::Component*> components);
    void clearPointer() { pointerOver.clear(); }

    juce::uint32 nowMs = 100000;
    juce::ModifierKeys modifiers;
    std::set<const juce::Component*> pointerOver;
};

/** Base fixture for kit tests: a FakeUi; the animation registries are emptied before and after. */
class GuiTest : public ::testing::Test
{
protected:
    GuiTest();
    ~GuiTest() override;

    FakeUi ui;
};

//==============================================================================
/** Paints a component (and its children) into an ARGB image of its own size, over transparency. */
juce::Image paintComponent (juce::Component& component);

/** Mean colour of the pixels of a rectangle (straight, not premultiplied, alpha-weighted). */
juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area);
/** The straight colour of one pixel. */
juce::Colour pixelAt (const juce::Image& image, int x, int y);
/** Largest alpha inside a rectangle. */
int maxAlpha (const juce::Image& image, juce::Rectangle<int> area);
/** Largest brightness (max of R, G, B of the straight colour, alpha above 0) inside a rectangle. */
int maxBrightness (const juce::Image& image, juce::Rectangle<int> area);

/** src over dst, both straight colours, as 8-bit compositing does (to within rounding). */
juce::Colour over (juce::Colour dst, juce::Colour src);

/** EXPECT that two colours agree per channel within `tolerance`. */
::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance);

//==============================================================================
/** Synthetic mouse events delivered straight to a component, positions in its own coordinates. */
struct Mouse
{
    explicit Mouse (juce::Component& target) : component (target) {}

    void down (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1);
    void drag (juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void up (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void click (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void doubleClick (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void enter (juce::Point<float> at);
    void exit (juce::Point<float> at);

    juce::MouseEvent makeEvent (juce::Point<float> at, juce::ModifierKeys mods, int clicks, bool dragged) const;

    juce::Component& component;
    juce::Point<float> downAt;
    juce::Time downTime;
    bool dragged = false;
};

/** Sends a key press to a component's keyPressed and its parents until one takes it; true if taken. */
bool pressKey (juce::Component& component, const juce::KeyPress& key);

/** Runs the message loop for a while so that async callbacks and posted messages are delivered. */
void dispatchFor (int milliseconds);

/** Counts repaint requests of a visible component through its cached-image hook. The component owns
    the counter; while it is attached the component paints nothing. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    static RepaintCounter& attachTo (juce::Component& c);

    int count = 0;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>&) override;
    void releaseResources() override {}
};
} // namespace vortane::uitest
