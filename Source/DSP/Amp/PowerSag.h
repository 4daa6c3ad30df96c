#pragma once

#include "BlockParameters.h"
#include "DSP/Amp/AmpEnvelopes.h"
#include "DSP/Common/ControlFrame.h"
#include "DSP/Common/DspHelpers.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** Supply sag after the master stage. The 777 pulls a smoothed gain down with the signal (fast
    recovery, slow fall) to a floor of -1.5 dB (sag off) or -4 dB (sag on) with a slow makeup; the
    7170 scales each sample by the sag envelope above half depth, down to -3 dB, with a makeup from
    the mean gain. It also measures the peak at its input over the two control frames before the
    current one, which that frame uses (quiet-frame test, dynamic high-pass). Audio thread only. */
class PowerSag
{
public:
    /** Peak magnitude of the previous two control frames at the sag input, 0 when the chain did not
        need it (7170 with the 6L6). */
    float getFramePeak() const noexcept { return framePeak; }

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::dsp::AudioBlock<float> block, const BlockParameters& params, bool use7170,
                  const AmpEnvelopes& envelopes, ControlFrame frame) noexcept;

private:
    void beginFrame (bool use7170) noexcept;
    void process777 (juce::dsp::AudioBlock<float> block, const float* envelope) noexcept;
    void process7170 (juce::dsp::AudioBlock<float> block, const float* envelope) noexcept;
    void scaleSettled7170 (float* x, const float* envelope, size_t n, float floor, float depth) noexcept;
    void scalePerSample7170 (float* x, const float* envelope, size_t n) noexcept;
    void applyMakeup (juce::dsp::AudioBlock<float> block) noexcept;

    RampCurve sagDepth;
    juce::SmoothedValue<float> sagMakeup;
    float sagGain = 1.0f;
    float sagRecoverCoeff = 0.0f;
    float sagFallCoeff = 0.0f;
    float sagAverageDb = 0.0f;
    float sagAverageCoeff = 0.0f;
    float sagSmoothEnv = 0.0f;
    float sagSmoothCoeff = 0.0f;

    // The 777's per-sample passes, sized in prepare.
    std::vector<float> smoothed, targets, floors;

    float framePeak = 0.0f;
    float peakSoFar = 0.0f;
    float previousFramePeak = 0.0f;
    double gainSum = 0.0, floorSum = 0.0;
    size_t sumCount = 0;
};
