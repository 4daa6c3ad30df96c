// The processor's tuner control. Every change to the tuner engine and its ring happens under
// tunerLock; the audio thread never takes it and only pushes while tunerRunning is set.

#include "PluginProcessor.h"

void VortaneAudioProcessor::startTuner()
{
    const juce::ScopedLock lock (tunerLock);
    // Recorded before the early return, so the wish is kept even when there is no engine to start.
    tunerWanted = true;

    if (tunerEngine == nullptr || tunerRunning.load())
        return;

    if (tunerFifo != nullptr)
        tunerFifo->resetCounters();

    // The ring's counters and the engine's state are reset before tunerRunning is stored at the
    // end, because from that store on the audio thread may push.
    tunerEngine->resetState();

    if (! tunerEngine->isThreadRunning())
        tunerEngine->startThread();

    tunerRunning.store (true);
}

void VortaneAudioProcessor::stopTuner()
{
    const juce::ScopedLock lock (tunerLock);
    tunerWanted = false;
    // Lowered before the engine stops, so the audio thread is told to cease pushing first.
    tunerRunning.store (false);

    if (tunerEngine != nullptr)
        tunerEngine->stop();
}

void VortaneAudioProcessor::setTunerFastMode (bool fast)
{
    const juce::ScopedLock lock (tunerLock);
    const bool previous = tunerFastMode.exchange (fast);

    if (tunerEngine == nullptr || previous == fast)
        return;

    // The exchange both halts pushing and remembers whether the tuner ran: an idle one is
    // reconfigured here but not started.
    const bool wasRunning = tunerRunning.exchange (false);
    tunerEngine->stop();

    if (tunerFifo != nullptr)
        tunerFifo->drain();

    tunerEngine->prepare (getSampleRate());
    tunerEngine->setFastMode (fast);
    tunerEngine->resetState();

    tunerEstimate.clear();

    if (wasRunning)
    {
        if (! tunerEngine->isThreadRunning())
            tunerEngine->startThread();

        tunerRunning.store (true);
    }
}

void VortaneAudioProcessor::setTunerReferenceHz (float hz)
{
    const juce::ScopedLock lock (tunerLock);
    // An hz beyond either limit becomes that limit, and the engine gets this same value.
    const auto clamped = juce::jlimit (tunerReferenceMinHz, tunerReferenceMaxHz, hz);
    tunerReferenceHz.store (clamped);

    if (tunerEngine != nullptr)
        tunerEngine->setReferenceHz (clamped);
}

bool VortaneAudioProcessor::isTunerWanted()
{
    const juce::ScopedLock lock (tunerLock);
    return tunerWanted;
}
