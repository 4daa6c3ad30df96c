#pragma once

#include "BlockParameters.h"
#include "DSP/Amp/AmpEnvelopes.h"
#include "DSP/Amp/PresenceDepthEq.h"
#include "DSP/Amp/ToneStack7170.h"
#include "DSP/Common/ControlFrame.h"
#include "DSP/Common/FilterDesign.h"
#include "DSP/Common/SmoothedDbGain.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** The power amp after the sag: a level-dependent high-pass blended in by tight on the EL84, the
    EL84 and 6L6 curves crossfaded by the power type, presence and depth, the output trim, the 7170's
    fixed post filters with the back of its tone stack, and the amp output level. Audio thread only. */
class PowerAmp
{
public:
    void designFixedFilters (double sampleRate) noexcept;
    void invalidateCaches() noexcept;

    /** End of a control frame: sets filter states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** framePeak is the previous control frame's peak at the sag input (0 when not measured). */
    void process (juce::dsp::AudioBlock<float> block, const BlockParameters& params, bool use7170,
                  const AmpEnvelopes& envelopes, ToneStack7170& toneStack, float framePeak,
                  ControlFrame frame) noexcept;

private:
    void applyDynamicHighPass (juce::dsp::AudioBlock<float> block, const AmpEnvelopes& envelopes) noexcept;
    /** The two power curves blended by the power type, the 7170's post filters, presence and depth. */
    void applyPowerCurvesAndPresence (juce::dsp::AudioBlock<float> block, bool use7170,
                                      const AmpEnvelopes& envelopes) noexcept;

    FilterDesign::Filter powerDynamicHpf;
    FilterDesign::Filter powerPeak6L6;
    SmoothedDbGain el84Gain;
    FilterDesign::Filter post7170Cut280, post7170Cut4440;
    PresenceDepthEq presenceDepth;
    SmoothedDbGain powerTrim;
    std::array<FilterDesign::Filter, 9> postEq7170;
    SmoothedDbGain ampOutputGain;
    juce::AudioBuffer<float> scratch;
    float dynamicHpfPeak = 0.0f;
    bool dynamicHpfDesigned = false;
    double sampleRate = 44100.0;
};
