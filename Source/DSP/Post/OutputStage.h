#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Zeroes non-finite samples and samples above 32 in magnitude and holds the rest within ±4, on the
    first channels x samples of the buffer. The last guard before the host. */
void sanitiseBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples) noexcept;

/** The safety limiter behind "Limiter" (safeMode): instant attack to -0.01 dBFS, 150 ms release and
    a hard ceiling at -0.003 dBFS, crossfaded in and out over 23 ms on mono and stereo outputs.

    Thread contract: audio thread only; prepare allocates, the rest does not. */
class SafeLimiter
{
public:
    static constexpr float threshold = 0.99884939f; // 10^-0.0005: -0.01 dBFS
    static constexpr float ceiling = 0.99965465f;   // 10^-0.00015: -0.003 dBFS

    void prepare (double sampleRate, int numOutputChannels, int maximumBlockSize, bool enabled);
    void reset() noexcept;

    /** The limiter stage of the chain: limits, passes or crossfades by the switch. */
    void process (juce::AudioBuffer<float>& buffer, int channels, int samples, bool enabled) noexcept;

    /** True when the last process call crossfaded between the limited and the plain signal;
        otherwise it limited the block (every sample finite, within the ceiling) or left it alone. */
    bool lastBlockCrossfaded() const noexcept { return crossfaded; }

    /** Limits channels 0 .. channels-1 in place, carrying each channel's gain. */
    void applySafeLimiter (juce::AudioBuffer<float>& buffer, int channels, int samples) noexcept;

private:
    bool leavesBlockAlone (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) const noexcept;

    std::vector<float> gains;
    float release = 0.0f;
    bool unityHolds = false;
    juce::SmoothedValue<float> fade;
    bool fadeReady = false;
    bool crossfaded = false;
    double preparedSampleRate = 0.0;
    juce::AudioBuffer<float> dry;
};
