/*
 * Connects the audio device to the processor and records both sides of it. Each device block goes
 * to the DI writer as it arrived, is replaced by silence if the input is muted, passes through the
 * player, and then goes to the Amp writer as output. The message thread controls this through
 * atomics: writers are published before the recording flag is set, and withdrawn under the device
 * manager's callback lock before they are destroyed. Recording forces the safeMode parameter on,
 * and finishRecording can put it back, so every way of ending a recording goes through that
 * method.
 */
#include "Standalone/ZelStandalonePluginHolder.h"

#include "PluginProcessor.h"

namespace juce::vortane_standalone
{
ZelStandalonePluginHolder::ZelStandalonePluginHolder (juce::PropertySet* settingsToUse,
                                                      bool takeOwnershipOfSettings,
                                                      const juce::String& preferredDefaultDeviceName,
                                                      const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                      const juce::Array<PluginInOuts>& channels,
                                                      DeviceTypeInstaller installDeviceTypes)
    : settings (settingsToUse, takeOwnershipOfSettings),
      channelConfiguration (channels)
{
    // The weak-reference master is made here, on the message thread: the recorder may later take
    // references to post its state from the thread that stops the device.
    const juce::WeakReference<ZelStandalonePluginHolder> self (this);
    juce::ignoreUnused (self);

    shouldMuteInput.addListener (this);
    // muteInput starts true as well, so the audio thread stays muted until valueChanged delivers a
    // live setting.
    shouldMuteInput = true;
    isRecording = false;

    recorderThread.startThread();

    // Must come before the input count is read, which falls back to the processor's main bus when
    // no channel configuration was given.
    createPlugin();

    const auto numInputs = channelConfiguration.isEmpty() ? processor->getMainBusNumInputChannels()
                                                          : (int) channelConfiguration.getReference (0).numIns;

    // Copied, so the caller's setup need not outlive this constructor.
    if (preferredSetupOptions != nullptr)
        options = std::make_unique<juce::AudioDeviceManager::AudioDeviceSetup> (*preferredSetupOptions);

    // Device types have to be in place before init, which opens the device.
    if (installDeviceTypes != nullptr)
        installDeviceTypes (deviceManager);

    init (numInputs > 0, preferredDefaultDeviceName);
}

ZelStandalonePluginHolder::~ZelStandalonePluginHolder()
{
    // Finishes quietly and leaves the limiter alone, since the processor is about to go. The
    // processor state is not stored here; an owner that wants it kept calls savePluginState first.
    finishRecording (false, {}, false);
    saveAudioDeviceState();

    // The device is detached before the player lets go of the processor, and the player lets go
    // before the processor is destroyed; otherwise a callback could reach a deleted object.
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (this);

    stopPlaying();
    processor = nullptr;

    // A timeout of -1 waits for as long as the thread needs. The writers that use this thread were
    // destroyed in finishRecording above.
    recorderThread.stopThread (-1);
    shouldMuteInput.removeListener (this);
}

void ZelStandalonePluginHolder::createPlugin()
{
    // JUCE hands this type to the next processor constructed, so it is set just before and put
    // back to undefined just after.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto newProcessor = std::make_unique<VortaneAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    processor = std::move (newProcessor);
    processor->disableNonMainBuses();
    // Provisional values, so that the processor has a valid rate and block size before a device is
    // known; the player passes on the device's own values later.
    processor->setRateAndBufferSizeDetails (44100.0, 512);

    const auto [numIns, numOuts] = getChannelCounts();
    processorHasPotentialFeedbackLoop = numIns > 0 && numOuts > 0;
}

std::pair<int, int> ZelStandalonePluginHolder::getChannelCounts() const
{
    // Only the first configuration counts, and it overrides the processor's buses: with { 1, 2 }
    // the result is one input and two outputs.
    if (! channelConfiguration.isEmpty())
        return { channelConfiguration.getReference (0).numIns, channelConfiguration.getReference (0).numOuts };

    return { processor->getMainBusNumInputChannels(), processor->getMainBusNumOutputChannels() };
}

void ZelStandalonePluginHolder::init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    // The callbacks are registered and the device is opened while the player still has no
    // processor, so it outputs silence. The saved state is restored in that gap, and startPlaying
    // comes last, so the first processed block already uses it.
    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player);

    reloadAudioDeviceState (enableAudioInput, preferredDefaultDeviceName, options.get());

    if (settings != nullptr)
    {
        juce::MemoryBlock data;

        // A missing, undecodable or empty value leaves the processor at its defaults.
        if (data.fromBase64Encoding (settings->getValue ("filterState")) && data.getSize() > 0)
            processor->setStateInformation (data.getData(), (int) data.getSize());
    }

    startPlaying();
}

