// The processor's side of parameter changes: the cached pointers, the listener that routes every
// change into one of six dirty flags, and the snapshot refreshes the audio thread runs from them.

#include "ParameterIds.h"
#include "PluginProcessor.h"

namespace
{
// Shared by applyUnmudSettings and updateRackAndUnmud, so whichever runs last leaves the same
// range in both unmud instances.
constexpr float unmudRangeDb = 12.0f;

// NaN and both infinities become the fallback. A finite value passes through unchanged, even when
// it lies outside the parameter's range.
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

// The string lookups happen once here. Each pointer leads to the atomic that the parameter tree
// keeps current, so later reads are plain loads. An unknown ID yields a null pointer, which
// readLive turns into its fallback.
void VortaneAudioProcessor::cacheParameterPointers()
{
    namespace id = ParamIDs;
    auto raw = [this] (const char* paramId) { return parameters.getRawParameterValue (paramId); };

    cached.inputGain = raw (id::inputGain);
    cached.tabBypassPedals = raw (id::tabBypassPedals);
    cached.tabBypassAmp = raw (id::tabBypassAmp);
    cached.tabBypassCab = raw (id::tabBypassCab);
    cached.tabBypassSfx = raw (id::tabBypassSfx);
    cached.unmudOn = raw (id::unmudOn);
    cached.unmudThresh = raw (id::unmudThresh);
    cached.monoStereoMode = raw (id::monoStereoMode);
    cached.cabEqBypass = raw (id::cabEqBypass);
    cached.cabEqHPF = raw (id::cabEqHPF);
    cached.cabEqLPF = raw (id::cabEqLPF);

    // The order fixes the band numbers: eq60 is band 0 and eq8k is band 7, and readEqControls
    // copies them out by the same index. The loop below is bounded by eqBands, so this list needs
    // at least as many entries.
    const char* bandIds[] = { id::eq60, id::eq125, id::eq250, id::eq500, id::eq1k, id::eq2k, id::eq4k, id::eq8k };

    for (size_t b = 0; b < cached.eqBands.size(); ++b)
        cached.eqBands[b] = raw (bandIds[b]);

    cached.kleanSagOn = raw (id::kleanSagOn);
    cached.amp7170SagOn = raw (id::amp7170SagOn);
    cached.kleanHPF = raw (id::kleanHPF);
    cached.amp7170HPF = raw (id::amp7170HPF);
    cached.kleanBright = raw (id::kleanBright);
    cached.amp7170Bright = raw (id::amp7170Bright);
    cached.ampKleanOutput = raw (id::ampKleanOutput);
    cached.amp7170Output = raw (id::amp7170Output);
    cached.cab1Index = raw (id::cab1Index);
    cached.cab2Index = raw (id::cab2Index);
    cached.cab1Delay = raw (id::cab1Delay);
    cached.cab2Delay = raw (id::cab2Delay);
    cached.delayRackSync = raw (id::delayRackSync);
    cached.delayRackTime = raw (id::delayRackTime);
    cached.delayRackDivision = raw (id::delayRackDivision);
    cached.delayRackFeedback = raw (id::delayRackFeedback);
    cached.delayRackModMode = raw (id::delayRackModMode);
    cached.delayRackModDepth = raw (id::delayRackModDepth);
    cached.delayRackStereoMode = raw (id::delayRackStereoMode);
    cached.delayRackMix = raw (id::delayRackMix);
    cached.delayRackLevel = raw (id::delayRackLevel);
    cached.delayRackOn = raw (id::delayRackOn);
    cached.reverbRackPredelay = raw (id::reverbRackPredelay);
    cached.reverbRackDecay = raw (id::reverbRackDecay);
    cached.reverbRackShimmer = raw (id::reverbRackShimmer);
    cached.reverbRackHpf = raw (id::reverbRackHpf);
    cached.reverbRackLpf = raw (id::reverbRackLpf);
    cached.reverbRackMix = raw (id::reverbRackMix);
    cached.reverbRackOn = raw (id::reverbRackOn);
    cached.chorusRackRate = raw (id::chorusRackRate);
    cached.chorusRackDepth = raw (id::chorusRackDepth);
    cached.chorusRackMix = raw (id::chorusRackMix);
    cached.chorusRackPrePost = raw (id::chorusRackPrePost);
    cached.chorusRackOn = raw (id::chorusRackOn);
    cached.shortRoomMix = raw (id::shortRoomMix);
}

// Relaxed ordering is enough because each value stands alone and no other data is published
// through it. The fallback covers only a null pointer; a NaN held in the atomic is returned as it
// is.
float VortaneAudioProcessor::readLive (const std::atomic<float>* value, float fallback) const noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
}

