/*
 * Builds the plugin's full parameter set as eight named groups, which the processor's constructor
 * hands to its value tree state. Small factories fix what related parameters have in common, such
 * as range, step and text form, so that each entry lists little more than ID, title and default.
 * Text conversion comes from ParameterForms and the strings from ParamIDs. The order of entries is
 * the order in which the processor later lists its parameters, while saved values are tied to the
 * IDs. Changing a range, a choice list or a polarity changes what a stored value or an automation
 * curve means.
 */
#include "PluginProcessor.h"

#include "DSP/Cabinet/FactoryCabCatalogue.h"
#include "GateThresholdForm.h"
#include "ParameterForms.h"
#include "ParameterIds.h"

namespace
{
using namespace ParameterForms;
using Category = juce::AudioProcessorParameter::Category;
using FloatParam = juce::AudioParameterFloat;
using BoolParam = juce::AudioParameterBool;
using Group = juce::AudioProcessorParameterGroup;

constexpr auto genericCategory = juce::AudioProcessorParameter::genericParameter;

// Takes the attributes by value because the JUCE setters return changed copies instead of altering
// the object. The text functions already stored in them are carried along.
juce::AudioParameterFloatAttributes labelled (juce::AudioParameterFloatAttributes attributes,
                                              const juce::String& label,
                                              Category category)
{
    return attributes.withLabel (label).withCategory (category);
}

// The general factory for floats with a text form. The version hint is part of the parameter's
// identity for Audio Units, where JUCE uses it to keep parameter order stable, so a hint that has
// been released should stay as it is.
std::unique_ptr<FloatParam> makeFloat (const char* id, const char* name, juce::NormalisableRange<float> range,
                                       float defaultValue, const FloatForm& form, int versionHint = 0)
{
    return std::make_unique<FloatParam> (juce::ParameterID { id, versionHint }, name, range, defaultValue,
                                         attributesFor (form));
}

// Always attaches knobPercentForm, which clamps to 0..10 in both directions. A range that goes
// beyond those limits would show and read wrong values, so the callers use 0..10.
std::unique_ptr<FloatParam> makeFloatParameter (const char* id, const char* name, juce::NormalisableRange<float> range,
                                                float defaultValue, const juce::String& label, Category category)
{
    return std::make_unique<FloatParam> (juce::ParameterID { id, 0 }, name, range, defaultValue,
                                         labelled (attributesFor (knobPercentForm), label, category));
}

// The decibel counterpart of makeFloatParameter. The text from decibelForm already ends in "dB",
// so a label of "dB" could show the unit twice in hosts that append labels; the callers pass an
// empty one.
std::unique_ptr<FloatParam> makeDecibelParameter (const char* id, const char* name, juce::NormalisableRange<float> range,
                                                  float defaultValue, const juce::String& label, Category category)
{
    return std::make_unique<FloatParam> (juce::ParameterID { id, 0 }, name, range, defaultValue,
                                         labelled (attributesFor (decibelForm), label, category));
}

// A centre of 5 in 0..10 gives a skew of ln 0.5 / ln 0.5 = 1, so the travel is linear. The
// interval of 0 means no snapping, so automation can take any value in between.
std::unique_ptr<FloatParam> makeAmpKnobParameter (const char* id, const char* name, float defaultValue)
{
    return makeFloatParameter (id, name, makeCentredRange (0.0f, 10.0f, 0.0f, 5.0f), defaultValue, {}, genericCategory);
}

// Same 0..10 span and percent text as the amp knobs, but values snap to steps of 0.01, which is
// 0.1 % on the display's scale. The display itself rounds to whole percents.
std::unique_ptr<FloatParam> makePedalKnobParameter (const char* id, const char* name, float defaultValue)
{
    return makeFloatParameter (id, name, { 0.0f, 10.0f, 0.01f }, defaultValue, {}, genericCategory);
}

// Both amp outputs share this range, so equal control positions mean equal gain on either amp.
std::unique_ptr<FloatParam> makeAmpOutputParameter (const char* id, const char* name)
{
    return makeDecibelParameter (id, name, { -30.0f, 30.0f, 0.1f }, 0.0f, {}, genericCategory);
}

// Eight EQ bands use this one range, with 0 dB in the middle at position 0.5.
std::unique_ptr<FloatParam> makeEqBandParameter (const char* id, const char* name)
{
    return makeDecibelParameter (id, name, { -12.0f, 12.0f, 0.1f }, 0.0f, {}, genericCategory);
}

// Without a word pair, JUCE's own on/off texts apply.
std::unique_ptr<BoolParam> makeBool (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<BoolParam> (juce::ParameterID { id, 0 }, name, defaultValue);
}

// For switches whose states need names. The words are kept as pointers inside the parameter, so
// pass string literals or other text that lives as long as the plugin. The word for true comes
// first, and swapping the two reverses the display without changing stored values.
std::unique_ptr<BoolParam> makeWordBool (const char* id, const char* name, bool defaultValue,
                                         const char* wordForTrue, const char* wordForFalse)
{
    return std::make_unique<BoolParam> (juce::ParameterID { id, 0 }, name, defaultValue,
                                        wordPairForm (wordForTrue, wordForFalse));
}

/** Filter frequencies set once per rig: saved and shown, but not offered to host automation. */
std::unique_ptr<FloatParam> makeAdvancedFilter (const char* id, const char* name, float lo, float hi, float defaultValue)
{
    // No text form is attached, so JUCE's default number text is used, and values snap to whole
    // numbers.
    return std::make_unique<FloatParam> (juce::ParameterID { id, 0 }, name, juce::NormalisableRange<float> { lo, hi, 1.0f },
                                         defaultValue, juce::AudioParameterFloatAttributes().withAutomatable (false));
}

// Numbering starts at 1, so code that indexes a zero-based list with this value must subtract 1.
// The maximum comes from the catalogue's size, so the normalised position of a given cabinet
// shifts when the catalogue grows: entry 2 of 3 sits at 0.5, but entry 2 of 5 at 0.25.
std::unique_ptr<juce::AudioParameterInt> makeCabIndex (const char* id, const char* name, int maximum, int defaultValue)
{
    return std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 0 }, name, 1, maximum, defaultValue,
                                                      juce::AudioParameterIntAttributes().withAutomatable (false));
}

