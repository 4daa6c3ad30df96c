#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace juce::vortane_standalone
{
class ZelStandaloneWindow;
class ZelStandalonePluginHolder;

/** What the banner's REC/STOP button and the input mute ask of the recorder. The window owns one
    (made by makeRecorderController) and the content calls it. Message thread only. */
class RecorderController
{
public:
    virtual ~RecorderController() = default;

    /** A recording runs, as the message thread sees it. */
    virtual bool isRunning() const = 0;

    /** REC pressed while no recording runs: starts one, asking for a recordings folder first when
        none is valid; failures are shown as messages. */
    virtual void startFromUi() = 0;

    /** STOP pressed, or the input muted while recording: ends the recording with the limiter put
        back as it was before. */
    virtual void stopFromUi() = 0;
};

/** Makes the audio settings card that the SETTINGS button opens over the whole content. The window
    owns one (made by makeSettingsCardOpener) and the content asks it for a card. Message thread. */
class SettingsCardOpener
{
public:
    virtual ~SettingsCardOpener() = default;

    /** A card for the holder's device manager with at most these channel counts. `close` asks the
        content to close the card (the deletion is deferred, so the card may call it from its own
        button). Null when there is nothing to open. */
    virtual std::unique_ptr<juce::Component> createCard (ZelStandalonePluginHolder& holder,
                                                         int maxInputChannels,
                                                         int maxOutputChannels,
                                                         std::function<void()> close) = 0;
};

/** The recorder controller the window uses. */
std::unique_ptr<RecorderController> makeRecorderController (ZelStandaloneWindow& window);

/** The settings-card opener the window uses. */
std::unique_ptr<SettingsCardOpener> makeSettingsCardOpener();
} // namespace juce::vortane_standalone
