#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** juce::Reverb's eight combs and four allpasses per channel, with its parameters, smoothing and
    output mix, giving its output bit for bit: the reverb's second diffusion stage and the short
    room are defined by that sound. JUCE steps every delay line with an integer division per sample,
    which made both cost several times what they do here. The combs of a chunk run four at a time
    across the combs, each comb's recurrence still sample by sample, and the allpasses four samples
    at a time, since every line is longer than the chunk.

    Thread contract: setSampleRate allocates (prepare only), the rest runs on the audio thread
    without allocating. */
class CombAllpassReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    /** As juce::Reverb: the default parameters at 44.1 kHz. */
    CombAllpassReverb();

    void setParameters (const Parameters& newParameters) noexcept;
    void setSampleRate (double sampleRate);
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

private:
    static constexpr int numCombs = 8;
    static constexpr int numAllpasses = 4;
    static constexpr int chunkSize = 64;
    static constexpr int columnSize = chunkSize + 4;

    struct Line
    {
        std::vector<float> buffer;
        int size = 0;
        int index = 0;

        void setSize (int newSize);
        void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }
    };

    template <int channels>
    void process (float* left, float* right, int numSamples) noexcept;

    template <int channels>
    void processChunk (float* left, float* right, int numSamples) noexcept;

    template <int channels>
    void processSample (float& left, float* right) noexcept;

    int shortestLine (int channels) const noexcept;

    Parameters parameters;
    float gain = 0.0f;
    Line comb[2][numCombs];
    float combLast[2][numCombs]{};
    Line allpass[2][numAllpasses];
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    // One chunk: each comb's outputs, then the values it stores; the per-sample smoother values.
    alignas (16) float combOut[2 * numCombs][columnSize]{};
    alignas (16) float combIn[2 * numCombs][columnSize]{};
    alignas (16) float input[columnSize]{}, dampingValues[columnSize]{}, feedbackValues[columnSize]{};
    alignas (16) float wet[2][columnSize]{}, ring[columnSize]{};
};
