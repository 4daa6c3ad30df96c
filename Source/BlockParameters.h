#pragma once

#include <atomic>
#include <cstdint>

namespace juce
{
class AudioProcessorValueTreeState;
}

/** One consistent per-block copy of every parameter the signal chain reads, plus derived voicing
    values, the host tempo and the transport-start flag. Values are raw values in their real units.

    Thread contract: written and read on the audio thread only (prepareToPlay also fills it while no
    processBlock runs). It holds no locks and no atomics of its own: the pointers lead to the
    parameter tree's atomics. DSP stages include this header only, never the parameter tree. */
struct BlockParameters
{
    float inputGain = 0.0f;
    float ampGain = 0.0f;
    float ampBloom = 0.0f;
    float ampBass = 0.0f;
    float ampMid = 0.0f;
    float ampTreble = 0.0f;
    float ampMaster = 0.0f;
    float sagAmount = 0.0f;
    float ampPresence = 0.0f;
    float ampDepth = 0.0f;
    float outputGain = 0.0f;
    float gateThreshold = 0.0f;
    bool ampBright = false;
    bool channelSwitch = false;
    bool ampHPF = true;
    bool tsDriveMode = false;
    bool overdrivePedalVintageMode = false;
    bool dynaCompMode = false;
    bool ampPowerAmp6L6 = true;
    bool ampDjent = false;
    float hpfInputNew = 140.0f;
    float preampLowPassFreq = 7500.0f;
    float preampHighPassFreq = 150.0f;
    float ampKleanOutput = 0.0f;
    float amp7170Output = 0.0f;

    // Voicing constants shared by both amp models.
    float voicingDriveA = 2.3f;
    float voicingDriveB = 1.3f;
    float voicingDriveC = 2.0f;
    bool voicingStageOn = true;
    float voicingStageGainA = 0.9f;
    float voicingStageGainB = 2.3f;
    float voicingStageMix = 0.0f;
    float voicingCurve = 1.1f;
    float voicingTrimA = 0.3f;
    float voicingTrimB = 0.3f;
    bool voicingAsymmetric = true;
    int32_t toneStackVariant = 4;
    int32_t toneStackMode = 0;

    float overdrivePedalVolume = 0.0f;
    float overdrivePedalDrive = 5.0f;
    float overdrivePedalTone = 5.0f;
    float overdrivePedalBite = 5.0f;
    float compPedalCompression = 5.0f;
    float compPedalOutput = 0.0f;
    float vorDriveDb = 0.0f;
    float vorAmount = 0.0f;
    float vorFreq = 1000.0f;
    bool vorOn = false;
    bool safeMode = false;

    int32_t cab1Index = 1;
    int32_t cab2Index = 2;
    bool cab1On = true;
    bool cab2On = true;
    float cab1Vol = 0.0f;
    float cab2Vol = 0.0f;
    bool cab1PhaseFlip = false;
    bool cab2PhaseFlip = false;
    float cab1Delay = 0.0f;
    float cab2Delay = 0.0f;
    float cabBlend = 0.0f;
    bool cabBypass = false;
    float shortRoomMix = 0.0f;

    bool delayRackOn = false;
    bool reverbRackOn = false;
    bool chorusRackOn = false;
    float delayRackTime = 250.0f;
    float delayRackFeedback = 0.3f;
    float delayRackLevel = 0.0f;
    float delayRackMix = 0.25f;
    float delayRackModDepth = 0.5f;
    bool delayRackModMode = false;
    bool delayRackStereoMode = true;
    float reverbRackPredelay = 22.0f;
    float reverbRackDecay = 0.5f;
    float reverbRackMix = 0.25f;
    float reverbRackHpf = 100.0f;
    float reverbRackLpf = 6000.0f;
    float reverbRackShimmer = 0.0f;
    float chorusRackRate = 0.15f;
    float chorusRackDepth = 0.25f;
    float chorusRackMix = 0.5f;
    bool chorusRackPrePost = true;
    bool delayRackSync = false;
    int32_t delayRackDivision = 5;
    float hostBpm = 120.0f;
    bool transportStarted = false;
    bool monoStereoMode = false;
    bool tabBypassPedals = false;
    bool tabBypassCab = false;
    bool tabBypassSfx = false;
    bool tabBypassAmp = false;

    bool parametersBound = false;

    static constexpr int numBoundParameters = 85;
    using RawValue = const std::atomic<float>*;

    /** Raw value pointers of the bound parameters, in lookup order; null where the tree lacks an ID. */
    RawValue bound[numBoundParameters] {};

    /** Looks the bound parameters up once; later calls do nothing. */
    void bindParameters (juce::AudioProcessorValueTreeState& tree);

    /** Resets every field to its default, then reads every bound parameter. A missing parameter or a
        non-finite value gives the field's fallback. Derived fields stay at their defaults. */
    void update (juce::AudioProcessorValueTreeState& tree);
};
