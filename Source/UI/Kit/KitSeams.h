#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The two things the kit's animations read from the outside world: the millisecond clock and whether
    the pointer is over a component. Everything animated asks through here, so that tests can set the
    time and the pointer without a real mouse or a real wait. Message thread only. */
namespace zelvox::ui::seams
{
/** The animation clock: juce::Time::getMillisecondCounter unless a test replaced it. */
juce::uint32 nowMs();

/** The high-resolution millisecond clock of the dialog fades: juce::Time::getMillisecondCounterHiRes
    unless a test replaced the clock (then the same fake time as nowMs). */
double nowMsHiRes();

/** Component::isMouseOver unless a test replaced it. */
bool isMouseOver (const juce::Component& component, bool includeChildren);

/** False while a test replaced the pointer: then no mouse event tells when the pointer moved. */
bool isMouseOverReal();

/** Held modifier keys and buttons, as ModifierKeys::currentModifiers unless a test replaced it. */
juce::ModifierKeys currentModifiers();

struct Hooks
{
    std::function<juce::uint32()> clock;
    std::function<bool (const juce::Component&, bool includeChildren)> mouseOver;
    std::function<juce::ModifierKeys()> modifiers;
};

/** Replaces the hooks; an empty function restores the real source. */
void setHooks (Hooks hooks);
Hooks getHooks();
} // namespace zelvox::ui::seams
