#pragma once

#include "DSP/Rack/Reverb/ReverbRackPrimitives.h"
#include "DSP/Rack/Reverb/ReverbRackSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

struct ReverbRackKernel;
struct ReverbRackKernelScratch;

/** The algorithmic core of the rack's reverb: a predelayed, diffused input feeding one long
    modulated loop with a two-band loop gain, a second late loop, early reflections, two tap
    diffusers and a mid/side output network. The tank keeps its own copy of the voicing record and
    derives every length, gain and coefficient from it; the per-sample kernels
    (ReverbRack::renderStereo / renderMono) run on its state.

    Thread contract: owned by one ReverbRack and touched only from its prepare, reset and process,
    which the host never runs concurrently. Only prepare allocates; no locks, no atomics. */
class ReverbRackTank
{
public:
    using Settings = ReverbRackSettings;
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** A circular line of floats; the write index points past the newest sample. */
    struct DelayBuffer
    {
        std::vector<float> data;
        int32_t size = 0;
        int32_t writeIndex = 0;

        /** Replaces the storage with n zeroed samples. Allocates: prepare only. */
        void resize (int n);
        void clear() noexcept;
    };

    struct AllpassLine
    {
        DelayBuffer buffer;
        float delay = 1.0f;
        float coefficient = 0.7f;

        void configure (float newDelay, float newCoefficient) noexcept
        {
            delay = newDelay;
            coefficient = newCoefficient;
        }
    };

    /** One allpass stage of a diffuser: its buffer holds length + 1 samples, so the sample after
        the write position is the one written length samples ago. */
    static float diffuserStage (std::vector<float>& stage, int32_t& position, float g, float x) noexcept
    {
        const auto w = position;
        const auto next = w + 1 == (int32_t) stage.size() ? 0 : w + 1;
        const auto y = stage[(size_t) next] - g * x;
        stage[(size_t) w] = reverbPrimitives::sanitise (x + g * y);
        position = next;
        return y;
    }

    /** Four allpass stages in series whose outputs are tapped and summed. */
    struct TapDiffuser
    {
        static constexpr int numStages = 4;

        float tapGains[numStages] {};
        std::vector<float> stages[numStages];
        float coefficients[numStages] {};
        float lengths[numStages] {};
        float polarities[numStages] { 1.0f, -1.0f, 1.0f, -1.0f };
        int32_t positions[numStages] {};
        double sampleRate = 44100.0;

        /** Sizes the stages for one side (the right side uses other lengths and flipped signs). */
        void prepare (double newSampleRate, bool rightSide);

        /** Stage coefficients and tap gains for a decay time in seconds. */
        void setDecay (float decaySeconds) noexcept;
        void clear() noexcept;

        float process (float x) noexcept
        {
            auto acc = 0.0f;

            for (int i = 0; i < numStages; ++i)
            {
                if (stages[i].empty())
                    continue;

                x = diffuserStage (stages[i], positions[i], coefficients[i], x);
                acc += tapGains[i] * x;
            }

            return reverbPrimitives::sanitise (acc);
        }
    };

    /** Three short allpass stages in series and a 9 kHz one-pole lowpass. */
    struct SmearDiffuser
    {
        static constexpr int numStages = 3;

        std::vector<float> stages[numStages];
        float gains[numStages] {};
        int32_t positions[numStages] {};
        float lowpassCoefficient = 0.0f;
        float lowpassState = 0.0f;

        void prepare (double sampleRate, bool rightSide);
        void clear() noexcept;

        float process (float x) noexcept
        {
            for (int i = 0; i < numStages; ++i)
                if (! stages[i].empty())
                    x = diffuserStage (stages[i], positions[i], gains[i], x);

            lowpassState = reverbPrimitives::flush (lowpassState + lowpassCoefficient * (x - lowpassState));
            return reverbPrimitives::sanitise (lowpassState);
        }
    };

    /** Buffer and stage sizes in samples, for inspection. */
    struct Layout
    {
        int preDelay = 0, early = 0, loop = 0, late = 0, earlyAllpass = 0;
        int inputAllpass[3] {}, tankAllpass[3] {}, sideAllpass[3] {}, lateAllpass[2] {};
        int tapStagesLeft[TapDiffuser::numStages] {}, tapStagesRight[TapDiffuser::numStages] {};
        int smearStagesLeft[SmearDiffuser::numStages] {}, smearStagesRight[SmearDiffuser::numStages] {};
    };

    static constexpr int numVariations = 13;
    static constexpr int numPolarities = 4;

    /** Prepared at 44.1 kHz with the default record, so a tank is usable before the host prepares. */
    ReverbRackTank();
    ~ReverbRackTank();

    /** Copies the record, re-rolls the seeded variation when the seed moved to another step, and
        reconfigures. Lengths, gains and coefficients glide; buffer contents survive. */
    void setSettings (const Settings& newSettings) noexcept;

    /** Derives every length, gain, coefficient and smoother target from the current record. */
    void configure() noexcept;

