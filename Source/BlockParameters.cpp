/*
 * Copies 85 host parameters out of a JUCE parameter tree into the plain fields of one struct, so
 * that later code can read ordinary members. The Slot enum, the boundIds table and the bound
 * pointer array share one index. bindParameters turns each ID into a pointer to the tree's atomic
 * once, and Reader loads through those pointers with a fallback. update wipes the struct, keeps
 * the pointers, binds if needed and then fills the fields. The selected amp has to be read before
 * the shared amp fields, because it decides which of two slots feeds each of them.
 */
#include "BlockParameters.h"

#include "ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Lookup order of the bound parameters; Slot names index BlockParameters::bound.
enum Slot : int
{
    // Numbering starts at 0 and follows the order of the lines, so slotInputGain reads boundIds[0]
    // through bound[0]. An entry inserted here needs its ID at the same position in boundIds.
    slotInputGain,
    slotOutputGain,
    slotChannelSwitch,
    slotGateThreshold,
    // From here to slotAmp7170Djent the slots come in twelve pairs, one per amp model, at indices
    // 4 to 27. update names both slots of a pair explicitly, so nothing computes one index from
    // the other.
    slotKleanPowerAmp6L6,
    slotAmp7170PowerAmp6L6,
    slotKleanVol1,
    slotAmp7170Gain,
    slotKleanVol2,
    slotAmp7170Bloom,
    slotKleanBass,
    slotAmp7170Bass,
    slotKleanMid,
    slotAmp7170Mid,
    slotKleanTreble,
    slotAmp7170Treble,
    slotKleanMaster,
    slotAmp7170Master,
    slotKleanPresence,
    slotAmp7170Presence,
    slotKleanDepth,
    slotAmp7170Depth,
    slotKleanBright,
    slotAmp7170Bright,
    slotKleanHPF,
    slotAmp7170HPF,
    slotKleanDjent,
    slotAmp7170Djent,
    slotTsDriveMode,
    slotOverdrivePedalVintageMode,
    slotDynaCompMode,
    slotHpfInputNew,
    slotPreampLowPassFreq,
    slotPreampHighPassFreq,
    slotOverdrivePedalVolume,
    slotOverdrivePedalDrive,
    slotOverdrivePedalTone,
    slotOverdrivePedalBite,
    slotCompPedalCompression,
    slotCompPedalOutput,
    slotVorDriveDb,
    slotVorAmount,
    slotVorFreq,
    slotVorOn,
    slotSafeMode,
    slotCab1Index,
    slotCab1On,
    slotCab1Vol,
    slotCab1PhaseFlip,
    slotCab1Delay,
    slotCab2Index,
    slotCab2On,
    slotCab2Vol,
    slotCab2PhaseFlip,
    slotCab2Delay,
    slotCabBlend,
    slotCabBypass,
    slotShortRoomMix,
    slotDelayRackOn,
    slotDelayRackTime,
    slotDelayRackFeedback,
    slotDelayRackLevel,
    slotDelayRackMix,
    slotDelayRackModDepth,
    slotDelayRackModMode,
    slotDelayRackStereoMode,
    slotDelayRackSync,
    slotDelayRackDivision,
    slotReverbRackOn,
    slotReverbRackPredelay,
    slotReverbRackDecay,
    slotReverbRackMix,
    slotReverbRackHpf,
    slotReverbRackLpf,
    slotReverbRackShimmer,
    slotChorusRackOn,
    slotChorusRackRate,
    slotChorusRackDepth,
    slotChorusRackMix,
    slotChorusRackPrePost,
    slotMonoStereoMode,
    slotTabBypassPedals,
    slotTabBypassAmp,
    slotTabBypassCab,
    slotTabBypassSfx,
    // Not a parameter but the number of slots above it, now 85, so it has to stay last. Adding a
    // slot also means raising numBoundParameters in the header.
    slotCount
};

