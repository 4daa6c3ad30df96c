/*
 * Shows the preset rows in a call-out box as a list with collapsible banks, and passes the user's
 * choice to the callbacks given at construction. allRows holds the full set and visibleRows what
 * the collapsed banks leave; the row indexes used by the list refer to visibleRows. Clicks and the
 * Return and Space keys lead to activateRow, which toggles a bank, reports a preset or runs an
 * action. A toggle goes through rebuildVisibleRows, which refreshes the list and then fits the box
 * to the new row count.
 */
#include "UI/PresetBrowser/PresetPopup.h"

#include "Presets/ShippedPresetInstaller.h"
#include "UI/Kit/Card.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/TransparentCalloutLnf.h"
#include "UI/PresetBrowser/PresetBar.h"

namespace zelvox::presets
{
namespace
{
constexpr int inset = 4;
using Kind = PresetPopupRow::Kind;

bool isActionRow (Kind kind)
{
    return kind == Kind::savePreset || kind == Kind::deleteCurrentPreset || kind == Kind::selectUserIRs ||
           kind == Kind::reloadDefaultIRs;
}

bool hasNoModifier (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
}

// Rows can be narrower or lower than the margins taken off them, so negative sizes are raised to
// zero.
juce::Rectangle<float> clampedRect (float x, float y, float w, float h)
{
    return {x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h)};
}

const char* actionText (Kind kind)
{
    switch (kind)
    {
        case Kind::savePreset:
            return "Save Preset";
        case Kind::deleteCurrentPreset:
            return "Delete Current Preset";
        case Kind::selectUserIRs:
            return "Select User IRs";
        case Kind::reloadDefaultIRs:
            return "Reload Default IRs";
        // These kinds have no fixed text: headers and presets draw their own label, and the
        // separator draws a line.
        case Kind::bankHeader:
        case Kind::preset:
        case Kind::separator:
            break;
    }

    return "";
}
} // namespace

juce::LookAndFeel& getPresetPopupCalloutLookAndFeel()
{
    static auto* lnf = new zelvox::ui::TransparentCalloutLnf(); // kept until exit, like the process's call-outs
    return *lnf;
}

int Controller::Popup::heightForRows (const Style& s, int rows)
{
    // Beyond maxVisibleRows the list scrolls instead of growing. With a row height of 30 and a
    // limit of 10, 25 rows give 30 * 10 + 2 * 4 = 308.
    return s.rowHeight * juce::jmin (rows, (int) s.maxVisibleRows) + 2 * inset;
}

Controller::Popup::Popup (Controller& c, const Style& s, std::vector<Row> rows,
                          std::function<void (const juce::String&)> chosen, std::function<void()> save,
                          std::function<void()> deleteCurrent, std::function<void()> selectUserIRs,
                          std::function<void()> reloadDefaultIRs) :
    controller (&c),
    style (s), allRows (std::move (rows)), onPresetChosen (std::move (chosen)), onSavePreset (std::move (save)),
    onDeleteCurrentPreset (std::move (deleteCurrent)), onSelectUserIRs (std::move (selectUserIRs)),
    onReloadDefaultIRs (std::move (reloadDefaultIRs))
{
    // Stays set for the popup's lifetime; the destructor clears it.
    presetPopupOpen.store (true);

    setOpaque (false);
    setWantsKeyboardFocus (true);

    list.setModel (this);
    addAndMakeVisible (list);
    list.setRowHeight (juce::jmax (1, (int) style.rowHeight));
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);

    for (auto* bar : {&list.getViewport()->getVerticalScrollBar(), &list.getViewport()->getHorizontalScrollBar()})
    {
        bar->setColour (juce::ScrollBar::trackColourId, juce::Colour::fromString ("#FF383838"));
        bar->setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 204));
    }

    auto& expanded = expandedBanks();

    // A bank met for the first time starts expanded; one already in the map keeps its state.
    for (const auto& row : allRows)
        if (row.kind == Kind::bankHeader && expanded.count (row.id) == 0)
            expanded[row.id] = true;

    // Selecting comes second because it searches visibleRows, which is empty until this call.
    rebuildVisibleRows (false);
    selectCurrentPresetRow();
}

