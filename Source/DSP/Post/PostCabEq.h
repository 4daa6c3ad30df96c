#pragma once

#include "DSP/Common/ControlFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

/** The post-cabinet EQ: a second-order high-pass, eight peak bands (60 Hz .. 8 kHz, ±12 dB, widths
    that follow the gain) and a second-order low-pass. Every control glides over 23 ms; coefficients
    follow the glides once per control frame of 64 samples, counted from prepare and reset, so a
    render does not depend on the host's block size. While bypassed it keeps filtering a copy, so
    that switching it back in is click-free.

    Two filter sets with separate states: a stereo set for the dual-mono route and a mono set for the
    mono path; both always get the same coefficients.

    Thread contract: audio thread only (prepare runs on the host's preparing thread while no block
    runs). The dirty flag handed to updateCoefficients is the only cross-thread input; it is taken
    with an exchange. prepare allocates; nothing else does. */
class PostCabEq
{
public:
    static constexpr int numBands = 8;

    struct Controls
    {
        float highPassHz = 80.0f;
        float lowPassHz = 9000.0f;
        std::array<float, numBands> bandDb {};
    };

    struct Band
    {
        float centreHz, baseQ, boostQ, cutQ;
    };

    static constexpr std::array<Band, numBands> bands { {
        { 60.0f, 0.707f, 0.6f, 0.9f },    { 125.0f, 0.707f, 0.65f, 0.95f }, { 250.0f, 0.707f, 0.7f, 1.05f },
        { 500.0f, 0.6f, 0.8f, 1.2f },     { 1000.0f, 0.6f, 0.85f, 1.25f },  { 2000.0f, 0.6f, 0.9f, 1.22f },
        { 4000.0f, 0.6f, 0.95f, 1.08f },  { 8000.0f, 0.6f, 1.0f, 0.98f },
    } };

    /** The Q a band uses at a gain: it moves from the base Q toward the boost or cut Q with |gain| / 12. */
    static float bandQ (int band, float gainDb) noexcept;

    /** The low-pass cutoff actually designed for a requested one: 1 kHz .. min(18 kHz, 0.45 fs). */
    static float clampLowPass (float requestedHz, double sampleRate) noexcept;

    /** Starts (or reverses) the 23 ms crossfade into or out of bypass. */
    void setBypassed (bool shouldBeBypassed) noexcept;

    /** Pass-through coefficients, cleared states, ramps set without glide to the controls, wet fade
        set without glide. The caller then forces the first coefficient computation. */
    void prepare (double sampleRate, int maximumBlockSize, const Controls& controls, bool bypassed);

    /** Clears the filter states and starts a new control frame; coefficients, ramps and caches stay. */
    void reset() noexcept;

    /** Brings ramps and coefficients up to date for a stretch of m samples. Without force it returns
        early when nothing changed, nothing ramps and the dirty flag was clear. */
    void updateCoefficients (int m, bool force, const Controls& controls, std::atomic<bool>& dirty) noexcept;

    /** Runs the EQ in place on the first n samples: channels == 2 uses the stereo set on channels 0
        and 1, anything else the mono set on channel 0. */
    void process (juce::AudioBuffer<float>& buffer, int n, int channels, const Controls& controls,
                  std::atomic<bool>& dirty) noexcept;

private:
    /** High-pass, the bands, low-pass: the order the signal runs through them. */
    static constexpr int numSections = numBands + 2;
    static constexpr int highPassSection = 0;
    static constexpr int lowPassSection = numSections - 1;
    static constexpr int maxPieceSamples = (int) ControlFrame::length; // coefficients follow the ramps once per frame

    /** One biquad's coefficients, normalised by a0. Every channel of every set runs with the same
        ones, so they are kept once. */
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    /** The transposed direct form II states of one channel's chain. */
    struct ChannelState
    {
        std::array<float, numSections> s1 {}, s2 {};
    };

    void filterPass (juce::AudioBuffer<float>& buffer, int n, int channels, const Controls& controls,
                     std::atomic<bool>& dirty) noexcept;
    void assign (int section, const std::array<float, 6>& c) noexcept;

    /** The sections a piece must run, in chain order, for the given channels' states. */
    struct Running
    {
        std::array<int, numSections> index {};
        int count = 0;
    };

    Running findRunningSections (const ChannelState* states, int numStates) const noexcept;
    static Running allSections() noexcept;

    // The chains run sample by sample through the running sections, so that the sections'
    // recursions overlap in the processor; each section does JUCE's IIR filter's operations in its
    // order.
    void runMonoChain (const Running& running, ChannelState& state, float* samples, int m) const noexcept;
    void runStereoChain (const Running& running, ChannelState& left, ChannelState& right, float* leftSamples,
                         float* rightSamples, int m) const noexcept;

    /** Runs a piece through the running sections; should a non-finite sample come out, runs it
        again through every section, since only finite input leaves a skipped band untouched. */
    void runPiece (float* const* samples, int channels, int m) noexcept;

    /** Zeroes states within 1e-8 of zero, as JUCE's filters do at the end of every call. */
    static void snapToZero (ChannelState& state) noexcept;

    std::array<Section, numSections> sections;
    std::array<ChannelState, 2> stereo;
    ChannelState mono;

    // The piece and the states as they were before a run that left out bands.
    std::array<std::array<float, maxPieceSamples>, 2> pieceInput {};
    std::array<ChannelState, 2> pieceStates;

    std::array<juce::SmoothedValue<float>, numBands> bandGains;
    juce::SmoothedValue<float> highPassCutoff, lowPassCutoff, wetFade;
    juce::AudioBuffer<float> dry;

    double lastSampleRate = 0.0;
    double preparedSampleRate = 0.0;
    int frameOffset = 0; // samples of the present control frame already filtered
    float lastHighPassHz = -1.0f;
    float lastLowPassHz = -1.0f;
    std::array<float, numBands> bandTargets {};
    std::array<float, numBands> bandLastGains {};
};
