#include "Standalone/ScopedMessageDialog.h"

namespace juce::vortane_standalone
{
/** The dialog and the watch on its host: the dialog follows the host's size and stays in front of
    the host's other overlays, which bring themselves to the front when the host lays out. */
struct ScopedMessageDialog::Shared final : private juce::ComponentListener
{
    explicit Shared (juce::Component& hostComponent) : host (&hostComponent) { host->addComponentListener (this); }

    ~Shared() override
    {
        if (host != nullptr)
            host->removeComponentListener (this);

        dialog.reset();
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized && dialog != nullptr && host != nullptr)
        {
            dialog->setBounds (host->getLocalBounds());
            dialog->toFront (dialog->isShowing());
        }
    }

    void componentBeingDeleted (juce::Component& component) override
    {
        component.removeComponentListener (this);
        host = nullptr;
    }

    juce::Component* host;
    std::unique_ptr<zelStandaloneStartup::BrandedOkDialog> dialog;
};

ScopedMessageDialog::~ScopedMessageDialog()
{
    close();
}

ScopedMessageDialog::ScopedMessageDialog (ScopedMessageDialog&& other) noexcept = default;

ScopedMessageDialog& ScopedMessageDialog::operator= (ScopedMessageDialog&& other) noexcept
{
    if (this != &other)
    {
        close();
        shared = std::move (other.shared);
    }

    return *this;
}

juce::Component& ScopedMessageDialog::findHost (juce::Component& anchor) noexcept
{
    auto* host = &anchor;

    while (auto* parent = host->getParentComponent())
    {
        if (dynamic_cast<juce::ResizableWindow*> (parent) != nullptr)
            break;

        host = parent;
    }

    return *host;
}

ScopedMessageDialog ScopedMessageDialog::show (juce::Component& anchor, const juce::String& title, const juce::String& message)
{
    auto& host = findHost (anchor);

    ScopedMessageDialog handle;
    handle.shared = std::make_shared<Shared> (host);

    // Deferred: the dialog is never deleted from inside its own button or key handler. A handle that
    // closed it first has taken it away already.
    handle.shared->dialog = std::make_unique<zelStandaloneStartup::BrandedOkDialog> (
        title, message,
        [weak = std::weak_ptr<Shared> (handle.shared)]
        {
            juce::MessageManager::callAsync ([weak]
                                             {
                                                 if (auto s = weak.lock())
                                                     s->dialog.reset();
                                             });
        });

    auto& dialog = *handle.shared->dialog;
    host.addAndMakeVisible (dialog);
    dialog.setBounds (host.getLocalBounds());
    dialog.toFront (true);

    if (dialog.isShowing())
        dialog.grabKeyboardFocus();

    return handle;
}

void ScopedMessageDialog::close()
{
    shared.reset();
}

zelStandaloneStartup::BrandedOkDialog* ScopedMessageDialog::getDialog() const noexcept
{
    return shared != nullptr ? shared->dialog.get() : nullptr;
}
} // namespace juce::vortane_standalone
