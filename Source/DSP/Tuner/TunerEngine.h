#pragma once

#include "DSP/Tuner/TunerFifo.h"

class RealFft;

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/** The tuner's analysis thread. It drains the processor's TunerFifo, detects the pitch of the input
    and publishes a TunerEngine::Estimate into the SharedEstimate once per analysis step. Fast mode
    analyses a 53 ms window every 8 ms (2560 and 384 samples at 48 kHz); normal mode streams into the
    StreamAnalyser.

    Thread contract: the processor constructs, prepares, configures, starts and stops the engine under
    its tuner lock and deletes it only after stop() has returned; everything but the reference pitch
    (atomic) is touched from outside only while the thread is stopped. The thread is the ring's only
    consumer and writes the estimate under the estimate's mutex. */
class TunerEngine : public juce::Thread
{
public:
    /** One published reading; copied as a whole. Cleared means not valid and every value 0. */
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

    /** The latest estimate; the tuner thread writes it, the editor copies it, both under the mutex. */
    struct SharedEstimate
    {
        std::mutex mutex;
        Estimate estimate;

        void publish (const Estimate& newEstimate)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            estimate = newEstimate;
        }

        Estimate read()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return estimate;
        }

        void clear() { publish ({}); }
    };

    class NoteTracker;
    class StreamAnalyser;

    static constexpr float minReferenceHz = 390.0f;
    static constexpr float maxReferenceHz = 470.0f;
    static constexpr float defaultReferenceHz = 440.0f;

    TunerEngine (TunerFifo& fifoToRead, SharedEstimate& estimateToWrite);
    ~TunerEngine() override;

    /** Reference pitch of A4, limited to minReferenceHz..maxReferenceHz; safe while the thread runs. */
    void setReferenceHz (float hz) noexcept;
    float getReferenceHz() const noexcept { return referenceHz.load(); }

    /** Thread stopped only. */
    void setFastMode (bool shouldBeFast) noexcept
    {
        jassert (! isThreadRunning());
        fastMode = shouldBeFast;
    }

    bool isFastMode() const noexcept { return fastMode; }

    /** Sets the analysis up for a sample rate, zeroes the ring's counters and clears all analysis
        state, including the collected fast-mode window. Thread stopped; does not start it. */
    void prepare (double sampleRate);

    /** Raises the exit flag, wakes the thread and waits until it has finished. Returns at once when the
        thread does not run. The thread checks the flag before every analysis step. */
    void stop();

    /** Forgets the note lock, hold and silence history without reallocating (thread stopped). */
    void resetState() noexcept;

    /** Runs the thread's turns on the calling thread until the ring is empty, so tests and benchmarks
        see every analysis step deterministically. Thread stopped only. Returns the steps run. */
    int processPending();

    /** Analysis steps run since construction; any thread. */
    int64_t getAnalysisStepCount() const noexcept { return analysisSteps.load(); }

    /** Note letters (flat spellings) and octave, such as "A4", "Eb2" or "C-1"; the note is limited
        to 0..127 first. */
    static juce::String getNoteName (int32_t midiNote);

    /** Fast-mode window and hop in samples, as prepare set them. */
    int32_t getWindowSize() const noexcept { return windowSize; }
    int32_t getHopSize() const noexcept { return hopSize; }

    /** Fast-mode window and hop at rates up to 48 kHz; higher rates scale both to keep their length in time. */
    static constexpr int32_t fastWindowSize = 2560;
    static constexpr int32_t fastHopSize = 384;
    static constexpr int32_t normalChunkSize = 512;

private:
    void run() override;

    /** One turn of the thread body: returns the analysis steps run, or -1 when the ring was empty. */
    int runTurn();
    void analyseFastWindow();
    void slideFastWindow() noexcept;
    void conditionFastSamples (int32_t first, int32_t count) noexcept;

    struct PitchResult
    {
        float frequencyHz = 0.0f;
        float clarity = 0.0f;
    };

    /** Vertex offset (-0.5..0.5) of the parabola through three equally spaced values; 0 when they
        lie nearly on a line. */
    static double parabolicOffset (double a, double b, double c, double minCurvature) noexcept;

    /** Harmonic-sum score of one bin of a magnitude spectrum with `numBins` bins. */
    static double harmonicScore (const float* magnitudes, int32_t bin, int32_t numBins, double binHz,
                                 double ceilingHz) noexcept;

    PitchResult estimateYin (const float* x, int32_t n, double sr, double fmaxHz) noexcept;
    PitchResult estimateSpectral (const float* x, int32_t n, double sr, double harmonicCeilingHz,
                                  double searchCeilingHz, double acceptanceCeilingHz) noexcept;

    TunerFifo& fifo;
    SharedEstimate& shared;

    double sampleRate = 44100.0;
    int32_t windowSize = 2048;
    int32_t hopSize = 256;

    juce::dsp::IIR::Filter<float> highPass, lowPass;
    float dcPrevOut = 0.0f;
    float dcPrevIn = 0.0f;
    float dcCoefficient = 0.995f;

    std::vector<float> yinNormalised;
    std::vector<double> yinEnergy;
    std::vector<float> spectralInput;
    std::vector<float> fftBuffer;
    std::vector<float> harmonicScores;
    std::vector<float> hannWindow;
    std::unique_ptr<RealFft> fft;
    int32_t fftOrder = 0;
    int32_t fftSize = 0;

    std::unique_ptr<NoteTracker> tracker;
    std::unique_ptr<StreamAnalyser> analyser;

    std::vector<float> window, conditionedWindow, lowPassedWindow;
    int32_t windowFill = 0;

    std::vector<float> filtered, chunk;

    std::atomic<float> referenceHz { defaultReferenceHz };
    bool fastMode = false;
    std::atomic<int64_t> analysisSteps { 0 };

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE (TunerEngine)
};
