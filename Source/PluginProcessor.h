#pragma once

#include "BlockParameters.h"
#include "DSP/Amp/AmpEngine.h"
#include "DSP/Cabinet/UserIRBank.h"
#include "DSP/Post/OutputStage.h"
#include "DSP/Post/PostCabEq.h"
#include "DSP/Post/UnmudProcessor.h"
#include "DSP/Rack/SfxRack.h"
#include "DSP/Tuner/TunerEngine.h"
#include "DSP/Tuner/TunerFifo.h"
#include "ImportWorkers.h"
#include "MessageThreadPoller.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

/** The plug-in processor: owns the parameter tree, the signal chain, the tuner objects, the preset
    document state and the message-thread services.

    Threads: constructed, destroyed and asked for its editor on the message thread. The host's audio
    thread runs processBlock; prepareToPlay and releaseResources run on a host thread while no block
    runs. Parameter changes and state save/restore may arrive on any thread; they reach the audio
    thread only through the six dirty flags, the forced-refresh count and the parameters' atomics. */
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

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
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

    //==============================================================================
    /** Asks the poller to send one change message; a burst of requests arms it once. Any thread. */
    void requestChangeNotification() noexcept;

    /** While an editor is open, its own 16 ms tick runs the poller (runPollerTick) and the poller's
        timer rests: one wake-up of the message thread every 16 ms instead of two. Each editor calls
        this with true when it starts ticking and with false when it stops. Message thread. */
    void setPollerDrivenByEditor (bool driven);
    /** The poller's work, when armed: the cabinet service and the change message. Message thread. */
    void runPollerTick() { poller.timerCallback(); }

    /** Records the current parameters as the clean state of a preset and clears the modified flag. */
    void markPresetClean (const juce::String& presetId);

    /** Keeps the modified flag current after a change of one parameter. Any thread, lock-free. */
    void updatePresetModified (const juce::String& parameterID) noexcept;

    /** Sets the modified flag from the changed-parameter mask and the user impulse-response flag, and
        announces a change of it. Any thread, lock-free. */
    void refreshPresetModified() noexcept;

    bool isPresetModified() const noexcept { return presetModified.load(); }
    juce::String getCurrentPresetPath() const;

    /** Makes a completed preset tree the parameter state while modified tracking is suspended, then
        refreshes everything and records it as the clean state of presetId. Used for the factory
        default, which carries parameters only. */
    void applyPresetTree (const juce::ValueTree& presetTree, const juce::String& presetId);

    /** Set when the one-time install of the shipped presets failed. */
    std::atomic<bool> shippedPresetInstallFailed { false };

    /** Compares the live user impulse-response selection with the clean one. */
    void updateUserIrModified();

    /** Makes a clean snapshot text the baseline of modified tracking; false when it is no document. */
    bool applyParamElements (const juce::String& snapshotText);

    /** The live user impulse-response selection in its text form. */
    juce::String getUserIRStateText() const;

    /** Paths and names of the user impulse-response bank, in bank order. Any thread. */
    juce::StringArray getUserIRPaths() const;
    juce::StringArray getUserIRNames() const;

    /** The user impulse response selected on a cabinet (2 = cabinet 2, else cabinet 1); 0 = factory. */
    int getCabUserIRIndex (int cabinet) const;

    /** The user impulse response a cabinet could not play (0 = none), taken once: its selection went
        back to what the cabinet plays. Message thread. */
    int takeFailedCabUserIr (int cabinet);

    /** Plays a user impulse response (1-based bank index) in a cabinet of both engines. */
    void selectCabUserIr (int cabinet, int userIndex);

    /** Replaces the user bank as a whole; the cabinets' selections are the caller's to renew. */
    void publishUserIRBank (AmpCore::UserIRBank::List&& irs);

    /** Takes over a user impulse-response import thread: its cancel flag is set, and the thread is
        joined once its finished flag is set (see ImportWorkers) or, at the latest, by the destructor.
        Message thread. */
    void adoptImportWorker (std::unique_ptr<std::thread> worker, std::shared_ptr<std::atomic<bool>> cancelFlag,
                            std::shared_ptr<std::atomic<bool>> finished = {});

    /** The adopted import threads, for a finished import's posted result to have them joined. */
    std::weak_ptr<ImportWorkers> getImportWorkers() const { return importWorkers; }

    /** Builds and hands over convolvers for pending cabinet requests. Message thread. */
    void serviceCabinetRequests();

    /** Why user impulse-response files named by the last restored state were left out. */
    juce::StringArray getLastUserIRLoadMessages() const { return lastUserIRLoadMessages; }

    /** Asks the audio thread to recompute the post-cabinet EQ at its next block. Any thread. */
    void requestEqRebuild() noexcept { eqDirty.store (true); }

    int getLastTab() const noexcept { return uiLastTab.load(); }
    void setLastTab (int tab) noexcept { uiLastTab.store (juce::jlimit (0, 3, tab)); }

    //==============================================================================
    /** Meter position 0..1 over -60..0 dB from a block's peak, with a 100 ms release on the held peak. */
    static float computeMeterLevel (float& heldPeak, float& position, const juce::AudioBuffer<float>& block,
                                    double sampleRate, int numSamples, float offsetDb) noexcept;

    /** The editor's 16 ms tick: decays the meters while no audio runs. Message thread. */
    void tickIdleMeters() noexcept;

    float getInputMeterLevel() const noexcept { return inputMeterLevel.load (std::memory_order_relaxed); }
    float getOutputMeterLevel() const noexcept { return outputMeterLevel.load (std::memory_order_relaxed); }
    float getUnmudActivity() const noexcept { return unmudActivity.load (std::memory_order_relaxed); }
    std::int64_t getProcessedSampleCount() const noexcept { return processedSampleCount.load(); }

    //==============================================================================
    void startTuner();
    void stopTuner();
    void setTunerFastMode (bool fast);
    bool isTunerFastMode() const noexcept { return tunerFastMode.load(); }
    void setTunerReferenceHz (float hz);
    float getTunerReferenceHz() const noexcept { return tunerReferenceHz.load(); }
    void setTunerMuted (bool shouldMute) noexcept { tunerMuted.store (shouldMute); }
    bool isTunerMuted() const noexcept { return tunerMuted.load(); }

    /** Whether the tuner was left open: an editor opened now reopens its panel. */
    bool isTunerWanted();

    /** A copy of the tuner's latest estimate, taken under the estimate's mutex. */
    TunerEngine::Estimate getTunerEstimate() { return tunerEstimate.read(); }

    //==============================================================================
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }
    const BlockParameters& getBlockParameters() const noexcept { return blockParameters; }

    static constexpr int maxTrackedParameters = 128;
    static constexpr float tunerReferenceMinHz = 390.0f;
    static constexpr float tunerReferenceMaxHz = 470.0f;
    static constexpr int forcedRefreshBlocks = 16;

