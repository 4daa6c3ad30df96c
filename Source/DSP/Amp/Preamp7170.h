#pragma once

#include "BlockParameters.h"
#include "DSP/Amp/AmpEnvelopes.h"
#include "DSP/Amp/ToneStack7170.h"
#include "DSP/Amp/Waveshapers.h"
#include "DSP/Common/ControlFrame.h"
#include "DSP/Common/DspHelpers.h"
#include "DSP/Common/FilterDesign.h"
#include "DSP/Common/FrameGlide.h"
#include "DSP/Common/SmoothedDbGain.h"

#include <juce_dsp/juce_dsp.h>

/** The 7170 preamp: a -7 dB input trim, the tight cut, the bloom gain and bright pre-shaper, three
    tanh stages whose bias follows the sag envelope, the tone stack spread between them, an extra
    tanh stage, the master gain and shaper and the master stage. Tight lowers the first drive, raises
    the other two, takes 15 % off the gain knob and crossfades the extra stage out. Audio thread only. */
class Preamp7170
{
public:
    /** Once per control frame while a design moves: the low-pass glides toward the snapshot's
        corner. Returns true while it still glides. */
    bool updateCoefficients (const BlockParameters& params, double sampleRate) noexcept;
    void designFixedFilters (double sampleRate) noexcept;
    void invalidateCaches() noexcept;

    /** End of a control frame: sets filter states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::dsp::AudioBlock<float> block, const BlockParameters& params, const AmpEnvelopes& envelopes,
                  ToneStack7170& toneStack, ControlFrame frame) noexcept;

private:
    void designSwitchedFilters (const BlockParameters& params, float tight, bool startsFrame) noexcept;
    void applyTightCut (juce::dsp::AudioBlock<float> block, const RampCurve& tight) noexcept;
    void applyBrightPreShaper (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept;
    void applyExtraStage (juce::dsp::AudioBlock<float> block, const BlockParameters& params,
                          const RampCurve& tight) noexcept;
    void applyMasterStage (juce::dsp::AudioBlock<float> block, bool asymmetric, const RampCurve& master) noexcept;

    FilterDesign::Filter tightPeak7170, brightPeak7170;
    SmoothedDbGain stage1Gain7170, stage2Gain7170, stage3Gain7170;
    FilterDesign::Filter preampHpf, preampLpf;
    SmoothedDbGain bloomGain7170, masterGain7170;
    Waveshapers::Shaper<Waveshapers::masterTanh7170> masterShaper7170 {};
    SmoothedDbGain postGain;
    juce::SmoothedValue<float> preShaperMix, extraStageMix;
    // Bloom also sets the bright pre-shaper's drive; ramping it keeps a turned knob from clicking.
    SettlingRamp bloom;
    juce::AudioBuffer<float> tightCopy;
    FrameGlide lowPassGlide, highPassGlide;
    float brightCache = FilterDesign::cacheUnset;
    float preampHpfCache = FilterDesign::cacheUnset;
    float preampLpfCache = FilterDesign::cacheUnset;
    float brightAtFrameStart = 0.0f;
    double sampleRate = 44100.0;
};
