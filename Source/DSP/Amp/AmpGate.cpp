/*
 * Mutes quiet passages by comparing a running mean square of the input with an open and a close
 * level and steering a gain toward 1 or 0. The process method has setThreshold turn the setting
 * into squared levels when it changes, then runs detector, hold and gain for each sample of
 * channel 0. The enable ramp gateMix blends the gated signal with the input, so switching the gate
 * on or off fades. The time constants come from prepare, which has to run before process.
 */
#include "DSP/Amp/AmpGate.h"

#include "DSP/Common/DspHelpers.h"

namespace
{
constexpr float enableRampSeconds = 0.023f;
constexpr float detectorSeconds = 0.01f;
constexpr float attackSeconds = 0.0001f;
constexpr float holdSeconds = 0.02f;
constexpr float release7170Seconds = 0.025f;
constexpr float release777Seconds = 0.05f;
constexpr double fallbackSampleRate = 44100.0;

// The setting runs from 0 (off) down to -100; the open level mirrors it about -50 dBFS.
constexpr float settingMirror = -100.0f;
constexpr float lowestLevelDb = -100.0f;
constexpr float hysteresisDb = 6.0f;
constexpr float runningMixLevel = 1.0e-4f;

// The detector averages squared samples, so the levels are squared here once instead of taking a
// root per sample: -40 dB is amplitude 0.01 and level 0.0001.
float squaredAmplitude (float db) noexcept
{
    const auto a = decibelsToAmplitude (db);
    return a * a;
}
} // namespace

float AmpGate::openLevelDbfs (float thresholdSetting) noexcept
{
    // A setting of -60 opens at -100 + 60 = -40 dBFS; settings below -100 stay at 0 dBFS.
    return juce::jlimit (lowestLevelDb, 0.0f, settingMirror - thresholdSetting);
}

float AmpGate::settingForOpenLevel (float openLevel) noexcept
{
    // Without a clamp this undoes openLevelDbfs only where that result was not limited: -40 gives
    // back -60.
    return settingMirror - openLevel;
}

void AmpGate::computeTiming (double rate) noexcept
{
    // Rounded to whole samples, 960 at 48 kHz.
    gateHoldSamples = juce::roundToInt ((double) holdSeconds * rate);
    gateDetectorCoeff = onePoleCoefficient (detectorSeconds, rate);
    gateAttackCoeff = onePoleCoefficient (attackSeconds, rate);
}

void AmpGate::updateParameters (const BlockParameters& params, double rate) noexcept
{
    if (rate != sampleRate)
    {
        sampleRate = rate;
        gateRelease7170 = onePoleCoefficient (release7170Seconds, rate);
        gateRelease777 = onePoleCoefficient (release777Seconds, rate);
    }

    computeTiming (sampleRate);
    gateMix.follow (isEnabledBy (params.gateThreshold) ? 1.0f : 0.0f);
}

void AmpGate::prepare (double rate) noexcept
{
    sampleRate = rate;
    computeTiming (rate);
    gateRelease7170 = onePoleCoefficient (release7170Seconds, rate);
    gateRelease777 = gateReleaseCoeff = onePoleCoefficient (release777Seconds, rate);
    // The ramp length set in reset comes from sampleRate, so the rate has to be stored before this
    // call.
    reset();
    // Lies outside the range of settings, so the first block that gets past the early return
    // derives its levels.
    gateLastThreshold = 1000.0f;
    gateOpenLevel = gateCloseLevel = 0.0f;
}

void AmpGate::reset() noexcept
{
    gateEnvelope = 0.0f;
    gateGain = gateTarget = 1.0f;
    // With no hold left, a quiet signal closes the gate on its first active sample.
    gateHoldCounter = 0;
    gateOpen = true;
    prepareRamp (gateMix, sampleRate > 0.0 ? sampleRate : fallbackSampleRate, enableRampSeconds, 0.0f);
    gateMix.forgetTarget();
}

void AmpGate::setThreshold (float thresholdSetting) noexcept
{
    gateLastThreshold = thresholdSetting;
    gateOpenLevel = gateCloseLevel = 0.0f;

    if (isEnabledBy (thresholdSetting))
    {
        const auto openDb = openLevelDbfs (thresholdSetting);
        gateOpenLevel = squaredAmplitude (openDb);
        gateCloseLevel = squaredAmplitude (openDb - hysteresisDb);
    }
}

void AmpGate::process (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept
{
    const auto active = isEnabledBy (params.gateThreshold);

    gateMix.follow (active ? 1.0f : 0.0f);

    // With the gate off and its fade finished, the block passes untouched and the detector stands
    // still. The test for active lets a newly enabled gate through while its mix is still near
    // zero.
    if (! (gateMix.isSmoothing() || gateMix.getCurrentValue() > runningMixLevel || active))
        return;

    gateReleaseCoeff = params.channelSwitch ? gateRelease7170 : gateRelease777;

    // A NaN never equals itself, so it counts as a change.
    if (! (params.gateThreshold == gateLastThreshold))
        setThreshold (params.gateThreshold);

    // The state runs in locals: the block's stores could alias the members for all the compiler
    // knows, which would send the state through memory on every sample.
    auto* x = block.getChannelPointer (0);
    const auto d = gateDetectorCoeff;
    auto envelope = gateEnvelope;
    auto gain = gateGain;
    auto target = gateTarget;
    auto holdCounter = gateHoldCounter;
    auto open = gateOpen;
    auto mix = gateMix;

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const auto input = x[i];
        envelope = input * input * (1.0f - d) + d * envelope;

        if (active)
        {
            if (open)
            {
                // A sample at or above the close level reloads the hold, so only an unbroken run
                // below it closes the gate: at 48 kHz, 960 samples count down and the next one
                // closes.
                if (envelope >= gateCloseLevel)
                {
                    holdCounter = gateHoldSamples;
                }
                else if (holdCounter > 0)
                {
                    --holdCounter;
                }
                else
                {
                    open = false;
                    target = 0.0f;
                }
            }
            else if (envelope > gateOpenLevel)
            {
                open = true;
                target = 1.0f;
                holdCounter = gateHoldSamples;
            }

            const auto k = target > gain ? gateAttackCoeff : gateReleaseCoeff;
            gain = k * (gain - target) + target;
        }
        else
        {
            // While the gate fades out, its state returns to open and its gain to 1, so enabling
            // it again does not start from a closed gate.
            target = 1.0f;
            open = true;
            holdCounter = 0;
            gain = 1.0f + (gain - 1.0f) * gateAttackCoeff;
        }

        x[i] = input + mix.getNextValue() * (input * gain - input);
    }

    // The ramp was advanced in a copy; without this store every block would repeat the same
    // stretch of the fade.
    gateMix = mix;
    gateEnvelope = envelope;
    gateGain = gain;
    gateTarget = target;
    gateHoldCounter = holdCounter;
    gateOpen = open;
}
