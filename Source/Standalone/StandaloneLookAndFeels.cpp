/*
 * Paints the standalone window's buttons and settings controls, and runs the hover fades they are
 * painted with. A HoverAnimator turns mouse enter and exit into a number stored in its component's
 * properties and asks for a repaint; the drawing code then reads that number back through
 * currentHoverAlpha and blends two palette colours with it. The properties are thus the sole link
 * between animation and painting, and a control without an animator still draws, with plain on/off
 * hover. SettingsLookAndFeel hands its buttons to a ButtonLookAndFeel, so both looks share one
 * button style.
 */
#include "Standalone/StandaloneLookAndFeels.h"

#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/KitSeams.h"

namespace juce::vortane_standalone
{
namespace palette
{
// Each colour is a function-local static: it is parsed on the first call, so no other static
// object can read it too early, and the returned reference stays valid while the program runs.
#define VORTANE_STANDALONE_COLOUR(name, argb)                                           \
    const juce::Colour& name()                                                          \
    {                                                                                   \
        static const juce::Colour colour = zelvox::ui::colourFromArgbString (argb);     \
        return colour;                                                                  \
    }

// The strings are written #AARRGGBB, alpha first, so a leading FF means opaque.
VORTANE_STANDALONE_COLOUR (bannerBackground, "#FF161616")
VORTANE_STANDALONE_COLOUR (lightText, "#FFE6E7E8")
VORTANE_STANDALONE_COLOUR (windowBackground, "#FF1A1A1A")
VORTANE_STANDALONE_COLOUR (headerDivider, "#FF2A2A2A")
VORTANE_STANDALONE_COLOUR (buttonBody, "#FF2D2D2D")
VORTANE_STANDALONE_COLOUR (hoverBody, "#FF4C4C4C")
VORTANE_STANDALONE_COLOUR (comboBody, "#FF282828")
VORTANE_STANDALONE_COLOUR (accent, "#FFD368AC")
VORTANE_STANDALONE_COLOUR (dangerBody, "#FF952020")
VORTANE_STANDALONE_COLOUR (dangerHoverBody, "#FFB03030")
VORTANE_STANDALONE_COLOUR (disabledTick, "#FF8A8A8A")

#undef VORTANE_STANDALONE_COLOUR
} // namespace palette

namespace
{
// Toggle, menu, combo box and label text share this one font, so a size change here shifts them
// together. Button text takes its font from getTextButtonFont instead.
juce::Font standaloneFont()
{
    return zelvox::ui::makeMontserratMediumFont (15.0f);
}

bool isDrawnDisabled (const juce::Component& component)
{
    return ! component.isEnabled(); // isEnabled already answers false under a disabled parent
}
} // namespace

//==============================================================================
HoverAnimator::HoverAnimator (juce::Component& componentToAnimate, const juce::Identifier& property, Easing curve)
    : component (&componentToAnimate), alphaProperty (property), easing (curve)
{
    // With a number stored from the start, currentHoverAlpha stops using its fallback for this
    // component, even before the mouse first enters.
    componentToAnimate.getProperties().set (alphaProperty, 0.0);
    // The true asks for events from nested children as well. Moving from the component onto a
    // child sends an exit and then an enter, which fadeTo absorbs because it starts from the
    // current alpha.
    componentToAnimate.addMouseListener (this, true);
}

// Runs when the last reference goes, which is normally while the component's own properties are
// being destroyed. The weak reference can be null by then, so it is checked before the listener is
// removed.
HoverAnimator::~HoverAnimator()
{
    stopTimer();

    if (auto* c = component.get())
        c->removeMouseListener (this);
}

void HoverAnimator::mouseEnter (const juce::MouseEvent&)
{
    fadeTo (1.0f);
}

void HoverAnimator::mouseExit (const juce::MouseEvent&)
{
    fadeTo (0.0f);
}

void HoverAnimator::fadeTo (float target)
{
    startAlpha = currentAlpha;
    targetAlpha = target;
    startTime = zelvox::ui::seams::nowMs();
    startTimer (intervalMs);
}

// One step of the fade: elapsed time, not the number of ticks, sets the progress, so late or
// dropped timer callbacks do not stretch it.
void HoverAnimator::timerCallback()
{
    auto* c = component.get();

    // The animator can outlive its component if someone else holds a reference, so the timer ends
    // itself here.
    if (c == nullptr)
    {
        stopTimer();
        return;
    }

    // The subtraction is taken as unsigned 32-bit, so it survives the millisecond counter
    // wrapping: a start of 0xFFFFFFF0 and a now of 0x10 give 32 ms.
    const auto elapsed = (float) (juce::uint32) (zelvox::ui::seams::nowMs() - startTime);
    const auto t = juce::jlimit (0.0f, 1.0f, elapsed / (float) fadeMs);
    // Smoothstep starts and ends slowly: t = 0.25 gives 2.5 * 0.0625, about 0.16, while t = 0.5
    // stays 0.5. Both curves map 0 to 0 and 1 to 1.
    const auto shaped = easing == Easing::smoothstep ? (3.0f - 2.0f * t) * t * t : t;

    currentAlpha = startAlpha + (targetAlpha - startAlpha) * shaped;
    // The property must be written before the repaint, as the paint code reads the property and
    // not currentAlpha.
    c->getProperties().set (alphaProperty, (double) currentAlpha);
    c->repaint();

    // Checked after the write, so the end value is stored and painted before the timer stops.
    if (t >= 1.0f)
        stopTimer();
}

namespace
{
// The holder property doubles as the "already attached" mark. Without this check a second call
// would build a new animator, whose constructor sets the alpha back to 0 in the middle of a fade.
void attachAnimatorOnce (juce::Component& component, const juce::Identifier& holderProperty,
                         const juce::Identifier& alphaProperty, HoverAnimator::Easing easing)
{
    if (component.getProperties().contains (holderProperty))
        return;

    HoverAnimator::Ptr animator (new HoverAnimator (component, alphaProperty, easing));
    // From here the component's properties own the holder and the holder owns the animator.
    // Removing or replacing this property drops that reference.
    component.getProperties().set (holderProperty, juce::var (new HoverAnimatorHolder (std::move (animator))));
}
} // namespace

void attachHoverAnimator (juce::Component& component)
{
    attachAnimatorOnce (component, props::hoverAnimator, props::hoverAlpha, HoverAnimator::Easing::linear);
}

// A missing property yields a null object, and one holding some other object fails the cast, so
// both end in null. The returned pointer carries no reference: keep a HoverAnimator::Ptr if it
// must outlast the property.
HoverAnimator* findHoverAnimator (const juce::Component& component, const juce::Identifier& holderProperty)
{
    if (auto* holder = dynamic_cast<HoverAnimatorHolder*> (component.getProperties()[holderProperty].getObject()))
        return holder->animator.get();

    return nullptr;
}

float currentHoverAlpha (const juce::Component& component, bool fallback)
{
    // Tested before the stored alpha, because a component disabled under the mouse may still have
    // 1 stored there.
    if (isDrawnDisabled (component))
        return 0.0f;

    const auto& value = component.getProperties()[props::hoverAlpha];

    // Void means that no animator was attached, so the caller's plain hover flag decides without a
    // fade.
    if (value.isVoid())
        return fallback ? 1.0f : 0.0f;

    return juce::jlimit (0.0f, 1.0f, (float) (double) value);
}

//==============================================================================
ButtonLookAndFeel::ButtonLookAndFeel()
{
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

// Picks a resting and a hover colour first, then mixes them by the hover alpha. Danger shifts both
// ends of that mix, so a red button still answers to the mouse.
juce::Colour ButtonLookAndFeel::computeBodyColour (const juce::Button& button, bool highlightedOrDown)
{
    auto base = palette::buttonBody();
    auto hover = palette::hoverBody();
    const auto& properties = button.getProperties();
    const auto on = button.getToggleState();

    // A property that was never set reads as false, so ordinary buttons skip this block. A button
    // can carry both flags and is then red in either toggle state.
    if (((bool) properties[props::dangerWhenOn] && on) || ((bool) properties[props::dangerWhenOff] && ! on))
    {
        const auto& stored = properties[props::dangerAlpha];
        // Without a stored danger alpha the button turns fully red at once. With 0.5 stored, the
        // red channel of the resting body lies about midway between 45 and 149, near 97.
        const auto weight = stored.isVoid() ? 1.0f : juce::jlimit (0.0f, 1.0f, (float) (double) stored);
        base = base.interpolatedWith (palette::dangerBody(), weight);
        hover = hover.interpolatedWith (palette::dangerHoverBody(), weight);
    }

    return base.interpolatedWith (hover, currentHoverAlpha (button, highlightedOrDown));
}

void ButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The highlighted and down flags matter here just for buttons without a hover alpha; the
    // others use their faded value. The button's own background colour argument is ignored.
    auto fill = computeBodyColour (button, shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown);

    if (shouldDrawButtonAsDown)
    {
        // 4 % brighter: each channel moves that far toward white.
        const auto brighten = [] (juce::uint8 c) { return (juce::uint8) (255.0 - (255.0 - c) * 0.9615385); };
        // The factor is 1 / 1.04. A channel of 45 becomes 255 - 210 * 0.9615385 = 53.08, cut to
        // 53, and 255 stays 255, so no channel can overflow.
        fill = juce::Colour (brighten (fill.getRed()), brighten (fill.getGreen()), brighten (fill.getBlue()), fill.getAlpha());
    }

    // Set last, so the alpha does not take part in the colour mixing. 115 of 255 is about 45 %.
    // The cast keeps both branches juce::uint8, which selects the byte version of withAlpha and
    // not the one that takes 0..1.
    fill = fill.withAlpha (isDrawnDisabled (button) ? disabledBodyAlpha : (juce::uint8) 255);
    g.setColour (fill);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), cornerSize);
}

