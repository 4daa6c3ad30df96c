#pragma once

#include <array>
#include <cstdint>

/** The voicing record of the reverb tank: 83 four-byte fields in a fixed order, all floats but
    `mode`. The initialisers are the record the tank applies when it is constructed; the reverb
    module builds its own record every block and hands it over only when it differs.

    Plain data: copied by value, no thread contract of its own. */
struct ReverbRackSettings
{
    float decay = 0.68f;
    float damping = 0.3f;
    float wetLevel = 1.0f;
    float dryLevel = 0.0f;
    float preDelayMs = 22.0f;
    float width = 1.8f;
    float earlyDistance = 0.5f;
    float inputDiffusion = 0.72f;
    float tankDiffusion = 1.0f;
    float modRate = 0.23f;
    float modDepth = 0.6f;
    float bassMultiplier = 1.6f;
    float crossover = 0.34f;
    float inputBandwidth = 0.62f;
    float tailTone = 0.54f;
    float ambience = 0.5f;
    float seed = 1.0f;
    float decayMinSeconds = 0.1f;
    float decayMidSeconds = 3.0f;
    float decayMaxSeconds = 10.0f;
    float feedbackFloor = 0.0f;
    float feedbackCeiling = 0.85f;
    float inputBandwidthBase = 0.8f;
    float inputAllpass1Ms = 3.15f;
    float inputAllpass1Gain = 0.74f;
    float inputAllpass2Ms = 5.55f;
    float inputAllpass2Gain = 0.71f;
    float inputAllpass3Ms = 8.25f;
    float inputAllpass3Gain = 0.62f;
    float loopDelayMs = 57.0f;
    float outputTap1Ms = 57.0f;
    float outputTap2Ms = 127.0f;
    float outputTap3Ms = 88.0f;
    float outputTap4Ms = 151.0f;
    float tankAllpass1Ms = 36.5f;
    float tankAllpass1Gain = -0.67f;
    float tankAllpass2Ms = 30.0f;
    float tankAllpass2Gain = 0.56f;
    float tankAllpass3Ms = 73.0f;
    float tankAllpass3Gain = -0.3f;
    float reserved = 1.5f; // never read by the tank; only takes part in the comparison
    float tankAllpass1ModDepth = 1.0556f;
    float tankAllpass3ModDepth = 0.6667f;
    float outputAllpass1Ms = 2.25f;
    float outputAllpass1Gain = 0.44f;
    float outputAllpass2Ms = 1.2f;
    float outputAllpass2Gain = 0.31f;
    float outputAllpass3Ms = 4.1f;
    float outputAllpass3Gain = 0.27f;
    float earlyTap1Ms = 1.75f;
    float earlyTap2Ms = 3.95f;
    float earlyTap3Ms = 6.4f;
    float earlyTap4Ms = 8.9f;
    float earlyTap5Ms = 12.4f;
    float earlyLevel = 0.24f;
    float earlyTap1Gain = 0.56f;
    float earlyTap2Gain = 0.38f;
    float earlyTap3Gain = 0.27f;
    float earlyTap4Gain = 0.21f;
    float earlyTap5Gain = 0.14f;
    float earlyCross = -0.3f;
    float crossTap1Ms = 29.0f;
    float crossTap2Ms = 47.5f;
    float crossTap1Gain = 0.12f;
    float crossTap2Gain = 0.07f;
    float crossTap2Polarity = -0.25f;
    float crossTapLevel = 1.0f;
    float crossTapSpread = 0.08f;
    float sideTone = 0.15f;
    float outputTone = 0.1f;
    float presence = 1.0f;
    float inputGain = 1.3f;
    float lateSend = 0.9f;
    float lateLevel = 0.34f;
    float lateDecayMaxSeconds = 10.0f;
    float lateDamping = 0.18f;
    float lateDelayMs = 230.0f;
    float lateSize = 1.0f;
    // The three variant fields are kept at these values; the tank is voiced for them only.
    float variant = 1.0f;
    float variantDrive = 0.7f;
    float variantSaturation = 0.45f;
    int32_t mode = 0; // 1 in every record the reverb module builds
    float outputGainDb = 0.0f;

    static constexpr int numFloatFields = 82;
    using FloatField = float ReverbRackSettings::*;

    /** Every float field in record order (all fields but `mode`). */
    static const std::array<FloatField, numFloatFields> floatFields;

    /** Field-wise ordered comparison: a NaN anywhere makes two records unequal, even a record and
        itself, so a record holding a NaN is handed to the tank again on every block. */
    bool operator== (const ReverbRackSettings& other) const noexcept;
    bool operator!= (const ReverbRackSettings& other) const noexcept { return ! (*this == other); }
};

static_assert (sizeof (ReverbRackSettings) == 83 * 4, "the record is 83 four-byte fields");
