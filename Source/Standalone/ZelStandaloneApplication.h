#pragma once

#include "Standalone/ZelStandaloneWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::vortane_standalone
{
/** The standalone application: the settings file, the holder on the preferred audio setup, the main
    window. Without a display it says so on stderr and quits with status 1. Message thread. */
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

    static constexpr const char* noDisplayText =
        "VORTANE cannot start: no display was found. Start it from a desktop session (on Linux, check that DISPLAY is set).";
    static constexpr int quitRetryMs = 100;

private:
    juce::ApplicationProperties appProperties;
    juce::AudioDeviceManager::AudioDeviceSetup preferredSetup;
    std::unique_ptr<ZelStandaloneWindow> mainWindow;
};

/** Dismisses every active modal component, the last first, with result 0; true when there was one
    (the quit then waits for them to go). */
bool dismissActiveModalComponents();

/** True when the desktop has at least one display to put a window on. */
bool hasDisplay();
} // namespace juce::vortane_standalone
