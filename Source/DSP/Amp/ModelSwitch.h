#pragma once

#include "DSP/Common/ControlFrame.h"

#include <juce_dsp/juce_dsp.h>

/** The hand-over between the two amp voicings. A change of the channel switch fades the old voicing
    to silence, hands over at the next control frame and fades the new voicing in, so that only one
    voicing ever runs. Switching back during the fade-out cancels the switch. Audio thread only. */
class ModelSwitch
{
public:
    /** The voicing the chain runs with: true for the 7170, false for the 777. */
    bool isActive7170() const noexcept { return activeModel7170; }

    void prepare (double sampleRate) noexcept;

    /** Settles at unity and forgets the voicing; the next block starts on the snapshot's voicing. */
    void reset() noexcept;

    /** Start of every piece: follows the channel switch, and at a frame start hands over to the
        pending voicing once the fade-out has reached silence. */
    void update (bool channelSwitch, ControlFrame frame) noexcept;

    /** End of the chain: applies the fade, silencing the block while the voicings trade places. */
    void applyFade (juce::dsp::AudioBlock<float> block) noexcept;

private:
    juce::SmoothedValue<float> modelFade;
    bool modelFadeReady = false;
    bool activeModel7170 = true;
    bool modelSwitching = false;
    bool pendingModel7170 = true;
};
