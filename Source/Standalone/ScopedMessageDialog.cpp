#include "Standalone/ScopedMessageDialog.h"

namespace juce::vortane_standalone
{
/** The dialog and the watch on its anchor and its host: the dialog follows the host's size and
    stays in front of the host's other overlays, which bring themselves to the front when the host
    lays out; when the anchor moves into a window (a dialog raised while the panel was still being
    built), the dialog moves over that window's content. */
struct ScopedMessageDialog::Shared final : private juce::ComponentListener
{
    explicit Shared (juce::Component& anchorComponent) : anchor (&anchorComponent), host (&findHost (anchorComponent))
    {
        anchor->addComponentListener (this);
        host->addComponentListener (this);
    }

    ~Shared() override
    {
        for (auto* watched : { anchor, host })
            if (watched != nullptr)
                watched->removeComponentListener (this);

        dialog.reset();
    }

    void open (std::unique_ptr<zelStandaloneStartup::BrandedOkDialog> newDialog)
    {
        dialog = std::move (newDialog);
        host->addAndMakeVisible (*dialog);
        dialog->setBounds (host->getLocalBounds());
        dialog->toFront (true);

        if (dialog->isShowing())
            dialog->grabKeyboardFocus();
    }

    void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
    {
        if (&component == host && wasResized && dialog != nullptr)
        {
            dialog->setBounds (host->getLocalBounds());
            dialog->toFront (dialog->isShowing());
        }
    }

    void componentParentHierarchyChanged (juce::Component& component) override
    {
        if (&component != anchor || host == nullptr)
            return;

        auto& newHost = findHost (*anchor);

        if (&newHost == host)
            return;

        if (host != anchor)
            host->removeComponentListener (this);

        host = &newHost;
        host->addComponentListener (this);

        if (dialog != nullptr)
            open (std::move (dialog));
    }

    void componentBeingDeleted (juce::Component& component) override
    {
        component.removeComponentListener (this);

        if (&component == anchor)
            anchor = nullptr;

        if (&component == host)
            host = nullptr;
    }

    juce::Component* anchor;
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
    ScopedMessageDialog handle;
    handle.shared = std::make_shared<Shared> (anchor);

    // Deferred: the dialog is never deleted from inside its own button or key handler. A handle that
    // closed it first has taken it away already.
    handle.shared->open (std::make_unique<zelStandaloneStartup::BrandedOkDialog> (
        title, message,
        [weak = std::weak_ptr<Shared> (handle.shared)]
        {
            juce::MessageManager::callAsync ([weak]
                                             {
                                                 if (auto s = weak.lock())
                                                     s->dialog.reset();
                                             });
        }));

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
