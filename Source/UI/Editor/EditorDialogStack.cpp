// The editor's stack of modal dialogs. Every deferred step (a posted button click, the end of a
// fade) reaches the editor and its host through safe pointers and does nothing once either is gone
// or the editor is shutting down.

#include "UI/Editor/VortaneEditor.h"

#include "UI/Kit/DialogContents.h"

namespace
{
// Detaches the whole subtree, since children may hold a look-and-feel of their own besides the one
// set on the host.
void clearLookAndFeelRecursively (juce::Component& component)
{
    component.setLookAndFeel (nullptr);

    for (auto* child : component.getChildren())
        clearLookAndFeelRecursively (*child);
}

/** Pushes a dialog whose content the maker builds from the host's close request. */
template <typename MakeContent>
void pushDialog (VortaneAudioProcessorEditor& editor, std::vector<std::unique_ptr<zelvox::ui::DialogHost>>& hosts,
                 MakeContent&& makeContent)
{
    // The host starts with no content and an empty close request, because the real request needs a
    // safe pointer to the host itself.
    auto host = std::make_unique<zelvox::ui::DialogHost> (nullptr, std::function<void()>());
    auto& lnf = getZelVorDialogLookAndFeel();

    if (&host->getLookAndFeel() != &lnf)
        host->setLookAndFeel (&lnf);

    juce::Component::SafePointer<VortaneAudioProcessorEditor> safeEditor (&editor);
    juce::Component::SafePointer<zelvox::ui::DialogHost> safeHost (host.get());
    host->setRequestClose (
        [safeEditor, safeHost]
        {
            if (safeEditor != nullptr && safeHost != nullptr && !safeEditor->isShuttingDown())
                VortaneAudioProcessorEditor::requestCloseDialog (*safeEditor, safeHost.getComponent());
        });

    // The close request must be set before this line, as the content is built from it and would
    // otherwise receive the empty one.
    host->setContent (makeContent (host->getRequestClose()));

    editor.addAndMakeVisible (*host);
    host->setBounds (editor.getLocalBounds());
    // JUCE's setBounds calls resized only when the size changes, so this call makes sure the new
    // content is laid out.
    host->resized();

    // The raw pointer is taken before the move, which leaves the unique pointer empty. The new
    // dialog was added in front, so the overlays are raised again once it is showing.
    auto* raw = host.get();
    hosts.push_back (std::move (host));
    raw->beginShow();
    editor.keepOverlaysOnTop();
    raw->grabKeyboardFocus();
}
} // namespace

void VortaneAudioProcessorEditor::showOk (const juce::String& title, const juce::String& message,
                                          std::function<void()> onOk)
{
    showOkDialog (title, message, std::move (onOk), "OK");
}

void VortaneAudioProcessorEditor::showOkDialog (const juce::String& title, const juce::String& message,
                                                std::function<void()> onOk, const juce::String& okText)
{
    // Capturing by reference is sound because the maker runs before pushDialog returns. It must
    // run only once, since it moves the callback out.
    pushDialog (
        *this, dialogHosts,
        [&] (const std::function<void()>& requestClose)
        { return std::make_unique<ZelVorOkDialogContent> (title, message, requestClose, std::move (onOk), okText); });
}

void VortaneAudioProcessorEditor::showConfirmDialog (const juce::String& title, const juce::String& message,
                                                     std::function<void()> onConfirm, std::function<void()> onCancel,
                                                     const juce::String& confirmText, const juce::String& cancelText)
{
    pushDialog (*this, dialogHosts,
                [&] (const std::function<void()>& requestClose)
                {
                    return std::make_unique<ZelVorConfirmDialogContent> (title, message, requestClose,
                                                                         std::move (onConfirm), std::move (onCancel),
                                                                         confirmText, cancelText);
                });
}

// Starts the dismissal only; the host stays in the stack until the dismiss callback reaches
// closeDialog.
void VortaneAudioProcessorEditor::requestCloseDialog (VortaneAudioProcessorEditor& editor, DialogHost* host)
{
    if (host == nullptr)
        return;

    juce::Component::SafePointer<VortaneAudioProcessorEditor> safeEditor (&editor);
    juce::Component::SafePointer<DialogHost> safeHost (host);
    host->dismiss (
        [safeEditor, safeHost]
        {
            if (safeEditor != nullptr && safeHost != nullptr)
                closeDialog (*safeEditor, safeHost.getComponent());
        });
}

void VortaneAudioProcessorEditor::closeDialog (VortaneAudioProcessorEditor& editor, DialogHost* host)
{
    auto& hosts = editor.dialogHosts;
    // The host is found by address anywhere in the stack, not just on top. A pointer that is not
    // listed is compared but never dereferenced, so closing the same dialog twice does nothing the
    // second time.
    const auto it = std::find_if (hosts.begin(), hosts.end(), [host] (const auto& h) { return h.get() == host; });

    if (host == nullptr || it == hosts.end())
        return;

    // The order matters: the close request is emptied and the look-and-feel detached while the
    // host is alive, then it leaves the editor. Erasing the entry destroys it, and the pointer
    // must not be used afterwards.
    host->setRequestClose ({});
    clearLookAndFeelRecursively (*host);
    editor.removeChildComponent (host);
    hosts.erase (it);

    if (editor.shuttingDown.load())
        return;

    // Focus returns to the newest remaining dialog: with A and then B open, closing B focuses A,
    // and closing A focuses the editor.
    if (!hosts.empty())
        hosts.back()->grabKeyboardFocus();
    else
        editor.grabKeyboardFocus();
}

// Removes the dialogs at once, with no dismissal and no change of focus. Dismiss callbacks still
// pending find their safe host pointer null and do nothing.
void VortaneAudioProcessorEditor::closeAllDialogs()
{
    for (auto& host : dialogHosts)
    {
        host->setRequestClose ({});
        clearLookAndFeelRecursively (*host);
        removeChildComponent (host.get());
    }

    dialogHosts.clear();
}
