#pragma once

#include "DSP/Rack/Chorus/ChorusRack.h"
#include "DSP/Rack/Delay/DelayRack.h"
#include "DSP/Rack/RackRamp.h"
#include "DSP/Rack/Reverb/ReverbRack.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

struct BlockParameters;

/** The effects rack after the cabinets: delay, chorus ("Pre"), reverb, chorus ("Post"), in place on
    a one- or two-channel block, inside a 10 ms dry/wet crossfade that realises the rack's tab
    bypass. It turns the per-block snapshot into module targets, switches modules on and off without
    clicks and lets their tails end, follows the host tempo for the synced delay and moves the
    chorus between its positions without a gap.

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

    /** Pushes the snapshot into the modules. Call once per block while the rack is active (and once
        after prepare), before process. */
    void updateParameters (const BlockParameters& p, const juce::dsp::ProcessSpec& spec) noexcept;

    /** True when the rack must run this block: a module is on, a module still sounds, or the bypass
        is ramping or engaged. */
    bool isActive (const BlockParameters& p) const noexcept;

    bool isChorusPostReverb() const noexcept { return chorus.isPostReverb(); }

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** In place on the context's block (one or two channels, at most the prepared block size). */
    void process (const juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::ProcessSpec& spec,
                  const BlockParameters& p) noexcept;

private:
    double computeDelayTimeMs (const BlockParameters& p) noexcept;

    double sampleRate = 0.0;
    juce::uint32 maxBlockSize = 0;
    rackRamp::Smoother bypassGain;
    juce::AudioBuffer<float> dryBuffer;
    bool prevDelayOn = false, prevReverbOn = false, prevChorusOn = false;
    bool prevModMode = false, prevStereoMode = false;
    int prevDivision = 0;
    bool prevSync = false;

    // The snapshot's transport flag may stay set for several blocks; only its rising edge restarts
    // the modules, or a sounding delay and chorus would be restarted over and over.
    bool prevTransportStarted = false;

    double cachedBpm = 120.0;
    DelayRack delay;
    Reverb reverb;
    ChorusRack chorus;
};
