/*
 * Runs two small state machines that show a slider's value and fade it out again. Slider events
 * set the state and stamp its start; tick turns the time since that stamp into an alpha and steps
 * to the next state. Stamps come from the KitSeams clock, so the time given to tick must come from
 * it too. Both types put lambdas holding `this` into the slider and restore the earlier callbacks
 * when destroyed, so several wrappers on one slider must be destroyed in reverse order of
 * creation.
 */
#include "UI/Kit/KnobValueDisplays.h"

#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitSeams.h"

namespace
{
juce::int32 nowStamp()
{
    return (juce::int32) zelvox::ui::seams::nowMs();
}

// The subtraction is unsigned so that it survives the counter's wrap: a start of 0xFFFFFFF0
// (stored as -16) and a now of 0x10 give 32 ms. A stamp slightly later than `now` gives a small
// negative number, which the fades clamp and the hold treats as not yet over.
juce::int32 since (juce::uint32 now, juce::int32 start)
{
    return (juce::int32) (now - (juce::uint32) start);
}
} // namespace

KnobLabelValueSwap::KnobLabelValueSwap (juce::Slider& s, juce::Label& l, Formatter f, bool captionWhenIdle,
                                        const juce::String& captionText, double holdSeconds, double fadeSeconds) :
    slider (&s),
    label (&l), formatter (std::move (f)), captionVisibleWhenIdle (captionWhenIdle), caption (captionText),
    holdMs (juce::jmax (0, juce::roundToInt (holdSeconds * 1000.0))), fadeMs (juce::roundToInt (fadeSeconds * 1000.0))
{
    // A hold may be zero but a fade may not: 0.0004 s rounds to 0 ms and becomes 250 ms.
    if (fadeMs <= 0)
        fadeMs = 250;

    // Lets the mouse reach whatever lies beneath the label.
    l.setInterceptsMouseClicks (false, false);
    l.setFont (zelvox::ui::makeMontserratMediumFont (18.0f));
    l.setColour (juce::Label::textColourId, juce::Colours::white);

    if (captionVisibleWhenIdle)
    {
        l.setVisible (true);
        l.setAlpha (1.0f);
        l.setText (caption, juce::dontSendNotification);
        state = idleCaption;
    }
    else
    {
        l.setText ({}, juce::dontSendNotification);
        l.setAlpha (0.0f);
        l.setVisible (false);
        state = idleHidden;
    }

    // Saved before being replaced, both for the wrappers to call and for the destructor to put
    // back.
    savedValueChange = s.onValueChange;
    savedDragStart = s.onDragStart;
    savedDragEnd = s.onDragEnd;

    s.onValueChange = [this]
    {
        // The earlier callback runs first, so the formatter sees whatever it changed.
        if (savedValueChange)
            savedValueChange();

        // The text follows the value only from showValue until the fade-out ends; at other times a
        // value change leaves the caption alone.
        if (showingValue && label != nullptr)
            label->setText (formatted(), juce::dontSendNotification);
    };

    s.onDragStart = [this]
    {
        if (savedDragStart)
            savedDragStart();

        showValue();
    };

    s.onDragEnd = [this]
    {
        if (savedDragEnd)
            savedDragEnd();

        if (label != nullptr && showingValue)
        {
            // From here tick measures the hold; until a release, a shown value has no time limit.
            state = holding;
            stateTime = nowStamp();
        }
    };
}

KnobLabelValueSwap::~KnobLabelValueSwap()
{
    // The slider may already be gone, in which case there is nothing to restore.
    if (auto* s = slider.getComponent())
    {
        s->onValueChange = savedValueChange;
        s->onDragStart = savedDragStart;
        s->onDragEnd = savedDragEnd;
    }
}

// Restarts the display from any state, even mid-fade. With an idle caption the label is already on
// screen, so the text is swapped at full alpha; otherwise it fades in from 0. Called without a
// drag, the value stays up, since only onDragEnd starts the hold.
void KnobLabelValueSwap::showValue()
{
    auto* l = label.getComponent();

    if (l == nullptr)
        return;

    showingValue = true;
    l->setVisible (true);
    l->setText (formatted(), juce::dontSendNotification);

    if (captionVisibleWhenIdle)
    {
        l->setAlpha (1.0f);
        state = valueShown;
    }
    else
    {
        l->setAlpha (0.0f);
        state = valueFadingIn;
        stateTime = nowStamp();
    }
}

void KnobLabelValueSwap::tick (juce::uint32 now)
{
    auto* l = label.getComponent();

    if (l == nullptr)
        return;

    const auto elapsed = since (now, stateTime);

    switch (state)
    {
        case valueFadingIn:
        {
            // 20 ms into the 50 ms fade-in gives an alpha of 0.4.
            const float a =
                valueFadeInMs > 0 ? juce::jlimit (0.0f, 1.0f, (float) elapsed / (float) valueFadeInMs) : 1.0f;
            l->setAlpha (a);

            if (a >= 0.999f)
            {
                l->setAlpha (1.0f);
                state = valueShown;
            }
            break;
        }

        case holding:
            if (elapsed >= holdMs)
            {
                state = valueFadingOut;
                // The fade starts at this tick and not at the nominal end of the hold, so a late
                // tick delays the fade without cutting into it.
                stateTime = (juce::int32) now;
            }
            break;

        case valueFadingOut:
        {
            // Falls from 1 to 0: 100 ms into a 250 ms fade leaves 0.6.
            const float a = fadeMs < 1 ? 0.0f : juce::jlimit (0.0f, 1.0f, 1.0f - (float) elapsed / (float) fadeMs);
            l->setAlpha (a);

            if (a <= 0.001f)
            {
                // Cleared before the caption goes in, so that later value changes no longer
                // overwrite the label.
                showingValue = false;

                if (captionVisibleWhenIdle)
                {
                    l->setVisible (true);
                    l->setText (caption, juce::dontSendNotification);
                    // The text is exchanged while the label is at alpha 0, then the caption fades
                    // in from there over the same fadeMs.
                    l->setAlpha (0.0f);
                    state = captionFadingIn;
                    stateTime = (juce::int32) now;
                }
                else
                {
                    l->setAlpha (0.0f);
                    l->setVisible (false);
                    l->setText ({}, juce::dontSendNotification);
                    state = idleHidden;
                }
            }
            break;
        }

        case captionFadingIn:
        {
            const float a = fadeMs > 0 ? juce::jlimit (0.0f, 1.0f, (float) elapsed / (float) fadeMs) : 1.0f;
            l->setAlpha (a);

            if (a >= 0.999f)
            {
                l->setAlpha (1.0f);
                state = idleCaption;
            }
            break;
        }

        // The idle states and valueShown wait for a slider event, not for time to pass.
        default:
            break;
    }
}