// Position is the only link between an ID and its slot: the string at index i fills bound[i].
const char* const boundIds[] = {
    ParamIDs::inputGain,
    ParamIDs::outputGain,
    ParamIDs::channelSwitch,
    ParamIDs::gateThreshold,
    ParamIDs::kleanPowerAmp6L6,
    ParamIDs::amp7170PowerAmp6L6,
    ParamIDs::kleanVol1,
    ParamIDs::amp7170Gain,
    ParamIDs::kleanVol2,
    ParamIDs::amp7170Bloom,
    ParamIDs::kleanBass,
    ParamIDs::amp7170Bass,
    ParamIDs::kleanMid,
    ParamIDs::amp7170Mid,
    ParamIDs::kleanTreble,
    ParamIDs::amp7170Treble,
    ParamIDs::kleanMaster,
    ParamIDs::amp7170Master,
    ParamIDs::kleanPresence,
    ParamIDs::amp7170Presence,
    ParamIDs::kleanDepth,
    ParamIDs::amp7170Depth,
    ParamIDs::kleanBright,
    ParamIDs::amp7170Bright,
    ParamIDs::kleanHPF,
    ParamIDs::amp7170HPF,
    ParamIDs::kleanDjent,
    ParamIDs::amp7170Djent,
    ParamIDs::tsDriveMode,
    ParamIDs::overdrivePedalVintageMode,
    ParamIDs::dynaCompMode,
    ParamIDs::hpfInputNew,
    ParamIDs::preampLowPassFreq,
    ParamIDs::preampHighPassFreq,
    ParamIDs::overdrivePedalVolume,
    ParamIDs::overdrivePedalDrive,
    ParamIDs::overdrivePedalTone,
    ParamIDs::overdrivePedalBite,
    ParamIDs::compPedalCompression,
    ParamIDs::compPedalOutput,
    ParamIDs::vorDriveDb,
    ParamIDs::vorAmount,
    ParamIDs::vorFreq,
    ParamIDs::vorOn,
    ParamIDs::safeMode,
    ParamIDs::cab1Index,
    ParamIDs::cab1On,
    ParamIDs::cab1Vol,
    ParamIDs::cab1PhaseFlip,
    ParamIDs::cab1Delay,
    ParamIDs::cab2Index,
    ParamIDs::cab2On,
    ParamIDs::cab2Vol,
    ParamIDs::cab2PhaseFlip,
    ParamIDs::cab2Delay,
    ParamIDs::cabBlend,
    ParamIDs::cabBypass,
    ParamIDs::shortRoomMix,
    ParamIDs::delayRackOn,
    ParamIDs::delayRackTime,
    ParamIDs::delayRackFeedback,
    ParamIDs::delayRackLevel,
    ParamIDs::delayRackMix,
    ParamIDs::delayRackModDepth,
    ParamIDs::delayRackModMode,
    ParamIDs::delayRackStereoMode,
    ParamIDs::delayRackSync,
    ParamIDs::delayRackDivision,
    ParamIDs::reverbRackOn,
    ParamIDs::reverbRackPredelay,
    ParamIDs::reverbRackDecay,
    ParamIDs::reverbRackMix,
    ParamIDs::reverbRackHpf,
    ParamIDs::reverbRackLpf,
    ParamIDs::reverbRackShimmer,
    ParamIDs::chorusRackOn,
    ParamIDs::chorusRackRate,
    ParamIDs::chorusRackDepth,
    ParamIDs::chorusRackMix,
    ParamIDs::chorusRackPrePost,
    ParamIDs::monoStereoMode,
    ParamIDs::tabBypassPedals,
    ParamIDs::tabBypassAmp,
    ParamIDs::tabBypassCab,
    ParamIDs::tabBypassSfx
};

// Together these two checks keep the enum, the pointer array and the ID table equally long, so no
// slot can index past either array. They compare lengths only: two swapped IDs would still compile
// and feed each other's fields.
static_assert (slotCount == BlockParameters::numBoundParameters);
static_assert (std::size (boundIds) == (size_t) slotCount);

/** Reads one bound value; a missing parameter or a non-finite value gives the fallback. */
struct Reader
{
    // A reference, not a copy, so a Reader must not outlive the struct it reads from.
    const BlockParameters& p;

    // The other two readers go through this one, so the null and non-finite handling applies to
    // switches and whole numbers too.
    float real (Slot slot, float fallback) const noexcept
    {
        // The pointer is null when the tree had no parameter with this ID at binding time.
        if (p.bound[slot] == nullptr)
            return fallback;

        // Relaxed order is enough because each value stands alone. It gives no ordering between
        // parameters, so a host change during update may show up in some fields now and in others
        // at the next call.
        const auto value = p.bound[slot]->load (std::memory_order_relaxed);
        // Stops NaN and infinity here, before they can reach a filter design or a gain.
        return std::isfinite (value) ? value : fallback;
    }