    const Settings& getSettings() const noexcept { return settings; }
    double getSampleRate() const noexcept { return sampleRate; }
    Layout getLayout() const noexcept;
    float getLoopDelaySamples() const noexcept { return loopDelaySamples; }
    float getLateDelaySamples() const noexcept { return lateDelaySamples; }
    float getCrossTapGain (int i) const noexcept { return crossTapGains[i]; }
    float getTankAllpassCap (int i) const noexcept { return tankAllpassCap[i]; }
    float getVariation (int i) const noexcept { return variation[i]; }
    float getPolarity (int i) const noexcept { return polarity[i]; }
    int getDriftInterval() const noexcept { return driftInterval; }
    const Smoother& getHighLoopGain() const noexcept { return highLoopGain; }
    const Smoother& getLowLoopGain() const noexcept { return lowLoopGain; }
    const Smoother& getLoopDelay() const noexcept { return loopDelay; }

    /** 0..1023: the seed quantised to the step that picks the variation. */
    static uint32_t seedIndex (float seed) noexcept;

    /** A well-mixed 32-bit hash mapped onto 0..1 (24 bits). */
    static float hashToUnit (uint32_t x) noexcept;

    /** The decay shape M: 0, 0.5 and 1 at decay 0, 0.5 and 1, bent steeply above 0.5. */
    static float computeDecayShape (float decay) noexcept;

    /** Sets every smoother's ramp and sizes all buffers for the rate. Allocates. */
    void prepare (double newSampleRate);

    /** Silences the tail at once and keeps the configuration. Allocates nothing. */
    void reset() noexcept;

private:
    friend struct ReverbRackKernel; // the kernels run on the tank's state

    void allocateBuffers();
    void rollVariation() noexcept;
    void updateVariation (float previousSeed) noexcept;
    float msToSamples (float ms) const noexcept { return ms * 0.001f * (float) sampleRate; }

    Settings settings;
    double sampleRate = 44100.0;

    float inputLowpassBase = 0.0f;
    float loopDelaySamples = 0.0f;
    float outputTapSamples[4] {};
    float crossTapSamples[4] {};
    float tankAllpass1ModSamples = 0.0f;
    float tankAllpass3ModSamples = 0.0f;
    float earlyDiffuserMix = 0.5f;

    TapDiffuser tapDiffuserLeft, tapDiffuserRight;
    float tankAllpassCap[3] {};
    SmearDiffuser smearDiffuserLeft, smearDiffuserRight;
    float sideAllpassModSamples = 0.0f;
    float earlyAllpassModSamples = 0.0f;
    float earlyTapSamples[5] {};
    float earlyTapGains[5] {};
    float earlyCrossGain = 0.0f;
    float crossTapGains[2] {};
    float crossTap2Weight = 0.0f;
    float sideAllpass1Scale = 1.0f;
    float sideAllpass2Scale = 1.0f;
    float sideLowpassCoef = 0.0f;
    float outputLowpassCoef = 0.0f;
    float presenceCoef = 0.0f;

    float lateDelaySamples = 0.0f;
    float lateTap1Samples = 0.0f;
    float lateTap2Samples = 0.0f;
    float lateModSamples = 0.0f;
    float lateDampingCoef = 0.0f;
    float lateAllpass1Scale = 1.0f;
    float lateAllpass2Scale = 1.0f;

    float variation[numVariations] {};
    float polarity[numPolarities] {};

    float lfoPhase1 = 0.0f;
    float lfoPhase2 = 0.0f;
    float inverseSampleRate = 1.0f / 44100.0f;
    float drift = 0.0f;
    float driftTarget = 0.0f;
    int32_t driftCounter = 0;
    int32_t driftInterval = 64;

    Smoother dryLevelRamp, wetLevelRamp, outputGain, loopInputGain, highLoopGain, lowLoopGain, dampingCoef,
        preDelaySamples, widthRamp, earlyDistanceRamp, inputDiffusionRamp, tankDiffusionRamp, modRateRamp, modScale,
        crossoverRamp, inputBandwidthRamp, tailToneRamp, ambienceRamp, earlyMix, crossMix, spread, sideToneMix,
        outputToneMix, presenceAmount, inputGainRamp, decayShape, lateSendRamp, lateLevelRamp, lateFeedback;
    Smoother loopDelay;
    Smoother outputTap[4];
    Smoother earlyTap[5];
    Smoother crossTap[4];
    Smoother lateDelay, lateTap1, lateTap2;

    reverbPrimitives::DcBlockerState inputDc;
    DelayBuffer preDelayBuffer, earlyBuffer;
    float inputLowpassState = 0.0f;
    AllpassLine inputAllpass[3];
    AllpassLine earlyAllpass;

    DelayBuffer loopBuffer;
    float loopLowpassState = 0.0f;
    float loopSplitState = 0.0f;
    reverbPrimitives::DcBlockerState loopDc;

    DelayBuffer lateBuffer;
    float lateLowpassState = 0.0f;
    reverbPrimitives::DcBlockerState lateDc;

    AllpassLine tankAllpass[3];
    AllpassLine lateAllpass[2];
    AllpassLine sideAllpass[3];

    float sideLowpassState = 0.0f;
    float outputLowpassState[2] {};
    float presenceState[2] {};

    std::unique_ptr<ReverbRackKernelScratch> kernelScratch; // the kernels' working memory, made with the tank
};

/** clamp (1 - exp (-2 pi f / sr), 0.001, 0.999) with f limited to 20 Hz .. 20 kHz. */
float onePoleCoefficient (float frequencyHz, float sampleRate) noexcept;
