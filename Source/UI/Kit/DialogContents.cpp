/*
 * Builds message cards with one or two buttons, and supplies the look-and-feel and the text
 * measuring that go with them. Each dialog constructor fills in its labels, wires its buttons and
 * then calls setSize with a height measured from the message, which in turn makes resized() place
 * the children. Mouse clicks, confirm() and cancel() end in a button's onClick, where a flag owned
 * by the content lets just the first one through and posts a message carrying both callbacks.
 * Hover colour runs apart from this: mouse events set a target, and a timer moves the amount that
 * paintButton reads.
 */
#include "UI/Kit/DialogContents.h"

#include "UI/Kit/Card.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitSeams.h"

#include <cmath>

namespace
{
constexpr juce::uint32 dialogTextArgb = 0xFFF2F0E9u;
constexpr int buttonWidth = 128, buttonHeight = 32, buttonGap = 20;
constexpr int headerHeight = 40, buttonBand = 60;
constexpr int hoverFadeMs = 250;

// Posted by a click: asks the host to close, then runs the caller's callback, a turn later.
class ClickMessage : public juce::MessageManager::MessageBase
{
public:
    ClickMessage (std::function<void()> close, std::function<void()> callback) :
        requestClose (std::move (close)), action (std::move (callback))
    {
    }

    void messageCallback() override
    {
        // The message holds its own copies of both functions, so the second can still run if the
        // first destroys the content. An empty function is skipped.
        if (requestClose)
            requestClose();

        if (action)
            action();
    }

private:
    std::function<void()> requestClose, action;
};

// A content acts once: a second click (or key) before the dialog has closed posts nothing, so the
// caller's callback never runs twice.
std::function<void()> makeClickAction (bool& actionTaken, std::function<void()> requestClose,
                                       std::function<void()> callback)
{
    // The flag is captured by reference and belongs to the content, so this action must not be
    // called once the content is gone. The confirm dialog hands one flag to both buttons, so a
    // click on either also blocks the other.
    return [&actionTaken, requestClose = std::move (requestClose), callback = std::move (callback)]
    {
        if (std::exchange (actionTaken, true))
            return;

        (new ClickMessage (requestClose, callback))->post();
    };
}

void setUpHeader (juce::Component& owner, juce::Label& header, juce::Label& titleLabel, const juce::String& title)
{
    owner.addAndMakeVisible (header);
    header.setText ("zelvox  |", juce::dontSendNotification);
    header.setJustificationType (juce::Justification::centredLeft);
    header.setColour (juce::Label::textColourId, juce::Colour (dialogTextArgb));
    header.setFont (zelvox::ui::makeMontserratBoldFont (16.0f));

    owner.addAndMakeVisible (titleLabel);
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (dialogTextArgb));
    titleLabel.setFont (zelvox::ui::makeMontserratMediumFont (16.0f));
}

void setUpMessage (juce::Component& owner, zelvox::ui::ModalMessageLabel& label, const juce::String& message)
{
    owner.addAndMakeVisible (label);
    label.setText (message, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setFont (zelvox::ui::makeMontserratMediumFont (16.0f));
    label.resized();
    label.repaint();
}

// Header row, header and title labels and the message; returns the card height H.
void layOutHeaderAndMessage (juce::Component& c, juce::Label& header, juce::Label& titleLabel, juce::Component& message)
{
    const int w = c.getWidth(), h = c.getHeight();
    const juce::Rectangle<int> row (12, 6, juce::jmax (w - 24, 0), juce::jmax (juce::jmin (h, headerHeight) - 12, 0));
    // The header takes its text width plus 10 and the title gets the rest of the row. In a
    // 480-wide card the row is 456 wide, so a text of 80 gives a header of 90 and a title of 366
    // starting at x = 102.
    const int headerWidth = juce::jmin (measureTextWidth (header.getText(), header.getFont()) + 10, row.getWidth());
    header.setBounds (row.withWidth (headerWidth));
    titleLabel.setBounds (row.withTrimmedLeft (headerWidth));

    // In a dialog-sized card the message ends up h - 112 high, matching the chromeHeight that
    // cardHeightFor adds: a 262-high card leaves 150. The clamps keep very small sizes from going
    // negative.
    const int areaHeight = juce::jmin (h - headerHeight, juce::jmax (h - 100, 0));
    message.setBounds (14, 46, juce::jmax (w - 28, 0), juce::jmax (areaHeight - 12, 0));
}
} // namespace

