/*
 * Lays out plain constant data: one row per parameter, holding its ID, display name, group, kind,
 * range, default, automation flag and the text shown at the default. A row's position is part of
 * the expectation, since array index i describes the parameter at index i, so channelSwitch has to
 * sit at 7 and monoStereoMode at 101. Nothing here is computed or read from the processor, which
 * keeps the table an independent statement that a comparison can fail against. Inserting or moving
 * a row shifts the expected index of each row after it.
 */
#pragma once

#include <array>

/** The parameter catalogue as hosts must see it, in index order: the oracle for the catalogue test
    and for the VST3 host test. */
namespace expected
{
// The kind decides how the range reads: a Float spans minimum to maximum, a Bool is 0 to 1, a
// Choice counts its entries from 0, and an Int takes whole steps. delayRackDivision with 0 to 13
// therefore has 14 entries, and cab1Index with 1 to 24 has 24 values starting at 1, not 0.
enum class Kind { Float, Bool, Choice, Int };

// An aggregate filled by position, so the field order below is the column order of the table.
// Swapping two fields of the same type, such as minimum and maximum, would still compile and
// silently change the meaning of each row.
struct Parameter
{
    // The lookup key, matched exactly and with case. It can't be derived from the display name:
    // tsDriveMode is shown as "DIDOV Power" and kleanVol1 as "777 Amp Vol1".
    const char* id;
    const char* name;
    // Rows of one group stand together, so a group is one unbroken run of indices: the delay rows,
    // for example, take indices 36 to 45.
    const char* group;
    Kind kind;
    // Range ends are real values in the parameter's own unit, not the 0 to 1 position a host works
    // with. They are whole numbers in most rows but not in all: delayRackFeedback runs from 0.01
    // to 1.5.
    float minimum;
    float maximum;
    // Also a real value, and for a Choice the index of the entry: delayRackDivision defaults to 5,
    // which reads "1/4".
    float defaultValue;
    // False in five rows only: the two cab indices and the three filter frequencies of the
    // advanced group.
    bool automatable;
    // The exact text for defaultValue, with its unit and decimals. It doesn't follow from the kind
    // or the number alone: 5 on a 0 to 10 knob reads "50 %", delayRackFeedback at 0.5 also reads
    // "50 %" although its range ends at 1.5, and reverbRackDecay at 0.5 reads "3.00 s". A Bool may
    // name its two states, as channelSwitch does with "7170" at 1, and cabEqBypass reads "Off" at
    // 1 because its name speaks of power and its ID of bypass.
    const char* defaultText;
};

// One-letter aliases keep each row on one line. They live inside the namespace, so including the
// header doesn't put such short names in the global scope.
constexpr auto F = Kind::Float;
constexpr auto B = Kind::Bool;
constexpr auto C = Kind::Choice;
constexpr auto I = Kind::Int;

// The size is spelled out, so a row too many fails to compile. A row too few still compiles and
// leaves a zeroed last entry with null strings, so the number has to change together with the
// rows. Being inline, the table is a single object however many test sources include it.
inline constexpr std::array<Parameter, 102> parameters { {
    { "inputGain", "Input", "general", F, -30, 30, 0, true, "0.00 dB" },
    { "outputGain", "Output", "general", F, -30, 30, 0, true, "0.00 dB" },
    { "gateThreshold", "Gate", "general", F, -100, 0, 0, true, "OFF" },
    { "tabBypassPedals", "Pedals Bypass", "general", B, 0, 1, 0, true, "Off" },
    { "tabBypassAmp", "Amps Bypass", "general", B, 0, 1, 0, true, "Off" },
    { "tabBypassCab", "Cabs Bypass", "general", B, 0, 1, 0, true, "Off" },
    { "tabBypassSfx", "Racks Bypass", "general", B, 0, 1, 0, true, "Off" },

    { "channelSwitch", "Amp Selected", "amps", B, 0, 1, 1, true, "7170" },
    { "kleanVol1", "777 Amp Vol1", "amps", F, 0, 10, 5, true, "50 %" },
    { "kleanVol2", "777 Amp Vol2", "amps", F, 0, 10, 5, true, "50 %" },
    { "kleanBass", "777 Amp Bass", "amps", F, 0, 10, 5, true, "50 %" },
    { "kleanMid", "777 Amp Mid", "amps", F, 0, 10, 5, true, "50 %" },
    { "kleanTreble", "777 Amp Treble", "amps", F, 0, 10, 5, true, "50 %" },
    { "kleanMaster", "777 Amp Master", "amps", F, 0, 10, 5, true, "50 %" },
    { "kleanPresence", "777 Amp Presence", "amps", F, 0, 10, 5, true, "50 %" },
    { "kleanDepth", "777 Amp Depth", "amps", F, 0, 10, 5, true, "50 %" },
    { "ampKleanOutput", "777 Amp Output", "amps", F, -30, 30, 0, true, "0.00 dB" },
    { "kleanBright", "777 Advanced Bright", "amps", B, 0, 1, 0, true, "Off" },
    { "kleanHPF", "777 Advanced HPF", "amps", B, 0, 1, 1, true, "On" },
    { "kleanSagOn", "777 Advanced SAG", "amps", B, 0, 1, 0, true, "Off" },
    { "kleanDjent", "777 Advanced Tight", "amps", B, 0, 1, 0, true, "Off" },
    { "amp7170Gain", "7170 Amp Gain", "amps", F, 0, 10, 5, true, "50 %" },
    { "amp7170Bloom", "7170 Amp Bloom", "amps", F, 0, 10, 5, true, "50 %" },
    { "amp7170Bass", "7170 Amp Bass", "amps", F, 0, 10, 5, true, "50 %" },
    { "amp7170Mid", "7170 Amp Mid", "amps", F, 0, 10, 5, true, "50 %" },
    { "amp7170Treble", "7170 Amp Treble", "amps", F, 0, 10, 5, true, "50 %" },
    { "amp7170Master", "7170 Amp Master", "amps", F, 0, 10, 5, true, "50 %" },
    { "amp7170Presence", "7170 Amp Presence", "amps", F, 0, 10, 5, true, "50 %" },
    { "amp7170Depth", "7170 Amp Depth", "amps", F, 0, 10, 5, true, "50 %" },
    { "amp7170Output", "7170 Amp Output", "amps", F, -30, 30, 0, true, "0.00 dB" },
    { "amp7170Bright", "7170 Advanced Bright", "amps", B, 0, 1, 0, true, "Off" },
    { "amp7170HPF", "7170 Advanced HPF", "amps", B, 0, 1, 1, true, "On" },
    { "amp7170SagOn", "7170 Advanced SAG", "amps", B, 0, 1, 0, true, "Off" },
    { "amp7170Djent", "7170 Advanced Tight", "amps", B, 0, 1, 0, true, "Off" },
    { "kleanPowerAmp6L6", "777 Advanced Power Amp", "amps", B, 0, 1, 1, true, "6L6" },
    { "amp7170PowerAmp6L6", "7170 Advanced Power Amp", "amps", B, 0, 1, 1, true, "6L6" },

    { "delayRackSync", "TIME Delay Sync", "delay", B, 0, 1, 0, true, "Off" },
    { "delayRackTime", "TIME Delay Time", "delay", F, 20, 2000, 250, true, "250 ms" },
    { "delayRackFeedback", "TIME Delay Feedback", "delay", F, 0.01f, 1.5f, 0.5f, true, "50 %" },
    { "delayRackModMode", "TIME Delay Modulation Type", "delay", B, 0, 1, 0, true, "Chorus" },
    { "delayRackModDepth", "TIME Delay Modulation Depth", "delay", F, 0, 1, 0.5f, true, "50 %" },
    { "delayRackStereoMode", "TIME Delay Mono or Stereo", "delay", B, 0, 1, 1, true, "Stereo" },
    { "delayRackMix", "TIME Delay Mix", "delay", F, 0, 1, 0.25f, true, "25 %" },
    { "delayRackLevel", "TIME Delay Level", "delay", F, -12, 12, 0, true, "0.00 dB" },
    { "delayRackOn", "TIME Delay Power", "delay", B, 0, 1, 0, true, "Off" },
    { "delayRackDivision", "TIME Delay Division", "delay", C, 0, 13, 5, true, "1/4" },

    { "reverbRackPredelay", "ZIVEV Reverb Predelay", "reverb", F, 0, 200, 22, true, "22 ms" },
    { "reverbRackDecay", "ZIVEV Reverb Decay", "reverb", F, 0, 1, 0.5f, true, "3.00 s" },
    { "reverbRackShimmer", "ZIVEV Reverb Shimmer", "reverb", F, 0, 1, 0, true, "0 %" },
    { "reverbRackHpf", "ZIVEV Reverb HPF", "reverb", F, 20, 20000, 100, true, "100 Hz" },
    { "reverbRackLpf", "ZIVEV Reverb LPF", "reverb", F, 20, 20000, 6000, true, "6000 Hz" },
    { "reverbRackMix", "ZIVEV Reverb Mix", "reverb", F, 0, 1, 0.25f, true, "25 %" },
    { "reverbRackOn", "ZIVEV Reverb Power", "reverb", B, 0, 1, 0, true, "Off" },

    { "chorusRackRate", "ROREVO Chorus Rate", "chorus", F, 0.1f, 5, 0.15f, true, "0.15 Hz" },
    { "chorusRackDepth", "ROREVO Chorus Depth", "chorus", F, 0, 1, 0.25f, true, "25 %" },
    { "chorusRackMix", "ROREVO Chorus Mix", "chorus", F, 0, 1, 0.5f, true, "50 %" },
    { "chorusRackPrePost", "ROREVO Chorus Pre or Post", "chorus", B, 0, 1, 1, true, "Post" },
    { "chorusRackOn", "ROREVO Chorus Power", "chorus", B, 0, 1, 0, true, "Off" },

    { "compPedalCompression", "ZODI Comp", "pedals", F, 0, 10, 5, true, "50 %" },
    { "compPedalOutput", "ZODI Level", "pedals", F, -16, 16, 0, true, "0.00 dB" },
    { "dynaCompMode", "ZODI Power", "pedals", B, 0, 1, 0, true, "Off" },
    { "overdrivePedalDrive", "DIDOV Drive", "pedals", F, 0, 10, 5, true, "50 %" },
    { "overdrivePedalTone", "DIDOV Tone", "pedals", F, 0, 10, 5, true, "50 %" },
    { "overdrivePedalVolume", "DIDOV Level", "pedals", F, -12, 12, 0, true, "0.00 dB" },
    { "overdrivePedalBite", "DIDOV Bite", "pedals", F, 0, 10, 5, true, "50 %" },
    { "overdrivePedalVintageMode", "DIDOV Mode", "pedals", B, 0, 1, 0, true, "Modern" },
    { "tsDriveMode", "DIDOV Power", "pedals", B, 0, 1, 0, true, "Off" },
    { "vorDriveDb", "SHI Drive", "pedals", F, 0, 36, 18, true, "18.00 dB" },
    { "vorFreq", "SHI Frequency", "pedals", F, 30, 5000, 1000, true, "1000 Hz" },
    { "vorAmount", "SHI Amount", "pedals", F, 0, 1, 0.5f, true, "50 %" },
    { "vorOn", "SHI Power", "pedals", B, 0, 1, 0, true, "Off" },

    { "cab1Index", "Cab 1", "cabs", I, 1, 24, 1, false, "1" },
    { "cab2Index", "Cab 2", "cabs", I, 1, 24, 2, false, "2" },
    { "cab1On", "Cab 1 Power", "cabs", B, 0, 1, 1, true, "On" },
    { "cab1PhaseFlip", "Cab 1 Phase", "cabs", B, 0, 1, 0, true, "Normal" },
    { "cab1Vol", "Cab 1 Level", "cabs", F, -60, 10, 0, true, "0.00 dB" },
    { "cab1Delay", "Cab 1 Delay", "cabs", F, 0, 2, 0, true, "0.000 ms" },
    { "cab2On", "Cab 2 Power", "cabs", B, 0, 1, 1, true, "On" },
    { "cab2PhaseFlip", "Cab 2 Phase", "cabs", B, 0, 1, 0, true, "Normal" },
    { "cab2Vol", "Cab 2 Level", "cabs", F, -60, 10, 0, true, "0.00 dB" },
    { "cab2Delay", "Cab 2 Delay", "cabs", F, 0, 2, 0, true, "0.000 ms" },
    { "cabBlend", "Cab XY Blender", "cabs", F, 0, 1, 0, true, "0 %" },
    { "shortRoomMix", "Room Level", "cabs", F, 0, 1, 0, true, "0 %" },
    { "cabBypass", "Bypass Cabs", "cabs", B, 0, 1, 0, true, "Off" },

    { "unmudOn", "UNMUD Power", "eq", B, 0, 1, 0, true, "Off" },
    { "unmudThresh", "UNMUD Threshold", "eq", F, -24, 0, -6, true, "-6.00 dB" },
    { "cabEqHPF", "EQ HPF", "eq", F, 20, 400, 80, true, "80 Hz" },
    { "cabEqLPF", "EQ LPF", "eq", F, 1000, 20000, 9000, true, "9000 Hz" },
    { "eq60", "EQ 60 Hz", "eq", F, -12, 12, 0, true, "0.00 dB" },
    { "eq125", "EQ 125 Hz", "eq", F, -12, 12, 0, true, "0.00 dB" },
    { "eq250", "EQ 250 Hz", "eq", F, -12, 12, 0, true, "0.00 dB" },
    { "eq500", "EQ 500 Hz", "eq", F, -12, 12, 0, true, "0.00 dB" },
    { "eq1k", "EQ 1000 Hz", "eq", F, -12, 12, 0, true, "0.00 dB" },
    { "eq2k", "EQ 2000 Hz", "eq", F, -12, 12, 0, true, "0.00 dB" },
    { "eq4k", "EQ 4000 Hz", "eq", F, -12, 12, 0, true, "0.00 dB" },
    { "eq8k", "EQ 8000 Hz", "eq", F, -12, 12, 0, true, "0.00 dB" },
    { "cabEqBypass", "EQ Power", "eq", B, 0, 1, 1, true, "Off" },

    { "safeMode", "Limiter", "advanced", B, 0, 1, 0, true, "Off" },
    { "hpfInputNew", "Input Hi-pass", "advanced", F, 10, 1000, 140, false, "140" },
    { "preampLowPassFreq", "Preamp Low-pass", "advanced", F, 1000, 20000, 7500, false, "7500" },
    { "preampHighPassFreq", "Preamp Hi-pass", "advanced", F, 10, 1000, 150, false, "150" },
    { "monoStereoMode", "Channel Mode (ignored in mono)", "advanced", C, 0, 1, 0, true, "Dual Mono" },
} };
} // namespace expected
