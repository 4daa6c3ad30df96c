#include "Standalone/ScopedAlertBox.h"

namespace juce::vortane_standalone
{
ScopedAlertBox::~ScopedAlertBox()
{
    close();
}

ScopedAlertBox::ScopedAlertBox (ScopedAlertBox&& other) noexcept = default;

ScopedAlertBox& ScopedAlertBox::operator= (ScopedAlertBox&& other) noexcept
{
    if (this != &other)
    {
        close();
        shared = std::move (other.shared);
    }

    return *this;
}

ScopedAlertBox ScopedAlertBox::show (juce::MessageBoxIconType icon,
                                     const juce::String& title,
                                     const juce::String& message,
                                     const juce::String& buttonText,
                                     juce::LookAndFeel& lookAndFeel,
                                     juce::Component* associatedComponent)
{
    ScopedAlertBox box;
    box.shared = std::make_shared<Shared>();
    box.shared->window.reset (lookAndFeel.createAlertWindow (title, message, buttonText, {}, {}, icon, 1, associatedComponent));

    auto* window = box.shared->window.get();

    if (window == nullptr)
        return box;

    window->setLookAndFeel (&lookAndFeel);
    window->setAlwaysOnTop (true);

    // Dismissed by its button: the alert goes once the modal manager is done with it. A handle that
    // closed it first has taken the window away already.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([weak = std::weak_ptr<Shared> (box.shared)] (int)
                                                                  {
                                                                      if (auto s = weak.lock())
                                                                          s->window.reset();
                                                                  }),
                             false);
    return box;
}

void ScopedAlertBox::close()
{
    if (shared == nullptr)
        return;

    // The window is taken out first: deleting a modal component calls the modal callback, which
    // must find nothing left to delete.
    auto window = std::move (shared->window);
    shared.reset();

    if (window != nullptr)
    {
        window->exitModalState (0);
        window->setLookAndFeel (nullptr);
    }
}

juce::AlertWindow* ScopedAlertBox::getAlertWindow() const noexcept
{
    return shared != nullptr ? shared->window.get() : nullptr;
}
} // namespace juce::vortane_standalone
