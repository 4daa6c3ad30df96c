/*
 * Picks a driver type by searching the manager's list for JACK and ALSA, and lets a virtual server
 * check decide whether JACK may win.
 */
#include "Standalone/AudioDriverPolicy.h"

namespace juce::vortane_standalone
{
juce::String AudioDriverPolicy::choosePreferredDriverType (juce::AudioDeviceManager& manager) const
{
    juce::AudioIODeviceType* jack = nullptr;
    juce::AudioIODeviceType* alsa = nullptr;

    for (auto* type : manager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() == jackTypeName && jack == nullptr)
            jack = type;
        else if (type->getTypeName() == alsaTypeName && alsa == nullptr)
            alsa = type;
    }

    // The null check must come first, since the server check takes a reference.
    if (jack != nullptr && isJackServerRunning (*jack))
        return jack->getTypeName();

    return alsa != nullptr ? alsa->getTypeName() : juce::String();
}

const AudioDriverPolicy& AudioDriverPolicy::getSystemPolicy()
{
    static const SystemAudioDriverPolicy policy;
    return policy;
}

bool SystemAudioDriverPolicy::isJackServerRunning (juce::AudioIODeviceType& jackType) const
{
    // The names are read after a fresh scan, and one name in either direction is enough.
    jackType.scanForDevices();
    return ! jackType.getDeviceNames (false).isEmpty() || ! jackType.getDeviceNames (true).isEmpty();
}
} // namespace juce::vortane_standalone
