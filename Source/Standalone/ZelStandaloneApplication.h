#pragma once

#include "Standalone/QuitSignals.h"
#include "Standalone/ZelStandaloneWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::vortane_standalone
{
/** The standalone application: the settings file, the holder on the preferred audio setup, the main
    window. Without a display it runs the holder alone and says so on stderr. SIGINT, SIGTERM and
    SIGHUP quit it as a system quit request does; a lost display still stores the state. Message
    thread. */
class ZelStandaloneApplication : public juce::JUCEApplication
{
public:
    ZelStandaloneApplication();

    const juce::String getApplicationName() override { return "VORTANE"; }
    const juce::String getApplicationVersion() override { return "1.5.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    std::unique_ptr<ZelStandalonePluginHolder> createPluginHolder();

    /** The line printed on stderr when the program runs without a window. */
    static juce::String describeHeadlessStart (const ZelStandalonePluginHolder& holder);

    static constexpr int quitRetryMs = 100;

private:
    /** Stores "filterState" from whichever holder runs (finishing a running recording first). */
    void savePluginState();

    /** What is still possible once the display has gone: the processor state, the window position
        and the device state are stored and the settings file is written; the device is closed so
        that the process ends with nothing playing. No window is touched. */
    void saveAfterDisplayLost();

    ZelStandalonePluginHolder* getRunningHolder() noexcept;

    juce::ApplicationProperties appProperties;
    juce::AudioDeviceManager::AudioDeviceSetup preferredSetup;
    std::unique_ptr<ZelStandaloneWindow> mainWindow;
    std::unique_ptr<ZelStandalonePluginHolder> pluginHolder;
    std::unique_ptr<QuitSignals> quitSignals;
};

/** Dismisses every active modal component, the last first, with result 0; true when there was one
    (the quit then waits for them to go). */
bool dismissActiveModalComponents();

/** True when the desktop has at least one display to put a window on. */
bool hasDisplay();
} // namespace juce::vortane_standalone
