#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

namespace juce::vortane_standalone
{
/** What the application hands the plug-in holder at start-up. */
struct StandaloneSettings
{
    /** The settings file: XML, "VORTANE.settings" in a "VORTANE" folder under the user's
        application-data folder (~/.config on Linux), saved 3 s after a change. The folder is named
        explicitly: left empty, JUCE would use ~/.VORTANE on Linux. */
    static juce::PropertiesFile::Options makeFileOptions();

    /** 128 samples, exactly input channel 0, the default outputs. */
    static juce::AudioDeviceManager::AudioDeviceSetup makePreferredSetup();

    static constexpr int preferredBufferSize = 128;
    static constexpr int saveDelayMs = 3000;
};
} // namespace juce::vortane_standalone
