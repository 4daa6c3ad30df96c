#pragma once

#include "Standalone/StandaloneLookAndFeels.h"
#include "UI/Kit/ModalMessageLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The standalone host's own message dialog and the look of its button. */
namespace zelStandaloneStartup
{
/** The dialog's hover fade: the standalone animator with a smoothstep curve, under
    "zel_startup_hover_animator" / "zel_startup_hover_alpha". */
using HoverAnimator = juce::vortane_standalone::HoverAnimator;
using HoverAnimatorHolder = juce::vortane_standalone::HoverAnimatorHolder;

inline constexpr const char* hoverAnimatorProperty = "zel_startup_hover_animator";
inline constexpr const char* hoverAlphaProperty = "zel_startup_hover_alpha";

/** Gives a component the dialog's hover animator, once. */
void attachHoverAnimator (juce::Component& component);

/** 0 when disabled; else "zel_startup_hover_alpha", or whether the mouse is over the component (or
    a child) when the property is missing; limited to 0..1. */
float currentHoverAlpha (const juce::Component& component);

/** Grey rounded button that eases to pink under the mouse. */
class StartupButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};

/** A dimmed layer over the whole owner with a dark card: a bold title, a scrolling message and one
    "OK". It swallows every click, and OK, Return and Escape call onClose; the owner deletes it.
    Message thread only. */
class BrandedOkDialog : public juce::Component
{
public:
    BrandedOkDialog (const juce::String& title, const juce::String& message, std::function<void()> onClose);
    ~BrandedOkDialog() override;

    /** The card for the dialog's current size. */
    juce::Rectangle<int> getCardBounds() const;

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    zelvox::ui::ModalMessageLabel& getMessageLabel() noexcept { return messageLabel; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    static constexpr int minCardWidth = 260;
    static constexpr int maxCardWidth = 480;
    static constexpr int minCardHeight = 190;
    static constexpr int maxCardHeight = 360;

private:
    zelvox::ui::ModalMessageLabel messageLabel;
    juce::String title;
    juce::String message;
    std::function<void()> onClose;
    StartupButtonLookAndFeel buttonLookAndFeel;
    juce::TextButton okButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandedOkDialog)
};
} // namespace zelStandaloneStartup
