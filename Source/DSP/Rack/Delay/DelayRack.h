#pragma once

#include "DSP/Rack/RackBiquad.h"
#include "DSP/Rack/RackDelayLine.h"
#include "DSP/Rack/RackFrame.h"
#include "DSP/Rack/RackRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** The rack's stereo delay: a modulated delay line per channel with a saturating, high-passed
    feedback loop, a low-passed and limited wet path and an equal-power dry/wet mix. Continuous
    time changes glide; a new synced division, a new modulation type or a new stereo mode crossfade
    two read heads.

    Thread contract: audio thread only (prepare and reset also run on the host thread that prepares
    or releases the processor, never concurrently with process). Allocates only in prepare. */
class DelayRack
{
public:
    enum ChangeKind
    {
        timeJump = 0,
        modulationTypeChange = 1,
        stereoModeChange = 2
    };

    /** Targets set by the rack once per block; non-finite values are ignored. */
    void setTimeTargetMs (float ms) noexcept { rackRamp::setFiniteTarget (timeMs, ms); }
    void setMixTarget (float value) noexcept { rackRamp::setFiniteTarget (mix, value); }
    void setFeedbackTarget (float value) noexcept { rackRamp::setFiniteTarget (feedback, value); }
    void setLevelGainTarget (float gain) noexcept { rackRamp::setFiniteTarget (levelGain, gain); }
    void setModDepthTarget (float depth) noexcept { rackRamp::setFiniteTarget (modDepth, depth); }
    void setSyncOn (bool shouldBeSynced) noexcept { syncOn = shouldBeSynced; }
    void setSyncGlideSamples (int samples) noexcept { syncGlideCounter = std::max (0, samples); }

    /** The enable fade heads for on ? 1 : 0; the feedback gate opens only while on and not ending. */
    void setEnabled (bool on) noexcept;

    /** Starts from silence at the current target time. A delay still sounding fades out first. */
    void switchOn() noexcept;

    /** Marks the delay as ending: it keeps running until its fade has reached 0. */
    void switchOff() noexcept;

    /** Restarts the fades and gates as on switch-on, keeping the lines' content. A delay still
        sounding fades out first, so a transport start never cuts it off. */
    void restartForTransport() noexcept;

    /** Asks for a crossfade to timeSamples (kind: ChangeKind). Non-finite times are ignored; a
        request made while a crossfade runs waits for the cooldown, and a newer one replaces it. */
    void requestTimeChange (float timeSamples, int kind) noexcept;

    /** The time the delay is heading for, in samples. */
    float getTimeTarget() const noexcept { return timeTarget; }

    /** Read time of the last processed sample, in samples. */
    float getCurrentTime() const noexcept { return timeCurrent; }

    /** True while the delay must still be processed: ending, fading, or switched on. */
    bool isActive() const noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** Returns the delay to silence at its current target time. */
    void clear() noexcept;

    /** In place on the first two channels. modulationVibrato: true for the slow "Vibrato" LFO;
        stereo: true for spread, drift and the right channel's offset. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::ProcessSpec& spec,
                  bool modulationVibrato,
                  bool stereo) noexcept;

    /** The same on one piece of a control frame: the frame's ramps, gates and restart are taken
        at its first piece (with the modes given there); the context's block holds frame.samples. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::ProcessSpec& spec,
                  bool modulationVibrato,
                  bool stereo,
                  const RackFrame& frame) noexcept;

private:
    using Smoother = rackRamp::Smoother;

    using Biquad = RackBiquad;

    /** The wet path's low-pass: JUCE's TPT state-variable filter (its coefficient update and its
        operations in their order), inline, so that the sample loops keep its states in registers. */
    struct WetLowPass
    {
        float g = 0.0f, h = 1.0f, gPlusR2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;

        void setCutoff (double sampleRate, float hz, float resonance) noexcept;

        float process (float x) noexcept
        {
            const float highPass = h * (x - s1 * gPlusR2 - s2);
            const float bandPass = highPass * g + s1;
            s1 = highPass * g + bandPass;
            const float lowPass = bandPass * g + s2;
            s2 = bandPass * g + lowPass;
            return lowPass;
        }

        void reset() noexcept { s1 = s2 = 0.0f; }
    };

    struct Derived
    {
        float amplitude[2] {};
        float phaseIncrement[2] {};
        float rightPhaseOffset = 0.0f;
        float spread = 0.0f;
        float driftAmplitude = 0.0f;
        float speedScale = 1.0f;
        float lo = 4.0f;
        float hi = 5.0f;
        float time = 4.0f;
        float loopGain = 0.0f;
        float drive = 1.0f;
    };

