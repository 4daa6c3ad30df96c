/*
 * Turns a single decay amount into the full settings record that the reverb tank is configured
 * from. The knob value is first bent near its low end, then buildTarget starts from a base record,
 * lays the voicing values over it, shrinks the late line, loop ceiling and decay range for amounts
 * below 0.1, and adds a make-up gain read from a table by decay time. The scale factors and the
 * gain are cached in members under the values they came from, so the pow and log calls run only
 * when those values change. Two further functions supply constant records.
 */
#include "DSP/Rack/Reverb/ReverbRack.h"

#include "DSP/Common/LogSkewMap.h"

#include <algorithm>
#include <cmath>

using reverbPrimitives::clampTo;

namespace
{
// Below this decay amount the voicing shrinks toward a small room.
constexpr float smallRoomDecay = 0.1f;
constexpr float smallRoomBend = 3.2f;
constexpr float smallRoomScalePower = 2.6f;
// These two exponents act on a scale that already carries the 2.6 power, so measured against decay
// / 0.1 the late send falls with exponent 2.6 * 1.7 = 4.42 and the late level with 2.6 * 1.85 =
// 4.81.
constexpr float lateSendScalePower = 1.7f;
constexpr float lateLevelScalePower = 1.85f;

// Wet gain against decay time: short rooms need make-up gain, long halls none.
constexpr int numGainPoints = 16;
// The times must rise strictly and stay paired by index with the dB table, because the lookup
// takes the first upper bound that fits and divides by the log of the ratio between neighbours.
constexpr float decayGainSeconds[numGainPoints] { 0.1f, 0.13f, 0.17f, 0.22f, 0.3f, 0.4f, 0.55f, 0.75f,
                                                  1.0f, 1.4f,  2.0f,  2.8f,  4.0f, 5.6f, 8.0f,  10.0f };
constexpr float decayGainDbTable[numGainPoints] { 12.0f, 12.0f, 12.0f, 12.0f, 12.0f, 12.0f, 12.0f, 12.0f,
                                                  11.21f, 9.12f, 6.92f, 4.94f, 3.07f, 1.57f, 0.69f, -0.29f };

using S = ReverbRackSettings;

// The fields of the record that process copies from the voicing every block.
constexpr S::FloatField voicingFields[] {
    &S::damping,         &S::wetLevel,        &S::dryLevel,        &S::width,       &S::earlyDistance,
    &S::inputDiffusion,  &S::tankDiffusion,   &S::modRate,         &S::modDepth,    &S::bassMultiplier,
    &S::crossover,       &S::inputBandwidth,  &S::tailTone,        &S::ambience,    &S::seed,
    &S::presence,        &S::inputGain,       &S::outputTone,      &S::earlyLevel,  &S::decayMinSeconds,
    &S::decayMidSeconds, &S::decayMaxSeconds, &S::feedbackFloor,   &S::loopDelayMs, &S::lateSend,
    &S::lateLevel,       &S::lateDecayMaxSeconds, &S::lateDamping, &S::lateDelayMs, &S::lateSize,
    &S::feedbackCeiling
};
} // namespace

float ReverbRack::bentDecayAmount (float knob) noexcept
{
    // The lowest tenth of the knob is bent so that it reaches small rooms gradually.
    auto amount = clampTo (knob, 0.0f, 1.0f);

    // The power curve meets the straight part at 0.1, so there is no jump: a knob at 0.05 gives
    // 0.1 * 0.5^3.2, about 0.011, a knob at 0.1 gives 0.1 and one at 0.5 stays 0.5.
    if (amount <= smallRoomDecay)
        amount = smallRoomDecay * std::pow (amount / smallRoomDecay, smallRoomBend);

    return amount;
}

