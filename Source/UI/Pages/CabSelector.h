#pragma once

#include "UI/CabImport/UserIrImport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class VortaneAudioProcessor;

/** The factory cabinets as the selectors list them: one name per catalogue entry, in order, an entry
    without a name getting "Zel Cab <number>" so that every later number stays in its place. */
juce::StringArray getFactoryCabNames();

/** Tests replace the catalogue the selectors and the page see; nullopt restores the real one. */
void setFactoryCabNamesForTesting (std::optional<juce::StringArray> names);

/** Runs of white space (and the no-break spaces) become one space; the ends are trimmed. */
juce::String collapseWhitespace (const juce::String& text);

/** One cabinet's chooser: "<", a box with the current choice and ">", stepping through the factory
    catalogue (factory mode, the cabinet-index parameter) or the user bank (user mode, sent straight to
    the processor). A click on the box opens a popup with "Select User IRs", "Reload Factory IRs" and
    the entries. Message thread only; its import's worker never touches it (results arrive through
    posted messages that hold a SafePointer). */
class CabSelector : public juce::Component
{
public:
    static constexpr int factoryMode = 0;
    static constexpr int userMode = 1;

    CabSelector (VortaneAudioProcessor& processor, const juce::String& indexParameterId,
                 const juce::String& onParameterId, const juce::String& title);
    ~CabSelector() override;

    int getSelectedIndex() const;
    int getSourceMode() const noexcept { return sourceMode; }
    int getCabNumber() const noexcept { return cabNumber; }
    /** Number of factory entries, at least 1. */
    int getFactoryCount() const noexcept { return juce::jmax (1, factoryCount); }

    void selectFactoryCab (int n);
    void selectUserIr (int n);
    void setSourceMode (int mode);

    /** After another selector replaced the user bank: a user choice is clamped to the new list and
        sent again, so that the name shown and the response played come from the same list. */
    void userBankReplaced();

    void flashClick();
    bool isFlashActive (juce::uint32 nowMs) const;

    void showCabMenu();
    bool isMenuOpen() const noexcept { return menuOpen; }

    /** The editor's tick, whether or not the page shows: a user choice that the cabinet could not
        play has gone back to what plays, so the box shows that again and the user is told. */
    void checkBuild();

    /** Where the popup points: the box's area in the top-level component, moved 22 px right when the
        box's centre lies left of the top's centre, else 24 px left. */
    static juce::Rectangle<int> popupAreaFor (juce::Rectangle<int> boxInTop, int topWidth);
    /** The popup row to scroll to (entries start at row 3; 0 = none): user mode always shows the
        current entry, factory mode only from entry 11 on. */
    static int popupScrollRow (bool userMode, int currentEntry, int selectedId, int factoryCount);

    //==============================================================================
    /** The popup row "Select User IRs": cancels a running import and opens the native chooser. */
    void chooseUserIrs();
    void cancelUserIrImport();
    /** What the chooser (or a test) picked: files and folders, in order. */
    void importChosenFiles (const juce::Array<juce::File>& results);
    void finishUserIrImport (UserIrImportResult&& result);
    bool isImportRunning() const noexcept { return worker != nullptr; }

    /** Runs after this selector published a new bank (the page refreshes the other selector). */
    std::function<void()> onUserBankReplaced;

    /** Tests replace the native chooser: the hook gets the selector instead of a dialog opening. */
    static void setChooserForTesting (std::function<void (CabSelector&)> chooser);

    const juce::ComboBox& getBox() const noexcept { return box; }
    juce::Button& getPrevButton() noexcept { return prevButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }
    juce::String getShownText() const;

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    //==============================================================================
    class CabComboBox : public juce::ComboBox
    {
    public:
        explicit CabComboBox (CabSelector& owner) : selector (owner) {}
        void mouseDown (const juce::MouseEvent&) override;
        void showPopup() override {}

    private:
        CabSelector& selector;
    };

    class CabSelectorLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit CabSelectorLookAndFeel (CabSelector& owner) : selector (&owner) {}

        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        juce::Font getPopupMenuFont() override;
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                                   bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isVertical,
                            int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    private:
        bool isMenuOpen() const;
        juce::Component::SafePointer<CabSelector> selector;
    };

private:
    void syncFromProcessor();
    void step (bool forward);
    juce::StringArray userNames() const;
    juce::String factoryName (int i) const;
    void showMessage (const juce::String& message);
    void handOverWorker();

    VortaneAudioProcessor& processor;
    juce::String parameterId;
    juce::uint32 flashStartMs = 0;
    juce::TextButton prevButton { "<", "<" };
    juce::TextButton nextButton { ">", ">" };
    CabComboBox box { *this };
    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;
    std::unique_ptr<CabSelectorLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    std::shared_ptr<std::atomic<bool>> workerFinished;
    std::unique_ptr<std::thread> worker;
    int cabNumber = 1;
    int sourceMode = factoryMode;
    int userIndex = 1;
    int factoryCount = 0;
    UserIrImportLimits limits;
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabSelector)
};
