#pragma once

#include "BlockParameters.h"
#include "DSP/Amp/AmpEnvelopes.h"
#include "DSP/Amp/ToneStack777.h"
#include "DSP/Amp/Waveshapers.h"
#include "DSP/Common/ControlFrame.h"
#include "DSP/Common/FilterDesign.h"
#include "DSP/Common/SmoothedDbGain.h"

#include <juce_dsp/juce_dsp.h>

/** The 777 preamp: two biased Pade stages around its tone stack, then the master shaper with a low
    shelf and a mid peak that follow the power-amp type. Audio thread only. */
class Preamp777
{
public:
    /** Designs the master filters from the power-type ramp's value (0 = EL84, 1 = 6L6). */
    void updateCoefficients (float powerType, double sampleRate) noexcept;
    void invalidateCaches() noexcept;

    /** End of a control frame: sets filter states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::dsp::AudioBlock<float> block, const BlockParameters& params, const AmpEnvelopes& envelopes,
                  ControlFrame frame) noexcept;

private:
    SmoothedDbGain vol1Gain777;
    Waveshapers::Shaper<Waveshapers::biasedPadeDrive08> stage1Shaper777 {};
    ToneStack777 toneStack;
    SmoothedDbGain vol2Gain777;
    Waveshapers::Shaper<Waveshapers::biasedPadeDrive15> stage2Shaper777 {};
    SmoothedDbGain stage2Trim777;
    SmoothedDbGain postGain;
    Waveshapers::Shaper<Waveshapers::biasedPadeDrive1> powerShaper777 {};
    FilterDesign::Filter powerShelf777, powerPeak777;
    float designedPowerType = -1.0f;
    double sampleRate = 44100.0;
};
