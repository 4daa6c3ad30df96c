#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/AnimationRegistries.h"

namespace vortane::uitest
{
FakeUi::FakeUi()
{
    zelvox::ui::seams::setHooks ({[this] { return nowMs; },
                                  [this] (const juce::Component& c, bool includeChildren)
                                  {
                                      for (auto* p : pointerOver)
                                          if (p == &c || (includeChildren && c.isParentOf (p)))
                                              return true;

                                      return false;
                                  },
                                  [this] { return modifiers; }});
}

FakeUi::~FakeUi()
{
    zelvox::ui::seams::setHooks ({});
}

void FakeUi::setPointerOver (std::initializer_list<const juce::Component*> components)
{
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

GuiTest::GuiTest()
{
    purgeEverything();
}

GuiTest::~GuiTest()
{
    purgeEverything();
}

//==============================================================================
juce::Image paintComponent (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    double r = 0, g = 0, b = 0, a = 0;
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

    if (a <= 0)
        return juce::Colours::transparentBlack;

    return juce::Colour::fromFloatRGBA ((float) (r / a), (float) (g / a), (float) (b / a), (float) (a / n));
}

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

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 0)
                best = juce::jmax (best, (int) juce::jmax (c.getRed(), c.getGreen(), c.getBlue()));

    return best;
}

juce::Colour over (juce::Colour dst, juce::Colour src)
{
    const float sa = src.getFloatAlpha(), da = dst.getFloatAlpha();
    const float oa = sa + da * (1.0f - sa);

    if (oa <= 0.0f)
        return juce::Colours::transparentBlack;

    auto mix = [&] (float s, float d) { return (s * sa + d * da * (1.0f - sa)) / oa; };
    return juce::Colour::fromFloatRGBA (mix (src.getFloatRed(), dst.getFloatRed()),
                                        mix (src.getFloatGreen(), dst.getFloatGreen()),
                                        mix (src.getFloatBlue(), dst.getFloatBlue()), oa);
}

::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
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
void dispatchFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        if (milliseconds > 0)
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

//==============================================================================
RepaintCounter& RepaintCounter::attachTo (juce::Component& c)
{
    auto* counter = new RepaintCounter();
    c.setCachedComponentImage (counter); // owned by the component from here on
    counter->count = 0;
    return *counter;
}

bool RepaintCounter::invalidateAll()
{
    ++count;
    return false;
}

bool RepaintCounter::invalidate (const juce::Rectangle<int>&)
{
    ++count;
    return false;
}
} // namespace vortane::uitest
