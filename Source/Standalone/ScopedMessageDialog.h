#pragma once

#include "Standalone/BrandedOkDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce::vortane_standalone
{
/** Owns one message dialog that a component raises over its window: the program's branded dialog,
    laid over the whole of the window's content (the topmost ancestor below the window itself, or
    the topmost ancestor when there is no window) and kept at that component's size and in front of
    its other children. The dialog closes when the handle is given another one, is closed or is
    destroyed, so an owner never stacks dialogs and never leaves one behind. OK, Return or Escape
    close it; the dialog goes on the next message, never from inside its own handlers.

    Threads: message thread only. */
class ScopedMessageDialog
{
public:
    ScopedMessageDialog() = default;
    ~ScopedMessageDialog();

    ScopedMessageDialog (ScopedMessageDialog&&) noexcept;
    ScopedMessageDialog& operator= (ScopedMessageDialog&&) noexcept;

    /** Opens a dialog with one "OK" over the window that shows the anchor. */
    static ScopedMessageDialog show (juce::Component& anchor, const juce::String& title, const juce::String& message);

    /** Closes the dialog when it is still open. */
    void close();

    /** The open dialog, or null once it was closed (by the user or by this handle). */
    zelStandaloneStartup::BrandedOkDialog* getDialog() const noexcept;

    /** Where a dialog raised by the anchor goes. */
    static juce::Component& findHost (juce::Component& anchor) noexcept;

private:
    struct Shared;

    std::shared_ptr<Shared> shared;
};
} // namespace juce::vortane_standalone
