// The audio callbacks: preparation, release, and the signal chain run chunk by chunk.

#include "PluginProcessor.h"

namespace
{
constexpr float outputGainRampSeconds = 0.023f;
constexpr float tunerMuteSeconds = 0.03f;
constexpr double tunerFifoSeconds = 0.45;
// Length of the pointer array that processBlock keeps on the stack. A block with more channels
// that also needs splitting is silenced.
constexpr int maxChunkedChannels = 64;
constexpr double meterReleaseSeconds = 0.10000000149011612; // 0.1f widened to double
constexpr double idleMeterDecayPerTick = -0.13333333333333333;

float meterPosition (float heldPeak, float offsetDb) noexcept
{
    // The lower bound keeps silence away from the logarithm of zero. A peak of 0.5 at offset 0 is
    // about -6 dB, which gives (60 - 6) / 60, or 0.9; -60 dB and below give 0.
    const auto db = 20.0f * std::log10 (juce::jmax (1.0e-7f, heldPeak)) + offsetDb;
    return (juce::jlimit (-60.0f, 0.0f, db) + 60.0f) / 60.0f;
}

float gainFromDb (float db) noexcept
{
    // Decibels to a factor: -6 dB gives about 0.5. At -100 dB and below the result is exactly 0,
    // not merely small.
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

/** The output gain stage. A settled gain multiplies by its target, as the gain does sample by
    sample, and a settled unity gain is left out: x * 1 is x. */
void applyOutputGain (juce::dsp::Gain<float>& gain, juce::dsp::AudioBlock<float> block) noexcept
{
    if (gain.isSmoothing())
        gain.process (juce::dsp::ProcessContextReplacing<float> (block));
    else if (gain.getGainLinear() != 1.0f)
        block.multiplyBy (gain.getGainLinear());
}
} // namespace

//==============================================================================
void VortaneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    preparedSampleRate = sampleRate;
    // Kept at 1 or more because the work buffers are sized by it and processBlock advances by it.
    preparedBlockSize = juce::jmax (1, samplesPerBlock);
    processedSampleCount.store (0);
    lastSeenSampleCount = 0;
    idleMeterTicks = 0;

    monoSpec = { sampleRate, (juce::uint32) preparedBlockSize, 1 };

    for (auto* engine : { &ampEngineA, &ampEngineB })
    {
        engine->setUserIRBank (&userIRBank);
        engine->prepare (monoSpec);
    }

    stereoSpec = { sampleRate, (juce::uint32) preparedBlockSize, 2 };
    sfxRack.prepare (stereoSpec);

    for (auto* gain : { &outputGainStereo, &outputGainMono })
    {
        gain->prepare (stereoSpec);
        gain->reset();
        gain->setRampDurationSeconds ((double) outputGainRampSeconds);
    }

    postCabEq.prepare (sampleRate, preparedBlockSize, readEqControls(), isEqBypassed());
    // Raised so that the first call of postCabEq.process, which receives this flag in both routes,
    // finds it set.
    eqDirty.exchange (true);

    limiter.prepare (sampleRate, getTotalNumOutputChannels(), preparedBlockSize, false);

    // The mono and rack paths work in these buffers. Their length is the prepared block size,
    // which is why processBlock cuts longer host blocks into chunks.
    monoWork.setSize (1, preparedBlockSize, false, true, false);
    stereoScratch.setSize (2, preparedBlockSize, false, true, false);
    monoScratch.setSize (1, preparedBlockSize, false, true, false);
    monoWork.clear();
    stereoScratch.clear();
    monoScratch.clear();

    refreshParameters (true);

    // Prepared a second time because safeMode is known only after the parameter refresh above.
    limiter.prepare (sampleRate, getTotalNumOutputChannels(), preparedBlockSize, blockParameters.safeMode);

    // The seconds constant is a float, and 0.03f widened to double lies just below 0.03. At 48 kHz
    // the floor therefore gives 1439 steps, not 1440.
    tunerMuteFade.reset ((int) std::floor (sampleRate * (double) tunerMuteSeconds));
    // Set as current and target value together, so a tuner that is already wanted and muted starts
    // silent without a fade.
    tunerMuteFade.setCurrentAndTargetValue (tunerWanted && tunerMuted.load() ? 0.0f : 1.0f);
    tunerMuteFadeReady = true;

