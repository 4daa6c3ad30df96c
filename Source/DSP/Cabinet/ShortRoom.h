#pragma once

#include "BlockParameters.h"
#include "DSP/Common/DspHelpers.h"
#include "DSP/Rack/Reverb/CombAllpassReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** The short room after the cabinets: a small reverb added on top of the dry signal by the room mix,
    its size growing with the mix. Costs nothing once its mix has settled at 0. Audio thread only. */
class ShortRoom
{
public:
    /** Parameter update: settles the mix on first use, sets its target and the room's size from the
        mix's value at this moment. */
    void updateParameters (const BlockParameters& params) noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept;

private:
    CombAllpassReverb room;
    juce::AudioBuffer<float> roomBuffer;
    SettlingRamp roomMix;
};