// White is used directly, so a text colour set on a single button has no effect here. Disabled
// text drops to 102 of 255, which is 40 %.
void ButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (juce::Colours::white.withAlpha (isDrawnDisabled (button) ? disabledTextAlpha : (juce::uint8) 255));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
SettingsLookAndFeel::SettingsLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, palette::windowBackground());
    setColour (juce::Label::textColourId, palette::lightText());
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::ComboBox::backgroundColourId, palette::comboBody());
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::focusedOutlineColourId, palette::accent());
    setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    setColour (juce::PopupMenu::backgroundColourId, palette::comboBody());
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::hoverBody());
    setColour (juce::ListBox::backgroundColourId, palette::windowBackground());
    setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ScrollBar::trackColourId, palette::hoverBody());
    setColour (juce::ScrollBar::thumbColourId, palette::accent().withAlpha ((juce::uint8) 0xD9));
    setColour (juce::ToggleButton::textColourId, palette::lightText());
    setColour (juce::ToggleButton::tickColourId, palette::accent());
    setColour (juce::ToggleButton::tickDisabledColourId, palette::disabledTick());
}

void SettingsLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                         bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.fillAll (juce::Colours::transparentBlack);

    // No thumb is drawn when the scroll bar reports none.
    if (thumbSize < 1)
        return;

    auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                     : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    // Two pixels come off each side, so the default 10 px bar gets a 6 px thumb, and the 3 px
    // corner radius makes its ends fully round.
    thumb = thumb.reduced (2);
    g.setColour (palette::accent().withAlpha ((juce::uint8) 0xD9));
    g.fillRoundedRectangle (thumb.toFloat(), 3.0f);
}