    ampEngineA.updateParameters (blockParameters, sampleRate);
    ampEngineB.updateParameters (blockParameters, sampleRate);
    updateRackAndUnmud();
    updateOutputGain();

    // Both gains start at the output gain: a route that first runs later must not fade in from silence.
    outputGainStereo.reset();
    outputGainMono.reset();

    requestCabinets (blockParameters.cab1Index, blockParameters.cab2Index);
    ampEngineA.loadInitialIRs (blockParameters.cab1Index, blockParameters.cab2Index);
    ampEngineB.loadInitialIRs (blockParameters.cab1Index, blockParameters.cab2Index);
    poller.pending.store (true);

    {
        // The flag goes down before the engine is taken apart, because processChunk tests it
        // before it feeds the tuner.
        const juce::ScopedLock lock (tunerLock);
        tunerRunning.store (false);

        if (tunerEngine != nullptr)
            tunerEngine->stop();

        // The engine was built on a reference to the FIFO, so it has to be destroyed before the
        // FIFO.
        tunerEngine.reset();
        tunerFifo.reset();

        // Room for 0.45 seconds of samples: 21600 at 48 kHz.
        tunerFifoCapacity = juce::roundToInt (sampleRate * tunerFifoSeconds);
        tunerFifo = std::make_unique<TunerFifo> (tunerFifoCapacity);
        tunerEngine = std::make_unique<TunerEngine> (*tunerFifo, tunerEstimate);
        tunerEngine->prepare (sampleRate);
        tunerEngine->setReferenceHz (juce::jlimit (tunerReferenceMinHz, tunerReferenceMaxHz, tunerReferenceHz.load()));
        tunerEngine->setFastMode (tunerFastMode.load());

        if (tunerWanted)
        {
            if (! tunerEngine->isThreadRunning())
                tunerEngine->startThread();

            // Raised last, when FIFO, engine and thread are in place, since it opens the feed in
            // processChunk.
            tunerRunning.store (true);
        }
    }

    for (auto* unmud : { &unmudA, &unmudB })
        unmud->prepare (sampleRate);

    applyUnmudSettings();
    unmudActivity.store (0.0f);
    unmudActivityLevel.store (0.0f);

    // The next host blocks, as many as this number, run a full refresh even if no parameter is
    // flagged; processChunk takes one off per host block.
    forcedRefreshCount.store (forcedRefreshBlocks);
}

void VortaneAudioProcessor::releaseResources()
{
    cancelPendingUpdate();
    changePending.store (false);
    stateLoadInProgress.store (false);

    {
        const juce::ScopedLock lock (tunerLock);
        tunerRunning.store (false);

        if (tunerEngine != nullptr)
            tunerEngine->stop();

        tunerEngine.reset();
        tunerFifo.reset();
    }

    ampEngineA.reset();
    ampEngineB.reset();
    sfxRack.reset();
    limiter.reset();
    // A rate of zero marks the processor as unprepared: processChunk then clears its buffer and
    // returns until prepareToPlay sets a rate again.
    preparedSampleRate = 0.0;
    postCabEq.reset();
    unmudA.reset();
    unmudB.reset();

    lastHostBpm = 120.0f;
    processedSampleCount.store (0);
    lastSeenSampleCount = 0;
    idleMeterTicks = 0;
    forcedRefreshCount.store (0);
}