Controller::Popup::~Popup()
{
    // The list holds this popup as its model, so it is detached before the members are destroyed.
    list.setModel (nullptr);
    presetPopupOpen.store (false);
}

std::map<juce::String, bool>& Controller::Popup::expandedBanks()
{
    auto* c = controller.get();
    // Without a controller the popup's own map stands in, so callers have a map to read and write
    // either way.
    return c != nullptr ? c->getExpandedBanks() : noBanks;
}

bool Controller::Popup::isBankExpanded (const juce::String& headerId) const
{
    // The cast is used for reading only. find() is used rather than operator[], which would insert
    // a collapsed entry for an unknown bank; here an unknown bank counts as expanded.
    const auto& expanded = const_cast<Popup*> (this)->expandedBanks();
    const auto it = expanded.find (headerId);
    return it == expanded.end() || it->second;
}

void Controller::Popup::rebuildVisibleRows (bool keepScrollPosition)
{
    // Read before the content changes, since updating a shorter list can move the view.
    const auto viewPosition = list.getViewport()->getViewPosition();

    visibleRows.clear();
    bool showPresets = true;

    for (const auto& row : allRows)
    {
        if (row.kind == Kind::bankHeader)
        {
            // A header decides for the presets up to the next header. Other kinds ignore the flag,
            // so the action rows stay when the last bank, User, is collapsed.
            showPresets = isBankExpanded (row.id);
            visibleRows.push_back (row);
        }
        else if (row.kind != Kind::preset || showPresets)
        {
            visibleRows.push_back (row);
        }
    }

    // Must follow the refill of visibleRows, because the list asks getNumRows for the new count.
    list.updateContent();

    if (keepScrollPosition)
        list.getViewport()->setViewPosition (viewPosition);

    fitHeightToRows();
    repaint();
}

void Controller::Popup::placeBox (juce::CallOutBox& box)
{
    box.setTopLeftPosition (calloutPosition);
    juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);
    const auto position = calloutPosition;

    // The position is set a second time from the message loop, so a layout of the box in between
    // does not have the last word. The box may be gone by then, hence the SafePointer, and the
    // position is copied so that the callback does not need the popup.
    juce::Timer::callAfterDelay (1,
                                 [safeBox, position]
                                 {
                                     if (auto* b = safeBox.getComponent())
                                         b->setTopLeftPosition (position);
                                 });
}

void Controller::Popup::fitHeightToRows()
{
    const int wanted = heightForRows (style, (int) visibleRows.size());

    if (wanted == getHeight())
        return;

    if (auto* box = findCallOutBox())
    {
        // Remembered once, before the first resize, so that repeated toggles bring the box back to
        // the same top-left corner instead of drifting.
        if (!calloutPositionValid)
        {
            calloutPosition = box->getPosition();
            calloutPositionValid = true;
        }

        // A juce::CallOutBox places itself anew when its content changes size, so placeBox has to
        // come after both resizes.
        setSize (getWidth(), wanted);
        box->setSize (getWidth(), wanted);
        placeBox (*box);
        return;
    }

    // Taken while there is no enclosing box, as during construction; only the popup's own height
    // is set then.
    setSize (getWidth(), wanted);
}

void Controller::Popup::selectCurrentPresetRow()
{
    for (int i = 0; i < (int) visibleRows.size(); ++i)
    {
        const auto& row = visibleRows[(size_t) i];

        if (row.kind == Kind::preset && row.isCurrent)
        {
            list.selectRow (i, true, true);
            // Leaves one row of context above the current preset: row 5 at a height of 30 scrolls
            // to 120, and row 0 is held at 0. When the preset's bank is collapsed, the loop finds
            // no row and the view stays put.
            list.getViewport()->setViewPosition (0, juce::jmax (0, i - 1) * list.getRowHeight());
            list.scrollToEnsureRowIsOnscreen (i);
            return;
        }
    }
}

juce::CallOutBox* Controller::Popup::findCallOutBox()
{
    return findParentComponentOfClass<juce::CallOutBox>();
}

