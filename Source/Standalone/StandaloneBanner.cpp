/*
 * Keeps three buttons and a status line in step with two Values owned elsewhere. A change of
 * either Value arrives in valueChanged(), which re-reads both, refreshes the controls and then
 * decides whether the timer is needed. The timer drives three independent animations, the blink,
 * the REC colour fade and the saved message, by measuring elapsed time on the kit clock rather
 * than counting ticks. It stops itself on the tick that finds none of them wanted.
 */
#include "Standalone/StandaloneBanner.h"

#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitSeams.h"

namespace juce::vortane_standalone
{
namespace
{
juce::uint32 now()
{
    return zelvox::ui::seams::nowMs();
}

/** Milliseconds since `start` on the wrapping 32-bit counter. */
juce::uint32 since (juce::uint32 start)
{
    // Unsigned subtraction survives a wrap: from 0xFFFFFFF0 to 0x00000010 it gives 0x20, that is
    // 32 ms.
    return (juce::uint32) (now() - start);
}

const juce::Colour& bannerLineColour()
{
    return palette::buttonBody();
}
} // namespace

const juce::String& StandaloneBanner::muteHintText()
{
    static const juce::String text ("Check your audio settings before unmuting.");
    return text;
}

StandaloneBanner::StandaloneBanner (juce::Value& mute, juce::Value& recordingState)
    : muteValue (mute), recordingValue (recordingState)
{
    setOpaque (true); // paint fills every pixel: the window beneath need not be repainted
    statusLabel.setText (muteHintText(), juce::dontSendNotification);
    statusLabel.setFont (zelvox::ui::makeMontserratBoldFont (15.0f));
    statusLabel.setColour (juce::Label::textColourId, palette::lightText());
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (statusLabel);

    for (auto* button : { &muteButton, &recordButton, &settingsButton })
    {
        button->setLookAndFeel (&buttonLookAndFeel);
        attachHoverAnimator (*button);
        addAndMakeVisible (*button);
    }

    muteButton.getProperties().set (props::dangerWhenOn, true);
    muteButton.onClick = [this]
    {
        // The button's look is not touched here; it follows once muteValue changes. An assigned
        // callback therefore has to write the Value itself.
        const auto requested = ! (bool) muteValue.getValue();

        if (onMuteChanged != nullptr)
            onMuteChanged (requested);
        else
            muteValue = requested;
    };
    updateMuteButton();

    recordButton.getProperties().set (props::dangerWhenOff, true);
    recordButton.getProperties().set (props::dangerWhenOn, true);
    recordButton.getProperties().set (props::dangerAlpha, (double) dangerAlpha);
    updateRecordButton();

    settingsButton.setButtonText ("SETTINGS");

    muteValue.addListener (this);
    recordingValue.addListener (this);
    updateStatusText();
}

StandaloneBanner::~StandaloneBanner()
{
    // The Values belong to the caller and may outlive the banner, so it must leave their listener
    // lists.
    muteValue.removeListener (this);
    recordingValue.removeListener (this);

    for (auto* button : { &muteButton, &recordButton, &settingsButton })
        button->setLookAndFeel (nullptr);
}

void StandaloneBanner::parentHierarchyChanged()
{
    // Set on joining a component tree, so REC and SETTINGS do nothing before the banner has a
    // parent. The callbacks are looked up at each click and may be assigned later; a further
    // hierarchy change just installs the same handlers again.
    recordButton.onClick = [this]
    {
        if (onRecordClicked != nullptr)
            onRecordClicked();
    };
    settingsButton.onClick = [this]
    {
        if (onSettingsClicked != nullptr)
            onSettingsClicked();
    };
}

void StandaloneBanner::valueChanged (juce::Value&)
{
    updateMuteButton();
    updateRecordButton();
    updateStatusText();
    // Last, because updateMuteButton() may just have started a fade that needs the timer.
    updateTimer();
}

void StandaloneBanner::updateMuteButton()
{
    const auto muted = (bool) muteValue.getValue();

    // The REC button's enabled state stands for the previous mute state, so this test must come
    // before setEnabled below. A fade starts from the current alpha: unmuting when it has dropped
    // to 0.4 runs from 0.4 to 1 without a jump.
    if (recordButton.isEnabled() != ! muted)
    {
        dangerFrom = dangerAlpha;
        dangerTo = muted ? 0.0f : 1.0f;
        dangerFadeStart = now();
        dangerFading = true;
    }

    muteButton.setToggleState (muted, juce::dontSendNotification);
    muteButton.setButtonText (muted ? "MUTED" : "LIVE");
    recordButton.setEnabled (! muted);

    muteButton.repaint();
    recordButton.repaint();
    settingsButton.repaint();
}

void StandaloneBanner::updateRecordButton()
{
    const auto recording = (bool) recordingValue.getValue();

    recordButton.setToggleState (recording, juce::dontSendNotification);
    recordButton.setButtonText (recording ? "STOP" : "REC");
    blinkOn = recording;
    settingsButton.setEnabled (! recording);

    recordButton.repaint();
    settingsButton.repaint();
    // The dot is drawn by the banner over its children, so the banner is repainted as well as the
    // button.
    repaint();
}

void StandaloneBanner::showRecordingSaved (int recordingNumber)
{
    statusText = "Rec " + juce::String (recordingNumber) + " DI + Amp saved successfully.";
    statusPhase = 1;
    // Starts again at phase 1 even when an earlier message is still showing. Phases 1, 2 and 3 are
    // fade in, hold and fade out, about 250 + 1500 + 250 = 2000 ms in all; 0 means no message.
    statusPhaseStart = now();
    statusAlpha = 0.0f;

    statusLabel.setText (statusText, juce::dontSendNotification);
    statusLabel.setAlpha (0.0f);
    statusLabel.setVisible (true);

    updateStatusText();
    updateTimer();
}

void StandaloneBanner::updateStatusText()
{
    // A saved message takes the line over from the mute hint, which comes back at phase 0 if the
    // input is muted.
    if (statusPhase != 0)
    {
        statusLabel.setText (statusText, juce::dontSendNotification);
        // As an 8-bit component alpha, so that the label's opacity steps as the fade does.
        statusLabel.setAlpha ((float) juce::jlimit (0, 255, juce::roundToInt (255.0f * statusAlpha)) / 255.0f);
        statusLabel.setVisible (statusAlpha > 0.0f);
    }
    else if ((bool) muteValue.getValue())
    {
        statusLabel.setText (muteHintText(), juce::dontSendNotification);
        statusLabel.setAlpha (1.0f);
        statusLabel.setVisible (true);
    }
    else
    {
        statusLabel.setVisible (false);
        statusLabel.setAlpha (0.0f);
    }
}

void StandaloneBanner::updateTimer()
{
    const auto wanted = statusPhase != 0 || (bool) recordingValue.getValue() || dangerFading;

    // A running timer is left alone, since starting it again would reset its countdown.
    if (! wanted)
        stopTimer();
    else if (! isTimerRunning())
        startTimer (timerIntervalMs);
}

void StandaloneBanner::timerCallback()
{
    // Only what changes is repainted: the REC dot when it blinks, the REC button while its colour
    // fades; the status text repaints itself as its alpha steps.
    auto blinkChanged = false, dangerChanged = false;
    const auto recording = (bool) recordingValue.getValue();

    if (recording)
    {
        // With 16 ms ticks the first one past the period comes at about 512 ms, and the next
        // period counts from there.
        if (since (lastBlinkToggle) >= (juce::uint32) blinkPeriodMs)
        {
            lastBlinkToggle = now();
            blinkOn = ! blinkOn;
            blinkChanged = true;
        }
    }
    else if (blinkOn)
    {
        // Value changes are delivered later by default, so this tick may learn of the stop before
        // valueChanged() does.
        blinkOn = false;
        blinkChanged = true;
    }

    if (dangerFading)
    {
        // Linear: 125 ms into a fade from 1 to 0, t is 0.5 and so is the alpha.
        const auto t = juce::jlimit (0.0f, 1.0f, (float) since (dangerFadeStart) / (float) dangerFadeMs);
        dangerAlpha = dangerFrom + (dangerTo - dangerFrom) * t;
        recordButton.getProperties().set (props::dangerAlpha, (double) dangerAlpha);

        if (t >= 1.0f)
            dangerFading = false;

        dangerChanged = true;
    }

    if (statusPhase != 0)
    {
        const auto elapsed = since (statusPhaseStart);

        if (statusPhase == 1)
        {
            statusAlpha = juce::jlimit (0.0f, 1.0f, (float) elapsed / (float) statusFadeInMs);

            if (elapsed >= (juce::uint32) statusFadeInMs)
            {
                // Each phase takes a new start time and a tick advances at most one phase, so a
                // late tick delays the rest of the sequence but skips nothing.
                statusPhase = 2;
                statusAlpha = 1.0f;
                statusPhaseStart = now();
            }
        }
        else if (statusPhase == 2)
        {
            statusAlpha = 1.0f;

            if (elapsed >= (juce::uint32) statusHoldMs)
            {
                statusPhase = 3;
                statusPhaseStart = now();
            }
        }
        else
        {
            statusAlpha = juce::jlimit (0.0f, 1.0f, 1.0f - (float) elapsed / (float) statusFadeOutMs);

            if (elapsed >= (juce::uint32) statusFadeOutMs)
            {
                statusPhase = 0;
                statusAlpha = 0.0f;
            }
        }

        // Also runs on the tick that ends the fade out, when it brings back the mute hint or hides
        // the label.
        updateStatusText();
    }

    updateTimer();

    if (dangerChanged)
        recordButton.repaint();

    // The outline's 1-pixel stroke reaches half a pixel outside the dot; the margin covers it.
    if (blinkChanged)
        repaint (recordDot().expanded (1.0f).getSmallestIntegerContainer());
}

juce::Rectangle<float> StandaloneBanner::recordDot() const
{
    return {(float) recordButton.getX() + 22.0f,
            (float) recordButton.getY() + (float) recordButton.getHeight() / 2.0f - 6.0f, 12.0f, 12.0f};
}

void StandaloneBanner::paint (juce::Graphics& g)
{
    g.fillAll (palette::bannerBackground());
    g.setColour (bannerLineColour());
    // A banner of zero height gets no line.
    const auto lineHeight = juce::jmin (getHeight(), 1);
    g.fillRect (0, getHeight() - lineHeight, getWidth(), lineHeight);
}

void StandaloneBanner::paintOverChildren (juce::Graphics& g)
{
    if (! recordButton.isVisible() || ! recordButton.getToggleState())
        return;

    const auto dot = recordDot();
    const auto x = dot.getX(), y = dot.getY();

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
    g.drawEllipse (x, y, 12.0f, 12.0f, 1.0f);

    if (blinkOn)
        g.fillEllipse (x + 1.5f, y + 1.5f, 9.0f, 9.0f);
}

void StandaloneBanner::resized()
{
    // At the height of 49, (49 - 50) / 2 truncates to 0, so the buttons span y 8 to 40.
    const auto y = juce::jmax (0, (getHeight() - 50) / 2) + 8;

    muteButton.setBounds (16, y, buttonWidth, buttonHeight);
    settingsButton.setBounds (getWidth() - 128, y, buttonWidth, buttonHeight);
    recordButton.setBounds (settingsButton.getX() - 120, y, buttonWidth, buttonHeight);

    // With a width of 1000, MUTED ends at 128, REC starts at 752 and SETTINGS at 872; the status
    // gets 608 pixels from 136, with a gap of 8 on both sides. Narrow banners clamp its width to
    // 0.
    const auto statusX = muteButton.getRight() + 8;
    statusLabel.setBounds (statusX, y, juce::jmax (0, recordButton.getX() - muteButton.getRight() - 16), buttonHeight);
}
} // namespace juce::vortane_standalone
