/*
 * Shows a dark list of choices in a borderless call-out and replaces the previous one when another
 * opens. The popup is the model of its own list, so painting and clicks come back to it by row
 * number, and a chosen row runs its action before the call-out is dismissed. The shared state is a
 * weak pointer to the open call-out plus a generation number; both change together on the message
 * thread, and the number lets a close request from another thread expire. The list tracks the
 * hovered row itself, by listening to the mouse events of its scrolled content.
 */
#include "UI/Kit/SharedMenuPopup.h"

#include "UI/Kit/Card.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/TransparentCalloutLnf.h"

#include <atomic>

namespace zelvox::presets
{
namespace
{
constexpr int minimumPopupWidth = 220;
constexpr int popupInset = 4;
constexpr int fadeInMs = 150;

// A component does not own its look-and-feel, so this one instance is static and outlives the
// boxes that use it.
zelvox::ui::TransparentCalloutLnf& calloutLookAndFeel()
{
    static zelvox::ui::TransparentCalloutLnf lnf;
    return lnf;
}

// Which call-out the tracker points at, counted up on the message thread each time it changes. A
// thread other than the message thread reads only this number (never the tracked component), and
// the message it posts closes the call-out only if the tracker has not moved on since.
std::atomic<juce::uint32> trackedGeneration{0};

// Clearing counts as a change too: the number goes up for null as well, so a close request queued
// for the old box no longer matches.
void setTracked (juce::CallOutBox* box)
{
    getTrackedCallout() = box;
    trackedGeneration.fetch_add (1);
}

void dismissOnMessageThread()
{
    auto& tracked = getTrackedCallout();

    if (auto* box = tracked.getComponent())
    {
        // Ends a fade-in that may still be running and jumps it to its final state, so the
        // animator lets go of the box before it closes.
        juce::Desktop::getInstance().getAnimator().cancelAnimation (box, true);

        box->setLookAndFeel (nullptr);

        box->dismiss();
    }

    // dismiss only posts a message, so the box still exists here; clearing the tracker now stops
    // later calls from dismissing it again.
    setTracked (nullptr);
}
} // namespace

juce::Component::SafePointer<juce::CallOutBox>& getTrackedCallout()
{
    // Allocated once and never deleted, so no destructor runs at static shutdown. The pointer
    // inside turns null by itself when the box is deleted.
    static auto* tracker = new juce::Component::SafePointer<juce::CallOutBox>();
    return *tracker;
}

void dismissTrackedCallout()
{
    // Asking without creating keeps a late call, during shutdown for instance, from bringing a
    // message manager back to life.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr)
        return;

    if (mm->isThisTheMessageThread())
    {
        if (getTrackedCallout().getComponent() != nullptr)
            dismissOnMessageThread();

        return;
    }

    // Taken when the close is requested, not when the message runs. If it is 4 and showFor then
    // replaces an open popup, clearing makes it 5 and tracking the new box 6, so the message
    // leaves the new popup alone.
    const auto generation = trackedGeneration.load();
    juce::MessageManager::callAsync (
        [generation]
        {
            if (trackedGeneration.load() == generation && getTrackedCallout().getComponent() != nullptr)
                dismissOnMessageThread();
        });
}

//==============================================================================
HoverListBox::~HoverListBox()
{
    // The content belongs to the base class's viewport, which still exists at this point, so the
    // listener can be taken off before this object goes.
    if (listeningToContent)
        if (auto* content = getViewport()->getViewedComponent())
            content->removeMouseListener (this);
}

int HoverListBox::rowAtPoint (juce::Point<int> p) const
{
    if (p.x < 0 || p.x >= getWidth())
        return -1;

    auto* view = getViewport();
    // Turns the list coordinate into one inside the scrolled content. With 28-pixel rows, the
    // viewport at 0 and a scroll of 56, a point at y = 10 becomes 66, which is row 2.
    const int y = p.y + view->getViewPositionY() - view->getY();
    const int row = y / juce::jmax (1, getRowHeight());

    // The test for negative y is needed because integer division rounds towards zero: -5 / 28
    // would otherwise count as row 0.
    if (y < 0 || getModel() == nullptr || row >= getModel()->getNumRows())
        return -1;

    return row;
}

void HoverListBox::hoverAt (const juce::MouseEvent& e)
{
    // The event may come from a row component inside the content, so its position is first
    // converted to this list's coordinates.
    const int row = rowAtPoint (e.getEventRelativeTo (this).getPosition());

    if (row == hoveredRow)
        return;

    const int old = std::exchange (hoveredRow, row);

    for (int r : {old, row})
        if (r >= 0)
            repaintRow (r);
}

void HoverListBox::mouseMove (const juce::MouseEvent& e)
{
    hoverAt (e);
}

void HoverListBox::mouseDrag (const juce::MouseEvent& e)
{
    hoverAt (e);
}

// Exits from the content and its row components arrive here too, so onMouseExit can run while the
// pointer is still over the list. The next move sets the hovered row again.
void HoverListBox::mouseExit (const juce::MouseEvent&)
{
    if (hoveredRow >= 0)
        repaintRow (std::exchange (hoveredRow, -1));

    if (onMouseExit)
        onMouseExit();
}

void HoverListBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* view = getViewport();
    auto* content = view->getViewedComponent();

