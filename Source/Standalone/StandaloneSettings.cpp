/*
 * Supplies the start-up defaults for where settings are stored and how the audio device is first
 * opened.
 */
#include "Standalone/StandaloneSettings.h"

namespace juce::vortane_standalone
{
juce::PropertiesFile::Options StandaloneSettings::makeFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "VORTANE";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("VORTANE")
                             .getFullPathName();
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = saveDelayMs;
    return options;
}

juce::AudioDeviceManager::AudioDeviceSetup StandaloneSettings::makePreferredSetup()
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.bufferSize = preferredBufferSize;
    // With this flag left true, JUCE would choose the input channels itself and ignore the bit set
    // below. The matching output flag keeps its default of true, so the outputs are JUCE's choice.
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.inputChannels.setBit (0);
    return setup;
}
} // namespace juce::vortane_standalone
