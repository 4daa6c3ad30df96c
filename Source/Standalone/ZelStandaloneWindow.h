#pragma once

#include "Standalone/StandaloneControls.h"
#include "Standalone/ZelStandalonePluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::vortane_standalone
{
class StandaloneContent;

/** Keeps a bordered window's size in step with the constrainer of the component it wraps: the
    window's frame and decorations are taken off, the wrapped constrainer judges what is left, and
    the border is put back around its answer, the window's anchored edges staying where they were.
    Without a wrapped constrainer it behaves as a plain ComponentBoundsConstrainer. (JUCE 7 has no
    such class of its own.) */
class BorderedComponentBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    virtual juce::ComponentBoundsConstrainer* getWrappedConstrainer() const = 0;
    virtual juce::BorderSize<int> getAdditionalBorder() const = 0;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;
};

class ZelStandaloneWindow;

/** The main window's constrainer: the editor's constrainer, with the window's frame, its
    decorations and the banner around the editor. */
class DecoratorConstrainer : public BorderedComponentBoundsConstrainer
{
public:
    explicit DecoratorConstrainer (ZelStandaloneWindow& window) : owner (window) {}

    juce::ComponentBoundsConstrainer* getWrappedConstrainer() const override;
    juce::BorderSize<int> getAdditionalBorder() const override;

    /** The native frame (when the peer reports one; none is counted when it does not) plus the
        window's content border, plus the banner at the top. */
    static juce::BorderSize<int> combineBorders (const juce::ComponentPeer::OptionalBorderSize& frame,
                                                 juce::BorderSize<int> contentBorder);

private:
    ZelStandaloneWindow& owner;
};

/** The standalone's main window: a native-titled DocumentWindow whose content is the banner over the
    editor. It owns the holder, remembers its position in "windowX"/"windowY", keeps the recordings
    folder and connects the holder's announcements to the content. Message thread only. */
class ZelStandaloneWindow : public juce::DocumentWindow
{
public:
    ZelStandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                         std::unique_ptr<ZelStandalonePluginHolder> holder);
    ~ZelStandaloneWindow() override;

    void closeButtonPressed() override;

    /** Stores the window's position under "windowX" and "windowY". */
    void storePosition();

    /** What the close button does after saving the processor state (the application quits). */
    std::function<void()> onQuitRequested;

    juce::File getRecordingsFolder() const;
    bool hasValidRecordingsFolder() const;

    /** Asks for a recordings folder; onChosen (may be empty) hears whether one was stored, except
        that a failure is not reported when quietWhenNotChosen is set. */
    void chooseRecordingsFolder (std::function<void (bool)> onChosen, bool quietWhenNotChosen);

    /** Starts a recording in the recordings folder when chosen is true; errors go to a message. */
    void startRecordingFromUi (bool chosen);

    /** Shows a message in the content's branded dialog. */
    void showMessage (const juce::String& title, const juce::String& message);

    /** Where the window goes: the saved position pulled into the display that holds it, or centred
        on the main display. */
    juce::Rectangle<int> getInitialBounds() const;

    /** The saved position (x, y) of a W x H window pulled back into the user area U. */
    static juce::Rectangle<int> clampIntoArea (juce::Rectangle<int> wanted, juce::Rectangle<int> userArea);

    ZelStandalonePluginHolder& getPluginHolder() noexcept { return *pluginHolder; }
    StandaloneContent* getContent() const noexcept { return content; }
    RecorderController& getRecorderController() noexcept { return *recorderController; }
    SettingsCardOpener& getSettingsCardOpener() noexcept { return *settingsCardOpener; }
    juce::FileChooser* getRecordingsFolderChooser() const noexcept { return recordingsFolderChooser.get(); }

    /** Replaces the settings-card opener (tests use their own). */
    void setSettingsCardOpener (std::unique_ptr<SettingsCardOpener> opener) { settingsCardOpener = std::move (opener); }

    static constexpr int unsetPosition = -100;

private:
    std::unique_ptr<ZelStandalonePluginHolder> pluginHolder;
    DecoratorConstrainer decoratorConstrainer { *this };
    std::unique_ptr<RecorderController> recorderController;
    std::unique_ptr<SettingsCardOpener> settingsCardOpener;
    StandaloneContent* content = nullptr;
    std::unique_ptr<juce::FileChooser> recordingsFolderChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelStandaloneWindow)
};
} // namespace juce::vortane_standalone
