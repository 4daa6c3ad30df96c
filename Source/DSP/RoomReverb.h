#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The mono path of juce::Reverb, computed as juce::Reverb computes it, sample for sample and bit
    for bit: eight parallel combs into four allpasses in series, the same tunings, ramps and
    denormal guards. It exists for speed only: JUCE steps every delay line with an integer division
    per sample and keeps its states where the output's stores could alias them, which made the short
    room cost as much as the whole preamp.

    Thread contract: setSampleRate allocates and runs on the preparing thread; everything else runs
    on the audio thread and allocates nothing. */
class RoomReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    RoomReverb();

    /** As juce::Reverb::setParameters: the gains and the damping glide over 10 ms. */
    void setParameters (const Parameters& newParameters) noexcept;

    /** Sizes the delay lines for the rate and clears them. */
    void setSampleRate (double sampleRate);

    /** Clears the delay lines; the ramps keep their values. */
    void reset() noexcept;

    /** Replaces the samples by the reverb's mono output (wet and dry as set). */
    void processMono (float* samples, int numSamples) noexcept;

private:
    struct DelayLine
    {
        std::vector<float> buffer;
        int index = 0;

        void setSize (int size);
        void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }
    };

    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;

    /** The eight combs as one history: row t holds what every comb wrote at time t, so that a
        sample's eight writes are one row, and comb j reads lane j of the row its length ago. That
        is what each comb's own circular buffer returns, but the eight comb updates can run side by
        side. Rows wrap at a power of two. */
    struct CombBank
    {
        std::vector<float> rows;
        std::array<int, numCombs> lengths {};
        std::array<float, numCombs> last {};
        int rowMask = 0;
        int time = 0;

        void setLengths (const std::array<int, numCombs>& newLengths);
        void clear() noexcept;
    };

    Parameters parameters;
    float gain = 0.0f;
    CombBank combs;
    std::array<DelayLine, numAllPasses> allPasses;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain;
};
