#pragma once

#include "BlockParameters.h"
#include "DSP/Rack/RackFrame.h"
#include "DSP/Rack/RackRamp.h"
#include "DSP/Rack/Reverb/CombAllpassReverb.h"
#include "DSP/Rack/Reverb/ReverbRackDelayLine.h"
#include "DSP/Rack/Reverb/ReverbRackSettings.h"
#include "DSP/Rack/Reverb/ReverbRackShimmerVoice.h"
#include "DSP/Rack/Reverb/ReverbRackTank.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/** The rack's reverb: a crossfaded dual-line predelay in front of the tank, an octave-up shimmer
    of two pitch-shifting voices feeding the tank, a second diffusion stage on a shimmer-dependent
    copy of the tank's output, one-pole high- and low-pass filters on the wet signal, a decay
    voicing with its output gain, on/off fades, a start gate that waits for the predelay, and a
    recovery that silences and resets the reverb after a non-finite wet sample.

    Thread contract: audio thread only (prepare and reset also run on the host thread that prepares
    or releases the processor, never concurrently with process). Allocates only in prepare; no
    locks, no atomics. The rack sets the targets and the on/off state, then calls process only
    while isActive() is true. */
class ReverbRack
{
public:
    using Settings = ReverbRackSettings;
    using Tank = ReverbRackTank;
    using ShimmerVoice = ReverbRackShimmerVoice;
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** Equal-power dry/wet amount, 0 .. 1 (clamped). */
    void setMixTarget (float newMix) noexcept;

    /** The on/off fade heads for 1 or 0 over 10 ms. */
    void setEnabled (bool shouldBeOn) noexcept;

    /** Shimmer amount, 0 .. 1 (clamped), glides over 100 ms. */
    void setShimmerAmountTarget (float amount) noexcept;

    /** Starts the reverb. From silence it resets and keeps the wet part closed for the predelay
        (at least 10 ms); while still fading out it simply continues. */
    void switchOn (float predelayParameterMs, double sampleRate) noexcept;

    /** Lets the reverb fade to dry and end; it stops reporting itself active once settled. */
    void switchOff() noexcept;

    /** Re-arms the start wait of at least 10 ms and fades the wet part in again; nothing is cleared.
        A wet part that is sounding fades out first. */
    void restartForTransport (double sampleRate) noexcept;

    /** Reads predelay, filters and decay from the snapshot and rewrites the voicing constants. */
    void updateParameters (const BlockParameters& parameters, const juce::dsp::ProcessSpec& spec) noexcept;

    /** True while the reverb must still be processed. */
    bool isActive() const noexcept;

    /** The record handed to the tank by the last block. */
    const Settings& getTargetSettings() const noexcept { return target; }

    /** The decay-dependent wet gain in dB of the last block. */
    float getDecayGainDb() const noexcept { return decayGainDb; }

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** In place on the context's block (one or more channels, at most the prepared block size),
        the block taken as one control frame of its own. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context, const juce::dsp::ProcessSpec& spec) noexcept;

    /** In place on one piece of a control frame: the frame's decisions are taken at its first
        piece, its counters move on at its last. The context's block holds frame.samples samples. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::ProcessSpec& spec,
                  const RackFrame& frame) noexcept;

    /** The tank's kernels: in place, one stereo pair or one mono channel per call. */
    static void renderStereo (Tank& tank, float* left, float* right, int numSamples) noexcept;
    static void renderMono (Tank& tank, float* samples, int numSamples) noexcept;