//==============================================================================
void VortaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    const auto p = preparedBlockSize;

    // A block that fits goes through in one piece. With 512 prepared, a host block of 1200 samples
    // is run as chunks of 512, 512 and 176.
    if (p <= 0 || n <= p)
    {
        processChunk (buffer, n);
        return;
    }

    const auto numChannels = buffer.getNumChannels();

    if (numChannels == 0)
        return;

    if (numChannels > maxChunkedChannels)
    {
        buffer.clear();
        return;
    }

    float* channelPointers[maxChunkedChannels];

    for (int start = 0; start < n; start += p)
    {
        const auto length = juce::jmin (p, n - start);

        // The pointers lead into the host's own buffer, so each chunk is processed in place and
        // nothing has to be copied back.
        for (int ch = 0; ch < numChannels; ++ch)
            channelPointers[ch] = buffer.getWritePointer (ch, start);

        juce::AudioBuffer<float> chunk (channelPointers, numChannels, length);
        // The first chunk carries the host block's length and the others 0, which is how
        // processChunk does its once-per-block work a single time.
        processChunk (chunk, start == 0 ? n : 0);
    }
}

void VortaneAudioProcessor::processChunk (juce::AudioBuffer<float>& chunk, int hostBlockSamples) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = chunk.getNumSamples();
    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();
    // An empty host block also gives false here, so the change flags stay set for the next block
    // that has samples.
    const bool first = hostBlockSamples > 0;

    if (preparedSampleRate <= 0.0)
    {
        chunk.clear();
        return;
    }

    // Tuner feed: the raw first input at the level of the input gain.
    if (tunerEngine != nullptr && tunerRunning.load() && n > 0)
    {
        const auto g = gainFromDb (readLive (cached.inputGain, 0.0f));

        // Within a millionth of unity the input goes to the tuner directly. Otherwise the gain is
        // applied to a copy, because the chunk itself must stay raw for the amp; monoWork is free
        // at this point, as the mono route refills it later.
        if (std::abs (g - 1.0f) > 0.000001f)
        {
            monoWork.copyFrom (0, 0, chunk, 0, 0, n);
            monoWork.applyGain (0, 0, n, g);
            pushTunerSamples (monoWork.getReadPointer (0), n);
        }
        else
        {
            pushTunerSamples (chunk.getReadPointer (0), n);
        }
    }

    // Outputs beyond the inputs carry no input signal, and what a host leaves in them is
    // undefined, so they are cleared before metering and processing.
    for (int ch = numInputs; ch < juce::jmin (numOutputs, chunk.getNumChannels()); ++ch)
        chunk.clear (ch, 0, n);

    applyUnmudSettings();

    bool full = false, rackChanged = false, forced = false;

    if (first)
    {
        // Each flag is exchanged into its own variable. Joined directly by ||, the first true one
        // would stop the evaluation and the rest would stay set.
        const bool general = generalDirty.exchange (false);
        const bool toneStack = toneStackDirty.exchange (false);
        const bool powerAmp = powerAmpDirty.exchange (false);
        const bool cab = cabDirty.exchange (false);
        rackChanged = rackDirty.exchange (false);

        auto count = forcedRefreshCount.load();

        // Takes one off the count without going below zero. If another thread changes it in
        // between, the exchange fails, reloads count and tries again, so that change is not
        // overwritten.
        while (count > 0 && ! forcedRefreshCount.compare_exchange_weak (count, count - 1))
        {
        }

        // After a successful exchange count still holds the value before the subtraction, so a
        // count of 1 forces this one last refresh.
        forced = count > 0;
        full = general || toneStack || powerAmp || cab || forced;

        // Remembered before the refresh overwrites them, so that a cabinet change is noticed even
        // when the cabinet flag was not the one raised.
        const auto previousCab1 = blockParameters.cab1Index;
        const auto previousCab2 = blockParameters.cab2Index;

        if (full)
        {
            refreshParameters (false);
            ampEngineA.updateParameters (blockParameters, preparedSampleRate);
            ampEngineB.updateParameters (blockParameters, preparedSampleRate);
            updateOutputGain();
        }
        else if (rackChanged)
        {
            refreshRackParameters();
        }

        if (cab || blockParameters.cab1Index != previousCab1 || blockParameters.cab2Index != previousCab2)
        {
            requestCabinets (blockParameters.cab1Index, blockParameters.cab2Index);
            poller.pending.store (true);
        }
    }

    // Both delays are read for every chunk, not once per host block, and held within 0 to 2.
    blockParameters.cab1Delay = juce::jlimit (0.0f, 2.0f, readLive (cached.cab1Delay, blockParameters.cab1Delay));
    blockParameters.cab2Delay = juce::jlimit (0.0f, 2.0f, readLive (cached.cab2Delay, blockParameters.cab2Delay));

    if (first)
    {
        if (blockParameters.delayRackSync && blockParameters.delayRackOn)
        {
            followHostTempo();

            // Passes the tempo to the rack in blocks where no parameter refresh was due.
            if (! full && ! rackChanged)
                sfxRack.updateParameters (blockParameters, stereoSpec);
        }

        if (rackChanged || forced)
            updateRackAndUnmud();
    }

    // Measured before the amp runs. The input gain is added as an offset in decibels, because the
    // samples here have not been scaled by it.
    meterChunk (inputMeterPeak, inputMeterLevel, chunk, n, readLive (cached.inputGain, 0.0f));

    const bool rackActive = sfxRack.isActive (blockParameters);

    // An active rack follows its parameters every host block, even when nothing was flagged.
    if (first && rackActive && ! full && ! rackChanged)
    {
        refreshRackParameters();
        sfxRack.updateParameters (blockParameters, stereoSpec);
    }

    const bool stereoSum = readLive (cached.monoStereoMode, 0.0f) > 0.5f;
    // Each side gets its own amp only with two inputs, two outputs and the sum mode off; other
    // layouts take the mono route.
    const bool dualMono = numInputs >= 2 && numOutputs >= 2 && ! stereoSum;

    postCabEq.setBypassed (isEqBypassed());

    if (dualMono)
        runDualMonoRoute (chunk, n, rackActive);
    else
        runMonoRoute (chunk, n, numOutputs, rackActive);

    // An idle rack is not called, but its control frames still move on with the samples.
    if (! rackActive)
        sfxRack.skip (n);

    sanitiseBuffer (chunk, numOutputs, n);
    limiter.process (chunk, numOutputs, n, blockParameters.safeMode);

    // Limited or passed through, the block is already sanitised; only a crossfade's sums are not.
    if (limiter.lastBlockCrossfaded())
        sanitiseBuffer (chunk, numOutputs, n);

    updateUnmudActivity (n, dualMono);

    // Comes after the limiter and before the output meter, so a muted tuner reads as silence on
    // that meter.
    applyTunerMute (chunk, n);
    sanitiseBuffer (chunk, numOutputs, n);

    meterChunk (outputMeterPeak, outputMeterLevel, chunk, n, 0.0f);
    // tickIdleMeters compares this count between ticks to tell whether audio is still running.
    processedSampleCount.fetch_add (juce::jmax (n, 0));

    if (ampEngineA.hasPendingIRWork() || ampEngineB.hasPendingIRWork())
        poller.pending.store (true);
}

