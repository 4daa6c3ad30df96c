#pragma once

#include "BlockParameters.h"
#include "DSP/Amp/StageCrossfade.h"
#include "DSP/Common/DspHelpers.h"
#include "DSP/Common/FilterDesign.h"
#include "DSP/Common/FrameGlide.h"
#include "DSP/Common/SmoothedDbGain.h"

#include <juce_dsp/juce_dsp.h>

/** DIDOV, the overdrive pedal: a high-pass, 2 to 30 dB of drive into a tanh whose steepness follows
    the drive knob, a mid bump, a tone low-pass, a bite peak, its volume and a -10 dB trim. Fades in
    and out over 23 ms. Audio thread only. */
class OverdrivePedal
{
public:
    /** Once per control frame while a design moves: the designs glide toward the snapshot's
        values. Returns true while one still glides. */
    bool updateCoefficients (const BlockParameters& params, double sampleRate) noexcept;
    void designFixedFilters (double sampleRate) noexcept;
    void invalidateCaches() noexcept;

    /** End of a control frame: sets filter states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept;

private:
    FilterDesign::Filter odPreHpf, odMidPeak, odToneLpf, odBitePeak;
    SmoothedDbGain odDrive, odTrim, odLevel;
    StageCrossfade odMix;
    // The drive knob also sets the tanh steepness; ramping it keeps a turned knob from clicking.
    SettlingRamp drive;
    FrameGlide preHpfGlide, toneGlide, biteGlide;
    float preHpfCache = FilterDesign::cacheUnset;
    float toneCache = FilterDesign::cacheUnset;
    float biteCache = FilterDesign::cacheUnset;
};
