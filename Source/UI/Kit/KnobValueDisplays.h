#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** Value read-outs that show while a knob moves and fade away afterwards. Neither has a timer: the
    owner's 16 ms timer calls tick with the millisecond counter. Message thread only. */

/** Turns a knob's caption label into its value while the knob is dragged, holds it, fades it out and
    fades the caption back. It wraps the slider's onValueChange, onDragStart and onDragEnd (install the
    owner's own callbacks first) and puts them back when destroyed. */
class KnobLabelValueSwap
{
public:
    using Formatter = std::function<juce::String()>;

    enum State
    {
        idleHidden = 0,
        idleCaption = 1,
        valueFadingIn = 2,
        valueShown = 3,
        holding = 4,
        valueFadingOut = 5,
        captionFadingIn = 6
    };

    KnobLabelValueSwap (juce::Slider& slider, juce::Label& label, Formatter formatter, bool captionVisibleWhenIdle,
                        const juce::String& caption, double holdSeconds = 2.5, double fadeSeconds = 0.25);
    ~KnobLabelValueSwap();

    void tick (juce::uint32 nowMs);
    void showValue();

    int getState() const noexcept { return state; }
    bool isShowingValue() const noexcept { return showingValue; }

private:
    juce::String formatted() const { return formatter ? formatter() : juce::String(); }

    juce::Component::SafePointer<juce::Slider> slider;
    juce::Component::SafePointer<juce::Label> label;
    Formatter formatter;
    bool captionVisibleWhenIdle;
    juce::String caption;
    juce::int32 holdMs, fadeMs, valueFadeInMs = 50;
    std::function<void()> savedValueChange, savedDragStart, savedDragEnd;
    juce::int32 state = idleHidden, stateTime = 0;
    bool showingValue = false;
};

void destroyKnobLabelValueSwap (std::unique_ptr<KnobLabelValueSwap>& swap);
void destroyKnobLabelValueSwaps (std::vector<std::unique_ptr<KnobLabelValueSwap>>& swaps);

/** A floating read-out over a rack knob: a dark disc with the value, shown while the knob is pressed
    and for a hold after release. The owner adds it as a hidden child around its knob. */
class rackKnobValueOverlay : public juce::Component
{
public:
    using Formatter = std::function<juce::String()>;

    enum State
    {
        hidden = 0,
        fadingIn = 1,
        shown = 2,
        holding = 3,
        fadingOut = 4
    };

    rackKnobValueOverlay (juce::Slider& knob, Formatter formatter, int holdMs, int fadeInMs, int fadeOutMs);
    ~rackKnobValueOverlay() override;

    void tick (juce::uint32 nowMs);
    void show (const juce::MouseEvent& e);
    void paint (juce::Graphics&) override;

    void setFont (const juce::Font& f) { font = f; }
    int getState() const noexcept { return state; }
    const juce::String& getText() const noexcept { return text; }

    struct KnobListener : juce::MouseListener
    {
        explicit KnobListener (rackKnobValueOverlay& o) : overlay (&o) {}
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        juce::Component::SafePointer<rackKnobValueOverlay> overlay;
    };

private:
    juce::Component::SafePointer<juce::Slider> knob;
    Formatter formatter;
    juce::String text;
    juce::Font font;
    std::function<void()> savedValueChange;
    juce::int32 state = hidden, stateTime = 0;
    juce::int32 holdMs, fadeInMs, fadeOutMs;
    KnobListener knobListener{*this};
};