    // As a listener, this method also hears wheel events aimed at the rows. Smooth ones are left
    // alone here, before either scroll bar moves.
    if (wheel.isSmooth && content != nullptr && (e.eventComponent == content || content->isParentOf (e.eventComponent)))
        return;

    bool taken = false;

    if (wheel.deltaX != 0.0f && view->getHorizontalScrollBar().isVisible())
    {
        view->getHorizontalScrollBar().mouseWheelMove (e, wheel);
        taken = true;
    }

    if (!taken && wheel.deltaY != 0.0f && view->getVerticalScrollBar().isVisible())
    {
        view->getVerticalScrollBar().mouseWheelMove (e, wheel);
        taken = true;
    }

    // Reached only when neither bar took the event. Calling Component's version skips the list
    // box's own handling and offers the event to the parent.
    if (!taken)
        juce::Component::mouseWheelMove (e, wheel);
}

void HoverListBox::resized()
{
    juce::ListBox::resized();

    // The flag keeps repeated resizes from registering again and tells the destructor whether
    // there is a listener to remove. Passing true includes events from nested row components.
    if (!listeningToContent)
        if (auto* content = getViewport()->getViewedComponent())
        {
            content->addMouseListener (this, true);
            listeningToContent = true;
        }
}

//==============================================================================
void drawTickMark (juce::Graphics& g, juce::Rectangle<float> r)
{
    juce::Path tick;
    tick.startNewSubPath (r.getX() + 0.15f * r.getWidth(), r.getY() + 0.55f * r.getHeight());
    tick.lineTo (r.getX() + 0.4f * r.getWidth(), r.getY() + 0.8f * r.getHeight());
    tick.lineTo (r.getX() + 0.85f * r.getWidth(), r.getY() + 0.2f * r.getHeight());
    g.setColour (juce::Colours::white);
    g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

namespace
{
float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace

void drawTextWithEllipsis (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r)
{
    const auto font = g.getCurrentFont();
    auto shown = text;

    if (r.getWidth() < textWidth (font, text))
    {
        const float dotsWidth = textWidth (font, "...");
        shown = "...";

        // Tries the longest prefix first, so the first that fits keeps the most text. If not even
        // one character fits beside the dots, the dots stand alone.
        for (int n = text.length(); n > 0; --n)
            if (textWidth (font, text.substring (0, n)) + dotsWidth <= r.getWidth())
            {
                shown = text.substring (0, n) + "...";
                break;
            }
    }

    juce::GlyphArrangement glyphs;
    // Laid out at y = 0 and then shifted, so that the centre of the glyphs' real bounding box, not
    // the font's line height, meets the centre of r.
    glyphs.addJustifiedText (font, shown, r.getX(), 0.0f, r.getWidth(), juce::Justification::centred);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    glyphs.moveRangeOfGlyphs (0, -1, 0.0f, r.getCentreY() - box.getCentreY());
    glyphs.draw (g);
}

void drawFolderGlyph (juce::Graphics& g, juce::Rectangle<float> r, float alpha)
{
    const float s = juce::jmin (r.getWidth(), r.getHeight());
    const auto sq = juce::Rectangle<float> (s, s).withCentre (r.getCentre());
    // Corners scale with the icon up to 3 pixels: a 10-pixel square gets 1.8, a 20-pixel one would
    // get 3.6 and is held at 3.
    const float c = juce::jmin (0.18f * s, 3.0f);
    const float x = sq.getX(), y = sq.getY();
    const float bodyTop = y + 0.33f * s, tabTop = y + 0.18f * s;

    juce::Path p;
    p.startNewSubPath (x + 0.1f * s, bodyTop);
    p.lineTo (x + 0.1f * s, tabTop);
    p.lineTo (x + 0.4f * s, tabTop);
    p.lineTo (x + 0.5f * s, bodyTop);
    p.lineTo (x + s - c, bodyTop);
    p.quadraticTo (x + s, bodyTop, x + s, bodyTop + c);
    p.lineTo (x + s, y + s - c);
    p.quadraticTo (x + s, y + s, x + s - c, y + s);
    p.lineTo (x + c, y + s);
    p.quadraticTo (x, y + s, x, y + s - c);
    p.lineTo (x, bodyTop + c);
    p.quadraticTo (x, bodyTop, x + c, bodyTop);
    p.closeSubPath();

    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
    g.strokePath (p, juce::PathStrokeType (1.6f));
}

//==============================================================================
juce::Rectangle<int> SharedMenuPopup::sizeFor (const Request& r)
{
    // The constructor picks the row height by the same rule; keep the two in step or the rows will
    // not fill the popup. With the default style, 5 items give 28 * 5 + 8 = 148 pixels, and 40
    // items stop at 15 rows, or 428.
    const int rowHeight = r.rowHeight >= 1 ? r.rowHeight : r.style.rowHeight;
    const int rows = juce::jmin (r.style.maxVisibleRows, (int) r.items.size());
    return {juce::jmax (r.area.getWidth(), minimumPopupWidth), rowHeight * rows + 2 * popupInset};
}

// Destroys the items strictly from last to first, along with whatever their actions captured.
void SharedMenuPopup::destroyItemList (std::vector<Item>& items)
{
    while (!items.empty())
        items.pop_back();
}

juce::CallOutBox& SharedMenuPopup::showFor (Request r)
{
    // These three are read before the request is moved into the popup, which leaves r unusable.
    // The popup gets its size before launch because the call-out is laid out around its content.
    const auto size = sizeFor (r);
    const auto area = r.area;
    auto* target = r.target;

    auto popup = std::make_unique<SharedMenuPopup> (std::move (r));
    popup->setSize (size.getWidth(), size.getHeight());

    dismissTrackedCallout();

    // The call-out owns the popup and deletes itself once dismissed, so the returned reference is
    // good only until then.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), area, target);
    box.setLookAndFeel (&calloutLookAndFeel());
    setTracked (&box);
    box.setArrowSize (0.0f);
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    // fadeIn does nothing for a visible component at full alpha, so the box is made transparent
    // first.
    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, fadeInMs);
    return box;
}

SharedMenuPopup::SharedMenuPopup (Request r) : request (std::move (r))
{
    addAndMakeVisible (list);
    list.setModel (this);
    rowHeight = juce::jmax (1, request.rowHeight >= 1 ? request.rowHeight : request.style.rowHeight);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);

    for (auto* bar : {&list.getViewport()->getVerticalScrollBar(), &list.getViewport()->getHorizontalScrollBar()})
    {
        bar->setColour (juce::ScrollBar::trackColourId, juce::Colour (0xFF383838u));
        bar->setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 204));
    }

    // Row 0 needs no scrolling, and a row past the end is held to the last one: 40 in a list of 12
    // becomes 11.
    if (request.initialRow > 0 && !request.items.empty())
        list.scrollToEnsureRowIsOnscreen (juce::jmin (request.initialRow, (int) request.items.size() - 1));
}