private:
    friend struct ProcessorProbe;

    /** Raw parameter values read outside the snapshot, looked up once at construction. */
    struct CachedParameters
    {
        const std::atomic<float>* inputGain = nullptr;
        const std::atomic<float>* tabBypassPedals = nullptr;
        const std::atomic<float>* tabBypassAmp = nullptr;
        const std::atomic<float>* tabBypassCab = nullptr;
        const std::atomic<float>* tabBypassSfx = nullptr;
        const std::atomic<float>* unmudOn = nullptr;
        const std::atomic<float>* unmudThresh = nullptr;
        const std::atomic<float>* monoStereoMode = nullptr;
        const std::atomic<float>* cabEqBypass = nullptr;
        const std::atomic<float>* cabEqHPF = nullptr;
        const std::atomic<float>* cabEqLPF = nullptr;
        std::array<const std::atomic<float>*, PostCabEq::numBands> eqBands {};
        const std::atomic<float>* kleanSagOn = nullptr;
        const std::atomic<float>* amp7170SagOn = nullptr;
        const std::atomic<float>* kleanHPF = nullptr;
        const std::atomic<float>* amp7170HPF = nullptr;
        const std::atomic<float>* kleanBright = nullptr;
        const std::atomic<float>* amp7170Bright = nullptr;
        const std::atomic<float>* ampKleanOutput = nullptr;
        const std::atomic<float>* amp7170Output = nullptr;
        const std::atomic<float>* cab1Index = nullptr;
        const std::atomic<float>* cab2Index = nullptr;
        const std::atomic<float>* cab1Delay = nullptr;
        const std::atomic<float>* cab2Delay = nullptr;
        const std::atomic<float>* delayRackSync = nullptr;
        const std::atomic<float>* delayRackTime = nullptr;
        const std::atomic<float>* delayRackDivision = nullptr;
        const std::atomic<float>* delayRackFeedback = nullptr;
        const std::atomic<float>* delayRackModMode = nullptr;
        const std::atomic<float>* delayRackModDepth = nullptr;
        const std::atomic<float>* delayRackStereoMode = nullptr;
        const std::atomic<float>* delayRackMix = nullptr;
        const std::atomic<float>* delayRackLevel = nullptr;
        const std::atomic<float>* delayRackOn = nullptr;
        const std::atomic<float>* reverbRackPredelay = nullptr;
        const std::atomic<float>* reverbRackDecay = nullptr;
        const std::atomic<float>* reverbRackShimmer = nullptr;
        const std::atomic<float>* reverbRackHpf = nullptr;
        const std::atomic<float>* reverbRackLpf = nullptr;
        const std::atomic<float>* reverbRackMix = nullptr;
        const std::atomic<float>* reverbRackOn = nullptr;
        const std::atomic<float>* chorusRackRate = nullptr;
        const std::atomic<float>* chorusRackDepth = nullptr;
        const std::atomic<float>* chorusRackMix = nullptr;
        const std::atomic<float>* chorusRackPrePost = nullptr;
        const std::atomic<float>* chorusRackOn = nullptr;
        const std::atomic<float>* shortRoomMix = nullptr;
    };

    void initialiseModifiedTracking();
    void captureCleanParameterValues() noexcept;
    void cacheParameterPointers();

    void refreshParameters (bool updateEqNow);
    void refreshRackParameters() noexcept;
    void updateOutputGain() noexcept;
    void updateRackAndUnmud() noexcept;
    void applyUnmudSettings() noexcept;

    void processChunk (juce::AudioBuffer<float>& chunk, int hostBlockSamples) noexcept;
    void followHostTempo() noexcept;
    void runMonoRoute (juce::AudioBuffer<float>& chunk, int numSamples, int numOutputs, bool rackActive) noexcept;
    void runDualMonoRoute (juce::AudioBuffer<float>& chunk, int numSamples, bool rackActive) noexcept;
    void processUnmud (UnmudProcessor& unmud, juce::AudioBuffer<float>& mono, int numSamples) noexcept;
    void updateUnmudActivity (int numSamples, bool dualMonoRan) noexcept;
    void applyTunerMute (juce::AudioBuffer<float>& chunk, int numSamples) noexcept;
    void pushTunerSamples (const float* samples, int count) noexcept;
    void meterChunk (std::atomic<float>& heldPeak, std::atomic<float>& position, const juce::AudioBuffer<float>& chunk,
                     int numSamples, float offsetDb) noexcept;
    void requestCabinets (int cab1Number, int cab2Number) noexcept;

    PostCabEq::Controls readEqControls() const noexcept;
    bool isEqBypassed() const noexcept;
    float readLive (const std::atomic<float>* value, float fallback) const noexcept;
    bool readSwitch (const std::atomic<float>* value) const noexcept { return readLive (value, 0.0f) > 0.5f; }

    //==============================================================================
    std::atomic<bool> tunerMuted { false };

    juce::AudioProcessorValueTreeState parameters;
    zelvox::rt::MessageThreadPoller poller;
    int editorsDrivingPoller = 0;

    std::atomic<bool> presetFolderSynced { false };

    juce::CriticalSection stateLock;
    juce::String currentPresetPath { "Factory/Default" };
    juce::String cleanSnapshotText;
    bool cleanSnapshotValid = false;
    juce::String cleanUserIrText;
    juce::StringArray lastUserIRLoadMessages;
    std::mutex restoreLock; // one restore at a time: the host's and a preset load never interleave
    std::atomic<bool> presetModified { false };
    std::atomic<bool> stateLoadInProgress { false };

    std::array<juce::String, maxTrackedParameters> trackedParameterIds;
    std::array<int32_t, maxTrackedParameters> trackedParameterHashes {};
    std::array<std::atomic<float>, maxTrackedParameters> cleanParameterValues {};
    std::array<juce::RangedAudioParameter*, maxTrackedParameters> trackedParameters {};
    std::array<std::atomic<uint64_t>, 2> changedParameterMask {};
    std::atomic<bool> userIrDiffers { false };
    int32_t trackedParameterCount = 0;

    std::atomic<bool> changePending { false };

    // Meters: written by the audio thread, decayed by the editor's tick, read by the editor.
    std::atomic<float> unmudActivity { 0.0f };
    std::atomic<float> unmudActivityLevel { 0.0f };

    AmpCore::UserIRBank userIRBank;
    std::shared_ptr<ImportWorkers> importWorkers = std::make_shared<ImportWorkers>();
    AmpEngine ampEngineA, ampEngineB;
    SfxRack sfxRack;
    BlockParameters blockParameters;

    SafeLimiter limiter;
    juce::SmoothedValue<float> tunerMuteFade;
    bool tunerMuteFadeReady = false;

    std::atomic<bool> generalDirty { false };
    std::atomic<bool> toneStackDirty { false };
    std::atomic<bool> powerAmpDirty { false };
    std::atomic<bool> cabDirty { false };
    std::atomic<bool> eqDirty { false };
    std::atomic<bool> rackDirty { false };

    juce::dsp::Gain<float> outputGainStereo, outputGainMono;

    juce::dsp::ProcessSpec monoSpec {};
    double preparedSampleRate = 0.0;
    juce::dsp::ProcessSpec stereoSpec {};
    juce::AudioBuffer<float> monoWork, stereoScratch, monoScratch;
    int32_t preparedBlockSize = 0;

    juce::CriticalSection tunerLock;
    bool tunerWanted = false;
    std::atomic<float> tunerReferenceHz { 440.0f };
    std::atomic<int32_t> uiLastTab { 1 };
    std::unique_ptr<TunerFifo> tunerFifo;
    TunerEngine::SharedEstimate tunerEstimate;
    std::unique_ptr<TunerEngine> tunerEngine;
    int32_t tunerFifoCapacity = 0;
    std::atomic<bool> tunerRunning { false };
    std::atomic<bool> tunerFastMode { false };

    std::atomic<float> inputMeterPeak { 0.0f }, outputMeterPeak { 0.0f };
    std::atomic<float> inputMeterLevel { 0.0f }, outputMeterLevel { 0.0f };
    std::atomic<std::int64_t> processedSampleCount { 0 };
    std::int64_t lastSeenSampleCount = 0;
    int32_t idleMeterTicks = 0;

    PostCabEq postCabEq;
    UnmudProcessor unmudA, unmudB;

    CachedParameters cached;

    float lastHostBpm = 120.0f;
    bool wasPlaying = false;
    std::atomic<int32_t> forcedRefreshCount { 0 };

    static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<float>::is_always_lock_free
                   && std::atomic<uint64_t>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free
                   && std::atomic<int32_t>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VortaneAudioProcessor)
};