//==============================================================================
ZelVorDialogCard::ZelVorDialogCard()
{
    // The rounded corners and translucent body let what lies behind show through, so JUCE has to
    // go on painting the parent there.
    setOpaque (false);
}

void ZelVorDialogCard::paint (juce::Graphics& g)
{
    auto style = zelvox::ui::CardStyle();
    style.cornerRadius = 12.0f;
    cardImage.draw (g, getLocalBounds().toFloat(), style);
}

//==============================================================================
ZelDialogButton::ZelDialogButton (const juce::String& buttonText, const juce::Font& f) :
    juce::Button (buttonText), font (f)
{
    setButtonText (buttonText);
    // The button does not hold keyboard focus itself; keys act on it through confirm() and
    // cancel(), which trigger a click.
    setWantsKeyboardFocus (false);
}

// A fade starts from the amount shown now, so turning back midway does not jump. It takes the full
// 250 ms whatever the distance: leaving at 0.4 gives 0.2 after 125 ms.
void ZelDialogButton::animateTowards (float target)
{
    hoverFrom = hoverAmount;
    hoverTo = juce::jlimit (0.0f, 1.0f, target);
    hoverStartMs = zelvox::ui::seams::nowMs();
    startTimer (16);
}

void ZelDialogButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    animateTowards (1.0f);
}

void ZelDialogButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    animateTowards (0.0f);
}

void ZelDialogButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);
    animateTowards (1.0f);
}

void ZelDialogButton::mouseUp (const juce::MouseEvent& e)
{
    juce::Button::mouseUp (e);
}

void ZelDialogButton::timerCallback()
{
    // The signed cast lets a start time later than now come out negative, which the clamp turns
    // into 0. Progress follows the clock and not the tick count, so late ticks do not lengthen the
    // fade.
    const auto elapsed = (juce::int32) (zelvox::ui::seams::nowMs() - hoverStartMs);
    const float p = juce::jlimit (0.0f, 1.0f, (float) elapsed / (float) hoverFadeMs);
    hoverAmount = hoverFrom + (hoverTo - hoverFrom) * p;

    if (p >= 1.0f)
        stopTimer();

    repaint();
}

void ZelDialogButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto area = getLocalBounds().toFloat();
    // A press shows full pink at once, wherever the fade stands, and the half-transparent white
    // below lightens it further.
    const float a = down ? 1.0f : juce::jlimit (0.0f, 1.0f, hoverAmount);

    g.setColour (juce::Colour (0xFF2D2D2Du).interpolatedWith (juce::Colour (0xFFD368ACu), a));
    g.fillRoundedRectangle (area, 12.0f);

    if (down)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 128));
        g.fillRoundedRectangle (area, 12.0f);
    }

    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
ZelVorOkDialogContent::ZelVorOkDialogContent (const juce::String& t, const juce::String& m, std::function<void()> close,
                                              std::function<void()> ok, const juce::String& okText) :
    title (t),
    message (m),
    okButton (okText.isEmpty() ? juce::String ("OK") : okText, zelvox::ui::makeMontserratMediumFont (16.0f)),
    requestClose (std::move (close)), onOk (std::move (ok))
{
    okButton.setButtonText (okButton.getButtonText().toUpperCase());
    setUpHeader (*this, headerLabel, titleLabel, title);
    setUpMessage (*this, messageLabel, message);

    addAndMakeVisible (okButton);
    okButton.setWantsKeyboardFocus (false);
    okButton.onClick = makeClickAction (actionTaken, requestClose, onOk);

    // Must come last: the height is measured from the filled-in message label, and setSize leads
    // to resized(), which measures the header's text in its font.
    setSize (zelvox::ui::dialogs::cardWidth, zelvox::ui::dialogs::cardHeightFor (messageLabel));
}

void ZelVorOkDialogContent::resized()
{
    layOutHeaderAndMessage (*this, headerLabel, titleLabel, messageLabel);
    // At 480 wide the button starts at x = 176. Its top is 12 pixels below the message, which ends
    // at h - 66.
    okButton.setBounds ((getWidth() - buttonWidth) / 2, getHeight() - 54, buttonWidth, buttonHeight);
}

