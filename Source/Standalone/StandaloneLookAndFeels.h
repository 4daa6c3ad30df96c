#pragma once

#include "UI/Kit/ZelGlobalLNF.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::vortane_standalone
{
/** The standalone host's palette: dark bodies, a pink accent and a red "danger" state. */
namespace palette
{
const juce::Colour& bannerBackground();  // #FF161616
const juce::Colour& lightText();         // #FFE6E7E8
const juce::Colour& windowBackground();  // #FF1A1A1A
const juce::Colour& headerDivider();     // #FF2A2A2A
const juce::Colour& buttonBody();        // #FF2D2D2D
const juce::Colour& hoverBody();         // #FF4C4C4C
const juce::Colour& comboBody();         // #FF282828
const juce::Colour& accent();            // #FFD368AC
const juce::Colour& dangerBody();        // #FF952020
const juce::Colour& dangerHoverBody();   // #FFB03030
const juce::Colour& disabledTick();      // #FF8A8A8A
} // namespace palette

/** Component properties the look-and-feels read. */
namespace props
{
inline constexpr const char* hoverAlpha = "zel_hover_alpha";
inline constexpr const char* hoverAnimator = "zel_hover_animator";
inline constexpr const char* dangerWhenOn = "dangerWhenOn";
inline constexpr const char* dangerWhenOff = "dangerWhenOff";
inline constexpr const char* dangerAlpha = "zel_danger_alpha";
} // namespace props

/** A 250 ms hover fade of one component, written into one of its number properties while the
    component paints from it. It hears the mouse over the component and all nested children, runs
    its 16 ms timer only during a fade, and lives in the component's properties (through a
    HoverAnimatorHolder), so it goes with the component. Message thread only. */
class HoverAnimator : public juce::ReferenceCountedObject,
                      public juce::MouseListener,
                      public juce::Timer
{
public:
    enum class Easing
    {
        linear,
        smoothstep
    };

    HoverAnimator (juce::Component& component, const juce::Identifier& alphaProperty, Easing easing);
    ~HoverAnimator() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void timerCallback() override;

    float getAlpha() const noexcept { return currentAlpha; }

    static constexpr int fadeMs = 250;
    static constexpr int intervalMs = 16;

    using Ptr = juce::ReferenceCountedObjectPtr<HoverAnimator>;

private:
    void fadeTo (float target);

    juce::WeakReference<juce::Component> component;
    juce::Identifier alphaProperty;
    Easing easing;
    float currentAlpha = 0.0f;
    float startAlpha = 0.0f;
    float targetAlpha = 0.0f;
    juce::uint32 startTime = 0;
};

/** Owns one reference to a component's animator from inside the component's properties. */
class HoverAnimatorHolder : public juce::DynamicObject
{
public:
    explicit HoverAnimatorHolder (HoverAnimator::Ptr animatorToHold) : animator (std::move (animatorToHold)) {}

    HoverAnimator::Ptr animator;
};

/** Gives a component a linear hover animator under "zel_hover_animator" / "zel_hover_alpha", once. */
void attachHoverAnimator (juce::Component& component);

/** The animator attached under the property, or null. */
HoverAnimator* findHoverAnimator (const juce::Component& component, const juce::Identifier& holderProperty);

/** The hover weight to draw with: 0 when the component (or a parent) is disabled, else
    "zel_hover_alpha" limited to 0..1, or 1 / 0 by `fallback` when the property is missing. */
float currentHoverAlpha (const juce::Component& component, bool fallback);

/** The banner's buttons: rounded grey bodies that fade to the hover colour, red while their danger
    property applies, white Montserrat text. */
class ButtonLookAndFeel : public zelvox::presets::ZelGlobalLNF
{
public:
    ButtonLookAndFeel();

    /** The body colour for a button's state (before the pressed brightening and disabled alpha). */
    static juce::Colour computeBodyColour (const juce::Button& button, bool highlightedOrDown);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    static constexpr float cornerSize = 12.0f;
    static constexpr juce::uint8 disabledBodyAlpha = 115;
    static constexpr juce::uint8 disabledTextAlpha = 102;
};

/** The audio settings card and its device selector: dark combo boxes and menus that open inside the
    window, pink ticks, thin pink scroll bars. */
class SettingsLookAndFeel : public zelvox::presets::ZelGlobalLNF
{
public:
    SettingsLookAndFeel();

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 10; }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    void preparePopupMenuWindow (juce::Component& newWindow) override;
    int getPopupMenuBorderSize() override { return 0; }

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;

    /** Where a menu for this target opens: the content of the target's window when that is a
        DocumentWindow with content, else the target's parent (or the target itself). */
    static juce::Component* findMenuParentFor (juce::Component* target);

private:
    ButtonLookAndFeel buttonLookAndFeel;
};
} // namespace juce::vortane_standalone
