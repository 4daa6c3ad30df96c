#pragma once

#include "BlockParameters.h"
#include "DSP/Cabinet/CabIrSlot.h"
#include "DSP/Common/ControlFrame.h"
#include "DSP/Common/DspHelpers.h"
#include "DSP/Common/FilterDesign.h"
#include "DSP/Common/SmoothedDbGain.h"

#include <juce_dsp/juce_dsp.h>

/** The two cabinet paths after the amp output, each with its impulse-response slot, delay (0..2 ms),
    level and polarity, their blend, the cabinet bypass (the dry amp at about -11 dB) and three fixed
    post filters. Every switch and knob moves along a 23 ms ramp. Audio thread only, except the slots'
    own selection calls. */
class CabinetStage
{
public:
    /** The impulse-response slot type of both paths. */
    using Slot = CabIrSlot;

    /** The slot of cabinet 2 for the number 2, of cabinet 1 for any other number. */
    Slot& getSlot (int cabinet) noexcept { return cabinet == 2 ? cab2.slot : cab1.slot; }
    const Slot& getSlot (int cabinet) const noexcept { return cabinet == 2 ? cab2.slot : cab1.slot; }

    /** Parameter update: level targets from cab1Vol and cab2Vol (silence at -100 dB or below). */
    void updateLevels (const BlockParameters& params) noexcept;

    /** Parameter update: the bypass fade follows the snapshot, settled on its first use. */
    void followBypass (bool cabBypass) noexcept;

    void designFixedFilters (double sampleRate) noexcept;

    /** End of a control frame: sets filter states within 1e-8 of zero to zero. */
    void snapToZero() noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::dsp::AudioBlock<float> block, const BlockParameters& params, ControlFrame frame) noexcept;

private:
    struct Path
    {
        Slot slot;
        juce::AudioBuffer<float> buffer;
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine;
        juce::SmoothedValue<float> delayMs, phase;
        SmoothedDbGain level;
        SettlingRamp mix;
        float stepDelaySamples = 0.0f;
        bool delayLineIdle = false;
    };

    void setTargets (const BlockParameters& params) noexcept;
    void processPath (Path& path, juce::dsp::AudioBlock<const float> amp, size_t frameOffset) noexcept;

    /** Delays the path's block in place along its delay ramp, in steps at most every 32 samples of
        the control grid. */
    void applyCabDelay (Path& path, juce::dsp::AudioBlock<float> block, size_t frameOffset) noexcept;

    void blend (juce::dsp::AudioBlock<float> block) noexcept;

    Path cab1, cab2;
    SettlingRamp cabBypassMix;
    SettlingRamp blendMix;
    FilterDesign::Filter cabPostPeak, cabPostHpf, cabPostLpf;
    double sampleRate = 44100.0;
};
