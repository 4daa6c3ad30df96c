/*
 * Builds the three dialogs and runs them from opening to deletion. Each show function creates an
 * overlay and a card, wraps the caller's callbacks in actOnceThenClose and passes both to present,
 * which gives the card to the overlay and adds the overlay to the parent. A click or key then
 * travels from the card's callback through the wrapper to the caller, and a posted message closes
 * the overlay. No one else owns the overlay: it deletes itself in close() or when its parent is
 * deleted, and the card goes with it.
 */
#include "UI/PresetBrowser/PresetDialogs.h"

#include "UI/Kit/Card.h"
#include "UI/Kit/DialogContents.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitSeams.h"

namespace zelvox::presets
{
namespace
{
constexpr juce::uint32 titleTextArgb = 0xFFF2F0E9u;
constexpr juce::uint32 dividerArgb = 0xFF2E2E2Eu;
constexpr juce::uint32 buttonRestArgb = 0xFF2D2D2Du;
constexpr juce::uint32 accentArgb = 0xFFD368ACu;

constexpr int dialogWidth = 640;
constexpr int promptHeight = 224;
constexpr int defaultOverlayContentHeight = 384;
constexpr int headerBand = 48;
constexpr int buttonWidth = 128, buttonHeight = 32;
constexpr int buttonsWidth = 276; // two buttons and the 20-pixel gap between them
// One button's width plus the 20-pixel gap, 128 + 20; it has to follow if either changes.
constexpr int buttonStep = 148;
// Measured from the card's bottom edge to the button's top, so a 32-pixel button leaves 22 pixels
// below it.
constexpr int buttonBottomOffset = 54;
constexpr double hoverAnimationMs = 150.0;

bool isPlainEscape (const juce::KeyPress& key)
{
    // With Shift, Ctrl or Alt held, Escape does not count and the dialog leaves the key unhandled.
    const auto mods = key.getModifiers();
    return key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() &&
           !mods.isAltDown();
}

bool isReturn (const juce::KeyPress& key)
{
    // The typed character counts as well as the key code, so a key that produces a carriage return
    // or line feed is accepted too. Modifiers are not looked at.
    const auto c = key.getTextCharacter();
    return key.getKeyCode() == juce::KeyPress::returnKey || c == '\r' || c == '\n';
}

void setUpMessageLabel (zelvox::ui::ModalMessageLabel& label, const juce::String& message, float fontHeight,
                        juce::Colour colour)
{
    label.setText (message, juce::dontSendNotification);
    label.setFont (zelvox::ui::makeMontserratMediumFont (fontHeight));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (juce::Justification::centred);
}

/** Runs one of a dialog's callbacks, then posts the overlay's closing. The callbacks of one dialog
    share `used`: only the first call of any of them acts, so a double click or a repeated Return
    cannot run an action twice. */
template <typename... Args>
std::function<void (Args...)> actOnceThenClose (std::shared_ptr<bool> used,
                                                juce::Component::SafePointer<ModalOverlay> overlay,
                                                std::function<void (Args...)> callback)
{
    return [used = std::move (used), overlay, callback = std::move (callback)] (Args... args)
    {
        // The flag is set before the callback runs, so a press that arrives while the callback is
        // still running, for instance inside a nested dialog, is already ignored.
        if (std::exchange (*used, true))
            return;

        if (callback != nullptr)
            callback (args...);

        // Closing right here would delete the dialog, and with it this function object and the
        // button whose click is still being handled.
        if (overlay != nullptr)
            juce::MessageManager::callAsync (
                [overlay]
                {
                    // The overlay can be gone by the time the message arrives, for example with a
                    // closed editor, so it is looked up again.
                    if (auto* o = overlay.getComponent())
                        o->close();
                });
    };
}

void present (juce::Component& parent, ModalOverlay* overlay, std::unique_ptr<juce::Component> dialog,
              juce::Component* focusTarget)
{
    // The order matters: adding the overlay to the parent triggers its parentHierarchyChanged,
    // which hands out the keyboard focus. By then the content and focus target must be set and the
    // overlay visible, and addChildComponent does not make it visible.
    overlay->setBounds (parent.getLocalBounds());
    overlay->setContent (std::move (dialog), focusTarget);
    overlay->setVisible (true);
    parent.addChildComponent (overlay);
}
} // namespace

//==============================================================================
ModalOverlay::ModalOverlay()
{
    // The layer is translucent, so the editor beneath still has to be painted. It takes the clicks
    // that miss the card, but such a click does not pull the keyboard focus away from the dialog.
    setOpaque (false);
    setInterceptsMouseClicks (true, true);
    setMouseClickGrabsKeyboardFocus (false);
}

ModalOverlay::~ModalOverlay()
{
    // The parent normally outlives the overlay and would otherwise keep a dangling listener.
    if (auto* parent = watchedParent.getComponent())
        parent->removeComponentListener (this);
}

void ModalOverlay::componentBeingDeleted (juce::Component&)
{
    // A JUCE parent detaches its children without deleting them, so the overlay would leak if it
    // did not delete itself here. No member may be used after this.
    delete this;
}

void ModalOverlay::setContent (std::unique_ptr<juce::Component> dialog, juce::Component* target)
{
    content = std::move (dialog);
    focusTarget = target;

    if (content != nullptr)
        addAndMakeVisible (*content);

    // Called by hand because the overlay already has its bounds, and the earlier resized()
    // returned at once for lack of content.
    resized();
    repaint();
}

void ModalOverlay::close()
{
    if (auto* parent = getParentComponent())
    {
        parent->setMouseCursor (juce::MouseCursor::NormalCursor);
        // This calls parentHierarchyChanged with no parent, which also ends the listening to the
        // old one.
        parent->removeChildComponent (this);
    }

    // The mouse may not move after the closing, so the cursor is refreshed now instead of at the
    // next movement.
    juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
    delete this;
}

void ModalOverlay::parentHierarchyChanged()
{
    auto* parent = getParentComponent();

    // JUCE also calls this when something changes higher up the tree. The parent is then the same,
    // the listener stays, and adding it again below has no effect, as JUCE's listener lists hold
    // no duplicates.
    if (auto* old = watchedParent.getComponent(); old != parent && old != nullptr)
        old->removeComponentListener (this);

    watchedParent = parent;

    if (parent == nullptr)
        return;

    parent->addComponentListener (this);

    setBounds (parent->getLocalBounds());
    toFront (false);
    // The overlay does not ask for focus itself, so JUCE passes the grab on to a child that does.
    // The message and the confirmation name no focus target and depend on this to receive their
    // keys.
    grabKeyboardFocus();

    if (auto* target = focusTarget.getComponent())
        target->grabKeyboardFocus();
}

void ModalOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x80000000u));
}

