/*
 * Fades a hover amount between 0 and 1 for a component and publishes it as a property that
 * painting code reads through getHoverAlpha. The fader itself is kept in the component's
 * properties too. Mouse events and setHeld merely start a timer; each tick works out the target
 * afresh, takes one step and repaints, until the amount has settled.
 */
#include "UI/Kit/HoverFader.h"

#include "UI/Kit/KitSeams.h"

namespace zelvox::presets
{
namespace
{
const juce::Identifier& alphaId()
{
    static const juce::Identifier id ("hoverAlpha");
    return id;
}

const juce::Identifier& faderId()
{
    static const juce::Identifier id ("hoverFader");
    return id;
}

constexpr int fadeTickMs = 16;
constexpr float fadeStepPerTick = 1.0f / 9.0f;

// Keeps one counted reference to the fader inside the component's properties.
class HoverFaderHolder : public juce::DynamicObject
{
public:
    explicit HoverFaderHolder (HoverFader* f) : fader (f) {}
    HoverFader::Ptr fader;
};
} // namespace

HoverFader::HoverFader (juce::Component& c) : component (&c)
{
    // From here on the property exists, so getHoverAlpha no longer uses its caller's default.
    c.getProperties().set (alphaId(), 0.0);
    c.addMouseListener (this, false);
}

HoverFader::~HoverFader()
{
    if (auto* c = component.getComponent())
        c->removeMouseListener (this);

    stopTimer();
}

void HoverFader::setHeld (bool shouldBeHeld)
{
    held = shouldBeHeld;
    startFading();
}

void HoverFader::startFading()
{
    // Restarting a running timer would put off its next tick, so it is left alone.
    if (!isTimerRunning())
        startTimer (fadeTickMs);
}

void HoverFader::mouseEnter (const juce::MouseEvent&)
{
    startFading();
}

void HoverFader::mouseExit (const juce::MouseEvent&)
{
    startFading();
}

void HoverFader::timerCallback()
{
    auto* c = component.getComponent();

    if (c == nullptr)
    {
        stopTimer();
        return;
    }

    const float target = (held || zelvox::ui::seams::isMouseOver (*c, true)) ? 1.0f : 0.0f;
    // A full fade takes about nine ticks, or 144 ms, and the clamp stops the last step from
    // overshooting.
    const float next =
        alpha < target ? juce::jmin (alpha + fadeStepPerTick, target) : juce::jmax (alpha - fadeStepPerTick, target);

    // The tick that arrives at the target normally still repaints; the next one finds nothing left
    // to move and stops the timer.
    if (std::abs (next - alpha) < 0.001f && std::abs (target - alpha) < 0.001f)
    {
        alpha = target;
        c->getProperties().set (alphaId(), (double) target);
        stopTimer();
        return;
    }

    alpha = next;
    c->getProperties().set (alphaId(), (double) next);
    c->repaint();
}

void installHoverFader (juce::Component& component)
{
    if (component.getProperties().contains (faderId()))
        return;

    // The property owns the holder, and the holder's counted pointer keeps the fader alive.
    auto* holder = new HoverFaderHolder (new HoverFader (component));
    component.getProperties().set (faderId(), juce::var (holder));
}

HoverFader* findHoverFader (juce::Component& component)
{
    // A missing property gives a null object, and so a null result.
    if (auto* holder = dynamic_cast<HoverFaderHolder*> (component.getProperties()[faderId()].getObject()))
        return holder->fader.get();

    return nullptr;
}

void setHoverFaderHeld (juce::Component& component, bool held)
{
    if (auto* fader = findHoverFader (component))
        fader->setHeld (held);
    else
        component.getProperties().set (alphaId(), held ? 1.0 : 0.0);
}

float getHoverAlpha (const juce::Component& component, bool defaultHovered)
{
    const auto& props = component.getProperties();

    if (!props.contains (alphaId()))
        return defaultHovered ? 1.0f : 0.0f;

    return juce::jlimit (0.0f, 1.0f, (float) (double) props[alphaId()]);
}

juce::Colour blendByHoverAlpha (const juce::Component& component, bool defaultHovered, juce::Colour from,
                                juce::Colour to)
{
    return from.interpolatedWith (to, getHoverAlpha (component, defaultHovered));
}
} // namespace zelvox::presets
