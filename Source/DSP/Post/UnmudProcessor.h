#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/** UNMUD: a dynamic low-mid cut. A band-pass detector at 120 Hz drives a bell cut of at most 6 dB
    (soft knee, 4:1, 12 ms attack, 80 ms release). The gain computer runs every 8 samples and the
    cut glides between its values with coefficients following sample by sample, so it never clicks.

    Thread contract: audio thread only; the owner writes the target settings from the same thread
    right before process(). prepare() allocates; process() does not. */
class UnmudProcessor
{
public:
    /** Per-channel detector and cut biquads, direct form II transposed. */
    struct ChannelFilters
    {
        float detB0 = 1.0f, detB1 = 0.0f, detB2 = 0.0f, detA1 = 0.0f, detA2 = 0.0f, detS1 = 0.0f, detS2 = 0.0f;
        float cutB0 = 1.0f, cutB1 = 0.0f, cutB2 = 0.0f, cutA1 = 0.0f, cutA2 = 0.0f, cutS1 = 0.0f, cutS2 = 0.0f;
        float lastCutDb = std::numeric_limits<float>::quiet_NaN();
    };

    // Owner settings, written before each process() call.
    float targetThresholdDb = -6.0f;
    float targetRangeDb = 6.0f;
    float targetAmount = 1.0f;
    float targetLink = 1.0f;
    float targetKneeDb = 4.0f;

    /** Minus the largest cut of the last block in dB, or -1000 when nothing was cut. */
    float getMeterCutDb() const noexcept { return meterCutDb; }

    /** The cut the latest sample of a channel used, in dB (positive = cut). */
    float getAppliedCutDb (int channel) const noexcept { return appliedCutDb[(size_t) channel]; }

    /** The detector envelope of a channel (linear). */
    float getDetectorLevel (int channel) const noexcept { return envelopes[(size_t) channel]; }

    /** True while a setting glides or a cut is applied or heading somewhere. */
    bool isActive() const noexcept;

    void prepare (double newSampleRate);
    void reset() noexcept;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

private:
    void computeTargets() noexcept;
    void startGlide() noexcept;
    void updateDetectorCoefficients() noexcept;
    void updateCutCoefficients() noexcept;

    static constexpr int centreHz = 120;
    static constexpr float defaultQ = 0.5f;
    static constexpr float slope = 0.75f; // 1 - 1/4: a 4:1 ratio above the threshold
    static constexpr float maxCutCeilingDb = 6.0f;

    bool prepared = false;
    float sampleRate = 44100.0f;
    float centreCos = 0.0f, centreSin = 0.0f;
    int numChannels = 0;
    float frequencyHz = 120.0f;
    float q = defaultQ;
    float thresholdDb = -6.0f;
    float rangeDb = 6.0f;
    float amount = 1.0f;
    bool linkDefault = true;
    float kneeDb = 4.0f;
    float levelFloor = 0.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float linkedLevel = 0.0f;
    float maxCutDb = 0.0f;
    std::vector<ChannelFilters> channels;
    std::vector<float> envelopes { 0.0f }, appliedCutDb { 0.0f }, currentCutDb, targetCutDb, cutStepDb;
    int glideRemaining = 0;
    int controlCounter = 0;
    int controlPeriod = 8;
    juce::SmoothedValue<float> linkRamp, thresholdRamp, rangeRamp, amountRamp, kneeRamp;
    float meterCutDb = -1000.0f;
};
