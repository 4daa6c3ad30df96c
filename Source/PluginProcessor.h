#pragma once

#include "DSP/TunerEngine.h"
#include "DSP/TunerFifo.h"
#include "MessageThreadPoller.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

/** The plug-in processor: owns the parameter tree, the signal chain, the tuner objects, the preset
    document state and the message-thread services.

    Threads: constructed, destroyed and asked for its editor on the message thread; the host's audio
    thread runs prepareToPlay, processBlock and releaseResources; state save and restore and
    parameter changes may arrive on any thread. */
class VortaneAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public juce::ChangeBroadcaster,
                              public juce::AsyncUpdater,
                              public juce::Timer
{
public:
    VortaneAudioProcessor();
    ~VortaneAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    double getTailLengthSeconds() const override;

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    /** Asks the poller to send one change message; a burst of requests arms it once. */
    void requestChangeNotification() noexcept;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }
    std::int64_t getProcessedSampleCount() const noexcept { return processedSampleCount.load(); }

    static constexpr int maxTrackedParameters = 128;

private:
    /** Raw values the processor reads outside the parameter tree, looked up once at construction. */
    struct CachedParameters
    {
        std::atomic<float>* shortRoomMix = nullptr;
        std::atomic<float>* delayRackOn = nullptr;
        std::atomic<float>* delayRackFeedback = nullptr;
        std::atomic<float>* delayRackTime = nullptr;
        std::atomic<float>* delayRackSync = nullptr;
        std::atomic<float>* reverbRackOn = nullptr;
        std::atomic<float>* reverbRackDecay = nullptr;
        std::atomic<float>* reverbRackPredelay = nullptr;
    };

    void cacheParameterPointers();
    void initialiseModifiedTracking();

    juce::AudioProcessorValueTreeState parameters;
    zelvox::rt::MessageThreadPoller poller;

    bool stateRestored = false;
    std::atomic<bool> presetFolderSynced { false };
    std::atomic<bool> factoryDefaultApplied { false };

    juce::CriticalSection stateLock;
    juce::String currentPresetPath { "Factory/Default" };

    std::array<juce::String, maxTrackedParameters> trackedParameterIds;
    std::array<int32_t, maxTrackedParameters> trackedParameterHashes {};
    std::array<float, maxTrackedParameters> cleanParameterValues {};
    std::array<std::atomic<uint64_t>, 2> changedParameterMask {};
    int32_t trackedParameterCount = 0;

    std::atomic<bool> changePending { false };

    juce::CriticalSection tunerLock;
    bool tunerWanted = false;
    float tunerReferenceHz = 440.0f;
    std::unique_ptr<TunerFifo> tunerFifo;
    TunerEngine::SharedEstimate tunerEstimate;
    std::unique_ptr<TunerEngine> tunerEngine;
    int32_t tunerFifoCapacity = 0;
    std::atomic<bool> tunerRunning { false };
    std::atomic<bool> tunerFastMode { false };

    std::atomic<std::int64_t> processedSampleCount { 0 };

    CachedParameters cached;

    static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free
                   && std::atomic<std::int64_t>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VortaneAudioProcessor)
};