void ZelStandalonePluginHolder::startPlaying()
{
    // The player keeps a plain pointer and does not own the processor, hence stopPlaying before
    // the processor is destroyed.
    player.setProcessor (processor.get());
}

void ZelStandalonePluginHolder::stopPlaying()
{
    player.setProcessor (nullptr);
}

void ZelStandalonePluginHolder::reloadAudioDeviceState (bool enableAudioInput,
                                                        const juce::String& preferredDefaultDeviceName,
                                                        const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    std::unique_ptr<juce::XmlElement> savedState;

    if (settings != nullptr)
    {
        savedState = settings->getXmlValue ("audioSetup");
        // Without a stored value the input starts muted. Without any settings the current mute
        // stays as it is.
        shouldMuteInput = settings->getBoolValue ("shouldMuteInput", true);
    }

    auto [numIns, numOuts] = getChannelCounts();

    // A MIDI effect has no audio channels of its own; one output is requested so that the device
    // is still opened with a channel.
    if (numIns == 0 && numOuts == 0 && processor->isMidiEffect())
        numOuts = 1;

    const auto inputsToOpen = enableAudioInput ? numIns : 0;
    // XML with another tag is treated like no saved state, and the device manager then falls back
    // on the preferred setup or its defaults.
    const auto* state = (savedState != nullptr && savedState->hasTagName ("DEVICESETUP")) ? savedState.get() : nullptr;

    // Device errors are not reported here: the preferred audio setup is applied right after.
    deviceManager.initialise (inputsToOpen, numOuts, state, true, preferredDefaultDeviceName, preferredSetupOptions);
}

void ZelStandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    // This is null when no device setup has been chosen explicitly; an empty value is then stored,
    // which reads back as no saved state.
    const auto state = deviceManager.createStateXml();
    settings->setValue ("audioSetup", state.get());
    settings->setValue ("shouldMuteInput", (bool) shouldMuteInput.getValue());
}

void ZelStandalonePluginHolder::savePluginState()
{
    if (recording.load (std::memory_order_acquire))
        finishRecording (true, {}, false);

    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    settings->setValue ("filterState", data.toBase64Encoding());
}

void ZelStandalonePluginHolder::valueChanged (juce::Value& value)
{
    // A listener receives a Value object that need not be the member itself, so the underlying
    // source is compared. The audio thread reads the atomic copy because a juce::Value is not
    // meant for it.
    if (value.refersToSameSourceAs (shouldMuteInput))
        muteInput.store ((bool) shouldMuteInput.getValue(), std::memory_order_relaxed);
}

