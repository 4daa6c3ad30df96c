#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

/** What one offline device offers. */
struct OfflineDeviceSpec
{
    juce::String name = "Offline Device";
    int numInputs = 4;
    int numOutputs = 2;
    juce::Array<double> sampleRates { 48000.0 };
    juce::Array<int> bufferSizes { 128 };
    /** What the device runs when asked for a size it does not offer (it may itself not be offered). */
    int defaultBufferSize = 128;
    /** When set, opening the device fails with this text (a device that another program holds). */
    juce::String openError;
};

/** An audio device without hardware that the test drives block by block: pump() calls the
    device callback once on the calling thread, with a known sine on every input channel, and can
    capture what the callback left in the outputs. Buffers are made in open(), so a pump allocates
    nothing. */
class OfflineAudioIODevice final : public juce::AudioIODevice
{
public:
    OfflineAudioIODevice (const OfflineDeviceSpec& spec, const juce::String& deviceTypeName);
    ~OfflineAudioIODevice() override;

    static constexpr int maxPumpSamples = 8192;

    /** The test input: a sine of its own frequency and level on every channel, never periodic in
        whole blocks. */
    static float inputSample (int channel, juce::int64 sampleIndex, double sampleRate) noexcept;

    /** One callback of numSamples (up to maxPumpSamples, any length, also longer than the buffer
        size). False when the device is not running. */
    bool pump (int numSamples);

    /** Room for the outputs of the coming pumps; captured samples go to getCapturedOutput(). */
    void startCapture (int totalSamples);
    const juce::AudioBuffer<float>& getCapturedOutput() const noexcept { return capture; }
    int getNumCapturedSamples() const noexcept { return capturedSamples; }

    /** When set, the inputs are silent. */
    bool silentInput = false;

    juce::int64 getSamplesPumped() const noexcept { return samplesPumped; }

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return spec.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return spec.bufferSizes; }
    int getDefaultBufferSize() override { return spec.defaultBufferSize; }
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    OfflineDeviceSpec spec;
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
    double sampleRate = 0.0;
    int bufferSize = 0;
    juce::BigInteger activeInputs, activeOutputs;
    juce::AudioBuffer<float> inputs, outputs, capture;
    std::vector<int> inputChannelNumbers;
    int capturedSamples = 0;
    juce::int64 samplesPumped = 0;
};

/** A device type of offline devices, with a name of the test's choice (tests of the driver policy
    name theirs "JACK" and "ALSA"). removeDevice() is an unplug: the list changes and the listeners
    (the device manager) are told at once. */
class OfflineAudioIODeviceType final : public juce::AudioIODeviceType
{
public:
    explicit OfflineAudioIODeviceType (const juce::String& deviceTypeName = "Offline", bool separateInputsAndOutputs = false);

    void addDevice (const OfflineDeviceSpec& spec);
    void removeDevice (const juce::String& name);

    int defaultDeviceIndex = 0;

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return defaultDeviceIndex; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return separate; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    bool separate;
    std::vector<OfflineDeviceSpec> devices;
};

/** Installs one offline device type with the given devices into a device manager. */
inline void installOfflineDevices (juce::AudioDeviceManager& manager, const std::vector<OfflineDeviceSpec>& specs,
                                   const juce::String& typeName = "Offline", bool separate = false)
{
    auto type = std::make_unique<OfflineAudioIODeviceType> (typeName, separate);

    for (const auto& spec : specs)
        type->addDevice (spec);

    manager.addAudioDeviceType (std::move (type));
}

/** The manager's open device as an offline one, or null. */
inline OfflineAudioIODevice* currentOfflineDevice (juce::AudioDeviceManager& manager)
{
    return dynamic_cast<OfflineAudioIODevice*> (manager.getCurrentAudioDevice());
}