void ModalOverlay::resized()
{
    if (content == nullptr)
        return;

    // A dialog that has set its own size keeps it; the defaults are for content without one. In a
    // 1000 x 600 parent, a 640 x 224 card lands at (180, 188). In a parent smaller than the card
    // the offsets turn negative and it overhangs evenly on both sides.
    const int w = content->getWidth() > 0 ? content->getWidth() : dialogWidth;
    const int h = content->getHeight() > 0 ? content->getHeight() : defaultOverlayContentHeight;
    content->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

//==============================================================================
ZelDialogBase::ZelDialogBase (const juce::String& t) : title (t)
{
    // Lets the card take the focus, so that the keyPressed overrides of the derived dialogs are
    // reached.
    setWantsKeyboardFocus (true);

    for (auto* label : {&headerLabel, &titleLabel})
    {
        label->setColour (juce::Label::textColourId, juce::Colour (titleTextArgb));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    headerLabel.setText ("zelvox  |", juce::dontSendNotification);
    headerLabel.setFont (zelvox::ui::makeMontserratBoldFont (16.0f));
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (zelvox::ui::makeMontserratMediumFont (16.0f));
}

void ZelDialogBase::paint (juce::Graphics& g)
{
    auto style = zelvox::ui::CardStyle();
    style.cornerRadius = 12.0f;
    zelvox::ui::drawCard (g, getLocalBounds().toFloat(), style);

    g.setColour (juce::Colour (dividerArgb));
    g.fillRect (12, juce::jmin (getHeight(), headerBand), getWidth() - 24, 1);
}

void ZelDialogBase::resized()
{
    const int rowWidth = juce::jmax (0, getWidth() - 24);
    const int rowHeight = juce::jmax (0, juce::jmin (getHeight(), headerBand) - 12);
    // The header gets the width of its text and the title the rest of the row. On a 640-pixel card
    // the row is 616 wide; a header of 80 puts the title at x = 92 with 536 pixels. Long headers
    // are capped at the row, so the title's width cannot go negative.
    const int headerWidth = juce::jmin (rowWidth, measureTextWidth (headerLabel.getText(), headerLabel.getFont()));

    headerLabel.setBounds (12, 6, headerWidth, rowHeight);
    titleLabel.setBounds (12 + headerWidth, 6, rowWidth - headerWidth, rowHeight);
}

//==============================================================================
DialogButton::DialogButton (const juce::String& buttonText) : juce::TextButton (buttonText)
{
    // A click must not take the focus from the text field or the card, or Return and Escape would
    // stop reaching them.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void DialogButton::animateTo (float target)
{
    // Starts from the present value, so a pointer that leaves halfway turns the colour back from
    // there without a jump.
    animationStart = hover;
    animationTarget = juce::jlimit (0.0f, 1.0f, target);
    animationStartMs = zelvox::ui::seams::nowMs();
    startTimer (16);
}

void DialogButton::timerCallback()
{
    // Progress follows the clock and not the number of ticks, so late ticks do not slow it down.
    // From 0 toward 1, 75 ms gives 0.5; leaving at that point eases from 0.5 to 0 over a fresh 150
    // ms.
    const auto elapsed = (double) (zelvox::ui::seams::nowMs() - animationStartMs);
    const auto t = (float) juce::jlimit (0.0, 1.0, elapsed / hoverAnimationMs);
    hover = animationStart + (animationTarget - animationStart) * t;
    repaint();

    if (t >= 1.0f)
        stopTimer();
}

void DialogButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::TextButton::mouseEnter (e);
    animateTo (1.0f);
}

void DialogButton::mouseExit (const juce::MouseEvent& e)
{
    juce::TextButton::mouseExit (e);
    animateTo (0.0f);
}

void DialogButton::mouseDown (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDown (e);
    animateTo (1.0f);
}

void DialogButton::mouseUp (const juce::MouseEvent& e)
{
    juce::TextButton::mouseUp (e);
}

void DialogButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // A pressed button shows the full accent at once, wherever the easing stands. The highlighted
    // flag is unused because `hover` takes its place.
    const float mix = shouldDrawButtonAsDown ? 1.0f : juce::jlimit (0.0f, 1.0f, hover);
    const auto area = getLocalBounds().toFloat();

    g.setColour (juce::Colour (buttonRestArgb).interpolatedWith (juce::Colour (accentArgb), mix));
    g.fillRoundedRectangle (area, 12.0f);

    if (shouldDrawButtonAsDown)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 128));
        g.fillRoundedRectangle (area, 12.0f);
    }

    g.setColour (juce::Colours::white);
    g.setFont (zelvox::ui::makeMontserratMediumFont (16.0f));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