/** The record prepare hands to the tank before the first parameters arrive. */
ReverbRack::Settings ReverbRack::preparedRecord()
{
    // Fields not assigned below, among them the three decay times and the input allpasses, keep
    // what default construction of the record gives them.
    S r;
    r.damping = 0.3f;
    r.wetLevel = 1.0f;
    r.dryLevel = 0.0f;
    r.preDelayMs = 0.0f;
    r.width = 1.8f;
    r.earlyDistance = 0.5f;
    r.inputDiffusion = 0.72f;
    r.tankDiffusion = 1.0f;
    r.modRate = 0.23f;
    r.modDepth = 0.6f;
    r.bassMultiplier = 1.6f;
    r.crossover = 0.34f;
    r.inputBandwidth = 0.62f;
    r.tailTone = 0.54f;
    r.ambience = 0.5f;
    r.seed = 1.0f;
    r.presence = 1.0f;
    r.inputGain = 1.25f;
    r.outputTone = 0.29f;
    r.earlyLevel = 0.22f;
    r.loopDelayMs = 57.0f;
    r.outputTap2Ms = 24.4f;
    r.tankAllpass1Ms = 37.57f;
    r.tankAllpass2Ms = 30.0f;
    r.tankAllpass2Gain = 0.56f;
    r.tankAllpass3Ms = 73.0f;
    r.tankAllpass3Gain = -0.3f;
    r.reserved = 1.5f;
    r.tankAllpass1ModDepth = 1.0555555f;
    r.tankAllpass3ModDepth = 0.6666666f;
    r.outputAllpass1Ms = 2.2f;
    r.lateSend = 0.45f;
    r.lateLevel = 0.72f;
    r.lateDecayMaxSeconds = 4.5f;
    r.lateDamping = 0.2f;
    r.lateDelayMs = 90.0f;
    r.lateSize = 1.0f;
    r.feedbackFloor = 0.0f;
    r.feedbackCeiling = 0.985f;
    r.mode = 1;
    return r;
}

/** The rack's voicing constants; the decay-dependent fields take their values for a full decay. */
void ReverbRack::writeVoicingTable (Settings& r) noexcept
{
    // Fields not written here keep the caller's values. The decay amount and the output gain are
    // two of them, and buildTarget fills both in its own record.
    r.damping = 0.5f;
    r.wetLevel = 1.0f;
    r.dryLevel = 0.0f;
    r.preDelayMs = 0.0f; // the module's own lines do the predelay
    r.width = 1.8f;
    r.earlyDistance = 0.5f;
    r.inputDiffusion = 0.72f;
    r.tankDiffusion = 1.0f;
    r.modRate = 0.23f;
    r.modDepth = 0.6f;
    r.bassMultiplier = 1.6f;
    r.crossover = 0.34f;
    r.inputBandwidth = 0.62f;
    r.tailTone = 0.54f;
    r.ambience = 1.0f;
    r.seed = 0.5f;
    r.decayMinSeconds = 0.1f;
    r.decayMidSeconds = 3.0f;
    r.decayMaxSeconds = 10.0f;
    r.feedbackFloor = 0.0f;
    r.feedbackCeiling = 0.985f;
    r.inputBandwidthBase = 0.78f;
    r.inputAllpass1Ms = 3.38f;
    r.inputAllpass1Gain = 0.75f;
    r.inputAllpass2Ms = 5.96f;
    r.inputAllpass2Gain = 0.7f;
    r.inputAllpass3Ms = 8.25f;
    r.inputAllpass3Gain = 0.56f;
    r.loopDelayMs = 57.0f;
    r.outputTap1Ms = 57.0f;
    r.outputTap2Ms = 24.4f;
    r.outputTap3Ms = 88.0f;
    r.outputTap4Ms = 151.0f;
    r.tankAllpass1Ms = 37.57f;
    r.tankAllpass1Gain = -0.68f;
    r.tankAllpass2Ms = 30.0f;
    r.tankAllpass2Gain = 0.62f;
    r.tankAllpass3Ms = 73.0f;
    r.tankAllpass3Gain = -0.3f;
    r.reserved = 1.5f;
    r.tankAllpass1ModDepth = 1.0555555f;
    r.tankAllpass3ModDepth = 0.6666666f;
    r.outputAllpass1Ms = 2.25f;
    r.outputAllpass1Gain = 0.45f;
    r.outputAllpass2Ms = 1.2f;
    r.outputAllpass2Gain = 0.31f;
    r.outputAllpass3Ms = 4.1f;
    r.outputAllpass3Gain = 0.27f;
    r.earlyTap1Ms = 1.88f;
    r.earlyTap2Ms = 4.1f;
    r.earlyTap3Ms = 6.96f;
    r.earlyTap4Ms = 8.6f;
    r.earlyTap5Ms = 12.4f;
    r.earlyLevel = 0.22f;
    r.earlyTap1Gain = 0.55f;
    r.earlyTap2Gain = 0.35f;
    r.earlyTap3Gain = 0.25f;
    r.earlyTap4Gain = 0.2f;
    r.earlyTap5Gain = 0.14f;
    r.earlyCross = -0.35f;
    r.crossTap1Ms = 29.91f;
    r.crossTap2Ms = 126.21f;
    r.crossTap1Gain = 0.48f;
    r.crossTap2Gain = 0.16f;
    r.crossTap2Polarity = 0.62f;
    r.crossTapLevel = 1.0f;
    r.crossTapSpread = 0.1f;
    r.sideTone = 0.15f;
    r.outputTone = 0.29f;
    r.presence = 1.0f;
    r.inputGain = 1.25f;
    r.lateSend = 0.45f;
    r.lateLevel = 0.77f;
    r.lateDecayMaxSeconds = 4.5f;
    r.lateDamping = 0.2f;
    r.lateDelayMs = 90.0f;
    r.lateSize = 1.0f;
    r.variant = 1.0f;
    r.variantDrive = 0.7f;
    r.variantSaturation = 0.45f;
    r.mode = 1;
}

