#pragma once

#include "DSP/Rack/Reverb/ReverbRackDelayLine.h"

#include <juce_core/juce_core.h>

#include <cmath>

/** One pitch-shifting voice of the reverb's shimmer: a band-passed input read by two crossfaded
    heads that sweep a short window, an octave up unless told otherwise.

    Thread contract: owned by the reverb module, audio thread only (prepare on the host's prepare
    thread). Only prepare allocates. */
class ReverbRackShimmerVoice
{
public:
    /** juce::dsp::StateVariableTPTFilter's arithmetic for one channel (the same coefficients from
        the same double-precision formulas, the same steps), so that two voices' filters can run
        in two lanes of one register without a call per sample. */
    struct Filter
    {
        Filter() noexcept { update(); }

        void setHighPass (bool shouldBeHighPass) noexcept { highPass = shouldBeHighPass; }
        void setCutoffFrequency (float hz) noexcept;
        void setResonance (float newResonance) noexcept;
        void prepare (double newSampleRate) noexcept;
        void reset() noexcept { s1 = s2 = 0.0f; }

        float processSample (float x) noexcept
        {
            const auto yHP = h * (x - s1 * (g + R2) - s2);
            const auto yBP = yHP * g + s1;
            s1 = yHP * g + yBP;
            const auto yLP = yBP * g + s2;
            s2 = yBP * g + yLP;
            return highPass ? yHP : yLP;
        }

        bool highPass = false;
        double sampleRate = 44100.0;
        float cutoff = 1000.0f;
        float resonance = (float) (1.0 / std::sqrt (2.0));
        float g = 0.0f, h = 0.0f, R2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;

    private:
        void update() noexcept;
    };

    /** Grain window, 16 .. 90 ms. */
    void setWindowMs (float ms) noexcept;

    /** Band of the input, low 40 .. 3000 Hz, high at least 200 Hz above it and at most 12 kHz. */
    void setBand (float lowHz, float highHz) noexcept;

    /** Pitch shift, -12 .. 12 semitones. */
    void setSemitones (float semitones) noexcept;

    /** Output level, 0 .. 1. */
    void setMix (float newMix) noexcept;

    float getWindowMs() const noexcept { return windowMs; }
    float getRatio() const noexcept { return ratio; }

    void prepare (double newSampleRate);
    void reset() noexcept;

    /** One sample in, one shifted sample out. */
    float process (float x) noexcept;

    /** n samples in, n shifted samples out; in may be out. */
    void process (const float* in, float* out, int n) noexcept;

    /** Two voices over n samples each, the same as process (in, out, n) on each: their filters and
        their four read heads run side by side in the lanes of one register. */
    static void processPair (ReverbRackShimmerVoice& first, ReverbRackShimmerVoice& second, const float* firstIn,
                             const float* secondIn, float* firstOut, float* secondOut, int n) noexcept;

private:
    float headIncrement() const noexcept;

    ReverbRackDelayLine<false> line;
    Filter highPass;
    Filter lowPass;
    double sampleRate = 44100.0;
    float mix = 1.0f;
    float semitones = 12.0f;
    float ratio = 2.0f;
    float windowMs = 42.0f;
    float windowSamples = 16.0f;
    float phaseA = 0.0f;
    float phaseB = 0.5f;
};