void ZelNamePrompt::FocusTextEditor::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);

    if (onFocusGained != nullptr)
        onFocusGained();
}

void ZelNamePrompt::FocusTextEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);

    if (onFocusLost != nullptr)
        onFocusLost();
}

void ZelNamePrompt::EditorBg::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (buttonRestArgb));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);

    if (focused)
    {
        g.setColour (juce::Colours::white);
        // The half-pixel inset keeps the one-pixel outline inside the component: at 592 wide it
        // runs from 0.5 to 591.5 and covers 0 to 592.
        g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, getWidth() - 1),
                                (float) juce::jmax (0, getHeight() - 1), 12.0f, 1.0f);
    }
}

ZelNamePrompt::ZelNamePrompt (const juce::String& t, const juce::String& message, const juce::String& initialText,
                              bool isSingleLine) :
    ZelDialogBase (t),
    singleLine (isSingleLine)
{
    setUpMessageLabel (messageLabel, message, 15.0f, juce::Colours::white);
    addAndMakeVisible (messageLabel);

    // Added before the editor so that it lies behind it and shows through its transparent
    // background.
    addAndMakeVisible (editorBg);
    addAndMakeVisible (textEditor);
    textEditor.setFont (zelvox::ui::makeMontserratMediumFont (16.0f));
    // The false suppresses the change notification, as this is not the user's typing.
    textEditor.setText (initialText, false);
    textEditor.applyFontToAllText (zelvox::ui::makeMontserratMediumFont (16.0f));

    if (singleLine)
    {
        textEditor.setSelectAllWhenFocused (true);
        textEditor.setMultiLine (false, false);
        textEditor.setReturnKeyStartsNewLine (false);
        textEditor.setJustification (juce::Justification::centred);
    }

    // The editor's own background and outlines are hidden because editorBg draws the rounded box
    // and the focus ring, kept up to date by the two focus callbacks below.
    textEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    textEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textEditor.setColour (juce::TextEditor::highlightColourId,
                          juce::Colour (accentArgb).withAlpha ((juce::uint8) 0x42));
    textEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    textEditor.setColour (juce::CaretComponent::caretColourId, juce::Colour (accentArgb));
    textEditor.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    textEditor.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xFF383838u));

    textEditor.onFocusGained = [this]
    {
        editorBg.focused = true;
        editorBg.repaint();
    };
    textEditor.onFocusLost = [this]
    {
        editorBg.focused = false;
        editorBg.repaint();
    };

    // The editor has the focus and handles these keys itself, so the prompt listens to its
    // callbacks and has no keyPressed of its own.
    textEditor.onReturnKey = [this]
    {
        if (singleLine)
            confirm();
    };
    textEditor.onEscapeKey = [this] { cancel(); };

    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
    saveButton.onClick = [this] { confirm(); };
    cancelButton.onClick = [this] { cancel(); };

    // Last, because it runs resized(), which measures the message with its final text and font.
    setSize (dialogWidth, promptHeight);
}