//==============================================================================
void ZelStandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                                  int numInputChannels,
                                                                  float* const* outputChannelData,
                                                                  int numOutputChannels,
                                                                  int numSamples,
                                                                  const juce::AudioIODeviceCallbackContext& context)
{
    juce::ScopedNoDenormals noDenormals;

    // Decided once per block, so that the DI and the Amp file always receive the same blocks: a
    // block goes to both files or, when either queue is full, to neither.
    RecordingWriter* diForBlock = nullptr;
    RecordingWriter* ampForBlock = nullptr;

    // The acquire pairs with the exchange at the end of startRecording: a callback that sees true
    // also sees both writers.
    if (recording.load (std::memory_order_acquire))
    {
        diForBlock = diWriterForAudio.load (std::memory_order_acquire);
        ampForBlock = ampWriterForAudio.load (std::memory_order_acquire);

        if (diForBlock == nullptr || ampForBlock == nullptr
            || ! diForBlock->hasRoomFor (numSamples) || ! ampForBlock->hasRoomFor (numSamples))
        {
            diForBlock = ampForBlock = nullptr;
            droppedRecordingBlocks.fetch_add (1, std::memory_order_relaxed);
        }
    }

    // Taken before the mute and before the player runs, so the DI file holds the device's input
    // even if the user mutes during a recording.
    writeRecordingBlock (inputChannelData, numInputChannels, numSamples, diForBlock);

    const float* const* inputs = inputChannelData;
    auto numInputs = numInputChannels;
    const auto muted = muteInput.load (std::memory_order_relaxed);

    if (muted)
    {
        emptyBuffer.clear();
        inputs = emptyBuffer.getArrayOfReadPointers();
        // Limited to the channels the silent buffer has, so that the player is never given a
        // pointer past its array.
        numInputs = juce::jmin (numInputChannels, emptyBuffer.getNumChannels());
    }

    if (maxPieceSamples <= 0 || numSamples <= maxPieceSamples)
    {
        player.audioDeviceIOCallbackWithContext (inputs, numInputs, outputChannelData, numOutputChannels, numSamples, context);
    }
    else if ((size_t) numInputs > inputPieces.size() || (size_t) numOutputChannels > outputPieces.size())
    {
        // The pointer tables are too small for this many channels and growing them would allocate
        // on the audio thread, so the block becomes silence. The Amp file then records that
        // silence and stays aligned.
        for (int ch = 0; ch < numOutputChannels; ++ch)
            if (outputChannelData[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputChannelData[ch], numSamples);
    }
    else
    {
        // A block longer than the device announced (a JACK buffer change, a variable-block driver):
        // processed in pieces of the prepared size, so neither the silence nor the player's buffers
        // are overrun.
        for (int start = 0; start < numSamples; start += maxPieceSamples)
        {
            // With a prepared size of 512, a block of 1200 samples is processed as 512 from 0, 512
            // from 512 and 176 from 1024.
            const auto length = juce::jmin (maxPieceSamples, numSamples - start);

            // Muted pointers are not advanced: the silent buffer is only one piece long, so each
            // piece reads it from the start. Null channels stay null, as an offset would make them
            // look valid.
            for (int ch = 0; ch < numInputs; ++ch)
                inputPieces[(size_t) ch] = (inputs[ch] == nullptr || muted) ? inputs[ch] : inputs[ch] + start;

            for (int ch = 0; ch < numOutputChannels; ++ch)
                outputPieces[(size_t) ch] = outputChannelData[ch] == nullptr ? nullptr : outputChannelData[ch] + start;

            player.audioDeviceIOCallbackWithContext (inputPieces.data(), numInputs, outputPieces.data(),
                                                     numOutputChannels, length, context);
        }
    }

    // The whole block is pushed once, after all pieces are processed, so it matches the room
    // checked above and the DI block in length.
    writeRecordingBlock (outputChannelData, numOutputChannels, numSamples, ampForBlock);
}

void ZelStandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // At least 1, because maxPieceSamples is the step of the loop in the callback and zero there
    // means that no device is prepared.
    const auto blockSize = juce::jmax (1, device->getCurrentBufferSizeSamples());
    const auto numActiveIns = device->getActiveInputChannels().countNumberOfSetBits();
    const auto numActiveOuts = device->getActiveOutputChannels().countNumberOfSetBits();

    emptyBuffer.setSize (numActiveIns, blockSize);
    emptyBuffer.clear();
    maxPieceSamples = blockSize;
    // Allocated here so that the callback never has to. The larger of the active and the named
    // channel counts leaves room for a driver that passes every channel, not just the active ones.
    inputPieces.assign ((size_t) juce::jmax (numActiveIns, device->getInputChannelNames().size()), nullptr);
    outputPieces.assign ((size_t) juce::jmax (numActiveOuts, device->getOutputChannelNames().size()), nullptr);

    player.audioDeviceAboutToStart (device);
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void ZelStandalonePluginHolder::audioDeviceStopped()
{
    player.setMidiOutput (nullptr);
    player.audioDeviceStopped();
    emptyBuffer.setSize (0, 0);
    maxPieceSamples = 0;

    // A deliberate stop clears the flag before the device goes, so a recording still running here
    // has lost its device. finishRecording takes the callback lock again, which works on the same
    // thread because a JUCE CriticalSection is re-entrant.
    if (recording.load (std::memory_order_acquire))
        stopRecording (true, deviceLostText);
}

//==============================================================================
juce::File ZelStandalonePluginHolder::getRecordingFile (const juce::File& folder, int number, bool diFile)
{
    return folder.getChildFile ("VORTANE Rec " + juce::String (number) + (diFile ? " DI.wav" : " Amp.wav"));
}

int ZelStandalonePluginHolder::findNextRecordingNumber (const juce::File& folder)
{
    // One existing file of a pair is enough to skip its number: with the DI file of 1 and the Amp
    // file of 2 present, the result is 3. This keeps the pair under one number and overwrites
    // neither file.
    for (int number = 1; number < std::numeric_limits<int>::max(); ++number)
        if (! getRecordingFile (folder, number, true).existsAsFile() && ! getRecordingFile (folder, number, false).existsAsFile())
            return number;

    return -1;
}

juce::String ZelStandalonePluginHolder::startRecording (const juce::File& folder)
{
    if (recording.load (std::memory_order_acquire))
        return {};

    if ((bool) shouldMuteInput.getValue())
        return "Input is muted. Switch to LIVE before recording.";

    if (folder.getFullPathName().isEmpty())
        return "Choose a recordings folder first.";

    if (! folder.exists() && folder.createDirectory().failed())
        return "Couldn't create the recordings folder.";

    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return "No active audio device is available.";

    // At least one channel and a rate of at least 1, so the WAV writer is not asked for an empty
    // format.
    const auto diChannels = juce::jmax (1, device->getActiveInputChannels().countNumberOfSetBits());
    const auto ampChannels = juce::jmax (1, device->getActiveOutputChannels().countNumberOfSetBits());
    const auto sampleRate = juce::jmax (1.0, device->getCurrentSampleRate());

    if (device->getInputChannelNames().isEmpty())
        return "No usable input channel is active.";

    // Cleared before the parameter is read, so that an earlier recording cannot decide what this
    // one restores.
    restoreSafeModeAfterRecording = false;

    if (auto* vortane = dynamic_cast<VortaneAudioProcessor*> (processor.get()))
    {
        if (auto* safeMode = vortane->getValueTreeState().getRawParameterValue ("safeMode"))
        {
            // Remembers only a change made here. A value of 0.0 gives true, so safeMode is
            // switched on now and off at the end; 1.0 gives false and the user's setting stays
            // untouched.
            restoreSafeModeAfterRecording = ! (safeMode->load() > 0.5f);

            if (restoreSafeModeAfterRecording)
                setSafeMode (true);
        }
    }

    recordingNumber = findNextRecordingNumber (folder);

    if (recordingNumber <= 0)
    {
        // safeMode may already have been forced on, so even this early failure goes through
        // finishRecording to put it back.
        finishRecording (true, {}, false);
        return "Couldn't allocate a new recording number.";
    }

    diFile = getRecordingFile (folder, recordingNumber, true);
    ampFile = getRecordingFile (folder, recordingNumber, false);

    auto error = createRecordingWriter (diWriter, diWriterForAudio, diFile, sampleRate, diChannels);

    if (error.isEmpty())
        error = createRecordingWriter (ampWriter, ampWriterForAudio, ampFile, sampleRate, ampChannels);

    if (error.isNotEmpty())
    {
        // Closes a DI writer that was opened before the Amp writer failed, so that its file can be
        // deleted. It also resets the number and restores safeMode.
        finishRecording (true, {}, false);

        // The number was free, so whatever carries its names now was made by this failed start.
        diFile.deleteFile();
        ampFile.deleteFile();
        return error;
    }

    // Reset before the flag is raised, so that a block dropped right at the start is still
    // counted.
    droppedRecordingBlocks.store (0, std::memory_order_relaxed);
    recording.exchange (true, std::memory_order_acq_rel); // last: the writers are in place
    postRecordingState (true);
    return {};
}

juce::String ZelStandalonePluginHolder::createRecordingWriter (std::unique_ptr<RecordingWriter>& ownedWriter,
                                                               std::atomic<RecordingWriter*>& writerForAudio,
                                                               const juce::File& file,
                                                               double sampleRate,
                                                               int numChannels)
{
    // The audio thread's pointer is withdrawn before the writer behind it is destroyed.
    writerForAudio.exchange (nullptr, std::memory_order_acq_rel);
    ownedWriter.reset();

    auto stream = std::make_unique<juce::FileOutputStream> (file, recordingFileBufferBytes);

    if (stream->failedToOpen())
        return "Couldn't open the recording file:\n" + file.getFullPathName();

    juce::WavAudioFormat wav;
    // Writes 24-bit samples. The stream is only lent at this point: if no writer is created, the
    // unique_ptr still owns it and closes the file on return.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 24, {}, 0));

    if (writer == nullptr)
        return "Couldn't create the WAV writer.";

    stream.release(); // the writer owns it now

    ownedWriter = std::make_unique<RecordingWriter> (std::move (writer), recorderThread, recorderQueueSamples);
    // Published only once the writer is fully built.
    writerForAudio.exchange (ownedWriter.get(), std::memory_order_acq_rel);
    return {};
}

void ZelStandalonePluginHolder::writeRecordingBlock (const float* const* channels, int numChannels, int numSamples,
                                                     RecordingWriter* writer) noexcept
{
    // A null writer means that nothing is being recorded or that this block is being dropped from
    // both files.
    if (writer != nullptr && numSamples > 0)
        writer->push (channels, numChannels, numSamples);
}

void ZelStandalonePluginHolder::stopRecording (bool restoreLimiter, const juce::String& errorText)
{
    finishRecording (restoreLimiter, errorText, true);
}

void ZelStandalonePluginHolder::finishRecording (bool restoreLimiter, const juce::String& errorText, bool announce)
{
    bool wasRecording = false;
    int number = 0;
    std::unique_ptr<RecordingWriter> finishedDi, finishedAmp;

    {
        // No callback runs while this lock is held, so none is between reading a writer pointer and
        // finishing its push when the pointers are withdrawn.
        const juce::ScopedLock lock (deviceManager.getAudioCallbackLock());
        // The exchange lets just one caller see true, so two stops, say from the user and from a
        // lost device, lead to one announcement. Later calls find null writers and number 0 and
        // pass through harmlessly.
        wasRecording = recording.exchange (false, std::memory_order_acq_rel);
        number = std::exchange (recordingNumber, 0);
        diWriterForAudio.store (nullptr, std::memory_order_release);
        ampWriterForAudio.store (nullptr, std::memory_order_release);
        finishedDi = std::move (diWriter);
        finishedAmp = std::move (ampWriter);
    }

    // Done after the lock is released, because completing the files can take time that the audio
    // callback should not wait for.
    finishedDi.reset(); // each writes out what it still holds and closes its file
    finishedAmp.reset();

    if (restoreLimiter)
        restoreSafeMode();

    postRecordingState (false);

    if (! wasRecording || ! announce)
        return;

    if (errorText.isEmpty())
    {
        // The callback and number are copied into the message, so it can be delivered even after
        // the holder has gone. This also moves the call to the message thread when the device's
        // thread ended the recording.
        if (number > 0 && onRecordingFinished != nullptr)
            juce::MessageManager::callAsync ([callback = onRecordingFinished, number] { callback (number); });
    }
    else if (onRecordingError != nullptr)
    {
        juce::MessageManager::callAsync ([callback = onRecordingError, errorText] { callback (errorText); });
    }
}

int ZelStandalonePluginHolder::getNumDroppedRecordingBlocks() const
{
    return droppedRecordingBlocks.load (std::memory_order_relaxed);
}

void ZelStandalonePluginHolder::setSafeMode (bool on)
{
    auto* vortane = dynamic_cast<VortaneAudioProcessor*> (processor.get());

    if (vortane == nullptr)
        return;

    if (auto* safeMode = vortane->getValueTreeState().getParameter ("safeMode"))
    {
        // The gesture marks this as one complete change for parameter listeners, as a user's click
        // would be.
        safeMode->beginChangeGesture();
        safeMode->setValueNotifyingHost (on ? 1.0f : 0.0f);
        safeMode->endChangeGesture();
    }
}

void ZelStandalonePluginHolder::restoreSafeMode()
{
    if (restoreSafeModeAfterRecording)
        setSafeMode (false);

    // Cleared so that finishing again cannot switch off a safeMode the user has turned on since.
    restoreSafeModeAfterRecording = false;
}

void ZelStandalonePluginHolder::postRecordingState (bool on)
{
    // isRecording is changed on the message thread, whichever thread calls this. The holder is
    // destroyed on that thread too, so it cannot disappear between the check and the assignment.
    juce::MessageManager::callAsync ([holder = juce::WeakReference<ZelStandalonePluginHolder> (this), on]
                                     {
                                         if (auto* h = holder.get())
                                             h->isRecording = on;
                                     });
}
} // namespace juce::vortane_standalone