//==============================================================================
void VortaneAudioProcessor::parameterChanged (const juce::String& id, float)
{
    // The first match wins. An ID beginning with "cabEq" also begins with "cab", so this test has
    // to come before the cabinet test below, or EQ changes would raise cabDirty and leave eqDirty
    // alone.
    if (id.startsWith ("cabEq") || id.startsWith ("eq") || id == ParamIDs::unmudThresh)
    {
        eqDirty.exchange (true);
    }
    else if (id.startsWith ("delayRack") || id.startsWith ("reverbRack") || id.startsWith ("chorusRack"))
    {
        rackDirty.exchange (true);
    }
    else
    {
        // Tone stack and power amp controls are matched by full ID because the amp prefixes are
        // shared with other controls, such as the bright and sag switches, which belong to neither
        // group.
        const bool toneStack = id == ParamIDs::kleanBass || id == ParamIDs::kleanMid || id == ParamIDs::kleanTreble
                            || id == ParamIDs::amp7170Bass || id == ParamIDs::amp7170Mid || id == ParamIDs::amp7170Treble;
        const bool powerAmp = id == ParamIDs::kleanPresence || id == ParamIDs::kleanDepth
                           || id == ParamIDs::amp7170Presence || id == ParamIDs::amp7170Depth;

        // This chain raises exactly one flag. generalDirty is the catch-all, so a new parameter
        // that fits no group still marks something for refresh.
        if (toneStack)
            toneStackDirty.exchange (true);
        else if (powerAmp)
            powerAmpDirty.exchange (true);
        else if (id.startsWith ("cab") || id.contains ("Room"))
            cabDirty.exchange (true);
        else
            generalDirty.exchange (true);

        // The tab bypasses raise generalDirty whatever the chain above chose. Raising it twice has
        // the same effect as raising it once.
        if (id == ParamIDs::tabBypassPedals || id == ParamIDs::tabBypassAmp || id == ParamIDs::tabBypassCab
            || id == ParamIDs::tabBypassSfx)
            generalDirty.exchange (true);

        // Both cabinet numbers are sent even when one changed, since the request takes the pair.
        // They come from the cached atomics, and an uncached pointer reads as cabinet 1.
        if (id == ParamIDs::cab1Index || id == ParamIDs::cab2Index)
        {
            requestCabinets ((int) readLive (cached.cab1Index, 1.0f), (int) readLive (cached.cab2Index, 1.0f));
            // Raised after the request, so code that sees the flag also finds the new cabinet
            // numbers posted.
            poller.pending.store (true);
        }
    }

    updatePresetModified (id);
}

// Both engines must receive the same pair. getCabUserIRIndex asks only engine A and relies on B
// being in step.
void VortaneAudioProcessor::requestCabinets (int cab1Number, int cab2Number) noexcept
{
    ampEngineA.requestFactoryIRs (cab1Number, cab2Number);
    ampEngineB.requestFactoryIRs (cab1Number, cab2Number);
}

