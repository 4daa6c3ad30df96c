/*
 * Stands in for a sound card whose clock is the test. open() fixes channels, rate and size and
 * allocates the buffers, start() installs the callback, and each pump() writes the input sines,
 * runs the callback once and appends its outputs to the capture. callbackLock guards the callback
 * pointer between start(), stop() and pump(). startCapture() belongs after open(), because it
 * takes its channel count from the output buffer. The device type keeps a list of specs and builds
 * a device from a copy of the one whose name matches.
 */
#include "Standalone/OfflineAudioDevice.h"

OfflineAudioIODevice::OfflineAudioIODevice (const OfflineDeviceSpec& specToUse, const juce::String& deviceTypeName)
    : juce::AudioIODevice (specToUse.name, deviceTypeName), spec (specToUse)
{
}

OfflineAudioIODevice::~OfflineAudioIODevice()
{
    close();
}

float OfflineAudioIODevice::inputSample (int channel, juce::int64 sampleIndex, double rate) noexcept
{
    // No frequency divides the rates in use, so no block of the input repeats an earlier one.
    const auto frequency = 103.7 * (channel + 1) + 7.31 * channel;
    // Channel 0 is 103.7 Hz at level 0.5 and channel 1 is 214.71 Hz at 0.25, so a test can tell
    // from the samples which input it received.
    const auto level = 0.5 / (channel + 1);
    const auto phase = juce::MathConstants<double>::twoPi * frequency * (double) sampleIndex / rate;
    return (float) (level * std::sin (phase));
}

juce::StringArray OfflineAudioIODevice::getOutputChannelNames()
{
    juce::StringArray names;

    for (int i = 0; i < spec.numOutputs; ++i)
        names.add ("Out " + juce::String (i + 1));

    return names;
}

juce::StringArray OfflineAudioIODevice::getInputChannelNames()
{
    juce::StringArray names;

    for (int i = 0; i < spec.numInputs; ++i)
        names.add ("In " + juce::String (i + 1));

    return names;
}

juce::String OfflineAudioIODevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                         double requestedRate, int requestedSize)
{
    // Closing first tells a running callback that it has stopped, so the channel lists and buffers
    // below change with no callback installed.
    close();

    if (spec.openError.isNotEmpty())
        return spec.openError;

    activeInputs = inputChannels;
    // Drops requested channels the device lacks. With 4 inputs and highest bit 5, two bits are
    // cleared from bit 4 on; a request without excess gives a length of zero.
    activeInputs.setRange (spec.numInputs, juce::jmax (0, activeInputs.getHighestBit() + 1 - spec.numInputs), false);
    activeOutputs = outputChannels;
    activeOutputs.setRange (spec.numOutputs, juce::jmax (0, activeOutputs.getHighestBit() + 1 - spec.numOutputs), false);

    sampleRate = spec.sampleRates.contains (requestedRate) ? requestedRate : spec.sampleRates.getFirst();
    bufferSize = spec.bufferSizes.contains (requestedSize) ? requestedSize : spec.defaultBufferSize;

    inputChannelNumbers.clear();

    // Active channels are packed for the callback: with inputs 1 and 3 active, its buffer 0
    // carries the sine of channel 1 and buffer 1 that of channel 3.
    for (int ch = activeInputs.findNextSetBit (0); ch >= 0; ch = activeInputs.findNextSetBit (ch + 1))
        inputChannelNumbers.push_back (ch);

    inputs.setSize (juce::jmax (1, (int) inputChannelNumbers.size()), maxPumpSamples);
    outputs.setSize (juce::jmax (1, activeOutputs.countNumberOfSetBits()), maxPumpSamples);
    opened = true;
    return {};
}

void OfflineAudioIODevice::close()
{
    stop();
    opened = false;
}

void OfflineAudioIODevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! opened || newCallback == nullptr || callback != nullptr)
        return;

    // Runs before the pointer is set, so no pump can deliver a block to a callback that has not
    // been prepared.
    newCallback->audioDeviceAboutToStart (this);

    const juce::ScopedLock lock (callbackLock);
    callback = newCallback;
}

