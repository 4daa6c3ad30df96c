#include "Standalone/StandaloneControls.h"

#include "Standalone/StandaloneSettingsHost.h"
#include "Standalone/ZelStandaloneWindow.h"

namespace juce::vortane_standalone
{
namespace
{
/** REC records into the window's recordings folder, asking for one first when none is valid (a
    chosen folder starts the recording at once, cancelling starts nothing); start errors go to the
    window's "Recording error" message. STOP and the mute end the recording with the limiter put
    back. */
class WindowRecorderController final : public RecorderController
{
public:
    explicit WindowRecorderController (ZelStandaloneWindow& windowToUse) : window (windowToUse) {}

    bool isRunning() const override { return (bool) window.getPluginHolder().isRecording.getValue(); }

    void startFromUi() override
    {
        if (window.hasValidRecordingsFolder())
        {
            window.startRecordingFromUi (true);
            return;
        }

        window.chooseRecordingsFolder (
            [safeWindow = juce::Component::SafePointer<ZelStandaloneWindow> (&window)] (bool chosen)
            {
                if (auto* w = safeWindow.getComponent())
                    w->startRecordingFromUi (chosen);
            },
            false);
    }

    void stopFromUi() override
    {
        auto& holder = window.getPluginHolder();

        // The banner shows REC at once; the recorder's own posted state follows.
        holder.isRecording = false;
        holder.stopRecording (true, {});
    }

private:
    ZelStandaloneWindow& window;
};

/** Opens the audio settings card in its dimming host. */
class AudioSettingsCardOpener final : public SettingsCardOpener
{
public:
    std::unique_ptr<juce::Component> createCard (ZelStandalonePluginHolder& holder,
                                                 int maxInputChannels,
                                                 int maxOutputChannels,
                                                 std::function<void()> close) override
    {
        auto card = std::make_unique<StandaloneSettingsComponent> (holder, holder.deviceManager,
                                                                   maxInputChannels, maxOutputChannels);
        return std::make_unique<StandaloneSettingsHost> (std::move (card), std::move (close));
    }
};
} // namespace

std::unique_ptr<RecorderController> makeRecorderController (ZelStandaloneWindow& window)
{
    return std::make_unique<WindowRecorderController> (window);
}

std::unique_ptr<SettingsCardOpener> makeSettingsCardOpener()
{
    return std::make_unique<AudioSettingsCardOpener>();
}
} // namespace juce::vortane_standalone
