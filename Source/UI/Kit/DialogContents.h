#pragma once

#include "UI/Kit/Card.h"
#include "UI/Kit/ModalMessageLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The editor's dialog cards: a 480-pixel card with a "zelvox  |" header and title, a scrolling
    message and one or two pink-accented buttons. A content never closes itself: a click posts a
    message that first asks the host to close and then runs the caller's callback, one message-loop
    turn later. Message thread only. */

/** A card drawn with the default card style at corner radius 12. */
class ZelVorDialogCard : public juce::Component
{
public:
    ZelVorDialogCard();
    void paint (juce::Graphics&) override;

private:
    zelvox::ui::CardImage cardImage;
};

/** What the dialog host's keys talk to: Escape cancels, Return confirms when allowed. */
class ZelVorModalContent : public ZelVorDialogCard
{
public:
    virtual bool returnKeyConfirms() { return true; }
    virtual void confirm() {}
    virtual void cancel() {}
};

/** A rounded dialog button that eases between grey and pink over 250 ms under the pointer. */
class ZelDialogButton : public juce::Button, private juce::Timer
{
public:
    ZelDialogButton (const juce::String& text, const juce::Font& font);

    float getHoverAmount() const noexcept { return hoverAmount; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void timerCallback() override;

private:
    void animateTowards (float target);

    juce::Font font;
    float hoverAmount = 0.0f, hoverFrom = 0.0f, hoverTo = 0.0f;
    juce::uint32 hoverStartMs = 0;
};

/** One button: OK (or the given text, upper-cased). Escape, Return and a click all run `onOk`. */
class ZelVorOkDialogContent : public ZelVorModalContent
{
public:
    ZelVorOkDialogContent (const juce::String& title, const juce::String& message, std::function<void()> requestClose,
                           std::function<void()> onOk, const juce::String& okText = {});

    void resized() override;
    bool returnKeyConfirms() override { return true; }
    void confirm() override { okButton.triggerClick(); }
    void cancel() override { okButton.triggerClick(); }

    juce::String title, message;
    juce::Label headerLabel, titleLabel;
    zelvox::ui::ModalMessageLabel messageLabel;
    ZelDialogButton okButton;

private:
    std::function<void()> requestClose, onOk;
    bool actionTaken = false;
};

/** Two buttons: Return confirms, Escape cancels. */
class ZelVorConfirmDialogContent : public ZelVorModalContent
{
public:
    ZelVorConfirmDialogContent (const juce::String& title, const juce::String& message,
                                std::function<void()> requestClose, std::function<void()> onConfirm,
                                std::function<void()> onCancel, const juce::String& confirmText,
                                const juce::String& cancelText);

    void resized() override;
    bool returnKeyConfirms() override { return true; }
    void confirm() override { confirmButton.triggerClick(); }
    void cancel() override { cancelButton.triggerClick(); }

    juce::String title, message;
    juce::Label headerLabel, titleLabel;
    zelvox::ui::ModalMessageLabel messageLabel;
    ZelDialogButton confirmButton, cancelButton;

private:
    std::function<void()> requestClose, onConfirm, onCancel;
    bool actionTaken = false;
};

/** The look-and-feel every dialog host draws with: thin white scroll thumbs, Montserrat Medium 16. */
class ZelVorDialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 10; }
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Font getLabelFont (juce::Label&) override;
};

/** The one shared instance, made on first use (message thread). */
ZelVorDialogLookAndFeel& getZelVorDialogLookAndFeel();

/** Width in whole pixels of a text on one line, trailing whitespace not counted. */
int measureTextWidth (const juce::String& text, const juce::Font& font);

namespace zelvox::ui::dialogs
{
constexpr int cardWidth = 480;
constexpr int messageWidth = 452; // the message inside a 480-wide card
constexpr int minHeight = 180, maxHeight = 360;
constexpr int chromeHeight = 112; // header, button band and insets around the message

/** The card height for a message label's text: its height at 452 plus 112, within 180 .. 360. */
int cardHeightFor (const ModalMessageLabel& label);
} // namespace zelvox::ui::dialogs
