#pragma once

#include "DSP/Tuner/TunerNoteTracker.h"

/** The tuner's normal-mode pitch tracker. It filters and decimates the input to an analysis rate
    between 20 and 40 kHz, keeps about 170 ms of history and every 5.3 ms estimates the pitch over an
    85 ms window with a long-lag YIN estimator (down to 23 Hz), corrects octave errors with a harmonic
    spectrum, refines the period in the time domain and publishes the note lock's estimate.

    Thread contract: owned by the TunerEngine; prepare and reset run with the tuner thread stopped,
    push runs on the tuner thread only. prepare allocates; push allocates nothing. */
class TunerEngine::StreamAnalyser
{
public:
    /** Lengths derived from the input rate, in samples at the analysis rate. */
    struct Sizes
    {
        int32_t decimation = 2;
        double sampleRate = 24000.0;
        double lowPassHz = 4000.0;
        int32_t hopSize = 128;
        int32_t minLag = 2;
        int32_t maxLag = 1044;
        int32_t integrationLength = 2048;
        int32_t frameLength = 3094;
        int32_t refineMargin = 960;
        int32_t bufferLength = 4058;
        int32_t levelLength = 1024;
        int32_t minCorrelationLength = 1024;
        int32_t holdLength = 720;
        int32_t fftSize = 4096;
    };

    StreamAnalyser();
    ~StreamAnalyser();

    /** Derived lengths for an input rate, as prepare sets them. */
    static Sizes computeSizes (double inputRate) noexcept;

    const Sizes& getSizes() const noexcept { return sizes; }

    /** Input samples still needed before the next analysis step. */
    int32_t getInputSamplesToNextStep() const noexcept;

    void prepare (double inputRate);
    void reset() noexcept;

    /** Filters, decimates and analyses `count` samples; publishes one estimate per analysis step.
        Returns the number of steps run. */
    int push (const float* samples, int32_t count, float referencePitch, SharedEstimate& destination) noexcept;

private:
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1 = 0.0, s2 = 0.0;

        double process (double x) noexcept
        {
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }

        void clear() noexcept { s1 = s2 = 0.0; }

        static Biquad highPass (double cutoffHz, double rate, double q) noexcept;
        static Biquad lowPass (double cutoffHz, double rate, double q) noexcept;
    };

    struct LagResult
    {
        int32_t lag = 0;
        float clarity = 0.0f;
        bool hintUsed = false;
    };

    void analyse (float referencePitch, SharedEstimate& destination) noexcept;
    PitchResult estimatePitch (double hintLag) noexcept;
    LagResult findLag (double hintLag) const noexcept;
    LagResult checkSpectralOctave (LagResult current) noexcept;
    PitchResult refine (LagResult current) noexcept;
    bool computeYin() noexcept;
    bool isLocalMinimum (int32_t tau) const noexcept;
    int32_t lowestIn (int32_t from, int32_t to) const noexcept;

    Sizes sizes;
    double inputRate = 48000.0;
    int32_t decimationCounter = 0;
    Biquad highPassStage, lowPassStage1, lowPassStage2;

    std::vector<float> history;
    int32_t historyFill = 0;

    int32_t fftOrder = 12;
    std::unique_ptr<RealFft> fft;
    std::vector<float> frame, windowedFrame;
    std::vector<float> fftA, fftB;
    std::vector<float> yinNormalised;
    std::vector<float> harmonicScores;
    std::vector<float> hannWindow;
    std::vector<double> energyPrefix;
    std::vector<double> refineBuffer;

    NoteTracker tracker;
};