// Forwarding keeps the settings buttons the same as the banner's, including the hover and danger
// properties that computeBodyColour reads.
void SettingsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                                bool highlighted, bool down)
{
    buttonLookAndFeel.drawButtonBackground (g, button, colour, highlighted, down);
}

void SettingsLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    buttonLookAndFeel.drawButtonText (g, button, highlighted, down);
}

// Draws the box at the left and the text beside it. A button 24 px high and at least 24 px wide
// gets a 20 by 20 box; the box's height follows the button's, so other heights make it oblong.
void SettingsLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto boxSide = juce::jmin (width, 24);
    const juce::Rectangle<float> box (2.0f, 2.0f, (float) juce::jmax (boxSide - 4, 0), (float) juce::jmax (height - 4, 0));

    g.setColour (palette::comboBody());
    g.fillRoundedRectangle (box, 6.0f);

    if (button.getToggleState())
    {
        g.setColour (palette::accent());
        // The fill sits 2 px inside the box, 16 by 16 in a 20 by 20 one, and its radius is 2 px
        // smaller too, which keeps the dark rim even around the corners.
        g.fillRoundedRectangle (4.0f, 4.0f, juce::jmax (0.0f, box.getWidth() - 4.0f), juce::jmax (0.0f, box.getHeight() - 4.0f), 4.0f);
    }
    else if (zelvox::ui::seams::isMouseOver (button, true))
    {
        // A faint white wash, about 8 %, marks hover while the box is off. It follows the live
        // mouse state, with no fade.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
        g.fillRoundedRectangle (3.0f, 3.0f, juce::jmax (0.0f, box.getWidth() - 2.0f), juce::jmax (0.0f, box.getHeight() - 2.0f), 5.0f);
    }

    // A colour set on the button itself wins; otherwise the palette is used.
    g.setColour (button.isColourSpecified (juce::ToggleButton::textColourId) ? button.findColour (juce::ToggleButton::textColourId)
                                                                             : palette::lightText());
    g.setFont (standaloneFont());
    g.drawText (button.getButtonText(), juce::Rectangle<int> (boxSide, 0, width - boxSide, height),
                juce::Justification::centredLeft, false);
}