void destroyKnobLabelValueSwap (std::unique_ptr<KnobLabelValueSwap>& swap)
{
    swap.reset();
}

void destroyKnobLabelValueSwaps (std::vector<std::unique_ptr<KnobLabelValueSwap>>& swaps)
{
    // The entries become null but the vector keeps its length, so code that walks it afterwards
    // has to expect null pointers.
    for (auto& s : swaps)
        destroyKnobLabelValueSwap (s);
}

//==============================================================================
rackKnobValueOverlay::rackKnobValueOverlay (juce::Slider& k, Formatter f, int hold, int fadeIn, int fadeOut) :
    knob (&k), formatter (std::move (f)), font (zelvox::ui::makeMontserratMediumFont (18.0f)), holdMs (hold),
    fadeInMs (fadeIn), fadeOutMs (fadeOut)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    setAlpha (0.0f);

    // The overlay lets clicks through, so it learns of presses by listening to the knob. False
    // leaves out events from the knob's child components.
    k.addMouseListener (&knobListener, false);
    savedValueChange = k.onValueChange;
    k.onValueChange = [this]
    {
        if (savedValueChange)
            savedValueChange();

        // A hidden overlay skips the formatting; show fetches fresh text at the next press.
        if (isVisible())
        {
            text = formatter ? formatter() : juce::String();
            repaint();
        }
    };
}

rackKnobValueOverlay::~rackKnobValueOverlay()
{
    if (auto* k = knob.getComponent())
    {
        // A knob that outlives the overlay would otherwise keep a pointer to the destroyed
        // listener.
        k->removeMouseListener (&knobListener);
        k->onValueChange = savedValueChange;
    }
}

void rackKnobValueOverlay::show (const juce::MouseEvent& e)
{
    if (e.eventComponent != knob.getComponent())
        return;

    text = formatter ? formatter() : juce::String();
    setVisible (true);

    // Only a hidden overlay fades in. A new press during the hold or fade-out returns to full
    // alpha at once, so the disc does not blink.
    if (state == hidden)
    {
        setAlpha (0.0f);
        state = fadingIn;
    }
    else
    {
        setAlpha (1.0f);
        state = shown;
    }

    stateTime = nowStamp();
    repaint();
}

void rackKnobValueOverlay::KnobListener::mouseDown (const juce::MouseEvent& e)
{
    if (overlay != nullptr)
        overlay->show (e);
}

void rackKnobValueOverlay::KnobListener::mouseUp (const juce::MouseEvent& e)
{
    if (overlay != nullptr && e.eventComponent == overlay->knob.getComponent() && overlay->isVisible())
    {
        overlay->state = holding;
        overlay->stateTime = nowStamp();
    }
}

void rackKnobValueOverlay::tick (juce::uint32 now)
{
    const auto elapsed = since (now, stateTime);

    switch (state)
    {
        case fadingIn:
        {
            // A duration below 1 ms counts as finished on the first tick, which also avoids
            // dividing by zero.
            const float a = fadeInMs < 1 ? 1.0f : juce::jlimit (0.0f, 1.0f, (float) elapsed / (float) fadeInMs);
            setAlpha (a);

            if (a >= 0.999f)
            {
                setAlpha (1.0f);
                state = shown;
            }
            break;
        }

        case holding:
            if (elapsed >= holdMs)
            {
                state = fadingOut;
                stateTime = (juce::int32) now;
            }
            break;

        case fadingOut:
        {
            const float a =
                fadeOutMs < 1 ? 0.0f : juce::jlimit (0.0f, 1.0f, 1.0f - (float) elapsed / (float) fadeOutMs);
            setAlpha (a);

            if (a <= 0.001f)
            {
                setAlpha (0.0f);
                // Alpha 0 alone would not end the display: the value callback and the listener's
                // mouseUp both use isVisible to tell whether it is in use.
                setVisible (false);
                state = hidden;
            }
            break;
        }

        default:
            break;
    }
}

void rackKnobValueOverlay::paint (juce::Graphics& g)
{
    // Without text the disc is left out too.
    if (text.isEmpty())
        return;

    // Leaves a 12 px margin on each side: a 100 x 100 overlay gets a 76 x 76 disc at (12, 12).
    // Below 24 px the size stops at zero instead of turning negative.
    const juce::Rectangle<float> disc (12.0f, 12.0f, (float) juce::jmax (getWidth() - 24, 0),
                                       (float) juce::jmax (getHeight() - 24, 0));
    // 166 of 255 is about 65 % opacity, which the component's own alpha scales further during
    // fades.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 166));
    g.fillEllipse (disc);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawFittedText (text, disc.toNearestInt(), juce::Justification::centred, 1);
}