    Derived derive (float fb, float depth, float ms, float spread, float speed, float rateHz) const noexcept;
    float restingTargetMs() const noexcept;
    void setTimeState (float samples) noexcept;
    void resetTimeChangeState() noexcept;
    void resetGates() noexcept;
    void startFromSilence (bool clearLines) noexcept;
    void updateFeedbackHighPass (float cutoffHz) noexcept;
    void setWetCutoff (float hz) noexcept;
    float readSafe (const RackDelayLine& line, float position) const noexcept;
    static float feedAndFilter (Biquad& highPass, WetLowPass& lowPass, RackDelayLine& line, float x, float echo,
                                float echoOut, const Derived& d, float feedbackScale) noexcept;
    float limitAndMix (float w, float& limiter, float dry, float x, float dryGain, float wetGain) const noexcept;
    bool isSteady (bool rampsFlat) const noexcept;
    void beginFrame (int channels, int length, bool modulationVibrato, bool stereo) noexcept;
    void processSteady (float* const* out, const float* const* dry, int c, int n, const Derived& d, float feedbackScale,
                        float onset, float dryGain, float wetGain, float haas, bool startsFrame) noexcept;
    void applyLevel (float* const* out, int c, int n, const rackRamp::BlockRamp& level,
                     const rackRamp::BlockRamp& enabled, const RackFrame& frame) noexcept;
    float lfoValue (int channel, float phase, const Derived& d) const noexcept;

    int maxBlockSize = 0;
    RackDelayLine lineL, lineR;
    Biquad feedbackHighPass[2];
    RackDelayLine haasLine;
    float haasDelaySamples = 0.0f;
    WetLowPass wetLowPass[2];
    juce::AudioBuffer<float> dryCopy;
    float lfoPhase[2] {};
    float driftPhase[2] {};

    Smoother timeMs, enable, mix, feedback, levelGain, modDepth, stereoSpread, lfoRateHz;
    Smoother onsetGate, fastChangeDuck, syncChangeDuck, crossfadeDuck, timeChangeGate, timeChangeSpeed;

    bool syncOn = false;
    bool prevStereoMode = false;
    int prevChannels = 0;
    bool tailActive = false;
    bool onsetArmed = false;

    float timeCurrent = 0.0f;
    float timeClamped = 0.0f;
    float timeTarget = 0.0f;
    float crossfadeFrom = 0.0f;
    float crossfadeTo = 0.0f;
    int crossfadeLength = 1;
    int crossfadeCounter = 0;
    int cooldownCounter = 0;
    int cooldownLength = 1;
    bool changePending = false;
    float pendingTime = 0.0f;
    int pendingKind = timeJump;
    int activeKind = timeJump;
    int syncGlideCounter = 0;
    int fastHoldCounter = 0;
    int fastHoldLength = 1;
    float fastDuckLevel = 1.0f;
    float syncDuckLevel = 1.0f;
    float crossfadeDuckLevel = 1.0f;
    float driftIncrement[2] {};
    bool zeroCrossWait[2] {};
    int zeroCrossCounter[2] {};
    float lastWet[2] {};
    double sampleRate = 44100.0;

    Smoother haasMix, feedbackGate, feedbackHighPassHz;
    double lastFilterRate = 0.0;
    float lastFilterHz = -1.0f;
    float limiterCeiling = 1.0f;
    float limiterRelease = 0.0f;
    float limiterGain[2] { 1.0f, 1.0f };

    // Restart bookkeeping: a switch-on or transport start that finds the delay sounding first fades
    // it out; the restart happens once the fade is silent.
    bool wantOn = false;
    bool restartPending = false;
    bool restartClearsLines = false;

    // A stereo mode change realigns the right LFO with the left one. Done at the start of the
    // crossfade, with the old head keeping the old phase, it cannot jump the right read position.
    bool alignRightPhasePending = false;
    bool oldHeadOwnsPhase = false;
    float oldHeadPhase = 0.0f;

    float appliedWetCutoffHz = 0.0f;
    float lastMixAmount = -1.0f;
    float mixDryGain = 1.0f;
    float mixWetGain = 0.0f;
    float lineMaxRead = 5.0f;

    // The current control frame: its ramps and what its first piece decided.
    rackRamp::BlockRamp rEnable, rMix, rFeedback, rLevel, rDepth, rTime, rHaas, rFeedbackGate, rSpread, rRate, rSpeed;
    Derived frameDerived;
    float m0 = 0.0f, m1 = 0.0f;
    float positionStep = 0.0f;
    bool flat = true;
    bool steadyFrame = false;
    bool frameSkipped = true;

    // The steady path's LFO and drift phasors (sin, cos of each; left, right), carried from piece
    // to piece within a frame.
    float steadyPhasors[4][2] {};
};