// Same box, fill and hover insets as drawToggleButton, but placed where the caller asks. Change
// the two together so that ticks match.
void SettingsLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                       bool ticked, bool, bool, bool)
{
    g.setColour (palette::comboBody());
    g.fillRoundedRectangle (x, y, w, h, 6.0f);

    if (ticked)
    {
        g.setColour (palette::accent());
        g.fillRoundedRectangle (x + 2.0f, y + 2.0f, w - 4.0f, h - 4.0f, 4.0f);
    }
    else if (zelvox::ui::seams::isMouseOver (component, true))
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
        g.fillRoundedRectangle (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f, 5.0f);
    }
}

// The corners outside the rounded shape stay unpainted, which relies on preparePopupMenuWindow
// making the window non-opaque.
void SettingsLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colours::transparentBlack);
    g.setColour (palette::comboBody());
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 12.0f);
}

// Draws one row from back to front: highlight, tick dot, then text. The row insets used here must
// fit the sizes given by getIdealPopupMenuItemSize.
void SettingsLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                             bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                             const juce::String& text, const juce::String&, const juce::Drawable*,
                                             const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (palette::hoverBody());
        // In a separator row 10 px high the line lies 5 px down, and it stops 10 px short of each
        // side.
        g.fillRect (area.getX() + 10, area.getY() + area.getHeight() / 2, juce::jmax (0, area.getWidth() - 20), 1);
        return;
    }

    // The highlight area: a 30 px row leaves it 26 px high, so neighbouring highlights do not
    // touch.
    const juce::Rectangle<int> inner (area.getX() + 6, area.getY() + 2, juce::jmax (0, area.getWidth() - 12),
                                      juce::jmax (0, area.getHeight() - 4));

    if (isHighlighted && isActive)
    {
        g.setColour (palette::hoverBody());
        g.fillRoundedRectangle (inner.toFloat(), 8.0f);
    }

    auto colour = textColour != nullptr ? *textColour : juce::Colours::white;

    // Replaces the alpha of a custom text colour as well, so inactive rows are equally faint.
    if (! isActive)
        colour = colour.withAlpha ((juce::uint8) 102);

    auto textArea = juce::Rectangle<int> (inner.getX() + 12, inner.getY(), juce::jmax (0, inner.getWidth() - 24), inner.getHeight());

    if (isTicked)
    {
        const auto tickWidth = juce::jmin (textArea.getWidth(), 18);
        const auto dotArea = textArea.removeFromLeft (tickWidth);
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (dotArea.toFloat().getCentre()));
        // The dot took its width from the left, and the same is now taken from the right to keep
        // the text centred in the row. A 100 px area becomes 82 and then 64 wide, and its middle
        // stays at 50.
        textArea.setWidth (juce::jmax (0, textArea.getWidth() - tickWidth));
    }

    // Keeps up to 16 px free at the right edge of rows that open a submenu.
    if (hasSubMenu)
        textArea.setWidth (juce::jmax (0, textArea.getWidth() - juce::jmin (textArea.getWidth(), 16)));

    g.setColour (colour);
    g.setFont (getPopupMenuFont());
    g.drawText (text, textArea, juce::Justification::centred, true);
}

juce::Font SettingsLookAndFeel::getPopupMenuFont()
{
    return standaloneFont();
}

// The base class measures the text, and its width is then widened; both heights are fixed here
// whatever standard height is passed in.
void SettingsLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                     int& idealWidth, int& idealHeight)
{
    ZelGlobalLNF::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);

    if (isSeparator)
    {
        idealHeight = 10;
        return;
    }

    idealHeight = 30;
    // Covers the 36 px of side insets in drawPopupMenuItem, 12 around the highlight and 24 around
    // the text, with 6 px to spare.
    idealWidth += 42;
}

// Shared by both menu hooks below, so combo box menus and other menus open in the same place. A
// menu with a parent is added to it as a child component and does not get its own desktop window.
juce::Component* SettingsLookAndFeel::findMenuParentFor (juce::Component* target)
{
    if (target == nullptr)
        return nullptr;

    if (auto* window = dynamic_cast<juce::DocumentWindow*> (target->getTopLevelComponent()))
        if (auto* windowContent = window->getContentComponent())
            return windowContent;

    return target->getParentComponent() != nullptr ? target->getParentComponent() : target;
}

