#include "Standalone/ZelStandaloneApplication.h"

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

    auto holder = std::make_unique<ZelStandalonePluginHolder> (
        settings, false, juce::String(), &preferredSetup,
        juce::Array<ZelStandalonePluginHolder::PluginInOuts> { ZelStandalonePluginHolder::PluginInOuts { 1, 2 } });

    // Device trouble is left for the player to see in the settings card.
    applyPreferredAudioSetup (holder->deviceManager, holder->settings.get(), 2);
    return holder;
}

void ZelStandaloneApplication::initialise (const juce::String&)
{
    // Without a display there is nowhere to show the window: say so and stop, rather than run an
    // application nobody can see or quit.
    if (! hasDisplay())
    {
        std::cerr << noDisplayText << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    mainWindow = std::make_unique<ZelStandaloneWindow> (
        "VORTANE", juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        createPluginHolder());
    mainWindow->onQuitRequested = [] { juce::JUCEApplicationBase::quit(); };
    mainWindow->setVisible (true);

    if (RecordingsFolder::shouldPromptAtStart (appProperties.getUserSettings()))
        mainWindow->chooseRecordingsFolder ({}, true);
}

void ZelStandaloneApplication::shutdown()
{
    mainWindow.reset();
    appProperties.saveIfNeeded();
}

void ZelStandaloneApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder().savePluginState();

    if (! dismissActiveModalComponents())
    {
        quit();
        return;
    }

    juce::Timer::callAfterDelay (quitRetryMs, []
                                 {
                                     if (auto* app = juce::JUCEApplicationBase::getInstance())
                                         app->systemRequestedQuit();
                                 });
}
} // namespace juce::vortane_standalone
