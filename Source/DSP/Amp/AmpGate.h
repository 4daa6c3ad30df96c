#pragma once

#include "BlockParameters.h"
#include "DSP/Common/DspHelpers.h"

#include <juce_dsp/juce_dsp.h>

#include <limits>

/** The noise gate. A mean-square detector (10 ms) opens the gate above the open level and, after 20 ms
    of hold below the close level 6 dB lower, closes it with the release of the selected voicing (25 ms
    for the 7170, 50 ms for the 777); it opens within 0.1 ms. The stored threshold setting is inverted:
    a setting v below -0.05 gives an open level of clamp(-v - 100, -100, 0) dBFS. Audio thread only. */
class AmpGate
{
public:
    /** Settings at or above this leave the gate off. */
    static constexpr float disabledAbove = -0.05f;

    /** Whether a stored threshold setting switches the gate on. */
    static bool isEnabledBy (float thresholdSetting) noexcept { return thresholdSetting < disabledAbove; }

    /** The level in dBFS above which the gate opens, for a stored threshold setting that enables it. */
    static float openLevelDbfs (float thresholdSetting) noexcept;

    /** The stored setting whose open level is the given dBFS value (the inverse of openLevelDbfs). */
    static float settingForOpenLevel (float openLevelDbfs) noexcept;

    /** Audio thread, at each parameter update: recomputes the timing and settles the enable ramp
        on its first use. */
    void updateParameters (const BlockParameters& params, double sampleRate) noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void process (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept;

private:
    void computeTiming (double sampleRate) noexcept;
    void setThreshold (float thresholdSetting) noexcept;

    float gateEnvelope = 0.0f;
    float gateGain = 1.0f;
    float gateTarget = 1.0f;
    int gateHoldCounter = 0;
    bool gateOpen = true;
    float gateDetectorCoeff = 0.0f;
    float gateAttackCoeff = 0.0f;
    float gateReleaseCoeff = 0.0f;
    int gateHoldSamples = 0;
    float gateRelease7170 = 0.0f;
    float gateRelease777 = 0.0f;
    float gateLastThreshold = 1000.0f;
    float gateOpenLevel = 0.0f;
    float gateCloseLevel = 0.0f;
    SettlingRamp gateMix;
    double sampleRate = 0.0;
};