void VortaneAudioProcessor::followHostTempo() noexcept
{
    // A host may offer no play head, position or tempo. The last usable tempo is then kept, as it
    // is when the value is not finite or not above 1.
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto bpm = position->getBpm())
                if (std::isfinite (*bpm) && *bpm > 1.0)
                    lastHostBpm = (float) *bpm;

    // The rack glides to a new tempo on its own control frames, so that the synced delay time
    // moves the same way whatever the host's block size.
    blockParameters.hostBpm = lastHostBpm > 1.0f ? lastHostBpm : 120.0f;
}

//==============================================================================
void VortaneAudioProcessor::runDualMonoRoute (juce::AudioBuffer<float>& chunk, int n, bool rackActive) noexcept
{
    // Left runs through engine A and right through engine B, so the two sides do not share amp
    // state.
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* data = chunk.getWritePointer (ch);
        juce::dsp::AudioBlock<float> channel (&data, 1, (size_t) n);
        (ch == 0 ? ampEngineA : ampEngineB).process (juce::dsp::ProcessContextReplacing<float> (channel), blockParameters);
    }

    postCabEq.process (chunk, n, 2, readEqControls(), eqDirty);

    // Continues after the switch goes off while either processor reports itself active. Both sides
    // then run, so they stay in step.
    if (readSwitch (cached.unmudOn) || unmudA.isActive() || unmudB.isActive())
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = chunk.getWritePointer (ch);
            juce::dsp::AudioBlock<float> channel (&data, 1, (size_t) n);
            (ch == 0 ? unmudA : unmudB).process (juce::dsp::ProcessContextReplacing<float> (channel));
        }
    }

    juce::dsp::AudioBlock<float> block (chunk.getArrayOfWritePointers(), (size_t) chunk.getNumChannels(), (size_t) n);

    if (rackActive)
        sfxRack.process (juce::dsp::ProcessContextReplacing<float> (block), stereoSpec, blockParameters);

    applyOutputGain (outputGainStereo, block);
}

