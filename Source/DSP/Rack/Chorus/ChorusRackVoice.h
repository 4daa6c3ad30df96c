#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/** One of the rack chorus's two modulated delay voices: the algorithm of juce::dsp::Chorus on one
    channel (sine LFO, linearly interpolated delay line with feedback, linear dry/wet mix, 50 ms
    glides on every setting), with its arithmetic in its order, so that it gives the same output to
    the bit. Inline, without the oscillator's per-sample std::function call, the delay line's
    per-sample index divisions and the mixer's FIFO, which made the JUCE object the rack's
    heaviest part after the delay.

    Thread contract: audio thread only (prepare and reset also run on the host thread that prepares
    or releases the processor, never concurrently with process). Allocates only in prepare. */
class ChorusRackVoice
{
public:
    void setRate (float hz) noexcept;
    void setDepth (float newDepth) noexcept;
    void setCentreDelay (float ms) noexcept;
    void setFeedback (float newFeedback) noexcept;
    void setMix (float newMix) noexcept;

    void prepare (double newSampleRate);
    void reset() noexcept;

    /** n samples of one channel from input to output (which may be the same). */
    void process (const float* input, float* output, int n) noexcept;

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void update() noexcept;

    /** The LFO's phase step, wrapped into [0, 2 pi) as juce::dsp::Phase does; returns the phase
        before the step. */
    float advancePhase (float increment) noexcept;

    static constexpr float maxDepth = 1.0f;
    static constexpr float maxCentreDelayMs = 100.0f;
    static constexpr float oscVolumeMultiplier = 0.5f;
    static constexpr float maximumDelayModulation = 20.0f;

    double sampleRate = 44100.0;
    float oscillatorRate = 48000.0f; // the oscillator keeps the rate in single precision
    float rate = 1.0f, depth = 0.25f, feedback = 0.0f, mix = 0.5f, centreDelay = 7.0f;

    Smoother frequency { 440.0f }, oscVolume, feedbackVolume, dryVolume, wetVolume;
    float phase = 0.0f;
    float lastOutput = 0.0f;

    std::vector<float> line;
    int totalSize = 4;
    int writePos = 0, readPos = 0;
};
