/*
 * Brings the device manager to a usable setup: an offered driver type, listed devices, a fitting
 * buffer size, a limited number of outputs and one input. applyPreferredAudioSetup goes through
 * these in that order, because each stage reads what the one before it opened. The stages edit a
 * local copy of the manager's setup and hand it over only when something differs, so a setup that
 * already fits is not applied again. The preferred driver and the last input of each device live
 * in the caller's property set, which may be null. An error text ends the run early; an empty
 * result can also mean that no device is open.
 */
#include "Standalone/PreferredAudioSetup.h"

namespace juce::vortane_standalone
{
namespace
{
// The fallback of chooseBufferSize when neither the running nor the requested size can be kept.
constexpr int preferredStandardBufferSize = 128;

juce::String defaultDeviceName (juce::AudioIODeviceType& type,
                                bool forInput,
                                const juce::StringArray& inputNames,
                                const juce::StringArray& outputNames)
{
    // A type with one common device list finds its input among the output names.
    const auto& names = (forInput && type.hasSeparateInputsAndOutputs()) ? inputNames : outputNames;

    if (names.isEmpty())
        return {};

    const auto index = type.getDefaultDeviceIndex (forInput);
    // An index outside the list, such as -1, falls back to the first name.
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : names[0];
}

/** Clears every bit at or above limit; true when one was set. */
bool clearBitsFrom (juce::BigInteger& bits, int limit)
{
    auto cleared = false;

    // getHighestBit gives -1 once no bit is left, which ends the loop for a limit of 0 as well.
    // With bits 0, 1 and 5 and limit 2, bit 5 is cleared, then 1 is below the limit and the loop
    // stops.
    for (auto bit = bits.getHighestBit(); bit >= limit; bit = bits.getHighestBit())
    {
        bits.clearBit (bit);
        cleared = true;
    }

    return cleared;
}

/** The index of the one set bit when exactly one is set below limit, else -1. */
int onlyBitBelow (const juce::BigInteger& bits, int limit)
{
    // Set bits at or above limit are counted too: bits 0 and 5 with limit 2 give -1, not 0.
    if (bits.countNumberOfSetBits() != 1)
        return -1;

    const auto bit = bits.findNextSetBit (0);
    return bit < limit ? bit : -1;
}

/** Hands the setup to the manager as the player's own choice and reads back what it made of it. */
juce::String apply (juce::AudioDeviceManager& manager, juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    const auto error = manager.setAudioDeviceSetup (setup, true);

    // setup is replaced only on success, so later stages continue from what was really opened and
    // not from what was asked.
    if (error.isEmpty())
        setup = manager.getAudioDeviceSetup();

    return error;
}

void applyDriverType (juce::AudioDeviceManager& manager, juce::PropertySet* settings, const AudioDriverPolicy& policy)
{
    const auto preferred = getPreferredDriverType (settings);
    const auto platformType = findPlatformDriverTypeName (manager, policy);

    auto preferredIsAvailable = false;

    for (auto* type : manager.getAvailableDeviceTypes())
        preferredIsAvailable = preferredIsAvailable || (preferred.isNotEmpty() && type->getTypeName() == preferred);

    // The player's choice wins only while the manager offers it. A saved "JACK" that is missing
    // from the list gives way to the platform's type, and an empty preference matches no type.
    const auto target = preferredIsAvailable ? preferred : platformType;
    const auto* current = manager.getCurrentDeviceTypeObject();
    const auto currentName = current != nullptr ? current->getTypeName() : juce::String();

    // Leaving here when the type is already right also keeps the saved setup, which is removed
    // below only for a real switch.
    if (target.isEmpty() || target == currentName)
        return;

    // The saved setup names devices of the old driver type: it must not be reloaded into the new one.
    if (settings != nullptr)
        settings->removeValue ("audioSetup");

    manager.setCurrentAudioDeviceType (target, true);
}
} // namespace

juce::String findPlatformDriverTypeName (juce::AudioDeviceManager& manager, const AudioDriverPolicy& policy)
{
    manager.getAvailableDeviceTypes(); // scans the types when they are not known yet
    return policy.choosePreferredDriverType (manager);
}

const juce::Array<int>& getAllStandardBufferSizes()
{
    static const juce::Array<int> sizes { 16, 32, 64, 128, 256, 512, 1024, 2048 };
    return sizes;
}

juce::Array<int> getStandardBufferSizes (const juce::Array<int>& availableSizes)
{
    juce::Array<int> result;

    // Walking the standard list keeps the result in ascending order, on which chooseBufferSize
    // relies when it takes the first entry as the smallest.
    for (auto size : getAllStandardBufferSizes())
        if (availableSizes.contains (size))
            result.add (size);

    return result;
}

int chooseBufferSize (int requestedSize, int currentSize, const juce::Array<int>& availableSizes)
{
    const auto standard = getStandardBufferSizes (availableSizes);

    // The running size wins over the request: 256 running and 64 requested give 256 when the
    // device lists both.
    if (currentSize > 0 && availableSizes.contains (currentSize))
        return currentSize;

    if (standard.contains (requestedSize))
        return requestedSize;

    // A listed size is accepted even if it is not a standard one: a request for 100 from 64, 100
    // and 256 gives 100.
    if (requestedSize > 0 && availableSizes.contains (requestedSize))
        return requestedSize;

    // With no standard size on offer, the result may be a size the device does not list.
    if (standard.isEmpty())
        return currentSize > 0 ? currentSize : requestedSize;

    if (standard.contains (preferredStandardBufferSize))
        return preferredStandardBufferSize;

    // Reached without 128 in the list: a request for 100 from 64 and 256 ends at 64.
    return standard.getFirst();
}

juce::String makeLastInputKey (juce::AudioDeviceManager& manager, juce::PropertySet* settings)
{
    // An empty key means there is nowhere to remember anything; loading and saving test the key
    // and so never touch null settings.
    if (settings == nullptr)
        return {};

    const auto setup = manager.getAudioDeviceSetup();
    auto deviceName = setup.inputDeviceName;

    if (deviceName.isEmpty())
    {
        if (auto* device = manager.getCurrentAudioDevice())
            deviceName = device->getName();
        else
            deviceName = setup.outputDeviceName;
    }

    // The driver type is part of the text, so a device of the same name under another driver gets
    // its own entry.
    return makeLastInputKeyFromText (manager.getCurrentAudioDeviceType() + "|" + deviceName);
}

juce::String makeLastInputKeyFromText (const juce::String& baseText)
{
    return lastInputKeyPrefix + juce::String::toHexString (baseText.hashCode64());
}

juce::String loadLastInputChannel (juce::AudioDeviceManager& manager, juce::PropertySet* settings)
{
    const auto key = makeLastInputKey (manager, settings);
    return key.isEmpty() ? juce::String() : settings->getValue (key);
}

void saveLastInputChannel (juce::AudioDeviceManager& manager, juce::PropertySet* settings, const juce::String& channelName)
{
    const auto key = makeLastInputKey (manager, settings);

    if (key.isNotEmpty())
        settings->setValue (key, channelName);
}

juce::String getPreferredDriverType (juce::PropertySet* settings)
{
    return settings != nullptr ? settings->getValue (preferredDriverTypeKey) : juce::String();
}

void setPreferredDriverType (juce::PropertySet* settings, const juce::String& typeName)
{
    if (settings != nullptr)
        settings->setValue (preferredDriverTypeKey, typeName);
}

void clearPreferredDriverType (juce::PropertySet* settings)
{
    if (settings != nullptr)
        settings->removeValue (preferredDriverTypeKey);
}

void clearLastInputChannels (juce::PropertySet* settings)
{
    if (settings == nullptr)
        return;

    // The keys are copied first, because removeValue changes the property set while the loop runs.
    const auto keys = settings->getAllProperties().getAllKeys();

    for (const auto& key : keys)
        if (key.startsWith (lastInputKeyPrefix))
            settings->removeValue (key);
}

juce::String applyPreferredAudioSetup (juce::AudioDeviceManager& manager,
                                       juce::PropertySet* settings,
                                       int numOutputChannelsWanted,
                                       const AudioDriverPolicy& policy)
{
    // A wanted count of zero or less still asks for one output.
    const auto wantedOutputs = juce::jmax (1, numOutputChannelsWanted);

    applyDriverType (manager, settings, policy);

    auto* type = manager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return {};

    type->scanForDevices();
    auto setup = manager.getAudioDeviceSetup();
    const auto outputNames = type->getDeviceNames (false);
    // With one common list, both names refer to the same entries, and the input is made equal to
    // the output below.
    const auto inputNames = type->hasSeparateInputsAndOutputs() ? type->getDeviceNames (true) : outputNames;

    // Devices: a name the driver no longer lists is replaced by its default device.
    auto devicesChanged = false;

    if (setup.outputDeviceName.isEmpty() || ! outputNames.contains (setup.outputDeviceName))
    {
        setup.outputDeviceName = defaultDeviceName (*type, false, inputNames, outputNames);
        devicesChanged = true;
    }

    if (type->hasSeparateInputsAndOutputs())
    {
        if (setup.inputDeviceName.isEmpty() || ! inputNames.contains (setup.inputDeviceName))
        {
            setup.inputDeviceName = defaultDeviceName (*type, true, inputNames, outputNames);
            devicesChanged = true;
        }
    }
    else if (setup.inputDeviceName != setup.outputDeviceName)
    {
        setup.inputDeviceName = setup.outputDeviceName;
        devicesChanged = true;
    }

    if (devicesChanged)
        if (auto error = apply (manager, setup); error.isNotEmpty())
            return error;

    auto* device = manager.getCurrentAudioDevice();

    if (device == nullptr)
        return {};

    const auto bufferSize = chooseBufferSize (setup.bufferSize,
                                              device->getCurrentBufferSizeSamples(),
                                              device->getAvailableBufferSizes());

    if (bufferSize != setup.bufferSize)
    {
        setup.bufferSize = bufferSize;

        if (auto error = apply (manager, setup); error.isNotEmpty())
            return error;

        // Fetched again, because applying a setup can replace the device object and leave the old
        // pointer dangling.
        device = manager.getCurrentAudioDevice();

        if (device == nullptr)
            return {};
    }

    const auto inputChannelNames = device->getInputChannelNames();
    const auto numOut = device->getOutputChannelNames().size();
    const auto numIn = inputChannelNames.size();
    auto channelsChanged = false;

    // Outputs: what the device has, at most the wanted count, the lowest ones first.
    channelsChanged = clearBitsFrom (setup.outputChannels, numOut) || channelsChanged;
    auto outputs = setup.outputChannels;

    if (numOut > 0)
    {
        if (outputs.isZero())
        {
            // With 2 wanted of 8 outputs, bits 0 and 1 are set; a device with a single output gets
            // bit 0 only.
            outputs.setRange (0, juce::jmin (wantedOutputs, numOut), true);
            channelsChanged = true;
        }
        else if (outputs.countNumberOfSetBits() > wantedOutputs)
        {
            juce::BigInteger lowest;

            // Outputs 1, 3 and 4 with 2 wanted become 1 and 3.
            for (int bit = outputs.findNextSetBit (0), kept = 0; bit >= 0 && kept < wantedOutputs;
                 bit = outputs.findNextSetBit (bit + 1), ++kept)
                lowest.setBit (bit);

            outputs = lowest;
            channelsChanged = true;
        }
    }

    if (setup.outputChannels != outputs)
    {
        setup.outputChannels = outputs;
        channelsChanged = true;
    }

    // While this flag is set, the manager picks the channels itself and the mask chosen above has
    // no effect.
    if (setup.useDefaultOutputChannels)
    {
        setup.useDefaultOutputChannels = false;
        channelsChanged = true;
    }

    // Inputs: exactly one channel, the one running, else the one asked for, else the remembered one.
    if (numIn == 0)
    {
        if (! setup.inputChannels.isZero())
        {
            setup.inputChannels.clear();
            channelsChanged = true;
        }
    }
    else
    {
        // The call stands left of the ||, since short-circuiting would otherwise skip the clearing
        // once channelsChanged is true.
        channelsChanged = clearBitsFrom (setup.inputChannels, numIn) || channelsChanged;

        auto picked = onlyBitBelow (device->getActiveInputChannels(), numIn);

        if (picked < 0)
            picked = onlyBitBelow (setup.inputChannels, numIn);

        // indexOf gives -1 for a name that is unknown or was never saved, and jmax turns that into
        // the first input.
        if (picked < 0)
            picked = juce::jmax (0, inputChannelNames.indexOf (loadLastInputChannel (manager, settings)));

        juce::BigInteger only;
        only.setBit (picked);

        if (setup.inputChannels != only)
        {
            setup.inputChannels = only;
            channelsChanged = true;
        }

        // Stored by name and not by index, and before the setup is applied, so the check at the
        // end can find this input again.
        saveLastInputChannel (manager, settings, inputChannelNames[picked]);
    }

    if (setup.useDefaultInputChannels)
    {
        setup.useDefaultInputChannels = false;
        channelsChanged = true;
    }

    // All channel changes go to the manager in one call, so the device is not set up once for each
    // of them.
    if (channelsChanged)
        if (auto error = apply (manager, setup); error.isNotEmpty())
            return error;

    // The device may have opened other inputs than asked (a driver with fixed channel groups): make
    // sure that one input runs, the remembered one.
    device = manager.getCurrentAudioDevice();

    if (device == nullptr || device->getInputChannelNames().isEmpty())
        return {};

    const auto finalInputNames = device->getInputChannelNames();

    if (onlyBitBelow (device->getActiveInputChannels(), finalInputNames.size()) >= 0)
        return {};

    // Starts from the manager's present setup, as the local copy may no longer match the device
    // that was opened.
    setup = manager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();

    const auto index = juce::jmax (0, finalInputNames.indexOf (loadLastInputChannel (manager, settings)));
    setup.inputChannels.setBit (index);
    // Saved again, because the index may have fallen back to the first input.
    saveLastInputChannel (manager, settings, finalInputNames[index]);

    // This second request is made once and its error is returned as it is; the active inputs are
    // not checked again.
    return manager.setAudioDeviceSetup (setup, true);
}
} // namespace juce::vortane_standalone
