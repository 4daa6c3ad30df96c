#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce::vortane_standalone
{
/** Owns one asynchronous alert window: the alert closes when the handle is given another one, is
    reset or is destroyed, so an owner never stacks alerts and never leaves one behind. The alert is
    JUCE's own, with one button, in the program's fonts; it runs modally without blocking, and OK,
    Return or Escape close it, after which it deletes itself.

    Threads: message thread only. */
class ScopedAlertBox
{
public:
    ScopedAlertBox() = default;
    ~ScopedAlertBox();

    ScopedAlertBox (ScopedAlertBox&&) noexcept;
    ScopedAlertBox& operator= (ScopedAlertBox&&) noexcept;

    /** Opens a one-button alert. */
    static ScopedAlertBox show (juce::MessageBoxIconType icon,
                                const juce::String& title,
                                const juce::String& message,
                                const juce::String& buttonText,
                                juce::Component* associatedComponent = nullptr);

    /** Closes the alert when it is still open. */
    void close();

    /** The open alert, or null once it was closed (by the user or by this handle). */
    juce::AlertWindow* getAlertWindow() const noexcept;

private:
    struct Shared;

    std::shared_ptr<Shared> shared;
};
} // namespace juce::vortane_standalone