    bool flag (Slot slot, bool fallback) const noexcept
    {
        // The tree stores switches as floats. The fallback travels as 1 or 0 through the same
        // comparison: 1.0 gives true, while 0.0 and exactly 0.5 give false.
        return real (slot, fallback ? 1.0f : 0.0f) > 0.5f;
    }

    int32_t whole (Slot slot, int32_t fallback) const noexcept
    {
        // Rounds instead of truncating, so a stored 1.9999 becomes 2 and not 1. The detour of the
        // fallback through float is exact for small numbers such as those used here.
        return (int32_t) juce::roundToInt (real (slot, (float) fallback));
    }
};
} // namespace

void BlockParameters::bindParameters (juce::AudioProcessorValueTreeState& tree)
{
    // The first tree wins: a different tree passed later is ignored, and an ID that was absent at
    // first stays null. The pointers lead into that tree, so it must outlive every later update.
    if (parametersBound)
        return;

    // Looks up by string, which is why it happens once and not for every block.
    for (int i = 0; i < slotCount; ++i)
        bound[i] = tree.getRawParameterValue (boundIds[i]);

    // Set even when some IDs were not found; those slots keep giving their fallbacks without a new
    // search.
    parametersBound = true;
}

// Everything except the binding is overwritten, so values such as hostBpm and transportStarted
// have to be filled in after this call. Set before it, they would fall back to 120 and false.
void BlockParameters::update (juce::AudioProcessorValueTreeState& tree)
{
    {
        // A default-constructed copy supplies the member initialisers, so a newly added field is
        // reset without a line of its own here.
        BlockParameters fresh;
        // The flag and the pointers must survive together. With the flag alone, binding would be
        // skipped over null pointers and every field would get its fallback; with neither, each
        // call would repeat all the lookups.
        fresh.parametersBound = parametersBound;
        std::copy (std::begin (bound), std::end (bound), std::begin (fresh.bound));
        *this = fresh;
    }

    // Does real work on the first call only, unless the owner has already bound the tree.
    bindParameters (tree);

    // Reads bound while the lines below write other members of the same object; none of them
    // touches bound.
    const Reader r { *this };

    inputGain = r.real (slotInputGain, 0.0f);
    outputGain = r.real (slotOutputGain, 0.0f);
    // Must be assigned before the first use of the amp lambda, which captures by reference and
    // tests this field. A missing parameter selects the 7170, although the member initialiser is
    // false.
    channelSwitch = r.flag (slotChannelSwitch, true);
    gateThreshold = r.real (slotGateThreshold, 0.0f);

    // The knob fields follow the selected amp: the 7170 when channelSwitch is on, else the 777.
    const auto amp = [&] (Slot klean, Slot amp7170) { return channelSwitch ? amp7170 : klean; };

    ampPowerAmp6L6 = r.flag (amp (slotKleanPowerAmp6L6, slotAmp7170PowerAmp6L6), true);
    // The models name this knob differently: with channelSwitch on, ampGain comes from
    // amp7170Gain, otherwise from kleanVol1. The fallback 5 differs from the initialiser 0, which
    // holds only until the first update.
    ampGain = r.real (amp (slotKleanVol1, slotAmp7170Gain), 5.0f);
    // Another pair with unlike names: kleanVol2 on one model, amp7170Bloom on the other.
    ampBloom = r.real (amp (slotKleanVol2, slotAmp7170Bloom), 5.0f);
    ampBass = r.real (amp (slotKleanBass, slotAmp7170Bass), 5.0f);
    ampMid = r.real (amp (slotKleanMid, slotAmp7170Mid), 5.0f);
    ampTreble = r.real (amp (slotKleanTreble, slotAmp7170Treble), 5.0f);
    ampMaster = r.real (amp (slotKleanMaster, slotAmp7170Master), 5.0f);
    ampPresence = r.real (amp (slotKleanPresence, slotAmp7170Presence), 5.0f);
    ampDepth = r.real (amp (slotKleanDepth, slotAmp7170Depth), 5.0f);
    ampBright = r.flag (amp (slotKleanBright, slotAmp7170Bright), false);
    ampHPF = r.flag (amp (slotKleanHPF, slotAmp7170HPF), true);
    ampDjent = r.flag (amp (slotKleanDjent, slotAmp7170Djent), false);

    tsDriveMode = r.flag (slotTsDriveMode, false);
    overdrivePedalVintageMode = r.flag (slotOverdrivePedalVintageMode, false);
    dynaCompMode = r.flag (slotDynaCompMode, false);
    hpfInputNew = r.real (slotHpfInputNew, 140.0f);
    preampLowPassFreq = r.real (slotPreampLowPassFreq, 7500.0f);
    preampHighPassFreq = r.real (slotPreampHighPassFreq, 150.0f);
    overdrivePedalVolume = r.real (slotOverdrivePedalVolume, 0.0f);
    overdrivePedalDrive = r.real (slotOverdrivePedalDrive, 5.0f);
    overdrivePedalTone = r.real (slotOverdrivePedalTone, 5.0f);
    overdrivePedalBite = r.real (slotOverdrivePedalBite, 5.0f);
    compPedalCompression = r.real (slotCompPedalCompression, 5.0f);
    compPedalOutput = r.real (slotCompPedalOutput, 0.0f);
    vorDriveDb = r.real (slotVorDriveDb, 0.0f);
    vorAmount = r.real (slotVorAmount, 0.0f);
    vorFreq = r.real (slotVorFreq, 1000.0f);
    vorOn = r.flag (slotVorOn, false);
    safeMode = r.flag (slotSafeMode, false);

    // Cabinet numbers count from 1, and the fallbacks give the two cabinets different numbers.
    cab1Index = r.whole (slotCab1Index, 1);
    cab1On = r.flag (slotCab1On, true);
    cab1Vol = r.real (slotCab1Vol, 0.0f);
    cab1PhaseFlip = r.flag (slotCab1PhaseFlip, false);
    cab1Delay = r.real (slotCab1Delay, 0.0f);
    cab2Index = r.whole (slotCab2Index, 2);
    cab2On = r.flag (slotCab2On, true);
    cab2Vol = r.real (slotCab2Vol, 0.0f);
    cab2PhaseFlip = r.flag (slotCab2PhaseFlip, false);
    cab2Delay = r.real (slotCab2Delay, 0.0f);
    cabBlend = r.real (slotCabBlend, 0.0f);
    cabBypass = r.flag (slotCabBypass, false);
    shortRoomMix = r.real (slotShortRoomMix, 0.0f);

    delayRackOn = r.flag (slotDelayRackOn, false);
    delayRackTime = r.real (slotDelayRackTime, 250.0f);
    delayRackFeedback = r.real (slotDelayRackFeedback, 0.3f);
    delayRackLevel = r.real (slotDelayRackLevel, 0.0f);
    delayRackMix = r.real (slotDelayRackMix, 0.25f);
    delayRackModDepth = r.real (slotDelayRackModDepth, 0.5f);
    delayRackModMode = r.flag (slotDelayRackModMode, false);
    delayRackStereoMode = r.flag (slotDelayRackStereoMode, true);
    delayRackSync = r.flag (slotDelayRackSync, false);
    // Read as a whole number because it is a choice, not a continuous amount.
    delayRackDivision = r.whole (slotDelayRackDivision, 5);
    reverbRackOn = r.flag (slotReverbRackOn, false);
    reverbRackPredelay = r.real (slotReverbRackPredelay, 22.0f);
    reverbRackDecay = r.real (slotReverbRackDecay, 0.5f);
    reverbRackMix = r.real (slotReverbRackMix, 0.25f);
    reverbRackHpf = r.real (slotReverbRackHpf, 100.0f);
    reverbRackLpf = r.real (slotReverbRackLpf, 6000.0f);
    reverbRackShimmer = r.real (slotReverbRackShimmer, 0.0f);
    chorusRackOn = r.flag (slotChorusRackOn, false);
    chorusRackRate = r.real (slotChorusRackRate, 0.15f);
    chorusRackDepth = r.real (slotChorusRackDepth, 0.25f);
    chorusRackMix = r.real (slotChorusRackMix, 0.5f);
    chorusRackPrePost = r.flag (slotChorusRackPrePost, true);

    monoStereoMode = r.flag (slotMonoStereoMode, false);
    tabBypassPedals = r.flag (slotTabBypassPedals, false);
    tabBypassAmp = r.flag (slotTabBypassAmp, false);
    tabBypassCab = r.flag (slotTabBypassCab, false);
    tabBypassSfx = r.flag (slotTabBypassSfx, false);
}
