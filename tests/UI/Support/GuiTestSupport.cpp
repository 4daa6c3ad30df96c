/*
 * Implements the helpers that let GUI tests run without a user: they feed input to components, run
 * the message loop and examine what was painted, repainted or sent to the host. Input either calls
 * a component's handlers directly or enters through a window's peer, in which case JUCE picks the
 * target. Peer events share one clock across mouse objects and also set JUCE's global modifier
 * state, so their order and cleanup matter. Parameter callbacks are logged under a lock because
 * they may come from another thread, while the checks work on copies of that log.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/AnimationRegistries.h"

#include <algorithm>
#include <map>
#include <thread>

namespace vortane::uitest
{
FakeUi::FakeUi()
{
    // The hooks capture this and read the public fields at the time of each call, so a test can
    // change the clock, pointer or modifiers at any moment and the next query sees it.
    zelvox::ui::seams::setHooks ({[this] { return nowMs; },
                                  [this] (const juce::Component& c, bool includeChildren)
                                  {
                                      // A component counts as hovered when it is in the set
                                      // itself; an ancestor of one in the set counts only if the
                                      // query includes children.
                                      for (auto* p : pointerOver)
                                          if (p == &c || (includeChildren && c.isParentOf (p)))
                                              return true;

                                      return false;
                                  },
                                  [this] { return modifiers; }});
}

FakeUi::~FakeUi()
{
    // The installed hooks point at this object, so they are replaced before it goes.
    zelvox::ui::seams::setHooks ({});
}

void FakeUi::setPointerOver (std::initializer_list<const juce::Component*> components)
{
    // Assignment replaces the earlier set; it does not add to it.
    pointerOver = components;
}

namespace
{
void purgeEverything()
{
    // A throwaway root: purging with it drops every entry whose component is gone.
    juce::Component root;
    zelvox::ui::purgeAnimationRegistries (root);
}
} // namespace

// The ui member is built before this body runs, so the fake clock is already in place during the
// purge.
GuiTest::GuiTest()
{
    purgeEverything();
}

// A derived fixture's members are destroyed before this body runs, so entries for its components
// are already stale and get dropped; ui is destroyed afterwards.
GuiTest::~GuiTest()
{
    purgeEverything();
}

//==============================================================================
juce::Image paintComponent (juce::Component& component)
{
    // A component with no size still gets a 1 x 1 image, so there is a valid image to draw into.
    // The last argument clears it to transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true);
    juce::Graphics g (image);
    // True ignores the component's own alpha level, so a faded component is painted at full
    // strength.
    component.paintEntireComponent (g, true);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

// Colour is weighted by alpha while alpha is averaged over the whole area, so transparent pixels
// do not darken the result: one opaque red and one clear pixel give pure red at alpha 0.5.
juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    double r = 0, g = 0, b = 0, a = 0;
    // At least 1, so an area that misses the image cannot cause a division by zero.
    const double n = juce::jmax (1, area.getWidth() * area.getHeight());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const double alpha = c.getFloatAlpha();
            r += c.getFloatRed() * alpha;
            g += c.getFloatGreen() * alpha;
            b += c.getFloatBlue() * alpha;
            a += alpha;
        }

    // With no visible pixel there is no colour to average, and r / a would divide by zero.
    if (a <= 0)
        return juce::Colours::transparentBlack;

    return juce::Colour::fromFloatRGBA ((float) (r / a), (float) (g / a), (float) (b / a), (float) (a / n));
}

// The area is clipped to the image first; an area wholly outside it gives 0.
int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());

    return best;
}

int maxBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    area = area.getIntersection (image.getBounds());

    // Fully transparent pixels are skipped because they show no colour. The others count at their
    // straight colour, so half-transparent white still has a brightness near 255.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 0)
                best = juce::jmax (best, (int) juce::jmax (c.getRed(), c.getGreen(), c.getBlue()));

    return best;
}

juce::Colour over (juce::Colour dst, juce::Colour src)
{
    // Worked example: red at alpha 0.5 over opaque blue gives oa = 0.5 + 1 * 0.5 = 1, then red =
    // 0.5 and blue = 0.5.
    const float sa = src.getFloatAlpha(), da = dst.getFloatAlpha();
    const float oa = sa + da * (1.0f - sa);

    if (oa <= 0.0f)
        return juce::Colours::transparentBlack;

    // Each colour is weighted by the alpha it contributes, then divided by the total to get back
    // to straight colour; the early return above keeps oa from being zero here.
    auto mix = [&] (float s, float d) { return (s * sa + d * da * (1.0f - sa)) / oa; };
    return juce::Colour::fromFloatRGBA (mix (src.getFloatRed(), dst.getFloatRed()),
                                        mix (src.getFloatGreen(), dst.getFloatGreen()),
                                        mix (src.getFloatBlue(), dst.getFloatBlue()), oa);
}

::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The worst channel decides, alpha included, so one channel that is far off cannot be hidden
    // by three that match.
    const int d = juce::jmax (
        std::abs (actual.getRed() - expected.getRed()), std::abs (actual.getGreen() - expected.getGreen()),
        std::abs (actual.getBlue() - expected.getBlue()), std::abs (actual.getAlpha() - expected.getAlpha()));

    if (d <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " differs from "
                                         << expected.toDisplayString (true) << " by " << d;
}

//==============================================================================
juce::MouseEvent Mouse::makeEvent (juce::Point<float> at, juce::ModifierKeys mods, int clicks, bool wasDragged) const
{
    // The target is both event component and originator, so no hit testing or coordinate
    // conversion takes place. Drag distances come from downAt and downTime, which down() must have
    // set first.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, juce::Time::getCurrentTime(),
                             downAt, downTime, clicks, wasDragged);
}

void Mouse::down (juce::Point<float> at, juce::ModifierKeys mods, int clicks)
{
    downAt = at;
    downTime = juce::Time::getCurrentTime();
    dragged = false;
    component.mouseDown (makeEvent (at, mods, clicks, false));
}

void Mouse::drag (juce::Point<float> to, juce::ModifierKeys mods)
{
    // Stays set until the next down(), so that up() reports the press as a drag.
    dragged = true;
    component.mouseDrag (makeEvent (to, mods, 1, true));
}

void Mouse::up (juce::Point<float> at, juce::ModifierKeys mods)
{
    component.mouseUp (makeEvent (at, mods, 1, dragged));
}

void Mouse::click (juce::Point<float> at, juce::ModifierKeys mods)
{
    down (at, mods);
    up (at, mods);
}

// The handlers run in the order down, up, down, double-click, up, and both the second down and the
// double-click carry a click count of 2.
void Mouse::doubleClick (juce::Point<float> at, juce::ModifierKeys mods)
{
    down (at, mods, 1);
    up (at, mods);
    down (at, mods, 2);
    component.mouseDoubleClick (makeEvent (at, mods, 2, false));
    up (at, mods);
}

void Mouse::enter (juce::Point<float> at)
{
    component.mouseEnter (makeEvent (at, {}, 0, false));
}

void Mouse::exit (juce::Point<float> at)
{
    component.mouseExit (makeEvent (at, {}, 0, false));
}

// Calls keyPressed directly, starting at the component and climbing to its parents, so keyboard
// focus plays no part and attached key listeners are not asked.
bool pressKey (juce::Component& component, const juce::KeyPress& key)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (key))
            return true;

    return false;
}

} // namespace vortane::uitest

namespace juce
{
// JUCE's own per-platform message pump (the builds forbid modal loops, so runDispatchLoopUntil is absent).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vortane::uitest
{
// Empties the queue at least once even for 0 or a negative time, because the end is tested after
// the first pass. The clock is read only when the queue is empty, so a callback that keeps posting
// messages can hold the loop past its time.
void dispatchFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        // Yields between passes so that waiting does not spin, and timers and other threads get a
        // chance to post.
        if (milliseconds > 0)
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

//==============================================================================
RepaintCounter& RepaintCounter::attachTo (juce::Component& c)
{
    auto* counter = new RepaintCounter();
    c.setCachedComponentImage (counter); // owned by the component from here on
    // Attaching makes a visible component repaint itself; the reset keeps that request out of the
    // test's count.
    counter->count = 0;
    return *counter;
}

bool RepaintCounter::invalidateAll()
{
    ++count;
    // False stops the request here, so it goes no further up to the parents or the window.
    return false;
}

bool RepaintCounter::invalidate (const juce::Rectangle<int>&)
{
    ++count;
    return false;
}

RepaintRecorder& RepaintRecorder::attachTo (juce::Component& c)
{
    // Unlike the counter, nothing is reset here: the repaint that attaching causes in a visible
    // component stays in areas until the caller clears it.
    auto* recorder = new RepaintRecorder();
    c.setCachedComponentImage (recorder); // owned by the component from here on
    return *recorder;
}

bool RepaintRecorder::invalidateAll()
{
    // The recorder does not know the component's size, so a 65536 x 65536 square stands for all of
    // it.
    areas.add ({0, 0, 1 << 16, 1 << 16});
    return false;
}

bool RepaintRecorder::invalidate (const juce::Rectangle<int>& area)
{
    areas.add (area);
    return false;
}
} // namespace vortane::uitest

namespace vortane::uitest
{
//==============================================================================
float meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Only pixels that both images have are compared, so images of different sizes can be passed
    // in.
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());

    // No common pixels count as no difference: looksLike then passes and differsFrom fails.
    if (area.isEmpty())
        return 0.0f;

    double sum = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) +
                   std::abs (p.getBlue() - q.getBlue()) + std::abs (p.getAlpha() - q.getAlpha());
        }

    // Divided by four channels per pixel: if one channel is off by 40 everywhere and the others
    // match, the result is 10.
    return (float) (sum / (4.0 * area.getWidth() * area.getHeight()));
}

::testing::AssertionResult looksLike (const juce::Image& actual, const juce::Image& expected, const NamedArea& where,
                                      float tolerance)
{
    // An average hides small spots: with a tolerance of 2, a single channel may be off by 8 over
    // the whole area, or by 80 over a tenth of it.
    const float d = meanDifference (actual, expected, where.area);

    if (d <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << where.name << " " << where.area.toString() << " differs by " << d
                                         << " on average (tolerance " << tolerance << ")";
}

::testing::AssertionResult differsFrom (const juce::Image& actual, const juce::Image& other, const NamedArea& where,
                                        float threshold)
{
    const float d = meanDifference (actual, other, where.area);

    // Strictly more is needed; a difference equal to the threshold fails.
    if (d > threshold)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << where.name << " " << where.area.toString() << " differs by only " << d
                                         << " on average (needs more than " << threshold << ")";
}

::testing::AssertionResult showsRatherThan (const juce::Image& actual, const juce::Image& expected,
                                            const juce::Image& other, const NamedArea& where)
{
    const float near = meanDifference (actual, expected, where.area), far = meanDifference (actual, other, where.area);

    // If the references match, the picture is equally far from both and proves nothing; a perfect
    // match with both would even pass the test below as 0 <= 0.
    if (meanDifference (expected, other, where.area) < 0.05f)
        return ::testing::AssertionFailure() << where.name << ": the two references look the same";

    // With a distance of 8 from the other picture, at most 2 from the expected one is accepted.
    if (near * 4.0f <= far)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << where.name << " " << where.area.toString() << " is " << near
                                         << " from the expected picture and " << far << " from the other";
}

juce::Image composeReference (const juce::Image& base, int width, int height,
                              const std::vector<std::pair<juce::Image, juce::Rectangle<int>>>& overlays)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (base, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    // Drawn in list order, so a later overlay covers an earlier one where they overlap.
    for (const auto& [picture, area] : overlays)
        g.drawImage (picture, area.toFloat(), juce::RectanglePlacement::stretchToFit);

    return image;
}

//==============================================================================
DesktopWindow::DesktopWindow (juce::Component& c) : component (c)
{
    component.setVisible (true);
    // No style flags are set, so no title bar or border is requested around the component.
    component.addToDesktop (0);
    jassert (component.getPeer() != nullptr);
}

DesktopWindow::~DesktopWindow()
{
    // The test may have taken the component off the desktop already.
    if (component.isOnDesktop())
        component.removeFromDesktop();
}

// Valid only while the component is on the desktop; after that there is no peer to refer to.
juce::ComponentPeer& DesktopWindow::peer() const
{
    return *component.getPeer();
}

namespace
{
// One clock for every PeerMouse: JUCE's mouse source outlives them, and an event stamped earlier than
// the last one it saw would count as the second click of a double-click.
juce::int64 latestEventTime = 0;
} // namespace

// Starts at least one second after the last event of any earlier mouse, so a first press here
// cannot pair with that mouse's last one.
PeerMouse::PeerMouse (juce::Component& windowComponent) :
    window (windowComponent), time (juce::jmax (juce::Time::currentTimeMillis(), latestEventTime + 1000))
{
}

PeerMouse::~PeerMouse()
{
    // JUCE's mouse source outlives this object and would otherwise carry a held button into the
    // next test.
    if (held.isAnyMouseButtonDown())
        release();

    // send() writes this global state, so it is cleared for whoever runs next.
    juce::ModifierKeys::currentModifiers = {};
}

void PeerMouse::send (juce::Point<float> at, juce::ModifierKeys mods)
{
    position = at;
    // Takes the later of the two clocks before adding 20 ms, so time never runs backwards when two
    // mice take turns.
    time = juce::jmax (time, latestEventTime) + 20;
    latestEventTime = time;
    // Code that reads the global modifiers instead of the event's must see the same keys.
    juce::ModifierKeys::currentModifiers = mods;

    // Without a peer the event is dropped, but the position and clock have still moved on.
    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
}

void PeerMouse::moveTo (juce::Point<float> at)
{
    send (at, held);
}

void PeerMouse::press (juce::Point<float> at, juce::ModifierKeys mods)
{
    // A caller may pass keys alone, such as shift; the left button is then added so that this is a
    // press and not a move.
    if (!mods.isAnyMouseButtonDown())
        mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);

    // Moves there first with no button down, so that JUCE finds the component under the point
    // before the press arrives.
    send (at, held.withoutMouseButtons());
    held = mods;
    send (at, held);
}

void PeerMouse::dragTo (juce::Point<float> to)
{
    // In small steps, as a real drag arrives.
    const auto from = position;
    constexpr int steps = 8;

    // The last step has a factor of exactly 1 and so lands on the target. A drag of 100 pixels
    // moves 12.5 at a time.
    for (int i = 1; i <= steps; ++i)
        send (from + (to - from) * ((float) i / (float) steps), held);
}

void PeerMouse::release()
{
    // Only the buttons are dropped; keys such as shift stay held for later moves until the next
    // press replaces them.
    held = held.withoutMouseButtons();
    send (position, held);
    // With a release at time t, the next press moves at t + 1020 and goes down at t + 1040.
    time += 1000;
    latestEventTime = time;
}

void PeerMouse::click (juce::Point<float> at, juce::ModifierKeys mods)
{
    press (at, mods);
    release();
}

void PeerMouse::doubleClick (juce::Point<float> at, juce::ModifierKeys mods)
{
    press (at, mods);
    // The first click is let go by hand because release() would add its one-second gap. The up,
    // move and second down that follow are 20 ms apart, which puts the two downs 60 ms apart.
    held = held.withoutMouseButtons();
    send (at, held);
    press (at, mods);
    release();
}

void PeerMouse::wheel (juce::Point<float> at, float deltaY)
{
    // Places the pointer first, so that the wheel acts on the component under this point.
    send (at, held.withoutMouseButtons());
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    // The wheel event does not pass through send(), so it has to advance the shared clock itself.
    time = juce::jmax (time, latestEventTime) + 20;
    latestEventTime = time;

    if (auto* peer = window.getPeer())
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, time, details);
}

//==============================================================================
GestureRecorder::GestureRecorder (juce::AudioProcessor& p) : processor (p)
{
    // The processor must outlive the recorder, since the destructor goes through its parameters
    // again to unregister.
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

GestureRecorder::~GestureRecorder()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void GestureRecorder::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    log.clear();
}

// Returns a copy taken under the lock, so callers can walk through it while other threads go on
// recording.
std::vector<GestureRecorder::Event> GestureRecorder::events() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return log;
}

std::vector<GestureRecorder::Event> GestureRecorder::eventsFor (const juce::AudioProcessorParameter& parameter) const
{
    std::vector<Event> mine;

    for (const auto& e : events())
        if (e.index == parameter.getParameterIndex())
            mine.push_back (e);

    return mine;
}

// Counts notifications, not distinct values: writing the same value twice counts twice if the
// listener is told twice.
int GestureRecorder::writesTo (const juce::AudioProcessorParameter& parameter) const
{
    int n = 0;

    for (const auto& e : eventsFor (parameter))
        n += e.kind == Kind::value ? 1 : 0;

    return n;
}

std::set<int> GestureRecorder::writtenIndices() const
{
    std::set<int> indices;

    for (const auto& e : events())
        if (e.kind == Kind::value)
            indices.insert (e.index);

    return indices;
}

namespace
{
const char* kindName (GestureRecorder::Kind kind)
{
    switch (kind)
    {
        case GestureRecorder::Kind::begin:
            return "begin";
        case GestureRecorder::Kind::end:
            return "end";
        case GestureRecorder::Kind::value:
            return "value";
    }

    return "";
}

// Gives the failure messages a readable log, such as [0:begin, 0:value=0.4500, 0:end]; an empty
// log gives [].
juce::String describe (const std::vector<GestureRecorder::Event>& events)
{
    juce::StringArray parts;

    for (const auto& e : events)
        parts.add (juce::String (e.index) + ":" + kindName (e.kind) +
                   (e.kind == GestureRecorder::Kind::value ? "=" + juce::String (e.value, 4) : juce::String()));

    return "[" + parts.joinIntoString (", ") + "]";
}
} // namespace

::testing::AssertionResult GestureRecorder::oneCompleteGesture (const juce::AudioProcessorParameter& parameter) const
{
    const auto mine = eventsFor (parameter);
    // The size test comes first because front(), back() and the inner range need elements. Three
    // is the shortest valid log: begin, value, end. A second begin or end in the middle fails.
    const bool shaped =
        mine.size() >= 3 && mine.front().kind == Kind::begin && mine.back().kind == Kind::end &&
        std::all_of (mine.begin() + 1, mine.end() - 1, [] (const Event& e) { return e.kind == Kind::value; });

    if (shaped)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << parameter.getName (64) << " saw " << describe (mine)
                                         << " instead of one begin, values, one end";
}

::testing::AssertionResult GestureRecorder::everyWriteInsideBalancedGestures (const std::set<int>& hostWritten) const
{
    // Current gesture depth for each parameter index; a new entry starts at 0. Gestures of
    // different parameters may overlap freely.
    std::map<int, int> open;
    const auto all = events();

    for (const auto& e : all)
    {
        if (hostWritten.count (e.index) > 0)
            continue;

        auto& depth = open[e.index];

        // Nested gestures are allowed as long as they balance: begin, begin, value, end leaves a
        // depth of 1 and fails in the loop below. The end branch lowers the depth as part of its
        // test, so an end with no begin gives -1 and fails at once.
        if (e.kind == Kind::begin)
            ++depth;
        else if (e.kind == Kind::end && --depth < 0)
            return ::testing::AssertionFailure()
                   << "parameter " << e.index << " ended a gesture it never began in " << describe (all);
        else if (e.kind == Kind::value && depth <= 0)
            return ::testing::AssertionFailure()
                   << "parameter " << e.index << " written outside a gesture in " << describe (all);
    }

    for (const auto& [index, depth] : open)
        if (depth != 0)
            return ::testing::AssertionFailure()
                   << "parameter " << index << " left a gesture open in " << describe (all);

    return ::testing::AssertionSuccess();
}

void GestureRecorder::parameterValueChanged (int parameterIndex, float newValue)
{
    // Runs on whichever thread changed the parameter, so the log is guarded.
    const std::lock_guard<std::mutex> guard (lock);
    log.push_back ({parameterIndex, Kind::value, newValue});
}

void GestureRecorder::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    const std::lock_guard<std::mutex> guard (lock);
    log.push_back ({parameterIndex, gestureIsStarting ? Kind::begin : Kind::end, 0.0f});
}

//==============================================================================
void automateFromHost (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    std::thread host ([&] { parameter.setValueNotifyingHost (normalisedValue); });
    // Joined before dispatching, so that updates posted by the listeners are already queued when
    // the loop runs. The message thread is blocked meanwhile, so a listener must not wait for it.
    host.join();
    dispatchFor (0);
}

bool setChannelLayout (juce::AudioProcessor& processor, int inputs, int outputs)
{
    // Only 1 gives mono; other counts give stereo.
    auto setOf = [] (int n) { return n == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setOf (inputs));
    layout.outputBuses.add (setOf (outputs));
    return processor.setBusesLayout (layout);
}

bool dispatchUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    // The condition is tested before the time, so one that already holds succeeds even with a
    // timeout of 0, and one that comes true during the last pass still counts.
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        dispatchFor (1);
    }

    return true;
}
} // namespace vortane::uitest
