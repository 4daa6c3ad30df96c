#pragma once

#include "UI/Kit/KitSeams.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

/** Headless GUI test helpers: a fake clock, pointer and modifier state behind the kit's seams, pixel
    probes, synthetic mouse and key events (straight to a component, or through a desktop window as a
    real mouse would go), a dispatch loop, a repaint counter, a host-gesture recorder and host
    automation from another thread. */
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

/** Collects the areas a visible component and its children ask to repaint, in its coordinates. The
    component owns the recorder; while it is attached the component paints nothing through it
    (paintEntireComponent still paints it). */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    static RepaintRecorder& attachTo (juce::Component& c);

    juce::RectangleList<int> areas;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override {}
};

//==============================================================================
/** A named rectangle of a painted image, so that a failed probe says which control it was. */
struct NamedArea
{
    const char* name;
    juce::Rectangle<int> area;
};

/** Mean absolute difference per channel (0..255) of two images over a rectangle, alpha included. */
float meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

/** EXPECT that two images agree over a named rectangle: their mean difference is at most `tolerance`. */
::testing::AssertionResult looksLike (const juce::Image& actual, const juce::Image& expected, const NamedArea& where,
                                      float tolerance = 2.0f);
/** EXPECT that two images differ over a named rectangle by more than `threshold` on average. */
::testing::AssertionResult differsFrom (const juce::Image& actual, const juce::Image& other, const NamedArea& where,
                                        float threshold = 4.0f);

/** EXPECT that over a named rectangle an image is much nearer to `expected` than to `other` (its mean
    difference from `expected` is at most a quarter of that from `other`): for states whose pictures
    differ only in a small part of the rectangle, such as a lamp in its switch's area. */
::testing::AssertionResult showsRatherThan (const juce::Image& actual, const juce::Image& expected,
                                            const juce::Image& other, const NamedArea& where);

/** A reference picture: an opaque copy of `base` (drawn stretched over width x height) with each
    overlay drawn stretched into its rectangle, as a page paints its artwork. */
juce::Image composeReference (const juce::Image& base, int width, int height,
                              const std::vector<std::pair<juce::Image, juce::Rectangle<int>>>& overlays);

//==============================================================================
/** Puts a component on the desktop (a real window on the virtual display) for its lifetime, so that
    events can go through its peer and JUCE's own dispatch: hit testing, mouse listeners, drags,
    double-clicks. The component is removed from the desktop again on destruction. */
class DesktopWindow
{
public:
    explicit DesktopWindow (juce::Component& component);
    ~DesktopWindow();

    juce::ComponentPeer& peer() const;

private:
    juce::Component& component;
};

/** A synthetic mouse that acts through a desktop window's peer, in the window component's own
    coordinates: the component under the point gets the events, its mouse listeners too. Each event
    is stamped with a clock shared by all of them that moves 20 ms per event and 1 s after a release,
    so that separate clicks never join into a double-click. */
class PeerMouse
{
public:
    explicit PeerMouse (juce::Component& windowComponent);
    ~PeerMouse();

    void moveTo (juce::Point<float> at);
    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void dragTo (juce::Point<float> to);
    void release();
    void click (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void rightClick (juce::Point<float> at) { click (at, juce::ModifierKeys::rightButtonModifier); }
    /** Two presses 20 ms apart at one place: JUCE delivers mouseDoubleClick with the second. */
    void doubleClick (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    /** A vertical wheel step (positive: up) at a point with no button held. */
    void wheel (juce::Point<float> at, float deltaY);

private:
    void send (juce::Point<float> at, juce::ModifierKeys mods);

    juce::Component& window;
    juce::int64 time;
    juce::Point<float> position;
    juce::ModifierKeys held;
};

/** The centre of a child in its parent's coordinates. */
inline juce::Point<float> centreOf (const juce::Component& child)
{
    return child.getBounds().toFloat().getCentre();
}

//==============================================================================
/** Records what the host would see of a processor's parameters: gesture begins and ends and value
    changes, in order, from any thread. */
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    enum class Kind
    {
        begin,
        end,
        value
    };

    struct Event
    {
        int index;
        Kind kind;
        float value;
    };

    explicit GestureRecorder (juce::AudioProcessor& processor);
    ~GestureRecorder() override;

    void clear();
    std::vector<Event> events() const;
    std::vector<Event> eventsFor (const juce::AudioProcessorParameter& parameter) const;
    /** Value changes of one parameter. */
    int writesTo (const juce::AudioProcessorParameter& parameter) const;
    /** Indices of every parameter that saw a value change. */
    std::set<int> writtenIndices() const;

    /** Exactly one begin, then at least one value change, then one end, for that parameter. */
    ::testing::AssertionResult oneCompleteGesture (const juce::AudioProcessorParameter& parameter) const;
    /** Every value change lies inside an open gesture of its parameter, and every gesture that began
        also ended (none ends that did not begin). Parameters in `hostWritten` (set by the test as a
        host would, without gestures) are left out. */
    ::testing::AssertionResult everyWriteInsideBalancedGestures (const std::set<int>& hostWritten = {}) const;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    juce::AudioProcessor& processor;
    mutable std::mutex lock;
    std::vector<Event> log;
};

/** Sets a parameter the way host automation does: from another thread, notifying the listeners, with
    no gesture; then runs the message loop so that attachments have followed. */
void automateFromHost (juce::AudioProcessorParameter& parameter, float normalisedValue);

/** Gives the processor a main input and output of 1 or 2 channels each, as a host does before it
    plays; false when the processor refuses the layout. */
bool setChannelLayout (juce::AudioProcessor& processor, int inputs, int outputs);

/** Runs the message loop until `done` holds or the time is up; true if it held. */
bool dispatchUntil (const std::function<bool()>& done, int timeoutMs = 1000);
} // namespace vortane::uitest