template <typename... Params>
std::unique_ptr<Group> makeGroup (const char* id, const char* name, Params&&... params)
{
    // The "/" separates group names when a host shows a path. The fold below runs left to right,
    // so children are added in the order written, even though C++ may construct the arguments in a
    // different order. Forwarding moves each unique_ptr, leaving the group as owner.
    auto group = std::make_unique<Group> (id, name, "/");
    (group->addChild (std::forward<Params> (params)), ...);
    return group;
}
} // namespace

// Runs in the constructor's initialiser list, while the value tree state is still being made. It
// must not touch that state, the cached parameter pointers or anything else set up later.
juce::AudioProcessorValueTreeState::ParameterLayout VortaneAudioProcessor::createParameterLayout()
{
    namespace id = ParamIDs;

    const auto decibels = [] (float lo, float hi, float step) { return juce::NormalisableRange<float> { lo, hi, step }; };
    // Shared by the 0..1 controls that move in steps of 0.01, that is, whole percents. Controls
    // that need finer steps spell out their own range.
    const auto unit = juce::NormalisableRange<float> { 0.0f, 1.0f, 0.01f };

    // An empty catalogue still gives 1, so the upper bound of the cabinet numbers never drops
    // below their lower bound.
    const int cabCount = juce::jmax (1, (int) getFactoryCabCatalogue().size());

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The input gain moves in steps of 0.01 dB, the output gain in steps of 0.1 dB. The gate is
    // the one entry that passes version hint 1, and its text comes from GateThresholdForm rather
    // than from a form in ParameterForms. Its default of 0 is the top of its range.
    layout.add (makeGroup ("general", "General",
        makeFloat (id::inputGain, "Input", decibels (-30.0f, 30.0f, 0.01f), 0.0f, decibelForm),
        makeFloat (id::outputGain, "Output", decibels (-30.0f, 30.0f, 0.1f), 0.0f, decibelForm),
        makeFloat (id::gateThreshold, "Gate", decibels (-100.0f, 0.0f, 0.1f), 0.0f, GateThresholdForm::form, 1),
        makeBool (id::tabBypassPedals, "Pedals Bypass", false),
        makeBool (id::tabBypassAmp, "Amps Bypass", false),
        makeBool (id::tabBypassCab, "Cabs Bypass", false),
        makeBool (id::tabBypassSfx, "Racks Bypass", false)));

    // The amp switch is true for "7170", which is the default, and false for "777". Both amps have
    // their own full set of controls, so switching does not carry settings across. Knobs start at
    // 5, shown as "50 %", and both HPF switches start on while the other advanced bools start off.
    // The power amp switches sit at the end of the group, both starting at "6L6".
    layout.add (makeGroup ("amps", "Amps",
        makeWordBool (id::channelSwitch, "Amp Selected", true, "7170", "777"),
        makeAmpKnobParameter (id::kleanVol1, "777 Amp Vol1", 5.0f),
        makeAmpKnobParameter (id::kleanVol2, "777 Amp Vol2", 5.0f),
        makeAmpKnobParameter (id::kleanBass, "777 Amp Bass", 5.0f),
        makeAmpKnobParameter (id::kleanMid, "777 Amp Mid", 5.0f),
        makeAmpKnobParameter (id::kleanTreble, "777 Amp Treble", 5.0f),
        makeAmpKnobParameter (id::kleanMaster, "777 Amp Master", 5.0f),
        makeAmpKnobParameter (id::kleanPresence, "777 Amp Presence", 5.0f),
        makeAmpKnobParameter (id::kleanDepth, "777 Amp Depth", 5.0f),
        makeAmpOutputParameter (id::ampKleanOutput, "777 Amp Output"),
        makeBool (id::kleanBright, "777 Advanced Bright", false),
        makeBool (id::kleanHPF, "777 Advanced HPF", true),
        makeBool (id::kleanSagOn, "777 Advanced SAG", false),
        makeBool (id::kleanDjent, "777 Advanced Tight", false),
        makeAmpKnobParameter (id::amp7170Gain, "7170 Amp Gain", 5.0f),
        makeAmpKnobParameter (id::amp7170Bloom, "7170 Amp Bloom", 5.0f),
        makeAmpKnobParameter (id::amp7170Bass, "7170 Amp Bass", 5.0f),
        makeAmpKnobParameter (id::amp7170Mid, "7170 Amp Mid", 5.0f),
        makeAmpKnobParameter (id::amp7170Treble, "7170 Amp Treble", 5.0f),
        makeAmpKnobParameter (id::amp7170Master, "7170 Amp Master", 5.0f),
        makeAmpKnobParameter (id::amp7170Presence, "7170 Amp Presence", 5.0f),
        makeAmpKnobParameter (id::amp7170Depth, "7170 Amp Depth", 5.0f),
        makeAmpOutputParameter (id::amp7170Output, "7170 Amp Output"),
        makeBool (id::amp7170Bright, "7170 Advanced Bright", false),
        makeBool (id::amp7170HPF, "7170 Advanced HPF", true),
        makeBool (id::amp7170SagOn, "7170 Advanced SAG", false),
        makeBool (id::amp7170Djent, "7170 Advanced Tight", false),
        makeWordBool (id::kleanPowerAmp6L6, "777 Advanced Power Amp", true, "6L6", "EL84"),
        makeWordBool (id::amp7170PowerAmp6L6, "7170 Advanced Power Amp", true, "6L6", "EL84")));

    // Delay time has 500 ms at mid-travel, which puts the 250 ms default at about 0.35. Feedback
    // can be set up to 1.5, shown as "150 %", and its lower limits match in range and text form.
    // The division default of 5 counts from 0 and picks "1/4". Stored values refer to positions in
    // that list, so inserting or reordering entries would change saved delays.
    layout.add (makeGroup ("delay", "Delay",
        makeBool (id::delayRackSync, "TIME Delay Sync", false),
        makeFloat (id::delayRackTime, "TIME Delay Time", makeCentredRange (20.0f, 2000.0f, 1.0f, 500.0f), 250.0f, millisecondsForm),
        makeFloat (id::delayRackFeedback, "TIME Delay Feedback", { 0.01f, 1.5f, 0.001f }, 0.5f, feedbackPercentForm),
        makeWordBool (id::delayRackModMode, "TIME Delay Modulation Type", false, "Vibrato", "Chorus"),
        makeFloat (id::delayRackModDepth, "TIME Delay Modulation Depth", unit, 0.5f, percentForm),
        makeWordBool (id::delayRackStereoMode, "TIME Delay Mono or Stereo", true, "Stereo", "Mono"),
        makeFloat (id::delayRackMix, "TIME Delay Mix", unit, 0.25f, percentForm),
        makeFloat (id::delayRackLevel, "TIME Delay Level", decibels (-12.0f, 12.0f, 0.1f), 0.0f, decibelForm),
        makeBool (id::delayRackOn, "TIME Delay Power", false),
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id::delayRackDivision, 0 }, "TIME Delay Division",
            juce::StringArray { "1/1", "1/2D", "1/2", "1/2T", "1/4D", "1/4", "1/4T",
                                "1/8D", "1/8", "1/8T", "1/16D", "1/16", "1/16T", "1/32" }, 5)));

    // The predelay centre of 100 is the exact middle of 0..200, so that range is linear. The two
    // filters share the limits 20..20000 Hz but put 500 Hz and 3000 Hz at mid-travel, giving skews
    // of about 0.186 and 0.364. Decay is stored as a position: its default of 0.5 is the 3 s
    // centre.
    layout.add (makeGroup ("reverb", "Reverb",
        makeFloat (id::reverbRackPredelay, "ZIVEV Reverb Predelay", makeCentredRange (0.0f, 200.0f, 1.0f, 100.0f), 22.0f, millisecondsForm),
        makeFloat (id::reverbRackDecay, "ZIVEV Reverb Decay", unit, 0.5f, decaySecondsForm),
        makeFloat (id::reverbRackShimmer, "ZIVEV Reverb Shimmer", unit, 0.0f, percentForm),
        makeFloat (id::reverbRackHpf, "ZIVEV Reverb HPF", makeCentredRange (20.0f, 20000.0f, 1.0f, 500.0f), 100.0f, filterHertzForm),
        makeFloat (id::reverbRackLpf, "ZIVEV Reverb LPF", makeCentredRange (20.0f, 20000.0f, 1.0f, 3000.0f), 6000.0f, filterHertzForm),
        makeFloat (id::reverbRackMix, "ZIVEV Reverb Mix", unit, 0.25f, percentForm),
        makeBool (id::reverbRackOn, "ZIVEV Reverb Power", false)));

    // The rate default of 0.15 Hz lies on the lower, finer half of the control, at (0.15 - 0.1) *
    // 0.5 / 0.4 = 0.0625. The placement switch is true for "Post".
    layout.add (makeGroup ("chorus", "Chorus",
        makeFloat (id::chorusRackRate, "ROREVO Chorus Rate", makeChorusRateRange(), 0.15f, rateHertzForm),
        makeFloat (id::chorusRackDepth, "ROREVO Chorus Depth", unit, 0.25f, percentForm),
        makeFloat (id::chorusRackMix, "ROREVO Chorus Mix", unit, 0.5f, percentForm),
        makeWordBool (id::chorusRackPrePost, "ROREVO Chorus Pre or Post", true, "Post", "Pre"),
        makeBool (id::chorusRackOn, "ROREVO Chorus Power", false)));

    // Levels are in dB with 0 as the default, while tone-type knobs use the 0..10 scale. All three
    // power switches start off. SHI Drive begins at 18, the middle of 0..36, and its frequency
    // default of 1000 Hz is also the range's centre, so that control starts at 0.5. SHI Amount
    // uses steps of 0.001, finer than the whole percents its text shows.
    layout.add (makeGroup ("pedals", "Pedals",
        makePedalKnobParameter (id::compPedalCompression, "ZODI Comp", 5.0f),
        makeFloat (id::compPedalOutput, "ZODI Level", decibels (-16.0f, 16.0f, 0.1f), 0.0f, decibelForm),
        makeBool (id::dynaCompMode, "ZODI Power", false),
        makePedalKnobParameter (id::overdrivePedalDrive, "DIDOV Drive", 5.0f),
        makePedalKnobParameter (id::overdrivePedalTone, "DIDOV Tone", 5.0f),
        makeFloat (id::overdrivePedalVolume, "DIDOV Level", decibels (-12.0f, 12.0f, 0.1f), 0.0f, decibelForm),
        makePedalKnobParameter (id::overdrivePedalBite, "DIDOV Bite", 5.0f),
        makeWordBool (id::overdrivePedalVintageMode, "DIDOV Mode", false, "Vintage", "Modern"),
        makeBool (id::tsDriveMode, "DIDOV Power", false),
        makeFloat (id::vorDriveDb, "SHI Drive", decibels (0.0f, 36.0f, 0.01f), 18.0f, decibelForm),
        makeFloat (id::vorFreq, "SHI Frequency", makeCentredRange (30.0f, 5000.0f, 1.0f, 1000.0f), 1000.0f, hertzForm),
        makeFloat (id::vorAmount, "SHI Amount", { 0.0f, 1.0f, 0.001f }, 0.5f, percentForm),
        makeBool (id::vorOn, "SHI Power", false)));

    // Cab 2 starts on entry 2, or on entry 1 if the catalogue has just one, so its default stays
    // within range. Both cabinets are on by default with the blender at 0. Delays run from 0 to 2
    // ms in steps of 0.001, and their form shows three decimals so that each step is visible.
    layout.add (makeGroup ("cabs", "Cabs",
        makeCabIndex (id::cab1Index, "Cab 1", cabCount, 1),
        makeCabIndex (id::cab2Index, "Cab 2", cabCount, juce::jmin (2, cabCount)),
        makeBool (id::cab1On, "Cab 1 Power", true),
        makeWordBool (id::cab1PhaseFlip, "Cab 1 Phase", false, "Flip", "Normal"),
        makeFloat (id::cab1Vol, "Cab 1 Level", decibels (-60.0f, 10.0f, 0.1f), 0.0f, decibelForm),
        makeFloat (id::cab1Delay, "Cab 1 Delay", { 0.0f, 2.0f, 0.001f }, 0.0f, fineMillisecondsForm),
        makeBool (id::cab2On, "Cab 2 Power", true),
        makeWordBool (id::cab2PhaseFlip, "Cab 2 Phase", false, "Flip", "Normal"),
        makeFloat (id::cab2Vol, "Cab 2 Level", decibels (-60.0f, 10.0f, 0.1f), 0.0f, decibelForm),
        makeFloat (id::cab2Delay, "Cab 2 Delay", { 0.0f, 2.0f, 0.001f }, 0.0f, fineMillisecondsForm),
        makeFloat (id::cabBlend, "Cab XY Blender", unit, 0.0f, clampedPercentForm),
        makeFloat (id::shortRoomMix, "Room Level", unit, 0.0f, clampedPercentForm),
        makeBool (id::cabBypass, "Bypass Cabs", false)));

    // The two EQ filters give JUCE a skew of 0.3 directly instead of a centre value. Mid-travel is
    // then 0.5 ^ (1 / 0.3) = 0.099 of the span: about 58 Hz for the high-pass and 2885 Hz for the
    // low-pass. The last entry defaults to true, which reads "Off", so the EQ begins bypassed.
    layout.add (makeGroup ("eq", "EQ",
        makeBool (id::unmudOn, "UNMUD Power", false),
        makeFloat (id::unmudThresh, "UNMUD Threshold", decibels (-24.0f, 0.0f, 0.1f), -6.0f, decibelForm),
        makeFloat (id::cabEqHPF, "EQ HPF", { 20.0f, 400.0f, 1.0f, 0.3f }, 80.0f, hertzForm),
        makeFloat (id::cabEqLPF, "EQ LPF", { 1000.0f, 20000.0f, 1.0f, 0.3f }, 9000.0f, hertzForm),
        makeEqBandParameter (id::eq60, "EQ 60 Hz"),
        makeEqBandParameter (id::eq125, "EQ 125 Hz"),
        makeEqBandParameter (id::eq250, "EQ 250 Hz"),
        makeEqBandParameter (id::eq500, "EQ 500 Hz"),
        makeEqBandParameter (id::eq1k, "EQ 1000 Hz"),
        makeEqBandParameter (id::eq2k, "EQ 2000 Hz"),
        makeEqBandParameter (id::eq4k, "EQ 4000 Hz"),
        makeEqBandParameter (id::eq8k, "EQ 8000 Hz"),
        makeWordBool (id::cabEqBypass, "EQ Power", true, "Off", "On")));

    // The limiter switch uses the ID safeMode and starts off. The channel mode stores a list
    // position, so "Dual Mono" must stay first for existing sessions to keep their meaning.
    layout.add (makeGroup ("advanced", "Advanced",
        makeBool (id::safeMode, "Limiter", false),
        makeAdvancedFilter (id::hpfInputNew, "Input Hi-pass", 10.0f, 1000.0f, 140.0f),
        makeAdvancedFilter (id::preampLowPassFreq, "Preamp Low-pass", 1000.0f, 20000.0f, 7500.0f),
        makeAdvancedFilter (id::preampHighPassFreq, "Preamp Hi-pass", 10.0f, 1000.0f, 150.0f),
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id::monoStereoMode, 0 }, "Channel Mode (ignored in mono)",
                                                      juce::StringArray { "Dual Mono", "Stereo" }, 0)));

    return layout;
}