// The target component takes precedence over a parent set in the options. With neither, the result
// is null and JUCE puts the menu on the desktop.
juce::Component* SettingsLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    if (auto* target = options.getTargetComponent())
        return findMenuParentFor (target);

    return options.getParentComponent();
}

void SettingsLookAndFeel::preparePopupMenuWindow (juce::Component& newWindow)
{
    // An opaque component must fill its whole area, which the rounded menu background does not.
    newWindow.setOpaque (false);
}

void SettingsLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                        juce::ComboBox& box)
{
    // Just the fallback for boxes without a hover animator; with one attached, its alpha is used.
    const auto hovered = isButtonDown || zelvox::ui::seams::isMouseOver (box, true);
    auto fill = palette::comboBody().interpolatedWith (palette::hoverBody(), currentHoverAlpha (box, hovered));
    fill = fill.withAlpha (isDrawnDisabled (box) ? (juce::uint8) 115 : (juce::uint8) 255);
    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 12.0f);

    if (box.hasKeyboardFocus (false))
    {
        g.setColour (palette::accent());
        // The half-pixel inset puts the centre of the focus line on the middle of the outermost
        // pixels, so most of the stroke stays inside the box.
        g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), 12.0f, 1.4f);
    }

    const auto cy = (float) height / 2.0f;
    juce::Path arrow;
    // The arrow spans from 23 to 13 px before the right edge, clear of the label placed by
    // positionComboBoxText: in a 200 px box the label ends at 172 and the arrow starts at 177.
    arrow.startNewSubPath ((float) width - 23.0f, cy - 2.5f);
    arrow.lineTo ((float) width - 18.0f, cy + 3.0f);
    arrow.lineTo ((float) width - 13.0f, cy - 2.5f);
    g.setColour (juce::Colours::white.withAlpha (box.isEnabled() ? 0.95f : 0.35f));
    g.strokePath (arrow, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font SettingsLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return standaloneFont();
}

void SettingsLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Starts 8 px in and ends 28 px before the right edge, leaving room for the arrow. Keep this
    // in step with the arrow's position in drawComboBox.
    label.setBounds (8, 1, box.getWidth() - 36, box.getHeight() - 2);
    label.setFont (standaloneFont());
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType (juce::Justification::centred);
}

juce::PopupMenu::Options SettingsLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The base class's options are kept and just the parent is replaced, so the list opens inside
    // the window.
    return ZelGlobalLNF::getOptionsForComboBoxPopupMenu (box, label).withParentComponent (findMenuParentFor (&box));
}

void SettingsLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A colour set on the label wins over this look-and-feel's default.
    g.setColour (label.isColourSpecified (juce::Label::textColourId) ? label.findColour (juce::Label::textColourId)
                                                                     : findColour (juce::Label::textColourId));
    g.setFont (standaloneFont());
    g.drawText (label.getText(), label.getLocalBounds(), label.getJustificationType(), false);
}

juce::Font SettingsLookAndFeel::getLabelFont (juce::Label&)
{
    return standaloneFont();
}

// Lights whole segments from the left in proportion to the level, after limiting it to 0..1. A
// level of 0.6 gives 4.2 and so four lit segments; the last one lights from about 0.93.
void SettingsLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    constexpr int numSegments = 7;
    constexpr float gap = 5.0f;
    // The 30 is the six 5 px gaps between seven segments, and the 2 is a 1 px margin on each side.
    // A 102 px meter gets segments 10 px wide, starting at 1, 16, 31 and so on up to 91. Changing
    // the count or the gap means changing the 30.
    const auto segmentWidth = ((float) juce::jmax (width - 2, 0) - 30.0f) / (float) numSegments;
    const auto segmentHeight = (float) juce::jmax (height - 2, 0);
    // Limited by both sides, so narrow or flat segments do not round past their half: 10 by 20 px
    // gives the smaller of 8 and 4.5.
    const auto corner = juce::jmin (segmentHeight * 0.4f, segmentWidth * 0.45f);
    const auto lit = juce::jlimit (0, numSegments, juce::roundToInt (juce::jlimit (0.0f, 1.0f, level) * (float) numSegments));

    for (int i = 0; i < numSegments; ++i)
    {
        // The last segment is red when lit; unlit ones share the dark body colour whatever their
        // position.
        const auto colour = i >= lit ? palette::comboBody() : (i == numSegments - 1 ? palette::dangerBody() : palette::lightText());
        g.setColour (colour);
        g.fillRoundedRectangle (1.0f + (float) i * (segmentWidth + gap), 1.0f, segmentWidth, segmentHeight, corner);
    }
}
} // namespace juce::vortane_standalone