void VortaneAudioProcessor::runMonoRoute (juce::AudioBuffer<float>& chunk, int n, int numOutputs, bool rackActive) noexcept
{
    // Averaging needs two outputs as well as two inputs; with a single output the first input
    // channel is used alone.
    const bool stereoSum = getTotalNumInputChannels() >= 2 && numOutputs >= 2;

    monoWork.copyFrom (0, 0, chunk, 0, 0, n);

    if (stereoSum)
    {
        if (! chunk.hasBeenCleared())
            monoWork.addFrom (0, 0, chunk, 1, 0, n);

        // Halves the sum, so equal channels keep their level: 0.8 and 0.4 become 0.6.
        monoWork.applyGain (0, 0, n, 0.5f);
    }

    {
        auto* data = monoWork.getWritePointer (0);
        juce::dsp::AudioBlock<float> mono (&data, 1, (size_t) n);
        ampEngineA.process (juce::dsp::ProcessContextReplacing<float> (mono), blockParameters);
    }

    postCabEq.process (monoWork, n, 1, readEqControls(), eqDirty);

    if (readSwitch (cached.unmudOn) || unmudA.isActive())
        processUnmud (unmudA, monoWork, n);

    auto* monoData = monoWork.getWritePointer (0);
    juce::dsp::AudioBlock<float> monoBlock (&monoData, 1, (size_t) n);

    if (rackActive)
    {
        // The rack works on two channels, so the mono signal is copied to both and may leave the
        // rack as true stereo.
        stereoScratch.copyFrom (0, 0, monoWork, 0, 0, n);
        stereoScratch.copyFrom (1, 0, monoWork, 0, 0, n);
        juce::dsp::AudioBlock<float> rackBlock (stereoScratch.getArrayOfWritePointers(), 2, (size_t) n);
        sfxRack.process (juce::dsp::ProcessContextReplacing<float> (rackBlock), stereoSpec, blockParameters);
    }

    if (numOutputs >= 2)
    {
        if (rackActive)
        {
            // The rack's output uses the stereo gain, while the idle path and the single-output
            // fold below use the mono gain. Both are separate smoothers with their own ramps.
            juce::dsp::AudioBlock<float> block (stereoScratch.getArrayOfWritePointers(), 2, (size_t) n);
            applyOutputGain (outputGainStereo, block);
            chunk.copyFrom (0, 0, stereoScratch, 0, 0, n);
            chunk.copyFrom (1, 0, stereoScratch, 1, 0, n);
        }
        else
        {
            applyOutputGain (outputGainMono, monoBlock);
            chunk.copyFrom (0, 0, monoWork, 0, 0, n);
            chunk.copyFrom (1, 0, monoWork, 0, 0, n);
        }

        return;
    }

    if (rackActive)
    {
        // Folds the rack's stereo output to one channel at half level each, so 0.6 and 0.2 give
        // 0.4 and equal sides keep their level.
        monoScratch.copyFrom (0, 0, stereoScratch.getReadPointer (0), n, 0.5f);
        monoScratch.addFrom (0, 0, stereoScratch, 1, 0, n, 0.5f);
        auto* folded = monoScratch.getWritePointer (0);
        juce::dsp::AudioBlock<float> foldedBlock (&folded, 1, (size_t) n);
        applyOutputGain (outputGainMono, foldedBlock);
        chunk.copyFrom (0, 0, monoScratch, 0, 0, n);
    }
    else
    {
        applyOutputGain (outputGainMono, monoBlock);
        chunk.copyFrom (0, 0, monoWork, 0, 0, n);
    }
}

