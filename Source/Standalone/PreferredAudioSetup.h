#pragma once

#include "Standalone/AudioDriverPolicy.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace juce::vortane_standalone
{
/** The standalone's own choice of audio setup and the settings it remembers for it. Plain functions
    without state of their own; every one accepts a null settings pointer and then reads and writes
    nothing. Message thread only. */

/** Settings key of the driver type the player picked last in the device selector. */
inline constexpr const char* preferredDriverTypeKey = "vortaneStandalonePreferredDriverType";

/** Prefix of the keys that remember the last input channel per driver type and input device. */
inline constexpr const char* lastInputKeyPrefix = "vortaneStandaloneLastInput_";

/** Brings the manager to the preferred driver type, valid devices, a standard buffer size, the wanted
    number of outputs and exactly one (remembered) input channel. Returns the error text of the first
    device call that failed, empty otherwise. */
juce::String applyPreferredAudioSetup (juce::AudioDeviceManager& manager,
                                       juce::PropertySet* settings,
                                       int numOutputChannelsWanted,
                                       const AudioDriverPolicy& policy = AudioDriverPolicy::getSystemPolicy());

/** The driver type this platform prefers when the player chose none (see AudioDriverPolicy); empty
    when the manager offers none of them. Scans the manager's device types when needed. */
juce::String findPlatformDriverTypeName (juce::AudioDeviceManager& manager,
                                         const AudioDriverPolicy& policy = AudioDriverPolicy::getSystemPolicy());

/** 16 to 2048 samples in powers of two, in rising order. */
const juce::Array<int>& getAllStandardBufferSizes();

/** The standard sizes that the device offers, in rising order, each once. */
juce::Array<int> getStandardBufferSizes (const juce::Array<int>& availableSizes);

/** The buffer size to run: the device's current size when it offers it, else the requested one when
    usable, else 128 or the smallest offered standard size. */
int chooseBufferSize (int requestedSize, int currentSize, const juce::Array<int>& availableSizes);

/** The key that remembers the input channel of the manager's current driver type and input device;
    empty without settings. */
juce::String makeLastInputKey (juce::AudioDeviceManager& manager, juce::PropertySet* settings);

/** The prefix and the 64-bit string hash of "<driver type>|<input device>" in lowercase hex. */
juce::String makeLastInputKeyFromText (const juce::String& baseText);

juce::String loadLastInputChannel (juce::AudioDeviceManager& manager, juce::PropertySet* settings);
void saveLastInputChannel (juce::AudioDeviceManager& manager, juce::PropertySet* settings,
                           const juce::String& channelName);

juce::String getPreferredDriverType (juce::PropertySet* settings);
void setPreferredDriverType (juce::PropertySet* settings, const juce::String& typeName);
void clearPreferredDriverType (juce::PropertySet* settings);

/** Removes every remembered input channel. */
void clearLastInputChannels (juce::PropertySet* settings);
} // namespace juce::vortane_standalone
