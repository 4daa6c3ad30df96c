/*
 * Runs the standalone from start to quit around one plugin holder, which lives either inside the
 * main window or, when there is no display, in pluginHolder directly. Saving and closing reach it
 * through getRunningHolder, so they work the same in both cases. The holder writes into the
 * settings object that appProperties owns, and those values reach the disk in saveIfNeeded. A quit
 * request stores the processor state, clears open modal components and repeats until none is left.
 */
#include "Standalone/ZelStandaloneApplication.h"

#include "Standalone/DisplayLoss.h"
#include "Standalone/PreferredAudioSetup.h"
#include "Standalone/RecordingsFolder.h"
#include "Standalone/StandaloneSettings.h"

#include <iostream>

namespace juce::vortane_standalone
{
bool hasDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

bool dismissActiveModalComponents()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    const auto numActive = manager->getNumModalComponents();

    // Counting down keeps the remaining indexes valid as dismissed components leave the active
    // list. Counting up with three active would dismiss two and then ask for index 2 when one is
    // left at index 0.
    for (int i = numActive; --i >= 0;)
        if (auto* component = manager->getModalComponent (i))
            component->exitModalState (0);

    return numActive > 0;
}

//==============================================================================
ZelStandaloneApplication::ZelStandaloneApplication()
    : preferredSetup (StandaloneSettings::makePreferredSetup())
{
    appProperties.setStorageParameters (StandaloneSettings::makeFileOptions());
}

std::unique_ptr<ZelStandalonePluginHolder> ZelStandaloneApplication::createPluginHolder()
{
    auto* settings = appProperties.getUserSettings();

    // The holder gets the settings without owning them, since appProperties keeps and saves them.
    // The pair { 1, 2 } asks for one input and two outputs.
    auto holder = std::make_unique<ZelStandalonePluginHolder> (
        settings, false, juce::String(), &preferredSetup,
        juce::Array<ZelStandalonePluginHolder::PluginInOuts> { ZelStandalonePluginHolder::PluginInOuts { 1, 2 } });

    // Device trouble is left for the player to see in the settings card.
    applyPreferredAudioSetup (holder->deviceManager, holder->settings.get(), 2);
    return holder;
}

juce::String ZelStandaloneApplication::describeHeadlessStart (const ZelStandalonePluginHolder& holder)
{
    juce::String text ("VORTANE is running without a window (no display was found), ");

    if (auto* device = holder.deviceManager.getCurrentAudioDevice())
        text << "on the audio device \"" << device->getName() << "\" (" << device->getTypeName() << "), ";
    else
        text << "with no audio device (none is available), ";

    text << ((bool) holder.shouldMuteInput.getValue() ? "input muted (unmuting needs the window); "
                                                      : "input live; ");
    return text + "press Ctrl+C to quit.";
}

void ZelStandaloneApplication::initialise (const juce::String&)
{
    // JUCE has set its own SIGINT handler by now, which would quit without storing anything.
    quitSignals = std::make_unique<QuitSignals> ([this] (int) { systemRequestedQuit(); });

    if (! hasDisplay())
    {
        pluginHolder = createPluginHolder();
        std::cerr << describeHeadlessStart (*pluginHolder) << std::endl;
        return;
    }

    mainWindow = std::make_unique<ZelStandaloneWindow> (
        "VORTANE", juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        createPluginHolder());
    mainWindow->onQuitRequested = [] { juce::JUCEApplicationBase::quit(); };
    mainWindow->setVisible (true);

    // Installed only on the path with a window; the headless path has returned by now.
    DisplayLoss::install ([this] { saveAfterDisplayLost(); });

    if (RecordingsFolder::shouldPromptAtStart (appProperties.getUserSettings()))
        mainWindow->chooseRecordingsFolder ({}, true);
}

ZelStandalonePluginHolder* ZelStandaloneApplication::getRunningHolder() noexcept
{
    // At most one of the two pointers is set, and both are null before initialise and after
    // shutdown, so callers check for null.
    if (mainWindow != nullptr)
        return &mainWindow->getPluginHolder();

    return pluginHolder.get();
}

void ZelStandaloneApplication::savePluginState()
{
    if (auto* holder = getRunningHolder())
        holder->savePluginState();
}

void ZelStandaloneApplication::saveAfterDisplayLost()
{
    auto* holder = getRunningHolder();

    if (holder == nullptr)
        return;

    holder->savePluginState();

    if (mainWindow != nullptr)
        mainWindow->storePosition();

    holder->saveAudioDeviceState();
    appProperties.saveIfNeeded();
    // Closed last: savePluginState has already finished a running recording, so audioDeviceStopped
    // finds none to report as lost.
    holder->deviceManager.closeAudioDevice();
}

void ZelStandaloneApplication::shutdown()
{
    DisplayLoss::uninstall();

    // Whatever ended the message loop, the processor state is stored before its holder goes.
    savePluginState();
    // The holder's destructor still writes the device state into the settings, so both possible
    // owners must go before saveIfNeeded.
    pluginHolder.reset();
    mainWindow.reset();
    appProperties.saveIfNeeded();
    quitSignals.reset();
}

void ZelStandaloneApplication::systemRequestedQuit()
{
    savePluginState();

    if (! dismissActiveModalComponents())
    {
        quit();
        return;
    }

    // Gives the dismissed components time to close, then asks again: one open dialog means a first
    // pass that dismisses it and a second, 100 ms later, that quits. The application is looked up
    // afresh because it may have gone by then.
    juce::Timer::callAfterDelay (quitRetryMs, []
                                 {
                                     if (auto* app = juce::JUCEApplicationBase::getInstance())
                                         app->systemRequestedQuit();
                                 });
}
} // namespace juce::vortane_standalone