void Controller::Popup::dismissBox()
{
    if (auto* box = findCallOutBox())
        box->dismiss();
}

void Controller::Popup::activateRow (int index)
{
    if (index < 0 || index >= (int) visibleRows.size())
        return;

    const auto row = visibleRows[(size_t) index]; // a copy: the actions may rebuild the rows
    // The chosen callback may delete this popup, so self is checked before the popup is touched
    // again.
    juce::Component::SafePointer<Popup> self (this);

    switch (row.kind)
    {
        case Kind::bankHeader:
        {
            auto& expanded = expandedBanks();
            // The right side is evaluated first (C++17), so isBankExpanded looks before operator[]
            // can insert an entry. An unknown bank therefore counts as expanded and becomes
            // collapsed.
            expanded[row.id] = !isBankExpanded (row.id);
            rebuildVisibleRows (true);
            return;
        }

        case Kind::separator:
            // The click has already selected the row in the list, so the selection is taken back.
            list.deselectAllRows();
            return;

        case Kind::preset:
            // A preset is reported first and the box closed afterwards, the reverse of the action
            // rows.
            list.selectRow (index, true, true);

            if (onPresetChosen != nullptr)
                onPresetChosen (row.id);

            if (self != nullptr)
                self->dismissBox();

            return;

        case Kind::savePreset:
            dismissThen (onSavePreset);
            return;
        case Kind::deleteCurrentPreset:
            // While deleting is not allowed, an empty function is passed: the box closes and
            // nothing else happens.
            dismissThen (canDeleteCurrent ? onDeleteCurrentPreset : nullptr);
            return;
        case Kind::selectUserIRs:
            dismissThen (onSelectUserIRs);
            return;
        case Kind::reloadDefaultIRs:
            dismissThen (onReloadDefaultIRs);
            return;
    }
}

void Controller::Popup::dismissThen (const std::function<void()>& action)
{
    // dismiss() only posts a message, so the popup and its callback still exist when the copy is
    // made below.
    dismissBox();

    // A copy: the action may delete this popup's box.
    if (auto copy = action; copy != nullptr)
        copy();
}

bool Controller::Popup::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::escapeKey && hasNoModifier (key))
    {
        dismissBox();
        return true;
    }

    // Both keys are consumed even with no row selected, so they travel no further. Keys not
    // handled here, such as the arrows, go to the list.
    if ((code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey) && hasNoModifier (key))
    {
        if (const int selected = list.getSelectedRow(); selected >= 0)
            activateRow (selected);

        return true;
    }

    return list.keyPressed (key);
}

void Controller::Popup::returnKeyPressed (int lastRowSelected)
{
    // The last selected row may have been deselected since, as a separator is, so it is checked
    // before acting.
    if (list.isRowSelected (lastRowSelected))
        activateRow (lastRowSelected);
}

int Controller::Popup::getNumRows()
{
    return (int) visibleRows.size();
}

void Controller::Popup::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < (int) visibleRows.size())
        activateRow (row);
}

