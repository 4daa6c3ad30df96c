/*
 * Draws the preset strip and the white wash that plays over the preset name. Bar gives its buttons
 * a pointer to its own Style, and a click goes straight to the Controller, which saves, steps or
 * opens the popup. A button picks its colours while painting, from the pointer, the press and the
 * shared popup flag, so a change of that flag shows at the next repaint. In FlashOverlay, start()
 * resets the state and runs the timer, and step() moves the alpha until the overlay hides itself.
 */
#include "UI/PresetBrowser/PresetBar.h"

#include "UI/Kit/HoverFader.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitSeams.h"
#include "UI/Kit/SharedMenuPopup.h"

namespace zelvox::presets
{
std::atomic<bool> presetPopupOpen{false};

namespace
{
// Fixed colours of the bar's buttons, whatever the style says.
const juce::Colour buttonRest = juce::Colour::fromString ("#FF383838");
const juce::Colour buttonLit = juce::Colour::fromString ("#FF4C4C4C");

/** The lit colour pressed: each channel moved toward white as 255 - (255 - c) x 0.952381. */
juce::Colour pressedColour()
{
    // The int cast drops the fraction: 0x4C is 76, 255 - 179 x 0.952381 is 84.5, so the channel
    // becomes 84.
    auto brighten = [] (juce::uint8 c) { return (juce::uint8) (int) (255.0 - (255.0 - c) * 0.952381); };
    return juce::Colour (brighten (buttonLit.getRed()), brighten (buttonLit.getGreen()), brighten (buttonLit.getBlue()),
                         buttonLit.getAlpha());
}
} // namespace

//==============================================================================
Controller::Bar::PresetButton::PresetButton (const juce::String& buttonText, Corners c) :
    juce::Button (buttonText), label (buttonText), corners (c)
{
    setTriggeredOnMouseDown (true);
    setWantsKeyboardFocus (false);
    // Needed besides the line above: a click on a component that refuses focus could otherwise
    // still pass it to a parent.
    setMouseClickGrabsKeyboardFocus (false);
    installHoverFader (*this);
}

void Controller::Bar::PresetButton::setLabel (const juce::String& newLabel)
{
    label = newLabel;
    repaint();
}

void Controller::Bar::PresetButton::paintButton (juce::Graphics& g, bool, bool isDown)
{
    const bool enabled = isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());

    // The style stays null until Bar::setStyle() has run; until then the button draws nothing
    // visible.
    if (style == nullptr)
    {
        g.fillAll (juce::Colours::transparentBlack);
        return;
    }

    const bool popupOpen = enabled && presetPopupOpen.load();

    // The fader hears only of flips of the popup flag, not of every paint.
    if (popupOpen != lastPopupOpen)
    {
        setHoverFaderHeld (*this, popupOpen);
        lastPopupOpen = popupOpen;
    }

    const bool lit = enabled && (zelvox::ui::seams::isMouseOver (*this, true) || isDown || popupOpen);
    const auto r = getLocalBounds().toFloat();
    const float radius = style->cornerRadius;

