/*
 * Holds three process-wide lists, for hover levels, click flashes and transitions, with at most
 * one entry per component in each. Starting a flash or a transition writes an entry, repaints the
 * component and wakes the listeners; AnimationTicker::tick then moves the hover levels and
 * repaints what still runs, and painters read the state back through the get functions. Flash and
 * transition values are computed from the clock at the time of the read, while hover levels
 * advance only in a step. hoverMayMove lets that step rest once all levels have settled.
 */
#include "UI/Kit/AnimationRegistries.h"

#include "UI/Kit/KitSeams.h"

#include <vector>

namespace zelvox::ui
{
namespace
{
struct HoverEntry
{
    juce::Component::SafePointer<juce::Component> component;
    bool includeChildren = true;
    bool held = false;
    float level = 0.0f;
};

struct FlashEntry
{
    juce::Component::SafePointer<juce::Component> component;
    // The getters read 0 as not started.
    juce::int32 start = 0;
    juce::int32 rise = clickFlashRiseMs;
    juce::int32 fall = clickFlashFallMs;
};

struct TransitionEntry
{
    juce::Component::SafePointer<juce::Component> component;
    juce::int32 start = 0;
    juce::int32 duration = defaultTransitionMs;
    juce::Colour fromColour, toColour;
    juce::String fromText, toText;
    bool isText = false;
};

std::vector<HoverEntry>& hoverEntries()
{
    static std::vector<HoverEntry> entries;
    return entries;
}

std::vector<FlashEntry>& flashEntries()
{
    static std::vector<FlashEntry> entries;
    return entries;
}

std::vector<TransitionEntry>& transitionEntries()
{
    static std::vector<TransitionEntry> entries;
    return entries;
}

// The pointer aims into the vector, so it holds only until the next insertion or erase. Entries of
// deleted components hold null and match nothing.
template <typename Entry>
Entry* findEntry (std::vector<Entry>& entries, const juce::Component& component)
{
    for (auto& e : entries)
        if (e.component.getComponent() == &component)
            return &e;

    return nullptr;
}

// Whether a hover step may change anything: false once every level sat at its target, until a
// pointer event on a tracked component (or a hold, or a new entry) says the targets may have moved.
bool& hoverMayMove()
{
    static bool mayMove = true;
    return mayMove;
}

juce::Array<AnimationWakeListener*>& wakeListeners()
{
    static juce::Array<AnimationWakeListener*> listeners;
    return listeners;
}

void wake()
{
    // A copy: a listener may remove itself while told.
    const auto listeners = wakeListeners();

    // Checked against the live list, so a listener that an earlier one removed, and maybe
    // destroyed, is not called.
    for (auto* l : listeners)
        if (wakeListeners().contains (l))
            l->animationsWoke();
}

void hoverTargetsMayHaveMoved()
{
    hoverMayMove() = true;
    wake();
}

// Listens to every tracked component (and, where the entry includes them, its children): the
// pointer crossing one of them is what can change a hover target.
struct PointerWatch : juce::MouseListener
{
    void mouseEnter (const juce::MouseEvent&) override { hoverTargetsMayHaveMoved(); }
    void mouseExit (const juce::MouseEvent&) override { hoverTargetsMayHaveMoved(); }
    void mouseDown (const juce::MouseEvent&) override { hoverTargetsMayHaveMoved(); }
    void mouseUp (const juce::MouseEvent&) override { hoverTargetsMayHaveMoved(); }
};

// Never destroyed: components may still hold it in their listener lists as the process ends.
PointerWatch& pointerWatch()
{
    static auto* watch = new PointerWatch();
    return *watch;
}

juce::int32 now()
{
    return (juce::int32) seams::nowMs();
}

juce::int32 elapsedSince (juce::int32 start)
{
    // Unsigned subtraction survives the counter's wrap: a start of 4294967290 and a now of 10 give
    // 16 ms. A start slightly later than now comes out negative.
    return (juce::int32) ((juce::uint32) now() - (juce::uint32) start);
}

bool isEnabledWithParents (const juce::Component& c)
{
    return c.isEnabled(); // Component::isEnabled already includes the parent chain
}

juce::int32 storedDuration (int durationMs)
{
    // At least 1 ms, so the getters do not divide by zero.
    return durationMs < 2 ? 1 : (juce::int32) durationMs;
}

// One entry serves both kinds of transition, so starting one on a component replaces whatever ran
// there. The reference holds until the list next changes.
TransitionEntry& transitionEntryFor (juce::Component& component)
{
    auto& entries = transitionEntries();

    if (auto* e = findEntry (entries, component))
        return *e;

    entries.push_back ({});
    entries.back().component = &component;
    return entries.back();
}
} // namespace

//==============================================================================
void trackHover (juce::Component& component, bool includeChildren)
{
    auto& entries = hoverEntries();

    // A second call changes nothing, so includeChildren stays as first given.
    if (findEntry (entries, component) != nullptr)
        return;

    HoverEntry e;
    e.component = &component;
    e.includeChildren = includeChildren;
    entries.push_back (e);
    component.addMouseListener (&pointerWatch(), includeChildren);
    hoverTargetsMayHaveMoved();
}

void setHoverHeld (juce::Component& component, bool held)
{
    trackHover (component, true);
    // trackHover has just made sure of an entry, so the result is not null.
    findEntry (hoverEntries(), component)->held = held;
    component.repaint();
    hoverTargetsMayHaveMoved();
}

float getHoverLevel (const juce::Component& component, bool defaultHovered)
{
    if (auto* e = findEntry (hoverEntries(), component))
        return juce::jlimit (0.0f, 1.0f, e->level);

    return defaultHovered ? 1.0f : 0.0f;
}

juce::Colour blendByHoverLevel (const juce::Component& component, bool defaultHovered, juce::Colour from,
                                juce::Colour to)
{
    return from.interpolatedWith (to, getHoverLevel (component, defaultHovered));
}

void stepHoverLevels (float dtSeconds)
{
    auto& entries = hoverEntries();
    // A full change takes a quarter of a second: at 60 ticks per second the step is about 0.067,
    // so going from 0 to 1 takes about 15 ticks.
    const float maxStep = 4.0f * dtSeconds;

    // Nothing crossed a tracked component since every level settled: the targets are unchanged.
    // A test's replaced pointer sends no events, so then every step looks.
    if (!hoverMayMove() && seams::isMouseOverReal())
        return;

    bool settled = true;

    // Backwards, so erasing an entry does not shift those still to be visited.
    for (int i = (int) entries.size(); --i >= 0;)
    {
        auto& e = entries[(size_t) i];
        auto* c = e.component.getComponent();

        if (c == nullptr)
        {
            entries.erase (entries.begin() + i);
            continue;
        }

        float target = 0.0f;

        // A disabled component, or one inside a disabled parent, fades to 0 even while held.
        if (isEnabledWithParents (*c))
            target = (e.held || seams::isMouseOver (*c, e.includeChildren)) ? 1.0f : 0.0f;

        const float previous = e.level;
        // The clamp lands exactly on the target, for example 0.95 plus 0.067 gives 1, so the
        // equality test below can succeed.
        e.level = previous < target ? juce::jmin (previous + maxStep, target) : juce::jmax (previous - maxStep, target);

        if (std::abs (e.level - previous) > 0.001f)
            c->repaint();

        settled = settled && e.level == target;
    }

    // One unsettled level keeps the step awake for all of them.
    hoverMayMove() = !settled;
}

//==============================================================================
void triggerClickFlash (juce::Component& component)
{
    auto& entries = flashEntries();
    auto* e = findEntry (entries, component);

    if (e == nullptr)
    {
        entries.push_back ({});
        e = &entries.back();
        e->component = &component;
    }

    // A new click restarts a running flash from zero.
    e->start = now();
    e->rise = clickFlashRiseMs;
    e->fall = clickFlashFallMs;
    component.repaint();
    wake();
}

float getClickFlashAmount (const juce::Component& component)
{
    auto* e = findEntry (flashEntries(), component);

    if (e == nullptr || e->start == 0)
        return 0.0f;

    const auto elapsed = elapsedSince (e->start);

    if (elapsed <= 0 || elapsed >= e->rise + e->fall)
        return 0.0f;

    // With 50 ms up and 300 ms down: 0.5 after 25 ms, 1 at 50, back to 0.5 at 200 and 0 from 350.
    const float amount =
        elapsed < e->rise ? (float) elapsed / (float) e->rise : 1.0f - (float) (elapsed - e->rise) / (float) e->fall;
    return juce::jlimit (0.0f, 1.0f, amount);
}

void repaintActiveClickFlashes()
{
    auto& entries = flashEntries();

    for (int i = (int) entries.size(); --i >= 0;)
    {
        auto& e = entries[(size_t) i];

        if (auto* c = e.component.getComponent(); c != nullptr && elapsedSince (e.start) < e.fall + e.rise)
            c->repaint();
        else
            entries.erase (entries.begin() + i);
    }
}

//==============================================================================
void startColourTransition (juce::Component& component, juce::Colour from, juce::Colour to, int durationMs)
{
    auto& e = transitionEntryFor (component);
    e.start = now();
    e.duration = storedDuration (durationMs);
    e.fromColour = from;
    e.toColour = to;
    e.fromText.clear();
    e.toText.clear();
    // Marks the entry as colour, so getButtonTextTransition ignores it.
    e.isText = false;
    component.repaint();
    wake();
}

void startButtonTextTransition (juce::Component& component, const juce::String& from, const juce::String& to,
                                int durationMs)
{
    auto& e = transitionEntryFor (component);
    e.start = now();
    e.duration = storedDuration (durationMs);
    e.fromText = from;
    e.toText = to;
    e.isText = true;
    component.repaint();
    wake();
}

bool getColourTransition (const juce::Component& component, juce::Colour& colourOut)
{
    auto* e = findEntry (transitionEntries(), component);

    if (e == nullptr || e->start == 0)
        return false;

    const auto elapsed = elapsedSince (e->start);

    // At the full duration the answer is already false, so the caller needs a resting colour of
    // its own. Halfway, at 125 of 250 ms, t is 0.5.
    if (elapsed < 0 || elapsed >= e->duration)
        return false;

    const float t = e->duration <= 0 ? 1.0f : juce::jlimit (0.0f, 1.0f, (float) elapsed / (float) e->duration);
    colourOut = e->fromColour.interpolatedWith (e->toColour, t);
    return true;
}

// The outputs are left untouched when the answer is false.
bool getButtonTextTransition (const juce::Component& component, juce::String& fromOut, juce::String& toOut,
                              float& progressOut)
{
    auto* e = findEntry (transitionEntries(), component);

    if (e == nullptr || e->start == 0 || !e->isText)
        return false;

    const auto elapsed = elapsedSince (e->start);

    if (elapsed < 0 || elapsed >= e->duration)
        return false;

    fromOut = e->fromText;
    toOut = e->toText;
    progressOut = juce::jlimit (0.0f, 1.0f, (float) elapsed / (float) e->duration);
    return true;
}

void repaintActiveTransitions()
{
    auto& entries = transitionEntries();

    for (int i = (int) entries.size(); --i >= 0;)
    {
        auto& e = entries[(size_t) i];

        // The end test matches the one in the getters, so an entry is dropped once it has stopped
        // giving a value.
        if (auto* c = e.component.getComponent(); c != nullptr && elapsedSince (e.start) < e.duration)
            c->repaint();
        else
            entries.erase (entries.begin() + i);
    }
}

//==============================================================================
namespace
{
template <typename Entry>
void purge (std::vector<Entry>& entries, juce::Component& root)
{
    for (int i = (int) entries.size(); --i >= 0;)
    {
        auto* c = entries[(size_t) i].component.getComponent();

        // To catch its children, root must be purged while they are still attached, since
        // isParentOf follows the live hierarchy.
        if (c == nullptr || c == &root || root.isParentOf (c))
            entries.erase (entries.begin() + i);
    }
}
} // namespace

void purgeAnimationRegistries (juce::Component& root)
{
    purge (hoverEntries(), root);
    purge (flashEntries(), root);
    purge (transitionEntries(), root);
}

bool areAnimationsRunning()
{
    // Finished flashes and transitions count until a sweep erases them, so one more tick runs
    // after the last has ended.
    return (hoverMayMove() && !hoverEntries().empty()) || !seams::isMouseOverReal() || !flashEntries().empty() ||
           !transitionEntries().empty();
}

void addAnimationWakeListener (AnimationWakeListener& listener)
{
    // Not owned: a listener must be removed before it is destroyed.
    wakeListeners().addIfNotAlreadyThere (&listener);
}

void removeAnimationWakeListener (AnimationWakeListener& listener)
{
    wakeListeners().removeFirstMatchingValue (&listener);
}

RegistrySizes getAnimationRegistrySizes()
{
    return {hoverEntries().size(), flashEntries().size(), transitionEntries().size()};
}

void AnimationTicker::tick()
{
    const auto nowMs = seams::nowMs();
    float dt = 1.0f / 60.0f;

    // The signed cast turns a clock that stepped back into a negative value, which is limited to
    // 0. After a 2 s pause dt is 0.1, so a hover level moves by at most 0.4.
    if (hasTicked)
        dt = juce::jlimit (0.0f, 0.1f, (float) (juce::int32) (nowMs - previousMs) / 1000.0f);

    hasTicked = true;
    previousMs = nowMs;

    stepHoverLevels (dt);
    repaintActiveClickFlashes();
    repaintActiveTransitions();
}
} // namespace zelvox::ui
