#pragma once

#include "Standalone/RecordingWriter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <vector>

namespace juce::vortane_standalone
{
/** Runs the standalone's one processor on an audio device: owns the processor, the device manager
    and the player, the input mute, the saved processor and device state, and the DI and Amp
    recorder. It has no user interface; what it reports leaves through onRecordingError and
    onRecordingFinished, always called on the message thread.

    Threads: the message thread constructs and destroys it and runs every operation but the audio
    callback. The device's thread runs audioDeviceIOCallbackWithContext, which reads the mute, the
    recording flag and the writer pointers as atomics and pushes into the writers' lock-free queues;
    it takes no lock and allocates nothing of its own. The device manager holds its callback lock
    around every callback and around audioDeviceAboutToStart/Stopped; stopRecording takes that lock
    to withdraw the writers, then deletes them outside it. recorderThread writes the files. */
class ZelStandalonePluginHolder : public juce::AudioIODeviceCallback,
                                  private juce::Value::Listener
{
public:
    /** One preferred channel configuration. */
    struct PluginInOuts
    {
        short numIns = 0;
        short numOuts = 0;
    };

    /** Called with the device manager before it is first initialised, so that tests can install
        their own device types in place of the system's. */
    using DeviceTypeInstaller = std::function<void (juce::AudioDeviceManager&)>;

    ZelStandalonePluginHolder (juce::PropertySet* settingsToUse,
                               bool takeOwnershipOfSettings = true,
                               const juce::String& preferredDefaultDeviceName = {},
                               const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                               const juce::Array<PluginInOuts>& channels = {},
                               DeviceTypeInstaller installDeviceTypes = {});
    ~ZelStandalonePluginHolder() override;

    void createPlugin();
    void startPlaying();
    void stopPlaying();

    /** Stores the processor state under "filterState". A running recording is finished first (its
        limiter put back, nothing announced), so that a limiter the recorder forced on is never
        saved. */
    void savePluginState();
    void saveAudioDeviceState();
    void reloadAudioDeviceState (bool enableAudioInput,
                                 const juce::String& preferredDefaultDeviceName,
                                 const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);

    /** Starts a DI and Amp recording in the folder; returns an error text, empty on success (and when
        a recording already runs). Message thread. */
    juce::String startRecording (const juce::File& folder);

    /** Ends a recording: both files are completed and closed before it returns. With an empty
        errorText a finished recording is announced through onRecordingFinished, otherwise the text
        through onRecordingError. Any thread that may stop the device. */
    void stopRecording (bool restoreLimiter, const juce::String& errorText);

    /** The first number from 1 whose DI and Amp files both do not exist in the folder; -1 when every
        number is taken. */
    static int findNextRecordingNumber (const juce::File& folder);

    static juce::File getRecordingFile (const juce::File& folder, int number, bool diFile);

    /** Blocks the current (or else the last) recording left out because a queue was full; the DI
        and the Amp file always leave out the same blocks, so they stay aligned. */
    int getNumDroppedRecordingBlocks() const;

    /** The thread that writes the recordings (tests hold it up to fill the queues). */
    juce::TimeSliceThread& getRecorderThread() noexcept { return recorderThread; }

    static constexpr const char* deviceLostText = "Recording stopped because the active audio device became unavailable.";

    std::function<void (const juce::String&)> onRecordingError;
    std::function<void (int)> onRecordingFinished;

    juce::OptionalScopedPointer<juce::PropertySet> settings;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    juce::Array<PluginInOuts> channelConfiguration;
    bool processorHasPotentialFeedbackLoop = true;
    std::atomic<bool> muteInput { true };
    juce::Value shouldMuteInput;
    juce::Value isRecording;

    static_assert (std::atomic<bool>::is_always_lock_free);

private:
    void init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName);

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    void valueChanged (juce::Value& value) override;

    std::pair<int, int> getChannelCounts() const;

    // Recorder.
    juce::String createRecordingWriter (std::unique_ptr<RecordingWriter>& ownedWriter,
                                        std::atomic<RecordingWriter*>& writerForAudio,
                                        const juce::File& file,
                                        double sampleRate,
                                        int numChannels);
    static void writeRecordingBlock (const float* const* channels, int numChannels, int numSamples,
                                     RecordingWriter* writer) noexcept;
    void finishRecording (bool restoreLimiter, const juce::String& errorText, bool announce);
    void setSafeMode (bool on);
    void restoreSafeMode();
    void postRecordingState (bool on);

    static constexpr int recorderQueueSamples = 32768;
    static constexpr int recordingFileBufferBytes = 32768;

    juce::AudioBuffer<float> emptyBuffer;
    int maxPieceSamples = 0;
    std::vector<const float*> inputPieces;
    std::vector<float*> outputPieces;
    std::unique_ptr<juce::AudioDeviceManager::AudioDeviceSetup> options;

    juce::TimeSliceThread recorderThread { "VORTANE Recorder Writer" };
    std::unique_ptr<RecordingWriter> diWriter;
    std::unique_ptr<RecordingWriter> ampWriter;
    std::atomic<RecordingWriter*> diWriterForAudio { nullptr };
    std::atomic<RecordingWriter*> ampWriterForAudio { nullptr };
    std::atomic<bool> recording { false };
    juce::File diFile, ampFile;
    bool restoreSafeModeAfterRecording = false;
    int recordingNumber = 0;
    std::atomic<int> droppedRecordingBlocks { 0 };

    static_assert (std::atomic<RecordingWriter*>::is_always_lock_free);

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZelStandalonePluginHolder)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelStandalonePluginHolder)
};
} // namespace juce::vortane_standalone