void VortaneAudioProcessor::processUnmud (UnmudProcessor& unmud, juce::AudioBuffer<float>& mono, int n) noexcept
{
    auto* data = mono.getWritePointer (0);
    juce::dsp::AudioBlock<float> block (&data, 1, (size_t) n);
    unmud.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void VortaneAudioProcessor::updateUnmudActivity (int n, bool dualMonoRan) noexcept
{
    auto m = unmudA.getMeterCutDb();

    if (! std::isfinite (m))
        m = 0.0f;

    // The meters report a cut as negative decibels, so the smaller number is the deeper cut: -3
    // and -5 give -5. The second processor counts only when the dual route ran.
    if (dualMonoRan && std::isfinite (unmudB.getMeterCutDb()))
        m = juce::jmin (m, unmudB.getMeterCutDb());

    const auto r = readSwitch (cached.unmudOn) && m < -0.001f ? -m : 0.0f;
    // Up to 0.5 dB of cut shows nothing; just above that the target jumps to 0.55 and then rises
    // in a line. At 6 dB it reaches 0.55 + 5.5 * 0.45 / 5.5 = 1.
    const auto target = r <= 0.5f ? 0.0f : 0.55f + (juce::jmin (r, 12.0f) - 0.5f) * 0.45f / 5.5f;

    const auto rate = getSampleRate();
    // An unknown sample rate gives a time of 0, both factors become 1 and the level stays where it
    // was.
    const auto dt = rate > 1.0 ? (double) n / rate : 0.0;
    // Rises with a time constant of 8 ms and falls with one of 90 ms. For 480 samples at 48 kHz,
    // 10 ms, the old level keeps about 0.29 of its weight when rising and 0.89 when falling.
    const auto rise = (float) std::exp (-dt / 0.008);
    const auto fall = (float) std::exp (-dt / 0.09);
    const auto level = unmudActivityLevel.load (std::memory_order_relaxed);
    const auto c = target > level ? rise : fall;
    const auto next = target * (1.0f - c) + c * level;

    // The smoothed level is kept unclamped, as cuts beyond 6 dB push it above 1; just the value
    // for display is limited to 0 to 1.
    unmudActivityLevel.store (next, std::memory_order_relaxed);
    unmudActivity.store (juce::jlimit (0.0f, 1.0f, next), std::memory_order_relaxed);
}

void VortaneAudioProcessor::applyTunerMute (juce::AudioBuffer<float>& chunk, int n) noexcept
{
    // Covers a chunk that arrives while the fade has not been set up; it then starts fully open.
    if (! tunerMuteFadeReady)
    {
        tunerMuteFade.reset ((int) std::floor (preparedSampleRate * (double) tunerMuteSeconds));
        tunerMuteFade.setCurrentAndTargetValue (1.0f);
        tunerMuteFadeReady = true;
    }

    // The mute needs a running tuner too, so stopping the tuner fades the sound back in even if
    // the mute setting stays on.
    tunerMuteFade.setTargetValue (tunerRunning.load() && tunerMuted.load() ? 0.0f : 1.0f);

    // Read after the target is set, since a new target is what starts a ramp.
    const bool ramping = tunerMuteFade.isSmoothing();
    const auto settled = tunerMuteFade.getTargetValue() > 0.5f ? 1.0f : 0.0f;

    // A settled open fade leaves the chunk untouched. A settled closed one goes on to the loop and
    // multiplies by 0.
    if (! ramping && settled == 1.0f)
        return;

    for (int i = 0; i < n; ++i)
    {
        // One step per sample, shared by the channels; taking a step per channel would shorten the
        // ramp and set the sides apart.
        auto m = ramping ? tunerMuteFade.getNextValue() : settled;

        if (m >= 0.9999f)
            m = 1.0f;

        for (int ch = 0; ch < chunk.getNumChannels(); ++ch)
            chunk.setSample (ch, i, chunk.getSample (ch, i) * m);
    }
}

void VortaneAudioProcessor::pushTunerSamples (const float* samples, int count) noexcept
{
    if (tunerFifo != nullptr)
        tunerFifo->push (samples, count);
}

//==============================================================================
float VortaneAudioProcessor::computeMeterLevel (float& heldPeak, float& position, const juce::AudioBuffer<float>& block,
                                                double sampleRate, int numSamples, float offsetDb) noexcept
{
    float peak = 0.0f;

    // The loudest channel counts, and the range is cut to the block's length so a larger sample
    // count cannot read past its end.
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        peak = juce::jmax (peak, block.getMagnitude (ch, 0, juce::jmin (numSamples, block.getNumSamples())));

    const auto seconds = sampleRate > 1.0 ? (double) numSamples / sampleRate : 0.0;
    const auto c = (float) std::exp (-seconds / meterReleaseSeconds);

    // A new peak is taken at once, a lower one is approached with the release time. With 10 ms of
    // silence after a held peak of 1, c is exp (-0.1) and the held value falls to about 0.905.
    heldPeak = peak >= heldPeak ? peak : (1.0f - c) * peak + c * heldPeak;
    position = meterPosition (heldPeak, offsetDb);
    return position;
}

void VortaneAudioProcessor::meterChunk (std::atomic<float>& heldPeak, std::atomic<float>& position,
                                        const juce::AudioBuffer<float>& chunk, int n, float offsetDb) noexcept
{
    // computeMeterLevel works on plain floats, so the atomic peak is copied out, updated and
    // stored back.
    auto peak = heldPeak.load (std::memory_order_relaxed);
    float level = 0.0f;
    computeMeterLevel (peak, level, chunk, getSampleRate(), n, offsetDb);
    heldPeak.store (peak, std::memory_order_relaxed);
    position.store (level, std::memory_order_relaxed);
}

void VortaneAudioProcessor::tickIdleMeters() noexcept
{
    const auto count = processedSampleCount.load();

    // Any change in the count means audio has run since the last tick. Decay starts at the second
    // unchanged tick in a row, so a single tick that falls between two blocks does not pull the
    // meters down.
    if (count != lastSeenSampleCount)
        idleMeterTicks = 0;
    else
        ++idleMeterTicks;

    lastSeenSampleCount = count;

    if (idleMeterTicks < 2)
        return;

    // About 0.875 per tick, so a held peak of 1 is near 0.77 after two decaying ticks.
    const auto decay = (float) std::exp (idleMeterDecayPerTick);
    const auto inPeak = inputMeterPeak.load (std::memory_order_relaxed) * decay;
    const auto outPeak = outputMeterPeak.load (std::memory_order_relaxed) * decay;
    const auto unmud = unmudActivityLevel.load (std::memory_order_relaxed) * decay;

    // Once both peaks are below 1e-5, which is -100 dB, everything is set to exactly 0 and the
    // decay ends there. The activity level is cleared along with them, whatever it still held.
    if (inPeak < 1.0e-5f && outPeak < 1.0e-5f)
    {
        for (auto* v : { &inputMeterPeak, &outputMeterPeak, &inputMeterLevel, &outputMeterLevel, &unmudActivity, &unmudActivityLevel })
            v->store (0.0f, std::memory_order_relaxed);

        return;
    }

    inputMeterPeak.store (inPeak, std::memory_order_relaxed);
    outputMeterPeak.store (outPeak, std::memory_order_relaxed);
    unmudActivityLevel.store (unmud, std::memory_order_relaxed);
    inputMeterLevel.store (meterPosition (inPeak, 0.0f), std::memory_order_relaxed);
    outputMeterLevel.store (meterPosition (outPeak, 0.0f), std::memory_order_relaxed);
    // Clamped as in updateUnmudActivity, while the stored level may still lie above 1 and has to
    // decay below it before the display moves.
    unmudActivity.store (juce::jlimit (0.0f, 1.0f, unmud), std::memory_order_relaxed);
}
