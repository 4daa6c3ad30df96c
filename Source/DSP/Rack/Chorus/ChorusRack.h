#pragma once

#include "DSP/Rack/Chorus/ChorusRackVoice.h"
#include "DSP/Rack/RackBiquad.h"
#include "DSP/Rack/RackDelayLine.h"
#include "DSP/Rack/RackFrame.h"
#include "DSP/Rack/RackRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** The rack's chorus: one chorus voice (JUCE's chorus algorithm) per channel with slightly different settings, a gentle
    high shelf on the wet signal, a short offset copy blended into the right wet channel, and an
    equal-power dry/wet mix whose amount is mix x on-fade x position-fade. The rack runs it before
    or after the reverb and moves it between the two without a gap: the wet part fades out, the
    position changes, the engines are held silent while they refill, and the wet part fades back in.

    Thread contract: audio thread only (prepare and reset also run on the host thread that prepares
    or releases the processor, never concurrently with process). Allocates only in prepare. */
class ChorusRack
{
public:
    /** Targets set by the rack once per block; non-finite values are ignored. */
    void setRateTarget (float hz) noexcept { rackRamp::setFiniteTarget (rate, hz); }
    void setDepthTarget (float value) noexcept { rackRamp::setFiniteTarget (depth, value); }
    void setMixTarget (float value) noexcept { rackRamp::setFiniteTarget (mix, value); }

    /** Marks the chorus on or off. Off cancels a start wait and fades out; on fades in unless a
        start wait is running. */
    void setEnabled (bool on) noexcept;

    /** Switched off: keeps running until the fade has settled, then resets itself. */
    void beginTail() noexcept { tailActive = true; }

    /** Switched on: a chorus that is already silent starts from a full reset; then a start wait. */
    void switchOn() noexcept;

    /** Starts the silent start wait: the wet part fades out (never snaps), the engines run for the
        centre delay plus 14 ms, then the wet part fades in. */
    void armStart() noexcept;

    /** The host transport started: the start wait runs again, nothing is cleared. */
    void restartForTransport() noexcept
    {
        tailActive = false;
        armStart();
    }

    /** Applies the rack's Pre/Post choice (true = after the reverb). A silent chorus moves at once;
        a sounding one fades its wet part out first. */
    void setPosition (bool afterReverb) noexcept;

    /** Called by the rack before any module runs: when the fade-out of a position change has
        finished, the position changes, the engines restart and a silent hold begins. */
    void completePositionSwitch() noexcept;

    bool isPostReverb() const noexcept { return postReverb; }
    bool isWaitingToStart() const noexcept { return startPending || startCounter > 0; }

    /** True while the chorus must still be processed. */
    bool isActive() const noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** In place on one or two channels, the block taken as one control frame of its own. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    /** In place on one piece of a control frame: the frame's ramps, engine settings and start
        test are taken at its first piece, the start wait counts down at its last. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context, const RackFrame& frame) noexcept;

private:
    using Smoother = rackRamp::Smoother;

    void beginFrame (int length) noexcept;
    bool isFadeSilent() const noexcept;
    void restartEngines() noexcept;
    void applyEngineSettings (float rateHz, float depth) noexcept;

    int maxBlockSize = 0;
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> wetBuffer;
    RackBiquad toneShelf[2];
    ChorusRackVoice chorusL, chorusR;
    RackDelayLine offsetLine;
    float offsetDelaySamples = 1.0f;
    Smoother rate, depth, mix, onFade, orderFade;
    int orderHoldSamples = 0;
    bool orderHoldActive = false;
    Smoother offsetMix;

    static constexpr float centreDelayMs = 25.0f;
    static constexpr float feedbackAmount = 0.25f;

    float lastRateL = -1.0f;
    float lastDepthL = -1.0f;
    float lastCentreDelay = -1.0f;
    float lastFeedback = -2.0f;
    bool postReverb = false;
    bool orderSwitchPending = false;
    bool pendingPostReverb = false;
    bool orderInitialised = false;
    bool tailActive = false;
    bool enabled = false;
    bool startPending = false;
    int startCounter = 0;

    // The current control frame: its ramps and what its first piece decided.
    rackRamp::BlockRamp fadeRamp, mixRamp, orderRamp, offsetRamp;
    float positionStep = 0.0f;
    bool frameSkipped = true;
    bool frameWaiting = false;
    bool frameMixing = false;
    bool gainFlat = false;
    float flatGain = 0.0f;
    float flatBlend = 0.0f;
    double similarityDifference = 0.0, similarityLevel = 0.0;
    int similaritySamples = 0;

    float lastGain = -1.0f;
    float gainSin = 0.0f;
    float gainCos = 1.0f;
};
