#pragma once

#include "UI/Kit/ModalMessageLabel.h"
#include "UI/Kit/SharedMenuPopup.h"
#include "UI/PresetBrowser/PresetBrowserController.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvox::presets
{
/** The list under the bar: every preset under bank headers that fold and unfold, the current preset
    ticked, then "Save Preset" and "Delete Current Preset". It lives in a call-out box that deletes it
    when dismissed; its height follows the visible rows (at most the style's maxVisibleRows) and the
    box's top-left stays where the controller pinned it. Folding is kept in the controller, so it
    survives the popup. Message thread only. */
class Controller::Popup : public juce::Component, public juce::ListBoxModel
{
public:
    using Row = PresetPopupRow;

    Popup (Controller& controller, const Style& style, std::vector<Row> rows,
           std::function<void (const juce::String& id)> onPresetChosen, std::function<void()> onSavePreset,
           std::function<void()> onDeleteCurrentPreset, std::function<void()> onSelectUserIRs,
           std::function<void()> onReloadDefaultIRs);
    ~Popup() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;

    void activateRow (int index);
    void rebuildVisibleRows (bool keepScrollPosition);
    void fitHeightToRows();
    bool isBankExpanded (const juce::String& headerId) const;
    void selectCurrentPresetRow();
    juce::CallOutBox* findCallOutBox();

    /** The height for a number of visible rows: rowHeight x min (rows, maxVisibleRows) + 8. */
    static int heightForRows (const Style& style, int rows);

    HoverListBox& getList() noexcept { return list; }
    const std::vector<Row>& getVisibleRows() const noexcept { return visibleRows; }
    zelvox::ui::ModalMessageLabel& getInstallFailedLabel() noexcept { return installFailedLabel; }

    bool canDeleteCurrent = true;
    juce::Point<int> calloutPosition;
    bool calloutPositionValid = false;

private:
    void dismissBox();
    void dismissThen (const std::function<void()>& action);
    void placeBox (juce::CallOutBox& box);
    std::map<juce::String, bool>& expandedBanks();

    zelvox::ui::ModalMessageLabel installFailedLabel;
    // Weak: the call-out box (and this popup with it) is deleted a message-loop turn after it is
    // dismissed, which may be after the controller has gone.
    juce::WeakReference<Controller> controller;
    std::map<juce::String, bool> noBanks;
    Style style;
    HoverListBox list{"PresetList"};
    std::vector<Row> allRows, visibleRows;
    std::function<void (const juce::String&)> onPresetChosen;
    std::function<void()> onSavePreset, onDeleteCurrentPreset, onSelectUserIRs, onReloadDefaultIRs;
};

/** The call-out look every preset popup shares: no box, arrow or border. Made on first use, kept
    until exit. */
juce::LookAndFeel& getPresetPopupCalloutLookAndFeel();
} // namespace zelvox::presets
