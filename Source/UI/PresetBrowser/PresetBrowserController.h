#pragma once

#include "UI/Editor/EditorPresetBar.h"
#include "UI/PresetBrowser/PresetListing.h"
#include "UI/PresetBrowser/PresetNames.h"

namespace zelvox::presets
{
/** The preset browser's logic: the current preset as the processor holds it, loading by id,
    stepping through the presets, the listing, and the save, overwrite and delete flows.

    Its logic reaches the screen only through two small interfaces, View (the bar) and Dialogs (the
    browser's three dialogs), so that it runs and is tested without a window; the provider, the view
    and the dialogs are then not owned and outlive the controller. Built over a parent component (the
    editor) it makes its own: the bar with its load flash, the dialogs over the parent, the popup, and
    the look-and-feel it installs on the parent while it lives.

    Thread contract: message thread only (construction, the editor's calls, bar clicks and dialog
    callbacks). Nothing here is locked; the provider and the processor synchronise what they share.
    Dialog callbacks hold a weak reference and do nothing once the controller is gone. */
class Controller : public zelvox::editor::PresetBar
{
public:
    using Entry = PresetEntry;
    using Config = BrowserConfig;

    /** The look of the bar and the popup; a default Style is the editor's. Colours are ARGB. */
    struct Style
    {
        juce::uint32 barColour = 0xff383838;
        juce::uint32 barOutlineColour = 0x00000000;
        float barOutlineThickness = 0.0f;
        float cornerRadius = 12.0f;
        juce::uint32 textColour = 0xfff2f0e9;
        juce::uint32 unusedColours[4] = {};
        juce::uint32 unusedWhite = 0xffffffff;
        juce::uint32 popupColour = 0xff4c4c4c;
        juce::uint32 rowColour = 0xff1c1c1c;
        juce::uint32 rowHoverColour = 0xff8e8e8e;
        juce::uint32 unusedBlack = 0xff000000;
        juce::int32 rowHeight = 28;
        juce::int32 maxVisibleRows = 15;
        juce::int32 unusedSize = 150;
        juce::int32 reopenGuardMs = 220;
        float flashAlpha = 0.4f;
        juce::int32 flashRiseMs = 50;
        juce::int32 flashFallMs = 300;
        float unusedFloats[2] = {21.0f, 21.0f};
    };

    /** Optional hooks; all empty in the editor. */
    struct Callbacks
    {
        std::function<void (const juce::String& id)> onBeforeLoad; // before an existing file is loaded
        std::function<void (const juce::String& id)> onAfterLoad;  // after a successful load
        std::function<void (juce::Component& bar)> onFlash;        // instead of the built-in load flash
        std::function<void()> onPopupOpened;
        std::function<void()> onPopupClosed;
        std::function<void()> onSelectUserIRs;    // adds the popup row "Select User IRs"
        std::function<void()> onReloadDefaultIRs; // adds the popup row "Reload Default IRs"
    };

    /** The bar as the controller sees it. */
    class View
    {
    public:
        virtual ~View() = default;

        /** The name shown on the bar (with " *" when modified) and the tooltip, the full id. */
        virtual void showPresetName (const juce::String& text, const juce::String& tooltip) = 0;

        /** Starts the built-in load flash. */
        virtual void startLoadFlash() = 0;

        /** The bar component handed to the onFlash hook; none means the hook cannot run. */
        virtual juce::Component* getBarComponent() { return nullptr; }
    };

    /** The browser's dialogs over the editor. Each returns at once; the dialog calls at most one of
        its callbacks per press, any of which may be empty. */
    class Dialogs
    {
    public:
        virtual ~Dialogs() = default;

        virtual void showNamePrompt (const juce::String& title, const juce::String& message,
                                     const juce::String& initialText,
                                     std::function<void (const juce::String& text)> onConfirm,
                                     std::function<void()> onCancel) = 0;

        virtual void showConfirm (const juce::String& title, const juce::String& message,
                                  std::function<void()> onConfirm, std::function<void()> onCancel,
                                  const juce::String& confirmText, const juce::String& cancelText) = 0;

        virtual void showMessage (const juce::String& title, const juce::String& message, std::function<void()> onOk,
                                  const juce::String& buttonText) = 0;
    };

    /** A save waiting for its overwrite answer: the id and its file as it was before saving. */
    struct PendingSave
    {
        juce::String id;
        juce::File file;
    };