    juce::Path shape;
    shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius, corners.topLeft > 0,
                               corners.topRight > 0, corners.bottomLeft > 0, corners.bottomRight > 0);

    auto fill = buttonRest.interpolatedWith (buttonLit, getHoverAlpha (*this, lit));

    // A press replaces the faded colour at once, without waiting for the hover fade.
    if (isDown && enabled)
        fill = pressedColour();

    g.setColour (fill);
    g.fillPath (shape);

    g.setFont (zelvox::ui::makeMontserratMediumFont (21.0f));

    if (label == "<" || label == ">")
    {
        g.setColour (juce::Colours::white);
        g.drawText (label, getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    g.setColour (label == "+" ? juce::Colours::white : juce::Colour (style->textColour));
    drawTextWithEllipsis (g, label, r);
}

//==============================================================================
Controller::Bar::Bar (Controller& c) : controller (c)
{
    for (auto* button : {static_cast<juce::Component*> (&plusButton), static_cast<juce::Component*> (&displayButton),
                         static_cast<juce::Component*> (&previousButton), static_cast<juce::Component*> (&nextButton)})
        addAndMakeVisible (*button);

    plusButton.onClick = [this] { controller.beginSave(); };
    previousButton.onClick = [this] { controller.selectPreviousPreset(); };
    nextButton.onClick = [this] { controller.selectNextPreset(); };
    displayButton.onClick = [this] { controller.showPopup(); };
}

Controller::Bar::~Bar() = default;

void Controller::Bar::setStyle (const Style& newStyle)
{
    style = newStyle;

    for (auto* button : {&plusButton, &previousButton, &nextButton, static_cast<PresetButton*> (&displayButton)})
    {
        // The pointer is to the bar's own copy, so newStyle may be a temporary.
        button->style = &style;
        button->repaint();
    }

    repaint();
}

void Controller::Bar::setFlashOverlay (FlashOverlay* overlay)
{
    flashOverlay = overlay;
    // Called directly, since setting an overlay does not change the bar's size and so triggers no
    // layout by itself.
    resized();
}

void Controller::Bar::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    g.setColour (juce::Colour (style.barColour));
    g.fillRoundedRectangle (r, style.cornerRadius);

    if (const float t = style.barOutlineThickness; t > 0.0f)
    {
        g.setColour (juce::Colour (style.barOutlineColour));
        // A stroke is centred on its path, so the rectangle is inset by half the thickness: with t
        // = 2 it starts at 1 and is 2 narrower, which keeps the outline inside the bounds.
        g.drawRoundedRectangle (t / 2, t / 2, juce::jmax (0.0f, r.getWidth() - t), juce::jmax (0.0f, r.getHeight() - t),
                                style.cornerRadius, t);
    }
}

void Controller::Bar::resized()
{
    // The width is split into 28 whole-pixel units, 2 + 22 + 2 + 2. The division rounds down: at
    // 570 wide u is 20, the buttons end at 560 and the last 10 pixels show only the bar.
    const int u = getWidth() / 28, h = getHeight();

    plusButton.setBounds (0, 0, 2 * u, h);
    displayButton.setBounds (2 * u, 0, 22 * u, h);
    previousButton.setBounds (24 * u, 0, 2 * u, h);
    nextButton.setBounds (26 * u, 0, 2 * u, h);

    if (flashOverlay != nullptr)
        flashOverlay->setBounds (displayButton.getBounds());
}

//==============================================================================
Controller::FlashOverlay::FlashOverlay()
{
    setInterceptsMouseClicks (false, false);
    setAlpha (0.0f);
    setVisible (false);
}

void Controller::FlashOverlay::start (const Style& style)
{
    // At least 1 ms each, because step() divides by both times.
    riseMs = juce::jmax (style.flashRiseMs, 1);
    fallMs = juce::jmax (style.flashFallMs, 1);
    peak = juce::jlimit (0.0f, 1.0f, style.flashAlpha);
    cornerRadius = style.cornerRadius;
    elapsedMs = 0;
    level = 0;
    // Cleared before showing, so a restart does not flash the alpha left from the previous run.
    setAlpha (0.0f);
    setVisible (true);
    toFront (false);
    startTimer (16);
}

void Controller::FlashOverlay::step()
{
    elapsedMs += tickMs;

    // With the default 50 ms rise, 300 ms fall and 0.4 peak, tick 12 is at about 200 ms: half of
    // the fall is over, so the level is about 0.2.
    if (elapsedMs < riseMs)
        level = peak * (float) (elapsedMs / riseMs);
    else if (elapsedMs < riseMs + fallMs)
        level = peak * (float) (1.0 - (elapsedMs - riseMs) / fallMs);
    else
        level = 0;

    setAlpha ((float) juce::jlimit (0, 255, juce::roundToInt (level * 255.0f)) / 255.0f);

    if (elapsedMs >= riseMs + fallMs)
    {
        stopTimer();
        setVisible (false);
    }
}

void Controller::FlashOverlay::visibilityChanged()
{
    // Hiding the overlay from outside also ends the flash, so no timer runs on behind a hidden
    // component.
    if (!isVisible())
        stopTimer();
}

void Controller::FlashOverlay::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    // Painted opaque, as the component's alpha does the fading. The radius shrinks with the 2
    // pixel inset, 12 to 10, to stay concentric with the button's corners.
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (2.0f), juce::jmax (0.0f, cornerRadius - 2.0f));
}
} // namespace zelvox::presets
