#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce::vortane_standalone
{
/** Owns one asynchronous alert window: the alert closes when the handle is given another one, is
    reset or is destroyed, so an owner never stacks alerts and never leaves one behind. The alert is
    made by the given look-and-feel (its createAlertWindow) with one button and runs modally without
    blocking; OK, Return or Escape close it and then it deletes itself.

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
                                juce::LookAndFeel& lookAndFeel,
                                juce::Component* associatedComponent = nullptr);

    /** Closes the alert when it is still open. */
    void close();

    /** The open alert, or null once it was closed (by the user or by this handle). */
    juce::AlertWindow* getAlertWindow() const noexcept;

private:
    struct Shared
    {
        std::unique_ptr<juce::AlertWindow> window;
    };

    std::shared_ptr<Shared> shared;
};
} // namespace juce::vortane_standalone
