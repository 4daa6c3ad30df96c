#pragma once

#include "UI/Editor/EditorPresetBar.h"
#include "UI/Kit/ModalMessageLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The preset browser's three dialogs: a name prompt, a one-button message and a two-button
    confirmation, each a card on a dimmed overlay that covers the whole editor. They are separate from
    the editor's own dialog stack.

    A dialog runs its caller's callback first, while it is still on screen, and then closes through a
    posted message, so that a dialog opened by the callback is shown above it before it goes. It acts
    once: after its first action every further press, click or key does nothing.

    Message thread only. */
namespace zelvox::presets
{
/** The dimming layer that holds one dialog, centred, and keeps every click away from the editor. It
    goes with its parent when the parent is deleted first (an editor closed under an open dialog). */
class ModalOverlay : public juce::Component, public zelvox::editor::PresetDialogLayer, private juce::ComponentListener
{
public:
    ModalOverlay();
    ~ModalOverlay() override;

    /** Takes the dialog, fills the parent and remembers what gets the keyboard focus (may be null). */
    void setContent (std::unique_ptr<juce::Component> dialog, juce::Component* focusTarget);
    juce::Component* getContent() const noexcept { return content.get(); }

    /** Leaves the parent and deletes itself with its dialog. */
    void close();

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void componentBeingDeleted (juce::Component&) override;

    std::unique_ptr<juce::Component> content;
    juce::Component::SafePointer<juce::Component> focusTarget;
    juce::Component::SafePointer<juce::Component> watchedParent;
};

/** The card every dialog is drawn on: the "zelvox  |" header, the title and a divider. */
class ZelDialogBase : public juce::Component
{
public:
    explicit ZelDialogBase (const juce::String& title);

    static constexpr juce::uint32 messageTextArgb = 0xFFE6E3DAu;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::String title;
    juce::Label headerLabel, titleLabel;
};

/** A rounded button that eases from grey toward pink in 150 ms under the pointer. */
class DialogButton : public juce::TextButton, private juce::Timer
{
public:
    explicit DialogButton (const juce::String& buttonText);

    float getHover() const noexcept { return hover; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void timerCallback() override;

private:
    void animateTo (float target);

    float hover = 0.0f, animationStart = 0.0f, animationTarget = 0.0f;
    juce::uint32 animationStartMs = 0;
};

/** Asks for a preset name: the text starts fully selected, Return or "SAVE" confirm with the text
    trimmed, Escape or "CANCEL" cancel. */
class ZelNamePrompt : public ZelDialogBase
{
public:
    class FocusTextEditor : public juce::TextEditor
    {
    public:
        std::function<void()> onFocusGained, onFocusLost;

        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;
    };

    class EditorBg : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;

        bool focused = false;
    };

    ZelNamePrompt (const juce::String& title, const juce::String& message, const juce::String& initialText,
                   bool singleLine);

    void parentHierarchyChanged() override;
    void resized() override;

    std::function<void (const juce::String&)> onConfirm;
    std::function<void()> onCancel;
    bool singleLine = true;
    bool focusRequested = false;
    zelvox::ui::ModalMessageLabel messageLabel;
    FocusTextEditor textEditor;
    EditorBg editorBg;
    DialogButton saveButton{"SAVE"}, cancelButton{"CANCEL"};

private:
    void confirm();
    void cancel();
};

/** A message with one button ("OK" unless told otherwise). Escape and Return press it. */
class ZelOK : public ZelDialogBase
{
public:
    ZelOK (const juce::String& title, const juce::String& message, const juce::String& buttonText);

    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    std::function<void()> onOk;
    zelvox::ui::ModalMessageLabel messageLabel;
    juce::String message, buttonText;
    DialogButton button;
};

/** A question with a confirm and a cancel button: Return confirms, Escape cancels. */
class ZelConfirm : public ZelDialogBase
{
public:
    ZelConfirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                const juce::String& cancelText);

    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    std::function<void()> onConfirm, onCancel;
    zelvox::ui::ModalMessageLabel messageLabel;
    juce::String message, confirmText, cancelText;
    DialogButton confirmButton, cancelButton;
};

/** The message and confirmation height for a message: its height at 612 wide plus 124, within
    224 .. 360; a longer message scrolls. */
int dialogHeightForMessage (const zelvox::ui::ModalMessageLabel& label);

void showPresetNamePrompt (juce::Component& parent, const juce::String& title, const juce::String& message,
                           const juce::String& initialText, std::function<void (const juce::String&)> onConfirm,
                           std::function<void()> onCancel);

void showPresetConfirm (juce::Component& parent, const juce::String& title, const juce::String& message,
                        std::function<void()> onConfirm, std::function<void()> onCancel,
                        const juce::String& confirmText, const juce::String& cancelText);

void showPresetMessage (juce::Component& parent, const juce::String& title, const juce::String& message,
                        std::function<void()> onOk, const juce::String& buttonText);
} // namespace zelvox::presets
