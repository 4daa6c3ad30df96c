#pragma once

#include "BlockParameters.h"
#include "DSP/Rack/Chorus/ChorusRack.h"
#include "DSP/Rack/Delay/DelayRack.h"
#include "DSP/Rack/RackFrame.h"
#include "DSP/Rack/RackRamp.h"
#include "DSP/Rack/Reverb/ReverbRack.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** The effects rack after the cabinets: delay, chorus ("Pre"), reverb, chorus ("Post"), in place on
    a one- or two-channel block, inside a 10 ms dry/wet crossfade that realises the rack's tab
    bypass. It turns the per-block snapshot into module targets, switches modules on and off without
    clicks and lets their tails end, follows the host tempo for the synced delay and moves the
    chorus between its positions without a gap.

    Every once-per-block step runs once per control frame of RackFrame::rackLength samples,
    counted from prepare and reset: the rack cuts host blocks at frame boundaries, and a snapshot
    pushed inside a frame takes effect at the next frame start. So the output does not depend on
    the host's block size, and with blocks of that length the frames are the host blocks.

    Thread contract: audio thread only; prepare and reset also run on the host thread that prepares
    or releases the processor, which never overlaps processing. No locks, no atomics; allocates
    only in prepare. */
class SfxRack
{
public:
    /** The reverb's place in the chain. Until the reverb module is built it holds a pass-through
        that never runs; the module replaces it here with the same member functions. */
    using Reverb = ReverbRack;

    /** Length of each delay division choice ("1/1" .. "1/32") in quarter-note beats. */
    static constexpr int numDivisions = 14;
    static double getDivisionBeats (int divisionIndex) noexcept;

    /** Hands the snapshot to the rack; the modules take it at the next frame start. Call once per
        block while the rack is active (and once after prepare), before process. */
    void updateParameters (const BlockParameters& p, const juce::dsp::ProcessSpec& spec) noexcept;

    /** True when the rack must run this block: a module is on, a module still sounds, or the bypass
        is ramping or engaged. */
    bool isActive (const BlockParameters& p) const noexcept;

    bool isChorusPostReverb() const noexcept { return chorus.isPostReverb(); }

    /** Moves the control frame on by samples the rack was not called for (an idle rack). */
    void skip (int samples) noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** In place on the context's block (one or two channels, at most the prepared block size). */
    void process (const juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::ProcessSpec& spec,
                  const BlockParameters& p) noexcept;

private:
    double computeDelayTimeMs (const BlockParameters& p) noexcept;
    static double syncedTimeMs (double tempo, int division) noexcept;

    /** One control frame of the tempo glide; while it moves, the synced delay time follows. */
    void stepTempoGlide() noexcept;
    void applyParameters (const BlockParameters& p, bool transportStart) noexcept;
    void beginFrame() noexcept;
    void processPiece (juce::dsp::AudioBlock<float> block, const juce::dsp::ProcessSpec& spec, const RackFrame& frame) noexcept;

    double sampleRate = 0.0;
    juce::uint32 maxBlockSize = 0;
    rackRamp::Smoother bypassGain;
    juce::AudioBuffer<float> dryBuffer;
    bool prevDelayOn = false, prevReverbOn = false, prevChorusOn = false;
    bool syncKnown = false; // prevSync holds an update's value, not prepare's
    bool prevModMode = false, prevStereoMode = false;
    int prevDivision = 0;
    bool prevSync = false;

    // The snapshot's transport flag may stay set for several blocks; only its rising edge restarts
    // the modules, or a sounding delay and chorus would be restarted over and over.
    bool prevTransportStarted = false;

    double cachedBpm = 120.0;

    // The tempo the synced delay follows: the host's tempo reached by a glide, and whether the
    // delay, on and synced at the last update, follows it.
    rackRamp::Smoother tempoGlide;
    bool tempoReady = false;
    bool followsTempo = false;

    // The snapshot waiting for the next frame start, and whether the transport started since the
    // last one was taken (the flag of a single host block must not be lost inside a frame).
    BlockParameters pending;
    bool pendingValid = false;
    bool pendingTransportStart = false;
    juce::dsp::ProcessSpec pendingSpec {};

    // The current control frame: its position and what its start decided.
    int frameOffset = 0;
    bool frameNeedsDry = false;
    bool frameDelay = false, frameChorus = false, frameReverb = false, frameChorusAfterReverb = false;
    bool frameModMode = false, frameStereoMode = false;
    rackRamp::BlockRamp frameBypass;

    DelayRack delay;
    Reverb reverb;
    ChorusRack chorus;
};
