#pragma once

#include "BlockParameters.h"
#include "DSP/Amp/StageCrossfade.h"
#include "DSP/Common/DspHelpers.h"
#include "DSP/Common/SmoothedDbGain.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** ZODI, the compressor pedal: a 6:1 peak compressor without knee or look-ahead whose threshold falls
    from -10 to -40 dB as the compression knob rises, with 3 to 12 dB of makeup, its output level, a
    tanh(1.8 x) saturation and a -4 dB trim. Fades in and out over 23 ms. Audio thread only. */
class CompressorPedal
{
public:
    /** End of a control frame: sets detector states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Settles the switch off and the compression ramp on its next target; keeps the detector. */
    void reset() noexcept;

    void process (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept;

private:
    void compress (juce::dsp::AudioBlock<float> block) noexcept;

    PeakBallistics compDetector;
    SmoothedDbGain compMakeup, compLevel;
    StageCrossfade compMix;
    // The knob moves the threshold; ramping it keeps a turned knob from stepping the gain reduction.
    SettlingRamp compression;
    std::vector<float> detected, thresholds;
};