    class Bar;
    class FlashOverlay;
    class Popup;

    Controller (Provider& provider, View& view, Dialogs& dialogs, const Style& style, const Config& config);

    /** With the editor's style and configuration. */
    Controller (Provider& provider, View& view, Dialogs& dialogs);

    /** The whole browser over a parent (the editor): the bar is added to the parent, the dialogs cover
        it, the popup points at the bar. The parent outlives the controller. */
    Controller (Provider& provider, juce::Component& parent, const Style& style, const Config& config);

    /** Over a parent, with the editor's style and configuration. */
    Controller (Provider& provider, juce::Component& parent);
    ~Controller() override;

    void setCallbacks (const Callbacks& newCallbacks);

    /** Loads and selects a preset. A missing file or a failed load changes nothing and reports
        "Preset not loaded". An empty id does nothing. */
    void loadPresetById (const juce::String& id);

    /** Step through the navigation list, wrapping at both ends. */
    void selectNextPreset();
    void selectPreviousPreset();

    /** Rescans the preset folders. The current id and the modified marker stay as the processor
        holds them: a rescan is no reason for the bar to show another preset. */
    void refreshPresetList() override;

    /** What the processor now holds; the editor calls it whenever either changes. */
    void setCurrentPreset (const juce::String& id, bool isModified) override;

    void updateDisplayedName() override;
    void flashBar();
    void rescanPresets();

    /** Asks for a name and saves the current sound as "User/<name>". */
    void beginSave();
    void saveWithName (const juce::String& typed);
    void commitSave (const PendingSave& pending, bool overwrite);

    /** Asks, then deletes the current user preset and falls back to "Factory/Default". */
    void beginDelete();
    void commitDelete (const juce::String& id);

    static juce::String sanitisePresetName (const juce::String& typed) { return presets::sanitisePresetName (typed); }
    static bool splitPresetId (const juce::String& id, const juce::String& separator, juce::String& bank,
                               juce::String& name)
    {
        return presets::splitPresetId (id, separator, bank, name);
    }

    /** The provider's file for the id has a path, exists and is not a folder. */
    bool presetFileExists (const juce::String& id);
    bool isFactory (const juce::String& id);

    /** The bar of a controller built over a parent (see the constructor); null otherwise. */
    Bar* getBar() const noexcept;
    juce::Component& getBarComponent() override;

    /** Opens the popup under the bar, or closes an open one; nothing within the reopen guard after a
        close. Only for a controller built over a parent. */
    void showPopup();
    void closePopup();
    juce::CallOutBox* getPopupCallOut() const noexcept;

    /** Which banks the popup shows unfolded; a bank not in the map is unfolded. Kept while the
        controller lives, not saved. */
    std::map<juce::String, bool>& getExpandedBanks() noexcept { return expandedBanks; }

    /** The popup's rows over the last scan, the current preset marked. */
    std::vector<PresetPopupRow> buildPopupRows() const;

    const juce::String& getCurrentId() const noexcept { return currentId; }
    bool isModified() const noexcept { return modified; }
    const Style& getStyle() const noexcept { return style; }
    const Config& getConfig() const noexcept { return config; }
    const Callbacks& getCallbacks() const noexcept { return callbacks; }
    const std::vector<Entry>& getNavigation() const noexcept { return listing.navigation; }
    const std::map<juce::String, std::vector<Entry>>& getBanks() const noexcept { return listing.banks; }
    const std::vector<Entry>& getLooseEntries() const noexcept { return listing.looseEntries; }

private:
    void step (int direction);
    void showLoadFailure();

    struct Ui;
    struct UiDeleter
    {
        void operator() (Ui*) const;
    };

    Provider& provider;
    std::unique_ptr<Ui, UiDeleter> ui;
    View* view = nullptr;
    Dialogs* dialogs = nullptr;
    Style style;
    Config config;
    Callbacks callbacks;
    PresetListing listing;
    juce::String currentId{"Factory/Default"};
    bool modified = false;
    std::map<juce::String, bool> expandedBanks;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Controller)
    JUCE_DECLARE_NON_COPYABLE (Controller)
};

static_assert (sizeof (Controller::Style) == 23 * 4, "the Style is 23 fields of four bytes");
} // namespace zelvox::presets
