#include "Standalone/ScopedAlertBox.h"

#include "UI/Kit/KitFonts.h"
#include "UI/Kit/ZelGlobalLNF.h"

namespace juce::vortane_standalone
{
namespace
{
/** JUCE's alert look with the embedded faces: a font asked for by name alone would not reach them. */
class AlertLookAndFeel final : public zelvox::presets::ZelGlobalLNF
{
public:
    juce::Font getAlertWindowTitleFont() override { return zelvox::ui::makeMontserratBoldFont (17.0f); }
    juce::Font getAlertWindowMessageFont() override { return zelvox::ui::makeMontserratMediumFont (15.0f); }
    juce::Font getAlertWindowFont() override { return zelvox::ui::makeMontserratMediumFont (14.0f); }
};
} // namespace

struct ScopedAlertBox::Shared
{
    AlertLookAndFeel lookAndFeel; // outlives the window, which is declared after it
    std::unique_ptr<juce::AlertWindow> window;
};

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
                                     juce::Component* associatedComponent)
{
    ScopedAlertBox box;
    box.shared = std::make_shared<Shared>();
    auto& lookAndFeel = box.shared->lookAndFeel;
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

    // The window is taken out first: ending its modal state calls the modal callback later, which
    // must find nothing left to delete.
    const auto closing = std::move (shared);

    if (auto window = std::move (closing->window))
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
