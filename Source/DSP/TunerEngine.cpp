#include "TunerEngine.h"

namespace
{
constexpr int idleWaitMs = 10;
constexpr int stopPollMs = 2;
} // namespace

TunerEngine::TunerEngine (TunerFifo& fifoToRead, SharedEstimate& estimateToWrite)
    : juce::Thread ("TunerEngine"), fifo (fifoToRead), sharedEstimate (estimateToWrite)
{
}

TunerEngine::~TunerEngine()
{
    stop();
}

void TunerEngine::prepare (double sampleRate)
{
    preparedSampleRate = sampleRate;
    resetState();
}

void TunerEngine::stop()
{
    if (! isThreadRunning())
        return;

    signalThreadShouldExit();
    notify();

    while (isThreadRunning())
        juce::Thread::sleep (stopPollMs);
}

void TunerEngine::resetState() noexcept
{
}

void TunerEngine::run()
{
    // Until the pitch analysis exists the thread keeps the ring drained, so the audio thread never
    // sees it full.
    while (! threadShouldExit())
    {
        fifo.discardReadable();
        wait (idleWaitMs);
    }
}
