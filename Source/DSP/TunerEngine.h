#pragma once

#include "TunerFifo.h"

#include <juce_core/juce_core.h>

#include <mutex>

/** The tuner's analysis thread. It reads samples from the processor's TunerFifo and publishes its
    results into the SharedEstimate.

    Thread contract: the processor constructs, prepares, configures, starts and stops the engine
    under its tuner lock, and deletes it only after stop() has returned. The engine thread is the
    ring's only consumer and writes the estimate under the estimate's mutex. */
class TunerEngine : public juce::Thread
{
public:
    struct Estimate
    {
        bool valid = false;
        float frequencyHz = 0.0f;
        int32_t midiNote = 0;
        float cents = 0.0f;
        float clarity = 0.0f;
        float level = 0.0f;
        double timeSeconds = 0.0;
    };

    struct SharedEstimate
    {
        std::mutex mutex;
        Estimate estimate;
    };

    TunerEngine (TunerFifo& fifoToRead, SharedEstimate& estimateToWrite);
    ~TunerEngine() override;

    void setReferenceHz (float hz) noexcept { referenceHz = hz; }
    float getReferenceHz() const noexcept { return referenceHz; }
    void setFastMode (bool shouldBeFast) noexcept { fastMode = shouldBeFast; }
    bool isFastMode() const noexcept { return fastMode; }

    /** Sets the analysis up for a sample rate and clears all analysis state. Does not start the thread. */
    void prepare (double sampleRate);

    /** Raises the exit flag, wakes the thread and waits until it has finished. */
    void stop();

    /** Forgets the analysis history without reallocating. */
    void resetState() noexcept;

private:
    void run() override;

    TunerFifo& fifo;
    SharedEstimate& sharedEstimate;
    double preparedSampleRate = 0.0;
    float referenceHz = 440.0f;
    bool fastMode = false;
};
