/*
 * Compares two settings records by walking a table of pointers to their float members, then
 * checking the one integer member by itself, so the comparison covers just what the table lists.
 */
#include "DSP/Rack/Reverb/ReverbRackSettings.h"

using S = ReverbRackSettings;

// A new float field must be added here and to `numFloatFields`. With too few entries the array
// fills up with null member pointers, which `operator==` would dereference; a repeated entry would
// hide a missing one.
const std::array<S::FloatField, S::numFloatFields> S::floatFields {
    &S::decay, &S::damping, &S::wetLevel, &S::dryLevel, &S::preDelayMs, &S::width, &S::earlyDistance,
    &S::inputDiffusion, &S::tankDiffusion, &S::modRate, &S::modDepth, &S::bassMultiplier, &S::crossover,
    &S::inputBandwidth, &S::tailTone, &S::ambience, &S::seed, &S::decayMinSeconds, &S::decayMidSeconds,
    &S::decayMaxSeconds, &S::feedbackFloor, &S::feedbackCeiling, &S::inputBandwidthBase, &S::inputAllpass1Ms,
    &S::inputAllpass1Gain, &S::inputAllpass2Ms, &S::inputAllpass2Gain, &S::inputAllpass3Ms,
    &S::inputAllpass3Gain, &S::loopDelayMs, &S::outputTap1Ms, &S::outputTap2Ms, &S::outputTap3Ms,
    &S::outputTap4Ms, &S::tankAllpass1Ms, &S::tankAllpass1Gain, &S::tankAllpass2Ms, &S::tankAllpass2Gain,
    &S::tankAllpass3Ms, &S::tankAllpass3Gain, &S::reserved, &S::tankAllpass1ModDepth, &S::tankAllpass3ModDepth,
    &S::outputAllpass1Ms, &S::outputAllpass1Gain, &S::outputAllpass2Ms, &S::outputAllpass2Gain,
    &S::outputAllpass3Ms, &S::outputAllpass3Gain, &S::earlyTap1Ms, &S::earlyTap2Ms, &S::earlyTap3Ms,
    &S::earlyTap4Ms, &S::earlyTap5Ms, &S::earlyLevel, &S::earlyTap1Gain, &S::earlyTap2Gain, &S::earlyTap3Gain,
    &S::earlyTap4Gain, &S::earlyTap5Gain, &S::earlyCross, &S::crossTap1Ms, &S::crossTap2Ms, &S::crossTap1Gain,
    &S::crossTap2Gain, &S::crossTap2Polarity, &S::crossTapLevel, &S::crossTapSpread, &S::sideTone,
    &S::outputTone, &S::presence, &S::inputGain, &S::lateSend, &S::lateLevel, &S::lateDecayMaxSeconds,
    &S::lateDamping, &S::lateDelayMs, &S::lateSize, &S::variant, &S::variantDrive, &S::variantSaturation,
    &S::outputGainDb
};

// Values must match exactly, with no tolerance, yet 0.0f equals -0.0f, which a byte-wise
// comparison would tell apart. The first differing float ends the walk.
bool S::operator== (const ReverbRackSettings& other) const noexcept
{
    for (auto field : floatFields)
        if (! (this->*field == other.*field))
            return false;

    // An `int32_t` cannot sit in a table of float member pointers, hence its own test.
    return mode == other.mode;
}