ZelVorConfirmDialogContent::ZelVorConfirmDialogContent (
    const juce::String& t, const juce::String& m, std::function<void()> close, std::function<void()> confirmCallback,
    std::function<void()> cancelCallback, const juce::String& confirmText, const juce::String& cancelText) :
    title (t),
    message (m), confirmButton ("CONFIRM", zelvox::ui::makeMontserratMediumFont (16.0f)),
    cancelButton ("CANCEL", zelvox::ui::makeMontserratMediumFont (16.0f)), requestClose (std::move (close)),
    onConfirm (std::move (confirmCallback)), onCancel (std::move (cancelCallback))
{
    // The caller's texts replace the initial ones exactly as given, with no upper-casing and no
    // fallback, so an empty text leaves a blank button.
    confirmButton.setButtonText (confirmText);
    cancelButton.setButtonText (cancelText);
    setUpHeader (*this, headerLabel, titleLabel, title);
    setUpMessage (*this, messageLabel, message);

    for (auto* b : {&confirmButton, &cancelButton})
    {
        addAndMakeVisible (*b);
        b->setWantsKeyboardFocus (false);
    }

    confirmButton.onClick = makeClickAction (actionTaken, requestClose, onConfirm);
    cancelButton.onClick = makeClickAction (actionTaken, requestClose, onCancel);

    setSize (zelvox::ui::dialogs::cardWidth, zelvox::ui::dialogs::cardHeightFor (messageLabel));
}

void ZelVorConfirmDialogContent::resized()
{
    layOutHeaderAndMessage (*this, headerLabel, titleLabel, messageLabel);
    // Both buttons and their gap are centred as one block of 276 pixels: at 480 wide, confirm
    // starts at 102 and cancel at 250.
    const int x0 = (getWidth() - (2 * buttonWidth + buttonGap)) / 2;
    confirmButton.setBounds (x0, getHeight() - 54, buttonWidth, buttonHeight);
    cancelButton.setBounds (x0 + buttonWidth + buttonGap, getHeight() - 54, buttonWidth, buttonHeight);
}

//==============================================================================
void ZelVorDialogLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                             bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    g.setColour (juce::Colours::transparentBlack);
    g.fillRect (x, y, width, height);

    if (thumbSize <= 0)
        return;

    // The thumb is inset by 2 pixels on every side. A vertical bar 10 wide at x = 0 with a thumb
    // of 50 from 20 draws 6 x 46 at (2, 22), and the radius of 3 makes its ends fully round.
    const auto thumb =
        vertical
            ? juce::Rectangle<int> (x + 2, thumbStart + 2, juce::jmax (width - 4, 0), juce::jmax (thumbSize - 4, 0))
            : juce::Rectangle<int> (thumbStart + 2, y + 2, juce::jmax (thumbSize - 4, 0), juce::jmax (height - 4, 0));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 128));
    g.fillRoundedRectangle (thumb.toFloat(), 3.0f);
}

juce::Font ZelVorDialogLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return zelvox::ui::makeMontserratMediumFont (16.0f);
}

void ZelVorDialogLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                        juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 12.0f);
}

void ZelVorDialogLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The outline serves as the focus mark, so an editor without focus, its children included,
    // gets none.
    if (!editor.hasKeyboardFocus (true))
        return;

    g.setColour (juce::Colours::white);
    // The half-pixel inset keeps the 1-pixel stroke inside the bounds: at 200 wide the path runs
    // from 0.5 to 199.5 and the stroke covers 0 to 200.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 12.0f, 1.0f);
}

juce::Font ZelVorDialogLookAndFeel::getPopupMenuFont()
{
    return zelvox::ui::makeMontserratMediumFont (18.0f);
}

void ZelVorDialogLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                         int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // The base class is called for the width; the height it works out is replaced by the fixed row
    // heights below.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth,
                                                     idealHeight);
    idealHeight = isSeparator ? 10 : 28;
}

juce::Font ZelVorDialogLookAndFeel::getLabelFont (juce::Label&)
{
    return zelvox::ui::makeMontserratMediumFont (16.0f);
}

ZelVorDialogLookAndFeel& getZelVorDialogLookAndFeel()
{
    static ZelVorDialogLookAndFeel instance;
    return instance;
}

int measureTextWidth (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    // The huge width limit keeps the line from being cut short.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    // A count of -1 takes in the whole line. Rounding up gives a fractional width its last pixel:
    // 80.2 becomes 81.
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, false).getWidth());
}

int zelvox::ui::dialogs::cardHeightFor (const ModalMessageLabel& label)
{
    // A text height of 150 gives 262, 40 gives 152 and is raised to 180, and 300 gives 412 and is
    // cut to 360. At that limit the message has 248 pixels to show its text in.
    return juce::jlimit (minHeight, maxHeight, label.getTextHeightForWidth (messageWidth) + chromeHeight);
}
