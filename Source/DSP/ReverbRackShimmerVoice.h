#pragma once

#include "ReverbRackDelayLine.h"

#include <juce_dsp/juce_dsp.h>

/** One pitch-shifting voice of the reverb's shimmer: a band-passed input read by two crossfaded
    heads that sweep a short window, an octave up unless told otherwise.

    Thread contract: owned by the reverb module, audio thread only (prepare on the host's prepare
    thread). Only prepare allocates. */
class ReverbRackShimmerVoice
{
public:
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

    /** n samples in, n shifted samples out, the same as n calls of process (x); in may be out. */
    void process (const float* in, float* out, int n) noexcept;

    /** Two voices over n samples each, the same as process (in, out, n) on each; their filters and
        read heads run side by side. */
    static void processPair (ReverbRackShimmerVoice& first, ReverbRackShimmerVoice& second, const float* firstIn,
                             const float* secondIn, float* firstOut, float* secondOut, int n) noexcept;

private:
    static constexpr int chunkSize = 64;

    void processChunk (const float* in, float* out, int n) noexcept;
    static void processPairChunk (ReverbRackShimmerVoice& first, ReverbRackShimmerVoice& second, const float* firstIn,
                                  const float* secondIn, float* firstOut, float* secondOut, int n) noexcept;
    bool canRunChunk (int n) const noexcept;
    void readHeads (int n) noexcept;
    static void readHeadPairs (ReverbRackShimmerVoice& first, ReverbRackShimmerVoice& second, int n) noexcept;
    float headIncrement() const noexcept;

    ReverbRackDelayLine<false> line;
    juce::dsp::StateVariableTPTFilter<float> highPass;
    juce::dsp::StateVariableTPTFilter<float> lowPass;
    double sampleRate = 44100.0;
    float mix = 1.0f;
    float semitones = 12.0f;
    float ratio = 2.0f;
    float windowMs = 42.0f;
    float windowSamples = 16.0f;
    float phaseA = 0.0f;
    float phaseB = 0.5f;
    float pushed[chunkSize] {}, heads[chunkSize] {}; // one chunk of the block process
};