void Controller::Popup::paintListBoxItem (int index, juce::Graphics& g, int width, int height, bool selected)
{
    if (index < 0 || index >= (int) visibleRows.size())
        return;

    const auto& row = visibleRows[(size_t) index];
    const float w = (float) width, h = (float) height;
    const bool hovered = list.getHoveredRow() == index;

    // Background.
    juce::Colour background;

    // The first match wins. Among presets the current one has the solid fill, not the selected
    // one; action rows have it when selected, except a delete row that is not allowed. Hover comes
    // last.
    if (row.kind == Kind::preset && row.isCurrent)
        background = juce::Colour (style.rowColour);
    else if (selected && isActionRow (row.kind) && (row.kind != Kind::deleteCurrentPreset || canDeleteCurrent))
        background = juce::Colour (style.rowColour);
    else if (hovered && (row.kind == Kind::preset || isActionRow (row.kind)))
        background = juce::Colour (style.rowHoverColour).withAlpha ((juce::uint8) 217);

    if (!background.isTransparent())
    {
        g.setColour (background);
        g.fillRoundedRectangle (clampedRect (4.0f, 2.0f, w - 8.0f, h - 4.0f), 12.0f);
    }

    // Content.
    const float a = juce::jmax (0.0f, w - 20.0f);
    const auto medium = zelvox::ui::makeMontserratMediumFont (18.0f);
    auto drawLabel = [&g] (const juce::String& text, juce::Rectangle<float> r)
    { g.drawText (text, r, juce::Justification::centredLeft, true); };

    switch (row.kind)
    {
        case Kind::bankHeader:
        {
            g.setColour (juce::Colours::white);
            g.setFont (zelvox::ui::makeMontserratBoldFont (18.0f));
            drawLabel (row.label, clampedRect (10.0f, 0.0f, a - juce::jmin (a, 26.0f), h));
            drawFolderGlyph (g, clampedRect (a - 10.0f, 6.0f, 20.0f, h - 12.0f),
                             isBankExpanded (row.id) ? 0.9f : 0.45f);
            return;
        }

        case Kind::preset:
        {
            g.setColour (juce::Colours::white);
            g.setFont (medium);

            if (row.isCurrent)
            {
                // In a wide row the tick column is 16: the mark spans 12 to 24 and the label
                // starts at 26. Rows without a tick indent with blanks instead.
                const float tick = juce::jmin (16.0f, a);
                drawTickMark (g, clampedRect (12.0f, 6.0f, tick - 4.0f, h - 12.0f));
                g.setColour (juce::Colours::white);
                drawLabel ("  " + row.label, clampedRect (tick + 10.0f, 0.0f, a - tick, h));
            }
            else
            {
                drawLabel ("       " + row.label, clampedRect (10.0f, 0.0f, a, h));
            }

            return;
        }

        case Kind::separator:
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 31));
            g.drawLine (14.0f, h / 2, 14.0f + juce::jmax (w - 28.0f, 0.0f), h / 2, 1.0f);
            return;

        case Kind::savePreset:
        case Kind::deleteCurrentPreset:
        case Kind::selectUserIRs:
        case Kind::reloadDefaultIRs:
        {
            const bool disabled = row.kind == Kind::deleteCurrentPreset && !canDeleteCurrent;
            g.setColour (disabled ? juce::Colour::fromString ("FF1C1C1C") : juce::Colours::white);
            g.setFont (medium);
            drawLabel (actionText (row.kind), clampedRect (10.0f, 0.0f, a, h));
            return;
        }
    }
}

void Controller::Popup::paint (juce::Graphics& g)
{
    auto cardStyle = zelvox::ui::makePopupCardStyle (juce::Colour (style.popupColour));
    cardStyle.cornerRadius = 12.0f;
    zelvox::ui::drawCard (g, getLocalBounds().toFloat(), cardStyle);
}

void Controller::Popup::resized()
{
    const int w = juce::jmax (0, getWidth() - 2 * inset), h = juce::jmax (0, getHeight() - 2 * inset);

    if (!shippedPresetInstallFailed.load())
    {
        installFailedLabel.setVisible (false);
        list.setBounds (inset, inset, w, h);
        return;
    }

    // The parent check doubles as a "not set up yet" test, so the label is prepared once, at the
    // first layout that needs it.
    if (installFailedLabel.getParentComponent() != this)
    {
        addAndMakeVisible (installFailedLabel);
        installFailedLabel.setColour (juce::Label::textColourId, juce::Colours::white);
        installFailedLabel.setFont (zelvox::ui::makeMontserratMediumFont (14.0f));
        installFailedLabel.setText ("Some factory presets couldn't be updated. If this continues, contact support.",
                                    juce::dontSendNotification);
    }

    installFailedLabel.setVisible (true);
    // The label takes at most half the height, so the list keeps the rest. heightForRows does not
    // count the label: with h = 100 and text 34 high, the list shrinks to 66 and scrolls sooner.
    const int labelHeight = juce::jmin (installFailedLabel.getTextHeightForWidth (w), h / 2, h);
    installFailedLabel.setBounds (inset, inset, w, labelHeight);
    list.setBounds (inset, inset + labelHeight, w, h - labelHeight);
}
} // namespace zelvox::presets
