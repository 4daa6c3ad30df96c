/*
 * Lays out and runs the audio settings card: a header, the device selector as its body and a row
 * of buttons. Size flows both ways: the selector's height sets the card's height, and the card
 * then gives the selector its body area. Mute state flows one way, from the click to muteValue and
 * from there, through valueChanged, to the button.
 */
#include "Standalone/StandaloneSettingsComponent.h"

#include "UI/Kit/Card.h"
#include "UI/Kit/KitFonts.h"

namespace juce::vortane_standalone
{
namespace
{
const juce::Colour headerTextColour { 0xFFF2F0E9 };
const juce::Colour dividerColour { 0xD92A2A2A };
constexpr float headerFontHeight = 16.0f;
constexpr int margin = 16;
constexpr int headerHeight = 32;
constexpr int footerHeight = 48;
constexpr int footerButtonWidth = 110;
constexpr int resetButtonWidth = 132;
constexpr int buttonHeight = 32;
} // namespace

StandaloneSettingsComponent::StandaloneSettingsComponent (ZelStandalonePluginHolder& holderToUse,
                                                          juce::AudioDeviceManager& deviceManager,
                                                          int numInputChannels,
                                                          int numOutputChannels)
    : holder (holderToUse),
      muteValue (holderToUse.shouldMuteInput),
      selector (deviceManager, numInputChannels, numOutputChannels, &settingsLookAndFeel, holderToUse.settings.get()),
      hasMuteButton (holderToUse.processorHasPotentialFeedbackLoop)
{
    setOpaque (false);
    setLookAndFeel (&settingsLookAndFeel);

    for (auto [label, text, font] : { std::tuple { &headerLabel, "zelvox  |", zelvox::ui::makeMontserratBoldFont (headerFontHeight) },
                                      std::tuple { &titleLabel, "Audio Settings", zelvox::ui::makeMontserratMediumFont (headerFontHeight) } })
    {
        addAndMakeVisible (*label);
        label->setText (text, juce::dontSendNotification);
        label->setFont (font);
        label->setColour (juce::Label::textColourId, headerTextColour);
        label->setJustificationType (juce::Justification::centredLeft);
    }

    addAndMakeVisible (selector);

    addAndMakeVisible (closeButton);
    closeButton.setLookAndFeel (&settingsLookAndFeel);
    closeButton.setButtonText ("CLOSE");
    attachHoverAnimator (closeButton);
    // The callback is looked up at each click, so the owner can set or change it after
    // construction.
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };

    addAndMakeVisible (resetButton);
    resetButton.setLookAndFeel (&settingsLookAndFeel);
    resetButton.setButtonText ("RESET AUDIO");
    attachHoverAnimator (resetButton);
    resetButton.onClick = [this] { selector.resetAudio(); };

    muteValue.addListener (this);

    if (hasMuteButton)
    {
        addAndMakeVisible (muteButton);
        muteButton.setLookAndFeel (&settingsLookAndFeel);
        muteButton.getProperties().set (props::dangerWhenOn, true);
        attachHoverAnimator (muteButton);
        // The click changes the value and leaves the button alone; valueChanged then updates it,
        // as it does for a change made elsewhere.
        muteButton.onClick = [this] { muteValue = ! (bool) muteValue.getValue(); };
        // Adding a listener sends no first callback, so the button gets its text and state here.
        valueChanged (muteValue);
    }

    // Two passes: the first lays the card out and gives the selector its width, the second uses
    // the height the selector has after that.
    setBounds (getX(), getY(), cardWidth, minimumCardHeight);
    setBounds (getX(), getY(), cardWidth, getWantedHeight());
}

StandaloneSettingsComponent::~StandaloneSettingsComponent()
{
    muteValue.removeListener (this);

    // The look-and-feel must have no users left when it is destroyed, so the children let go of it
    // first and the card last.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
}

int StandaloneSettingsComponent::getWantedHeight() const
{
    return juce::jmax (minimumCardHeight, selector.getHeight() + heightAroundSelector);
}

// Reads muteValue and not the argument, so the constructor can call it directly. Muted sets the
// toggle on, which turns the button red through its dangerWhenOn property.
void StandaloneSettingsComponent::valueChanged (juce::Value&)
{
    const auto muted = (bool) muteValue.getValue();
    muteButton.setToggleState (muted, juce::dontSendNotification);
    muteButton.setButtonText (muted ? "MUTED" : "LIVE");
    muteButton.repaint();
}

// Resizing the card runs resized, which moves the selector and can re-enter this method. JUCE
// sends no callback for unchanged bounds, and that ends the loop.
void StandaloneSettingsComponent::childBoundsChanged (juce::Component* child)
{
    if (child != &selector)
        return;

    setBounds (getX(), getY(), cardWidth, getWantedHeight());

    // The selector puts itself back to its own size whenever it refreshes; left there, its controls
    // would jump sideways after every device change. It keeps the card's body instead.
    if (selector.getBounds() != getBodyBounds())
        selector.setBounds (getBodyBounds());
}

void StandaloneSettingsComponent::resized()
{
    const auto body = getBodyBounds();
    const auto innerW = body.getWidth();
    const auto headerH = body.getY() - margin;
    const auto buttonY = body.getBottom() + 8;

    // The title follows the header text on the same line.
    const auto textW = (int) std::ceil (headerLabel.getFont().getStringWidthFloat (headerLabel.getText()));
    headerLabel.setBounds (margin, 8, juce::jmin (innerW, textW), headerH);
    titleLabel.setBounds (textW + margin, 8, innerW - textW, headerH);

    // With a 16 px margin and a 110 px button, innerW - 94 puts the right edge on the body's right
    // edge: for a 400 px card innerW is 368 and the button spans 274 to 384.
    closeButton.setBounds (innerW - 94, buttonY, footerButtonWidth, buttonHeight);

    auto resetLeft = margin;

    if (hasMuteButton)
    {
        muteButton.setBounds (margin, buttonY, footerButtonWidth, buttonHeight);
        resetLeft = muteButton.getRight();
    }

    // Centres the button in the gap between the mute button, or the left margin, and CLOSE. In a
    // 400 px card with a mute button the gap runs from 126 to 274, so it starts at 134. If the gap
    // is too small it starts at the gap's left end.
    resetButton.setBounds (resetLeft + juce::jmax (0, closeButton.getX() - resetLeft - resetButtonWidth) / 2,
                           buttonY, resetButtonWidth, buttonHeight);

    selector.setBounds (body);
}

// On a short card the header takes its height first, then the footer, and the body gets the rest,
// so no part goes negative. A 600 px card has 568 inside the margins and a body of 488 starting at
// 48.
juce::Rectangle<int> StandaloneSettingsComponent::getBodyBounds() const
{
    const auto innerW = juce::jmax (0, getWidth() - 2 * margin);
    const auto innerH = juce::jmax (0, getHeight() - 2 * margin);
    const auto headerH = juce::jmin (innerH, headerHeight);
    const auto footerH = juce::jmin (innerH - headerH, footerHeight);
    return { margin, margin + headerH, innerW, innerH - headerH - footerH };
}

void StandaloneSettingsComponent::paint (juce::Graphics& g)
{
    zelvox::ui::drawCard (g, getLocalBounds().toFloat(), zelvox::ui::CardStyle {});
    g.setColour (dividerColour);
    // 48 is the margin plus the header height, so the line lies on the body's top edge and must
    // move with those constants.
    g.fillRect (margin, juce::jmin (getHeight(), 48), getWidth() - 2 * margin, 1);
}
} // namespace juce::vortane_standalone
