#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Process-wide hover, click-flash and transition state keyed by component, so that one editor timer
    animates every control and any painter can ask for a level with the component it draws.

    Entries hold weak references: a deleted component leaves an entry that reads as gone and is dropped
    at the next sweep. The time base is seams::nowMs (the 32-bit millisecond counter; differences are
    signed). Message thread only; no locks. */
namespace zelvox::ui
{
//==============================================================================
void trackHover (juce::Component& component, bool includeChildren);
/** Forces the hover target to 1 while held; registers an untracked component with children included. */
void setHoverHeld (juce::Component& component, bool held);
/** The tracked level (0 .. 1); for an untracked component 1 when `defaultHovered`, else 0. */
float getHoverLevel (const juce::Component& component, bool defaultHovered);
juce::Colour blendByHoverLevel (const juce::Component& component, bool defaultHovered, juce::Colour from,
                                juce::Colour to);
/** Moves every level towards its target by at most 4 dt and repaints those that moved. Once every
    level sits at its target the step does nothing until the pointer enters, leaves or presses a
    tracked component, a hold changes or a component starts to be tracked. */
void stepHoverLevels (float dtSeconds);

//==============================================================================
constexpr int clickFlashRiseMs = 50;
constexpr int clickFlashFallMs = 300;

void triggerClickFlash (juce::Component& component);
float getClickFlashAmount (const juce::Component& component);
/** Repaints running flashes and drops finished ones. */
void repaintActiveClickFlashes();

//==============================================================================
constexpr int defaultTransitionMs = 250;

void startColourTransition (juce::Component& component, juce::Colour from, juce::Colour to,
                            int durationMs = defaultTransitionMs);
void startButtonTextTransition (juce::Component& component, const juce::String& from, const juce::String& to,
                                int durationMs = defaultTransitionMs);
bool getColourTransition (const juce::Component& component, juce::Colour& colourOut);
bool getButtonTextTransition (const juce::Component& component, juce::String& fromOut, juce::String& toOut,
                              float& progressOut);
/** Repaints running transitions and drops finished ones. */
void repaintActiveTransitions();

//==============================================================================
/** Removes every entry whose component is gone, is `root` or lies inside it. */
void purgeAnimationRegistries (juce::Component& root);

/** Entries currently held (dead ones included until swept), for diagnostics and tests. */
struct RegistrySizes
{
    size_t hover, flashes, transitions;
};

RegistrySizes getAnimationRegistrySizes();

/** True while something needs the per-tick driver: a hover level may move, or a click flash or a
    transition runs. When false, the driver's timer may stop until a wake listener is told. */
bool areAnimationsRunning();

/** Told on the message thread when something starts to animate: the pointer entered, left or
    pressed a tracked component, a hover was held or let go, a click flash or a transition began. */
class AnimationWakeListener
{
public:
    virtual ~AnimationWakeListener() = default;
    virtual void animationsWoke() = 0;
};

void addAnimationWakeListener (AnimationWakeListener& listener);
void removeAnimationWakeListener (AnimationWakeListener& listener);

/** The editor's per-tick driver: dt from the previous tick (limited to 0 .. 0.1 s; 1/60 on the first),
    then the hover step and the two repaint sweeps. */
class AnimationTicker
{
public:
    void tick();

private:
    bool hasTicked = false;
    juce::uint32 previousMs = 0;
};
} // namespace zelvox::ui
