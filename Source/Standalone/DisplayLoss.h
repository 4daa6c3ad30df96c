#pragma once

#include <functional>

namespace juce::vortane_standalone
{
/** What the program can still do when its connection to the X display breaks (the X server ended,
    the session was closed under it). Xlib then calls its I/O error handler on the thread that made
    the failing call, usually the message thread, and ends the process with exit status 1 as soon as
    the handler returns; no window can be touched any more and the message loop never runs again.

    install() puts a handler in front of the one JUCE set (JUCE's stops the message loop, which
    Xlib's exit overtakes): it calls onLost once, then JUCE's handler. onLost must not touch a
    window. Call after the desktop has opened the display, on the message thread; without a loaded
    Xlib it does nothing and returns false. */
struct DisplayLoss
{
    static bool install (std::function<void()> onLost);

    /** Puts back the handler that install() replaced and forgets onLost. */
    static void uninstall();
};
} // namespace juce::vortane_standalone