SharedMenuPopup::~SharedMenuPopup()
{
    // onClose runs first, while the items and the list are still intact. The list then loses its
    // model before the items go, so it cannot ask for rows that are being destroyed.
    if (request.onClose)
        request.onClose();

    list.setModel (nullptr);
    request.onClose = nullptr;
    destroyItemList (request.items);
}

void SharedMenuPopup::resized()
{
    list.setBounds (getLocalBounds().reduced (popupInset));
}

void SharedMenuPopup::paint (juce::Graphics& g)
{
    auto style = zelvox::ui::makePopupCardStyle (request.style.cardColour);
    style.cornerRadius = 12.0f;
    cardImage.draw (g, getLocalBounds().toFloat(), style);
}

int SharedMenuPopup::getNumRows()
{
    return (int) request.items.size();
}

// The list's own selection flag is ignored: a ticked row gets its fill even under the mouse, and
// hover shows only on enabled rows without a tick.
void SharedMenuPopup::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool)
{
    if (row < 0 || row >= (int) request.items.size())
        return;

    const auto& item = request.items[(size_t) row];

    if (item.separator)
    {
        g.setColour (request.style.separatorColour.withMultipliedAlpha (0.35f));
        g.fillRect (14, h / 2, juce::jmax (0, w - 28), 1);
        return;
    }

    g.setFont (zelvox::ui::makeMontserratMediumFont (18.0f));
    const auto rowArea =
        juce::Rectangle<float> (4.0f, 2.0f, (float) juce::jmax (0, w - 8), (float) juce::jmax (0, h - 4));

    if (item.ticked)
    {
        g.setColour (request.style.tickedRowColour);
        g.fillRoundedRectangle (rowArea, 12.0f);
    }
    else if (row == list.getHoveredRow() && item.enabled)
    {
        g.setColour (request.style.hoverRowColour.withMultipliedAlpha (0.85f));
        g.fillRoundedRectangle (rowArea, 12.0f);
    }

    auto textArea = juce::Rectangle<float> (10.0f, 0.0f, (float) juce::jmax (w - 20, 0), (float) h);

    if (item.ticked)
    {
        // The tick takes its space from the text. In a row 212 wide and 28 high it is drawn 12 x
        // 16, and the text starts at 26 instead of 10.
        const float tickWidth = juce::jmin (textArea.getWidth(), 16.0f);
        const float tw = tickWidth - 4.0f < 1.0f ? 0.0f : tickWidth - 4.0f;
        const float th = h < 13 ? 0.0f : (float) (h - 12);
        drawTickMark (g, {12.0f, 6.0f, tw, th});
        textArea = textArea.withTrimmedLeft (tickWidth);
    }

    g.setColour (item.enabled ? juce::Colours::white : juce::Colours::white.withAlpha (0.35f));
    g.drawText (item.text, textArea, juce::Justification::centredLeft, true);
}

void SharedMenuPopup::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= (int) request.items.size())
        return;

    const auto item = request.items[(size_t) row]; // survives whatever the action destroys

    if (item.separator || !item.enabled)
        return;

    // The action may delete this popup, so members are not touched afterwards unless this pointer
    // is still set.
    juce::Component::SafePointer<SharedMenuPopup> self (this);

    if (item.action)
        item.action();

    if (self != nullptr)
        if (auto* box = self->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
}

// Returning the list's answer lets keys it does not use travel on to the parent.
bool SharedMenuPopup::keyPressed (const juce::KeyPress& key)
{
    return list.keyPressed (key);
}
} // namespace zelvox::presets