// Rebuilds target in layers, so the order counts: base first, then the voicing fields, then the
// decay-dependent values that overwrite some of both.
void ReverbRack::buildTarget (float decayAmount) noexcept
{
    // The negated equality also holds when either side is NaN, so a NaN in lastDecayAmount forces
    // the scales to be computed.
    if (! (decayAmount == lastDecayAmount))
    {
        // At decay 0.05 the ratio is 0.5 and lowScale is 0.5^2.6, about 0.165; from 0.1 upward it
        // is 1 and nothing shrinks. The max keeps a negative ratio out of pow, which would return
        // NaN for a fractional exponent.
        lowScale = decayAmount < smallRoomDecay ? std::pow (std::max (decayAmount / smallRoomDecay, 0.0f), smallRoomScalePower) : 1.0f;
        lateSendScale = std::pow (lowScale, lateSendScalePower);
        lateLevelScale = std::pow (lowScale, lateLevelScalePower);
        lastDecayAmount = decayAmount;
    }

    target = base;

    // A field missing from the list, such as preDelayMs, keeps its base value, so a new voicing
    // field reaches the tank's record only once it is listed.
    for (auto field : voicingFields)
        target.*field = voicing.*field;

    const auto l = lowScale;
    target.decay = decayAmount;

    if (decayAmount < smallRoomDecay)
        target.decayMinSeconds = 0.005f + 0.095f * l;

    // The ceiling, late decay and late damping come from these formulas and not from the copied
    // voicing values. At l = 1 they give 0.985, 4.5 s and 0.2, the same as the voicing table; at l
    // = 0.165 they give about 0.175, 0.91 s and 0.38.
    target.feedbackCeiling = std::min (0.985f, 0.015f + 0.97f * l);
    target.lateSend = voicing.lateSend * lateSendScale;
    target.lateLevel = voicing.lateLevel * lateLevelScale;
    target.lateDecayMaxSeconds = 0.2f + 4.3f * l;
    target.lateDamping = 0.42f - 0.22f * l;

    const float key[4] { target.decay, target.decayMinSeconds, target.decayMidSeconds, target.decayMaxSeconds };

    // The gain depends on these four values alone, so an exact match lets the previous decayGainDb
    // stand.
    if (! std::equal (std::begin (key), std::end (key), std::begin (gainKey)))
    {
        std::copy (std::begin (key), std::end (key), std::begin (gainKey));

        // The clamp holds the time to the span of the gain table, 0.1 to 10 s.
        const auto seconds = clampTo (logSkewMap (target.decay, target.decayMinSeconds, target.decayMidSeconds, target.decayMaxSeconds), 0.1f, 10.0f);
        auto segment = numGainPoints - 2;

        for (int i = 0; i < numGainPoints - 1; ++i)
        {
            if (seconds <= decayGainSeconds[i + 1])
            {
                segment = i;
                break;
            }
        }

        // Interpolates the dB values linearly over the logarithm of time. For 3.35 s the segment
        // is 2.8 to 4.0 s, u is about 0.5 and the gain is midway between 4.94 and 3.07 dB, about
        // 4.0 dB.
        const auto u = clampTo (std::log (seconds / decayGainSeconds[segment]) / std::log (decayGainSeconds[segment + 1] / decayGainSeconds[segment]), 0.0f, 1.0f);
        decayGainDb = decayGainDbTable[segment] + (decayGainDbTable[segment + 1] - decayGainDbTable[segment]) * u;
    }

    target.outputGainDb = decayGainDb;
}