void ZelNamePrompt::confirm()
{
    // No check is made here: a name of nothing but spaces reaches the callback as an empty string.
    if (onConfirm != nullptr)
        onConfirm (textEditor.getText().trim());
}

void ZelNamePrompt::cancel()
{
    if (onCancel != nullptr)
        onCancel();
}

void ZelNamePrompt::parentHierarchyChanged()
{
    // This runs first when the prompt joins the overlay, and again when the overlay joins the
    // editor. The flag lets the first call alone post the focus request.
    if (focusRequested || getParentComponent() == nullptr)
        return;

    focusRequested = true;
    juce::Component::SafePointer<ZelNamePrompt> self (this);

    // Posted because the overlay is not in the editor yet and focus could not be taken. The
    // message runs after present() has finished, and so after the overlay's own focus handling.
    juce::MessageManager::callAsync (
        [self]
        {
            if (auto* prompt = self.getComponent())
            {
                prompt->textEditor.grabKeyboardFocus();
                prompt->textEditor.setCaretPosition (0);
                // Selecting comes after the caret move, which would clear the selection.
                prompt->textEditor.selectAll();
            }
        });
}

void ZelNamePrompt::resized()
{
    ZelDialogBase::resized();

    const int w = getWidth(), h = getHeight();
    const int messageHeight = messageLabel.getTextHeightForWidth (w - 24);
    // The message with its 12 pixels of padding gets 36 to 48 pixels, so a long message cannot
    // push the text field into the buttons.
    const int block = juce::jlimit (36, 48, messageHeight + 12);
    int top = juce::jmin (h, headerBand);
    // The 94 is the 8-pixel gap, the 32-pixel field and the 54 pixels of the button area; half of
    // what remains goes above the message. At 224 high with a 20-pixel message the block is 36,
    // top becomes 48 + 23 = 71, the field sits at 115 to 147 and the buttons start at 170.
    top += juce::jmax (0, (h - top - block - 94) / 2);

    messageLabel.setBounds (12, top + 6, juce::jmax (0, w - 24), juce::jmax (0, block - 12));
    editorBg.setBounds (24, top + block + 8, juce::jmax (0, w - 48), 32);
    textEditor.setBounds (editorBg.getBounds());
    saveButton.setBounds ((w - buttonsWidth) / 2, h - buttonBottomOffset, buttonWidth, buttonHeight);
    cancelButton.setBounds (saveButton.getBounds().translated (buttonStep, 0));
}

//==============================================================================
int dialogHeightForMessage (const zelvox::ui::ModalMessageLabel& label)
{
    // 612 is the width both dialogs give the label, 640 - 28, and has to change with it. A text
    // 140 high gives a 264-pixel card, whose label gets 264 - 118 = 146; one 40 high gives the
    // minimum of 224, and one 300 high stops at 360.
    return juce::jlimit (224, 360, label.getTextHeightForWidth (612) + 124);
}

ZelOK::ZelOK (const juce::String& t, const juce::String& m, const juce::String& text) :
    ZelDialogBase (t), message (m), buttonText ((text.isEmpty() ? juce::String ("OK") : text).toUpperCase()),
    button (buttonText)
{
    // The label needs its text and font before dialogHeightForMessage can measure it below. The
    // button is built from buttonText, so that member must stay declared ahead of it.
    setUpMessageLabel (messageLabel, message, 16.0f, juce::Colour (messageTextArgb));
    addAndMakeVisible (messageLabel);
    addAndMakeVisible (button);
    button.onClick = [this]
    {
        if (onOk != nullptr)
            onOk();
    };

    setSize (dialogWidth, dialogHeightForMessage (messageLabel));
}

bool ZelOK::keyPressed (const juce::KeyPress& key)
{
    // Other keys are reported as unhandled, and JUCE then offers them to the parent components.
    if (!isPlainEscape (key) && !isReturn (key))
        return false;

    if (onOk != nullptr)
        onOk();

    return true;
}