//==============================================================================
void VortaneAudioProcessor::refreshParameters (bool updateEqNow)
{
    auto& p = blockParameters;
    // Everything below either reads fields of this snapshot, such as channelSwitch and the tab
    // bypasses, or overrides them, so the update has to come first.
    p.update (parameters);

    // These voicing values are constants, the same for both amp channels and tied to no parameter
    // here.
    p.voicingDriveA = 2.3f;
    p.voicingDriveB = 1.3f;
    p.voicingDriveC = 2.0f;
    p.voicingStageOn = true;
    p.voicingStageGainA = 0.9f;
    p.voicingStageGainB = 2.3f;
    p.voicingCurve = 1.1f;
    p.voicingTrimA = 0.3f;
    p.voicingTrimB = 0.3f;
    p.voicingAsymmetric = true;
    p.toneStackVariant = 4;
    p.toneStackMode = 0;
    p.voicingStageMix = 0.0f;

    // Mono in and mono out leaves no second channel to spread the delay across.
    // refreshRackParameters repeats this test because it reloads the same field.
    if (getTotalNumInputChannels() == 1 && getTotalNumOutputChannels() == 1)
        p.delayRackStereoMode = false;

    // One set of amp fields serves both channels, so the switch decides whose controls fill them.
    const bool is7170 = p.channelSwitch;
    p.ampHPF = readSwitch (is7170 ? cached.amp7170HPF : cached.kleanHPF);
    p.ampBright = readSwitch (is7170 ? cached.amp7170Bright : cached.kleanBright);

    // The sag switch does not mean off on both channels: the 7170 goes from 0 to 6, while the
    // other channel keeps 4 when off and rises to 7.
    if (is7170)
        p.sagAmount = readSwitch (cached.amp7170SagOn) ? 6.0f : 0.0f;
    else
        p.sagAmount = readSwitch (cached.kleanSagOn) ? 7.0f : 4.0f;

    p.ampKleanOutput = readLive (cached.ampKleanOutput, 0.0f);
    p.amp7170Output = readLive (cached.amp7170Output, 0.0f);

    // The 7170 voices its preamp with fixed filters; the 777 lets the user set them.
    if (is7170)
    {
        p.preampHighPassFreq = 150.0f;
        p.preampLowPassFreq = 7500.0f;
    }

    // The bypasses come after the individual switches have been loaded, so a bypassed tab wins
    // over whatever its own controls say.
    if (p.tabBypassPedals)
        p.tsDriveMode = p.dynaCompMode = p.vorOn = false;

    if (p.tabBypassCab)
        p.cabBypass = true;

    if (p.tabBypassSfx)
        p.delayRackOn = p.reverbRackOn = p.chorusRackOn = false;

    p.hostBpm = lastHostBpm;

    bool playing = false;

    // A missing play head, or one that gives no position, counts as stopped.
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            playing = position->getIsPlaying();

    // True only on the change from stopped to playing. Refreshes that see stopped, playing,
    // playing give false, true, false, which needs wasPlaying to be updated after the comparison.
    p.transportStarted = playing && ! wasPlaying;
    wasPlaying = playing;

    // With false, this method leaves both the EQ coefficients and eqDirty alone.
    if (updateEqNow)
        postCabEq.updateCoefficients (1, true, readEqControls(), eqDirty);
}

// Reloads only the rack fields, the tab bypasses and the tempo from the cached pointers. The rest
// of blockParameters stays as the last full refresh left it, apart from cabBypass, which may be
// forced on.
void VortaneAudioProcessor::refreshRackParameters() noexcept
{
    // Non-finite values never reach the rack: they fall back to the defaults, as in the full refresh.
    auto& p = blockParameters;
    const auto real = [this] (const std::atomic<float>* value, float fallback)
    {
        return finiteOr (readLive (value, fallback), fallback);
    };
    // Switches are stored as floats, and only values above 0.5 count as on; exactly 0.5 is off.
    const auto flag = [&] (const std::atomic<float>* value, bool fallback) { return real (value, fallback ? 1.0f : 0.0f) > 0.5f; };

    p.delayRackSync = flag (cached.delayRackSync, false);
    p.delayRackTime = real (cached.delayRackTime, 250.0f);
    // Rounding guards against a float just below a whole number: 4.9999 gives 5, where a cast
    // would give 4.
    p.delayRackDivision = juce::roundToInt (real (cached.delayRackDivision, 5.0f));
    p.delayRackFeedback = real (cached.delayRackFeedback, 0.3f);
    p.delayRackModMode = flag (cached.delayRackModMode, false);
    p.delayRackModDepth = real (cached.delayRackModDepth, 0.5f);
    p.delayRackStereoMode = flag (cached.delayRackStereoMode, true);

    if (getTotalNumInputChannels() == 1 && getTotalNumOutputChannels() == 1)
        p.delayRackStereoMode = false;

    p.delayRackMix = real (cached.delayRackMix, 0.25f);
    p.delayRackLevel = real (cached.delayRackLevel, 0.0f);
    p.delayRackOn = flag (cached.delayRackOn, false);
    p.reverbRackPredelay = real (cached.reverbRackPredelay, 22.0f);
    p.reverbRackDecay = real (cached.reverbRackDecay, 0.5f);
    p.reverbRackShimmer = real (cached.reverbRackShimmer, 0.0f);
    p.reverbRackHpf = real (cached.reverbRackHpf, 100.0f);
    p.reverbRackLpf = real (cached.reverbRackLpf, 6000.0f);
    p.reverbRackMix = real (cached.reverbRackMix, 0.25f);
    p.reverbRackOn = flag (cached.reverbRackOn, false);
    p.chorusRackRate = real (cached.chorusRackRate, 0.15f);
    p.chorusRackDepth = real (cached.chorusRackDepth, 0.25f);
    p.chorusRackMix = real (cached.chorusRackMix, 0.5f);
    p.chorusRackPrePost = flag (cached.chorusRackPrePost, true);
    p.chorusRackOn = flag (cached.chorusRackOn, false);
    p.tabBypassPedals = flag (cached.tabBypassPedals, false);
    p.tabBypassAmp = flag (cached.tabBypassAmp, false);
    p.tabBypassCab = flag (cached.tabBypassCab, false);
    p.tabBypassSfx = flag (cached.tabBypassSfx, false);

    // The field is raised here but not lowered. When the tab becomes active again it keeps its
    // value until other code, such as a full refresh, writes it.
    if (p.tabBypassCab)
        p.cabBypass = true;

    p.hostBpm = lastHostBpm;

    // Has to follow the three switch reads above, which would otherwise turn the effects back on.
    if (p.tabBypassSfx)
        p.delayRackOn = p.reverbRackOn = p.chorusRackOn = false;
}