void OfflineAudioIODevice::stop()
{
    juce::AudioIODeviceCallback* previous = nullptr;

    {
        // Taking the lock waits for a pump in progress. The callback is told afterwards, outside
        // the lock, and a second stop() finds null and tells nobody.
        const juce::ScopedLock lock (callbackLock);
        std::swap (previous, callback);
    }

    if (previous != nullptr)
        previous->audioDeviceStopped();
}

void OfflineAudioIODevice::startCapture (int totalSamples)
{
    capture.setSize (outputs.getNumChannels(), juce::jmax (1, totalSamples));
    capture.clear();
    capturedSamples = 0;
}

bool OfflineAudioIODevice::pump (int numSamples)
{
    jassert (numSamples > 0 && numSamples <= maxPumpSamples);

    const juce::ScopedLock lock (callbackLock);

    if (callback == nullptr)
        return false;

    const auto numIns = (int) inputChannelNumbers.size();
    const auto numOuts = activeOutputs.countNumberOfSetBits();

    for (int i = 0; i < numIns; ++i)
    {
        auto* data = inputs.getWritePointer (i);

        // The phase continues from samplesPumped, which open() and stop() leave alone, so the sine
        // runs on across pumps and restarts.
        for (int n = 0; n < numSamples; ++n)
            data[n] = silentInput ? 0.0f : inputSample (inputChannelNumbers[(size_t) i], samplesPumped + n, sampleRate);
    }

    // A callback that writes nothing is then captured as silence instead of as the previous block.
    outputs.clear();

    const juce::AudioIODeviceCallbackContext context {};
    callback->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), numIns,
                                                outputs.getArrayOfWritePointers(), numOuts,
                                                numSamples, context);

    // With room for 1000 samples and 900 captured, a pump of 256 stores 100 and later ones store
    // none. The callback still gets its full block.
    const auto toCapture = juce::jmin (numSamples, capture.getNumSamples() - capturedSamples);

    for (int ch = 0; ch < juce::jmin (numOuts, capture.getNumChannels()) && toCapture > 0; ++ch)
        capture.copyFrom (ch, capturedSamples, outputs, ch, 0, toCapture);

    capturedSamples += juce::jmax (0, toCapture);
    samplesPumped += numSamples;
    return true;
}

//==============================================================================
OfflineAudioIODeviceType::OfflineAudioIODeviceType (const juce::String& deviceTypeName, bool separateInputsAndOutputs)
    : juce::AudioIODeviceType (deviceTypeName), separate (separateInputsAndOutputs)
{
}

void OfflineAudioIODeviceType::addDevice (const OfflineDeviceSpec& spec)
{
    devices.push_back (spec);
    callDeviceChangeListeners();
}

void OfflineAudioIODeviceType::removeDevice (const juce::String& name)
{
    devices.erase (std::remove_if (devices.begin(), devices.end(), [&] (const auto& d) { return d.name == name; }),
                   devices.end());
    callDeviceChangeListeners();
}

juce::StringArray OfflineAudioIODeviceType::getDeviceNames (bool wantInputNames) const
{
    juce::StringArray names;

    // Without separate inputs and outputs both lists hold every device, so an index means the same
    // device in either.
    for (const auto& d : devices)
        if (! separate || (wantInputNames ? d.numInputs > 0 : d.numOutputs > 0))
            names.add (d.name);

    return names;
}

int OfflineAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return device != nullptr ? getDeviceNames (asInput).indexOf (device->getName()) : -1;
}

juce::AudioIODevice* OfflineAudioIODeviceType::createDevice (const juce::String& outputDeviceName,
                                                             const juce::String& inputDeviceName)
{
    // The input name counts only when the output name is empty. The caller owns the new device.
    const auto& wanted = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;

    for (const auto& d : devices)
        if (d.name == wanted)
            return new OfflineAudioIODevice (d, getTypeName());

    return nullptr;
}
