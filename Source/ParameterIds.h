/*
 * Spells each parameter ID once as a compile-time string, so code that creates a parameter and
 * code that looks it up share the same text. createParameterLayout gives every ID here to one
 * parameter, and the processor's listeners and change tracking then work with that text at run
 * time. A constant can be renamed in C++, but its string cannot change without losing the link to
 * saved values. Range, default, polarity and display name are set in the layout, and several
 * display names differ from the ID.
 */
#pragma once

/** The 102 parameter IDs. They are stored verbatim in host sessions and preset files and never change. */
namespace ParamIDs
{
// General
inline constexpr auto inputGain = "inputGain";
inline constexpr auto outputGain = "outputGain";
// In dB, where the top of the range, 0, is also the default. It is registered with version hint 1;
// the other IDs use 0.
inline constexpr auto gateThreshold = "gateThreshold";
inline constexpr auto tabBypassPedals = "tabBypassPedals";
inline constexpr auto tabBypassAmp = "tabBypassAmp";
inline constexpr auto tabBypassCab = "tabBypassCab";
// Shown to the host as "Racks Bypass".
inline constexpr auto tabBypassSfx = "tabBypassSfx";

// Amps: "777" (klean) and "7170"
inline constexpr auto channelSwitch = "channelSwitch";
// The IDs with "klean" belong to the amp that the host sees as "777".
inline constexpr auto kleanVol1 = "kleanVol1";
inline constexpr auto kleanVol2 = "kleanVol2";
inline constexpr auto kleanBass = "kleanBass";
inline constexpr auto kleanMid = "kleanMid";
inline constexpr auto kleanTreble = "kleanTreble";
inline constexpr auto kleanMaster = "kleanMaster";
inline constexpr auto kleanPresence = "kleanPresence";
inline constexpr auto kleanDepth = "kleanDepth";
inline constexpr auto ampKleanOutput = "ampKleanOutput";
inline constexpr auto kleanBright = "kleanBright";
inline constexpr auto kleanHPF = "kleanHPF";
inline constexpr auto kleanSagOn = "kleanSagOn";
// Shown as "Tight", as is amp7170Djent.
inline constexpr auto kleanDjent = "kleanDjent";
inline constexpr auto amp7170Gain = "amp7170Gain";
inline constexpr auto amp7170Bloom = "amp7170Bloom";
inline constexpr auto amp7170Bass = "amp7170Bass";
inline constexpr auto amp7170Mid = "amp7170Mid";
inline constexpr auto amp7170Treble = "amp7170Treble";
inline constexpr auto amp7170Master = "amp7170Master";
inline constexpr auto amp7170Presence = "amp7170Presence";
inline constexpr auto amp7170Depth = "amp7170Depth";
inline constexpr auto amp7170Output = "amp7170Output";
inline constexpr auto amp7170Bright = "amp7170Bright";
inline constexpr auto amp7170HPF = "amp7170HPF";
inline constexpr auto amp7170SagOn = "amp7170SagOn";
inline constexpr auto amp7170Djent = "amp7170Djent";
// True selects the word "6L6" and false "EL84"; the same holds for the 7170 switch below.
inline constexpr auto kleanPowerAmp6L6 = "kleanPowerAmp6L6";
inline constexpr auto amp7170PowerAmp6L6 = "amp7170PowerAmp6L6";

// Delay (TIME)
inline constexpr auto delayRackSync = "delayRackSync";
inline constexpr auto delayRackTime = "delayRackTime";
inline constexpr auto delayRackFeedback = "delayRackFeedback";
inline constexpr auto delayRackModMode = "delayRackModMode";
inline constexpr auto delayRackModDepth = "delayRackModDepth";
// True is "Stereo", false is "Mono".
inline constexpr auto delayRackStereoMode = "delayRackStereoMode";
inline constexpr auto delayRackMix = "delayRackMix";
inline constexpr auto delayRackLevel = "delayRackLevel";
inline constexpr auto delayRackOn = "delayRackOn";
// Holds a position in the layout's list of note divisions, so the order of that list is as fixed
// as this ID.
inline constexpr auto delayRackDivision = "delayRackDivision";

// Reverb (ZIVEV)
inline constexpr auto reverbRackPredelay = "reverbRackPredelay";
// Holds a 0..1 control position, not seconds; decaySecondsForm converts it for display.
inline constexpr auto reverbRackDecay = "reverbRackDecay";
inline constexpr auto reverbRackShimmer = "reverbRackShimmer";
inline constexpr auto reverbRackHpf = "reverbRackHpf";
inline constexpr auto reverbRackLpf = "reverbRackLpf";
inline constexpr auto reverbRackMix = "reverbRackMix";
inline constexpr auto reverbRackOn = "reverbRackOn";

// Chorus (ROREVO)
inline constexpr auto chorusRackRate = "chorusRackRate";
inline constexpr auto chorusRackDepth = "chorusRackDepth";
inline constexpr auto chorusRackMix = "chorusRackMix";
// True is "Post", false is "Pre".
inline constexpr auto chorusRackPrePost = "chorusRackPrePost";
inline constexpr auto chorusRackOn = "chorusRackOn";

// Pedals: ZODI compressor, DIDOV overdrive, SHI drive band
inline constexpr auto compPedalCompression = "compPedalCompression";
inline constexpr auto compPedalOutput = "compPedalOutput";
// Despite its name this is an on/off switch, shown as "ZODI Power".
inline constexpr auto dynaCompMode = "dynaCompMode";
inline constexpr auto overdrivePedalDrive = "overdrivePedalDrive";
inline constexpr auto overdrivePedalTone = "overdrivePedalTone";
inline constexpr auto overdrivePedalVolume = "overdrivePedalVolume";
inline constexpr auto overdrivePedalBite = "overdrivePedalBite";
inline constexpr auto overdrivePedalVintageMode = "overdrivePedalVintageMode";
// Also a power switch, shown as "DIDOV Power".
inline constexpr auto tsDriveMode = "tsDriveMode";
inline constexpr auto vorDriveDb = "vorDriveDb";
inline constexpr auto vorFreq = "vorFreq";
inline constexpr auto vorAmount = "vorAmount";
inline constexpr auto vorOn = "vorOn";

// Cabs
inline constexpr auto cab1Index = "cab1Index";
// Cabinet numbers count from 1, not 0, and are not automatable.
inline constexpr auto cab2Index = "cab2Index";
inline constexpr auto cab1On = "cab1On";
inline constexpr auto cab1PhaseFlip = "cab1PhaseFlip";
inline constexpr auto cab1Vol = "cab1Vol";
inline constexpr auto cab1Delay = "cab1Delay";
inline constexpr auto cab2On = "cab2On";
inline constexpr auto cab2PhaseFlip = "cab2PhaseFlip";
inline constexpr auto cab2Vol = "cab2Vol";
inline constexpr auto cab2Delay = "cab2Delay";
// Runs 0..1 and is shown as a percentage.
inline constexpr auto cabBlend = "cabBlend";
inline constexpr auto shortRoomMix = "shortRoomMix";
inline constexpr auto cabBypass = "cabBypass";

// EQ and UNMUD
inline constexpr auto unmudOn = "unmudOn";
inline constexpr auto unmudThresh = "unmudThresh";
inline constexpr auto cabEqHPF = "cabEqHPF";
inline constexpr auto cabEqLPF = "cabEqLPF";
inline constexpr auto eq60 = "eq60";
inline constexpr auto eq125 = "eq125";
inline constexpr auto eq250 = "eq250";
inline constexpr auto eq500 = "eq500";
inline constexpr auto eq1k = "eq1k";
inline constexpr auto eq2k = "eq2k";
inline constexpr auto eq4k = "eq4k";
inline constexpr auto eq8k = "eq8k";
// The polarity is inverted on display: the parameter is titled "EQ Power", and true reads "Off".
inline constexpr auto cabEqBypass = "cabEqBypass";

// Advanced
inline constexpr auto safeMode = "safeMode";
// This and the two preamp filter frequencies below are saved with the state but hidden from
// automation.
inline constexpr auto hpfInputNew = "hpfInputNew";
inline constexpr auto preampLowPassFreq = "preampLowPassFreq";
inline constexpr auto preampHighPassFreq = "preampHighPassFreq";
// A two-entry choice rather than a bool: 0 is "Dual Mono" and 1 is "Stereo".
inline constexpr auto monoStereoMode = "monoStereoMode";

// Equals the number of IDs above, each of which the layout registers once. Adding a parameter
// means a new constant, a layout entry and a new count.
inline constexpr int count = 102;
} // namespace ParamIDs
