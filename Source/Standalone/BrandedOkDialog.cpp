/*
 * Shows a message card with one button on a dimmed layer. The hover fade travels through component
 * properties: attachHoverAnimator stores an animator there, the alpha property carries the fade,
 * and currentHoverAlpha reads it back when the button's background is painted. getCardBounds is
 * the one source of the card's geometry for both resized and paint, so text, button and background
 * stay aligned. The button and the keyboard end in the same onClose callback; the dialog does not
 * remove itself.
 */
#include "Standalone/BrandedOkDialog.h"

#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/KitSeams.h"

namespace zelStandaloneStartup
{
namespace
{
const juce::Colour& restingButtonColour()
{
    // Static, so the string is parsed once and not on each repaint.
    static const juce::Colour colour = zelvox::ui::colourFromArgbString ("#FF2D2D2D");
    return colour;
}

const juce::Colour& hoveredButtonColour()
{
    static const juce::Colour colour = zelvox::ui::colourFromArgbString ("#FFD368AC");
    return colour;
}

constexpr float cornerSize = 12.0f;
constexpr int cardMargin = 64;       // the card keeps 32 pixels to each side of the dialog
constexpr int textInset = 32;        // title and message inside the card
constexpr int cardChromeHeight = 134; // title, gaps and button around the message
} // namespace

void attachHoverAnimator (juce::Component& component)
{
    // The stored property doubles as the marker that an animator exists, so a second call changes
    // nothing.
    if (component.getProperties().contains (hoverAnimatorProperty))
        return;

    HoverAnimator::Ptr animator (new HoverAnimator (component, hoverAlphaProperty, HoverAnimator::Easing::smoothstep));
    component.getProperties().set (hoverAnimatorProperty, juce::var (new HoverAnimatorHolder (std::move (animator))));
}

float currentHoverAlpha (const juce::Component& component)
{
    // Tested before the property, so a disabled button rests at once even if its fade had stopped
    // halfway.
    if (! component.isEnabled())
        return 0.0f;

    const auto& value = component.getProperties()[hoverAlphaProperty];
    const auto alpha = value.isVoid() ? (zelvox::ui::seams::isMouseOver (component, true) ? 1.0f : 0.0f)
                                      : (float) (double) value;
    return juce::jlimit (0.0f, 1.0f, alpha);
}

//==============================================================================
void StartupButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                     bool shouldDrawButtonAsDown)
{
    const auto area = button.getLocalBounds().toFloat();
    g.setColour (restingButtonColour().interpolatedWith (hoveredButtonColour(), currentHoverAlpha (button)));
    g.fillRoundedRectangle (area, cornerSize);

    if (shouldDrawButtonAsDown)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 128));
        g.fillRoundedRectangle (area, cornerSize);
    }
}

juce::Font StartupButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return zelvox::ui::makeMontserratMediumFont (16.0f);
}

void StartupButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (juce::Colours::white);
    // The same font as in getTextButtonFont, but created separately here: a new size has to be set
    // in both.
    g.setFont (zelvox::ui::makeMontserratMediumFont (16.0f));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
BrandedOkDialog::BrandedOkDialog (const juce::String& titleText, const juce::String& messageText, std::function<void()> closeCallback)
    : title (titleText), message (messageText), onClose (std::move (closeCallback))
{
    okButton.setButtonText ("OK");

    setOpaque (false);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);

    messageLabel.setFont (zelvox::ui::makeMontserratMediumFont (15.0f));
    messageLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 235));
    messageLabel.setText (message, juce::dontSendNotification);
    addAndMakeVisible (messageLabel);

    okButton.setLookAndFeel (&buttonLookAndFeel);
    attachHoverAnimator (okButton);
    okButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };
    addAndMakeVisible (okButton);
}

BrandedOkDialog::~BrandedOkDialog()
{
    // The button does not own its look, so the link is cut before buttonLookAndFeel is destroyed
    // with the other members.
    okButton.setLookAndFeel (nullptr);
}

juce::Rectangle<int> BrandedOkDialog::getCardBounds() const
{
    // A dialog of 600 by 400 offers a width of 536, cut to 480. A message 40 pixels high wants
    // 174, raised to 190; the dialog's height would allow 336, so the card is 480 by 190 at (60,
    // 105).
    const auto w = juce::jlimit (minCardWidth, maxCardWidth, getWidth() - cardMargin);
    const auto wanted = juce::jlimit (minCardHeight, maxCardHeight,
                                      messageLabel.getTextHeightForWidth (w - 2 * textInset) + cardChromeHeight);
    // The floor of 156 serves low dialogs: at a height of 200 the card is 156 high, not 136.
    const auto h = juce::jmin (juce::jmax (getHeight() - cardMargin, 156), wanted);
    return { (getWidth() - w) / 2, (getHeight() - h) / 2, w, h };
}

void BrandedOkDialog::resized()
{
    const auto card = getCardBounds();
    // While the card's height follows the text, the label gets 4 pixels more than measured, as 134
    // is added and 130 taken off. Once the height is capped, the text can be taller than the
    // label.
    messageLabel.setBounds (card.getX() + textInset, card.getY() + 58, card.getWidth() - 2 * textInset,
                            juce::jmax (0, card.getHeight() - 130));
    okButton.setBounds (card.getX() + card.getWidth() / 2 - 64, card.getBottom() - 48, 128, 32);
}

void BrandedOkDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 148));

    const auto card = getCardBounds();
    const auto cardF = card.toFloat();
    g.setGradientFill (juce::ColourGradient::vertical (zelvox::ui::colourFromArgbString ("#FF202020"), cardF.getY(),
                                                       zelvox::ui::colourFromArgbString ("#FF050505"), cardF.getBottom()));
    g.fillRoundedRectangle (cardF, cornerSize);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 33));
    // The half pixel inset keeps the 1 pixel outline within the card's edge.
    g.drawRoundedRectangle (cardF.getX() + 0.5f, cardF.getY() + 0.5f, juce::jmax (0.0f, cardF.getWidth() - 1.0f),
                            juce::jmax (0.0f, cardF.getHeight() - 1.0f), cornerSize, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (zelvox::ui::makeMontserratBoldFont (17.0f));
    g.drawFittedText (title,
                      juce::Rectangle<int> (card.getX() + textInset, card.getY() + 24, juce::jmax (0, card.getWidth() - 2 * textInset),
                                            juce::jmin (34, juce::jmax (0, card.getHeight() - 106))),
                      juce::Justification::centred, 2, 0.0f);
}

bool BrandedOkDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto closingKey = key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::escapeKey;

    // Return or Escape with one of these modifiers is refused, so the key stays available to other
    // handlers.
    if (! closingKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    // The owner may delete the dialog in this callback, so no member is read afterwards.
    if (onClose != nullptr)
        onClose();

    return true;
}
} // namespace zelStandaloneStartup