void ZelOK::resized()
{
    ZelDialogBase::resized();
    // The label ends 62 pixels above the bottom edge, 8 above the button.
    messageLabel.setBounds (14, 56, getWidth() - 28, juce::jmax (0, getHeight() - 118));
    button.setBounds ((getWidth() - buttonWidth) / 2, getHeight() - buttonBottomOffset, buttonWidth, buttonHeight);
}

//==============================================================================
ZelConfirm::ZelConfirm (const juce::String& t, const juce::String& m, const juce::String& confirm,
                        const juce::String& cancel) :
    ZelDialogBase (t),
    message (m), confirmText ((confirm.isEmpty() ? juce::String ("OK") : confirm).toUpperCase()),
    cancelText ((cancel.isEmpty() ? juce::String ("CANCEL") : cancel).toUpperCase()), confirmButton (confirmText),
    cancelButton (cancelText)
{
    setUpMessageLabel (messageLabel, message, 16.0f, juce::Colour (messageTextArgb));
    addAndMakeVisible (messageLabel);
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);

    // The callbacks are read at click time, so they can be assigned after construction, as
    // showPresetConfirm does.
    confirmButton.onClick = [this]
    {
        if (onConfirm != nullptr)
            onConfirm();
    };
    cancelButton.onClick = [this]
    {
        if (onCancel != nullptr)
            onCancel();
    };

    setSize (dialogWidth, dialogHeightForMessage (messageLabel));
}

bool ZelConfirm::keyPressed (const juce::KeyPress& key)
{
    if (isPlainEscape (key))
    {
        if (onCancel != nullptr)
            onCancel();

        return true;
    }

    if (isReturn (key))
    {
        if (onConfirm != nullptr)
            onConfirm();

        // The key is consumed even without a callback, so Return does not travel on to the
        // components behind the dialog.
        return true;
    }

    return false;
}

void ZelConfirm::resized()
{
    ZelDialogBase::resized();
    messageLabel.setBounds (14, 56, getWidth() - 28, juce::jmax (0, getHeight() - 118));
    // The pair is centred as one block: at 640 wide, confirm starts at 182 and cancel at 330,
    // ending at 458.
    confirmButton.setBounds ((getWidth() - buttonsWidth) / 2, getHeight() - buttonBottomOffset, buttonWidth,
                             buttonHeight);
    cancelButton.setBounds (confirmButton.getBounds().translated (buttonStep, 0));
}

//==============================================================================
void showPresetNamePrompt (juce::Component& parent, const juce::String& title, const juce::String& message,
                           const juce::String& initialText, std::function<void (const juce::String&)> onConfirm,
                           std::function<void()> onCancel)
{
    auto* overlay = new ModalOverlay();
    auto dialog = std::make_unique<ZelNamePrompt> (title, message, initialText, true);
    // Shared by both callbacks, so once Save has acted Cancel does nothing, and the other way
    // round.
    const auto used = std::make_shared<bool> (false);
    dialog->onConfirm = actOnceThenClose<const juce::String&> (used, overlay, std::move (onConfirm));
    dialog->onCancel = actOnceThenClose<> (used, overlay, std::move (onCancel));

    // Taken before the dialog is moved away. The focus goes to the prompt first, and its posted
    // message then passes it to the text field.
    auto* focusTarget = dialog.get();
    present (parent, overlay, std::move (dialog), focusTarget);
}

void showPresetConfirm (juce::Component& parent, const juce::String& title, const juce::String& message,
                        std::function<void()> onConfirm, std::function<void()> onCancel,
                        const juce::String& confirmText, const juce::String& cancelText)
{
    auto* overlay = new ModalOverlay();
    auto dialog = std::make_unique<ZelConfirm> (title, message, confirmText, cancelText);
    const auto used = std::make_shared<bool> (false);
    dialog->onConfirm = actOnceThenClose<> (used, overlay, std::move (onConfirm));
    dialog->onCancel = actOnceThenClose<> (used, overlay, std::move (onCancel));
    present (parent, overlay, std::move (dialog), nullptr);
}

void showPresetMessage (juce::Component& parent, const juce::String& title, const juce::String& message,
                        std::function<void()> onOk, const juce::String& buttonText)
{
    auto* overlay = new ModalOverlay();
    auto dialog = std::make_unique<ZelOK> (title, message, buttonText);
    // With a single callback there is no one to share the flag with; it still stops a repeated
    // press.
    dialog->onOk = actOnceThenClose<> (std::make_shared<bool> (false), overlay, std::move (onOk));
    present (parent, overlay, std::move (dialog), nullptr);
}
} // namespace zelvox::presets