// Works from blockParameters, so a refresh has to run first for a new level to count. Both gain
// stages get the same value.
void VortaneAudioProcessor::updateOutputGain() noexcept
{
    const auto db = blockParameters.outputGain;
    // 0 dB gives 1.0 and -20 dB gives 0.1. At -100 dB or below the gain is exactly zero, and a NaN
    // also ends up there because its comparison is false.
    const auto gain = db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
    outputGainStereo.setGainLinear (gain);
    outputGainMono.setGainLinear (gain);
}

void VortaneAudioProcessor::applyUnmudSettings() noexcept
{
    // A threshold of -30 is held at -24 and one of +3 at 0; -6 applies if the pointer is null.
    const auto threshold = juce::jlimit (-24.0f, 0.0f, readLive (cached.unmudThresh, -6.0f));
    const auto amount = juce::jlimit (0.0f, 1.0f, readSwitch (cached.unmudOn) ? 1.0f : 0.0f);

    for (auto* unmud : { &unmudA, &unmudB })
    {
        unmud->targetThresholdDb = threshold;
        unmud->targetRangeDb = unmudRangeDb;
        unmud->targetLink = 0.0f;
        unmud->targetAmount = amount;
    }
}

// Sends the rack the current snapshot and moves only the unmud threshold and range. targetAmount
// and targetLink stay as they are, so switching unmud on or off takes applyUnmudSettings.
void VortaneAudioProcessor::updateRackAndUnmud() noexcept
{
    sfxRack.updateParameters (blockParameters, stereoSpec);

    // With no pointer the existing targets are kept, whereas applyUnmudSettings would fall back to
    // -6.
    if (cached.unmudThresh != nullptr)
    {
        const auto threshold = juce::jlimit (-24.0f, 0.0f, readLive (cached.unmudThresh, -6.0f));

        for (auto* unmud : { &unmudA, &unmudB })
        {
            unmud->targetThresholdDb = threshold;
            unmud->targetRangeDb = unmudRangeDb;
        }
    }
}

// Values are passed on without clamping. Bands are copied by index, so eqBands must hold at least
// as many entries as bandDb.
PostCabEq::Controls VortaneAudioProcessor::readEqControls() const noexcept
{
    PostCabEq::Controls controls;
    controls.highPassHz = readLive (cached.cabEqHPF, 80.0f);
    controls.lowPassHz = readLive (cached.cabEqLPF, 9000.0f);

    for (size_t b = 0; b < controls.bandDb.size(); ++b)
        controls.bandDb[b] = readLive (cached.eqBands[b], 0.0f);

    return controls;
}

// Reads the live atomics rather than blockParameters, so either switch counts without waiting for
// a refresh.
bool VortaneAudioProcessor::isEqBypassed() const noexcept
{
    return readSwitch (cached.tabBypassCab) || readSwitch (cached.cabEqBypass);
}
