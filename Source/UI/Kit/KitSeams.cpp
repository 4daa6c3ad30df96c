/*
 * Answers time, pointer and modifier queries from one shared set of replaceable functions. Each
 * query tests its hook on every call, so setHooks takes effect with the next query.
 */
#include "UI/Kit/KitSeams.h"

namespace zelvox::ui::seams
{
namespace
{
Hooks& hooks()
{
    static Hooks h;
    return h;
}
} // namespace

juce::uint32 nowMs()
{
    return hooks().clock ? hooks().clock() : juce::Time::getMillisecondCounter();
}

double nowMsHiRes()
{
    // A replaced clock advances in whole milliseconds here, while the real one has fractions.
    return hooks().clock ? (double) hooks().clock() : juce::Time::getMillisecondCounterHiRes();
}

bool isMouseOver (const juce::Component& component, bool includeChildren)
{
    return hooks().mouseOver ? hooks().mouseOver (component, includeChildren) : component.isMouseOver (includeChildren);
}

bool isMouseOverReal()
{
    return !hooks().mouseOver;
}

juce::ModifierKeys currentModifiers()
{
    return hooks().modifiers ? hooks().modifiers() : juce::ModifierKeys::currentModifiers;
}

Hooks getHooks()
{
    // Returns a copy, so a caller can keep it and pass it to setHooks later to restore the earlier
    // state.
    return hooks();
}

void setHooks (Hooks newHooks)
{
    hooks() = std::move (newHooks);
}
} // namespace zelvox::ui::seams