private:
    friend struct ReverbRackProbe; // tests plant faults through it

    using PredelayLine = ReverbRackDelayLine<true>;

    /** The ramps of every smoother process reads, taken once at the start of a frame of `length`
        samples, and the piece of it being processed (n samples from offset). */
    struct BlockRamps
    {
        rackRamp::BlockRamp enable, mix, startGate, highPassHz, lowPassHz, predelayMs, decay, shimmerAmount, outputGate,
            shimmerGate;
        int n = 0;
        int offset = 0;
        int length = 0;
    };

    /** The once-per-frame steps: fault hold, ramps, predelay request, end of tail, start wait, tone
        and shimmer values, the tank's record, the wet filters and the shimmer voices. */
    void beginFrame (double sampleRate, int length) noexcept;

    // Voicing (ReverbRackVoicing.cpp): the decay knob's bend, the records and their decay rows.
    static float bentDecayAmount (float knob) noexcept;
    static Settings preparedRecord();
    static void writeVoicingTable (Settings& record) noexcept;
    void buildTarget (float decayAmount) noexcept;

    // The steps of process, in signal order.
    void countDownFaultHold (int numSamples) noexcept;
    void requestPredelay (float smoothedMs, double sampleRate) noexcept;
    float longestPredelaySamples() const noexcept;
    void takeInput (const juce::dsp::AudioBlock<float>& block, const BlockRamps& ramps) noexcept;
    void startPredelayCrossfade() noexcept;
    void runPredelay (int numSamples) noexcept;
    bool runSteadyPredelay (int numSamples, const PredelayLine::Tap& soundingTap) noexcept;
    void requestShimmerBand (float bandLowHz, float bandHighHz, int numSamples) noexcept;
    void updateWetFilters (float highPassFrequency, float lowPassFrequency, double sampleRate) noexcept;
    void updateShimmerVoices (bool shimmerOn, float bandLowHz, float bandHighHz, BlockRamps& ramps) noexcept;
    bool renderWet (float shimmerFeedLevel, float diffusionSendLevel, const BlockRamps& ramps) noexcept;
    bool guardWet (const BlockRamps& ramps) noexcept;
    void mixOut (const juce::dsp::AudioBlock<float>& block, const BlockRamps& ramps) noexcept;

    void configureVoices (float bandLowHz, float bandHighHz) noexcept;
    void recoverFromFault (double sampleRate) noexcept;
    void clearCaches() noexcept;

    int maxBlockSize = 0;
    int channelCount = 0;
    juce::AudioBuffer<float> feedBuffer;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> diffusionBuffer;
    PredelayLine predelayA, predelayB;

    /** Rows of per-block working values, each maxBlockSize plus a few samples long. */
    enum ScratchRow
    {
        predelayReads,
        predelayGather,
        enableGains,
        shimmerGains,
        outputGates,
        mixAmounts,
        startGates,
        dryGains,
        wetGains,
        numScratchRows
    };

    static constexpr int scratchPadding = 8;
    std::vector<float> scratch;

    float* scratchRow (ScratchRow row) noexcept
    {
        return scratch.data() + (size_t) row * (size_t) (maxBlockSize + scratchPadding);
    }

    Tank tank;
    Settings target;
    float lastDecayAmount = -1.0f;
    float lowScale = 1.0f;
    float lateSendScale = 1.0f;
    float lateLevelScale = 1.0f;
    float gainKey[4] { -1.0f, -1.0f, -1.0f, -1.0f };
    float decayGainDb = 0.0f;
    Settings base;
    CombAllpassReverb diffusion; // juce::Reverb's arithmetic, run four lines at a time
    CombAllpassReverb::Parameters diffusionParameters;
    ShimmerVoice shimmer[2];
    Smoother shimmerAmount;
    Smoother enable;
    Smoother mix;
    Smoother startGate;
    Smoother highPassHz;
    Smoother lowPassHz;
    Smoother predelaySmoothedMs;
    Smoother decay;
    float predelayMs = 22.0f;
    float predelayTarget = 0.0f;
    float predelayCrossfadeTo = 0.0f;
    int predelayCrossfadeLength = 1;
    int predelayCrossfadeCounter = 0;
    bool predelayUsesA = true;
    bool predelayChangePending = false;
    float predelayDelayA = 0.0f;
    float predelayDelayB = 0.0f;
    int shimmerHoldLength = 1;
    int shimmerHold = 0;
    Settings voicing; // only the voicing fields are read
    float lastHighPassHz = -1.0f;
    float lastLowPassHz = -1.0f;
    float shimmerApplied[3] { -1.0f, -1.0f, -1.0f };
    float shimmerRequested[3] { -1.0f, -1.0f, -1.0f };
    bool voicesActive = false;
    float highPassCoefficient = 0.0f;
    float lowPassCoefficient = 0.0f;
    float highPassLastInput[2] {};
    float highPassLastOutput[2] {};
    float lowPassLastOutput[2] {};
    Smoother outputGate;
    Smoother shimmerGate;
    float lastGoodWet[2] {};
    int recoveryLength = 1;
    int recoveryHold = 0;
    int startCounter = 0;
    bool tailActive = false;
    bool transportRestartPending = false; // the wet part fades out before a transport restart waits

    // The current control frame: its ramps and what its first piece decided.
    BlockRamps frameRamps;
    bool frameSkipped = true;  // the frame leaves the signal alone (end of tail)
    bool frameWaiting = false; // the start wait runs: the frame stays dry
    bool frameFault = false;   // a fault in the frame: the rest of its wet part is zero
    float frameShimmerFeed = 0.0f;
    float frameDiffusionSend = 0.0f;
};
