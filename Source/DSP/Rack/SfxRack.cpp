/*
 * Runs a delay, a chorus and a reverb in series on the audio, on a control grid of
 * RackFrame::rackLength samples. New parameters are only stored when they arrive; the next frame
 * boundary applies them, steps the tempo glide and fixes which modules run and in what order for
 * that whole frame. The position in the frame is kept between calls, so a host block may begin or
 * end in mid-frame. While the bypass is engaged or fading, the input is saved before the modules
 * run and crossfaded with their output.
 */
#include "DSP/Rack/SfxRack.h"

#include "BlockParameters.h"

#include <algorithm>
#include <cmath>

namespace
{
// Quarter-note beats per division; the triplets are the rounded six-decimal values on purpose.
constexpr double divisionBeats[SfxRack::numDivisions] {
    4.0, 3.0, 2.0, 1.333333, 1.5, 1.0, 0.666667, 0.75, 0.5, 0.333333, 0.375, 0.25, 0.166667, 0.125,
};

constexpr float bypassRampSeconds = 0.01f;
constexpr float syncGlideSeconds = 0.025f;
constexpr double fallbackBpm = 120.0;
constexpr float tempoGlideSeconds = 0.3f;
constexpr double shortestDelayMs = 20.0;
constexpr double longestDelayMs = 2000.0;
constexpr float silentLevelDb = -100.0f;
constexpr float maxFeedback = 1.5f;
constexpr float maxChorusRateHz = 10.0f;
constexpr float audibleChorusMix = 0.0001f;
// A bypass gain at or above this counts as fully on, which lets a settled rack do without the dry
// copy and the crossfade.
constexpr float bypassSettled = 0.999f;
} // namespace

double SfxRack::getDivisionBeats (int divisionIndex) noexcept
{
    // A negative index gives the first entry, 4 beats, and one past the end gives the last.
    return divisionBeats[std::clamp (divisionIndex, 0, numDivisions - 1)];
}

void SfxRack::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    maxBlockSize = spec.maximumBlockSize;

    rackRamp::prepareSmoother (bypassGain, sampleRate, bypassRampSeconds, 1.0f);

    // processPiece can write two dry channels whatever the spec says, so the buffer has at least
    // two.
    const int channels = std::max (2, (int) spec.numChannels);

    if (dryBuffer.getNumSamples() != (int) maxBlockSize || dryBuffer.getNumChannels() != channels)
        dryBuffer.setSize (channels, (int) maxBlockSize);

    dryBuffer.clear();

    delay.prepare (spec);
    reverb.prepare (spec);
    chorus.prepare (spec);

    prevDivision = 0;
    cachedBpm = fallbackBpm;
    tempoGlide.reset (rackRamp::rampSteps (sampleRate, tempoGlideSeconds));
    tempoReady = followsTempo = false;
    prevSync = syncKnown = false;
    prevTransportStarted = false;

    // Parameters stored before this call are dropped, and offset 0 makes the next process call
    // open a new frame.
    pendingValid = pendingTransportStart = false;
    frameOffset = 0;
    frameNeedsDry = frameDelay = frameChorus = frameReverb = false;
}

// Unlike prepare, this keeps prevTransportStarted, so a transport that is already running does not
// count as a new start afterwards.
void SfxRack::reset() noexcept
{
    bypassGain.setCurrentAndTargetValue (1.0f);
    dryBuffer.clear();

    delay.reset();
    reverb.reset(); // also parks the shimmer amount at 0
    chorus.reset();

    cachedBpm = fallbackBpm;
    // With syncKnown false, the next parameters cannot register as a flip of the sync switch; with
    // tempoReady false, the first synced tempo is taken at once instead of being glided to from
    // the fallback.
    tempoReady = followsTempo = syncKnown = false;

    pendingValid = pendingTransportStart = false;
    frameOffset = 0;
    frameNeedsDry = frameDelay = frameChorus = frameReverb = false;
}

// Returns the knob's time, or the note length at the current tempo when synced, held to 20 to 2000
// ms. It also updates the cached tempo and the glide, so it is not a pure calculation.
double SfxRack::computeDelayTimeMs (const BlockParameters& p) noexcept
{
    double ms = p.delayRackTime;

    if (p.delayRackSync)
    {
        const double hostBpm = p.hostBpm;
        double tempo;

        // A missing or implausible host tempo falls back to the last good one, and to 120 only if
        // there is none, so a host that stops reporting does not shift the delay.
        if (std::isfinite (hostBpm) && hostBpm > 1.0)
        {
            tempo = hostBpm;
            cachedBpm = hostBpm;
        }
        else if (cachedBpm > 1.0)
        {
            tempo = cachedBpm;
        }
        else
        {
            tempo = cachedBpm = fallbackBpm;
        }

        // A new tempo is reached by a 0.3 s glide, stepped once per control frame.
        if (! tempoReady)
            tempoGlide.setCurrentAndTargetValue ((float) tempo);
        else
            tempoGlide.setTargetValue ((float) tempo);

        tempoReady = true;
        // The time comes from where the glide stands now, not from the new tempo; stepTempoGlide
        // carries it the rest of the way.
        ms = syncedTimeMs (tempoGlide.getCurrentValue(), p.delayRackDivision);
    }

    return std::clamp (ms, shortestDelayMs, longestDelayMs); // NaN stays NaN; the delay ignores it
}

double SfxRack::syncedTimeMs (double tempo, int division) noexcept
{
    // At 120 bpm a one-beat division lasts 60000 / 120 * 1 = 500 ms. At 30 bpm four beats last
    // 8000 ms, which the callers clamp to 2000.
    return 60000.0 / tempo * getDivisionBeats (division);
}

void SfxRack::stepTempoGlide() noexcept
{
    // followsTempo holds only while the delay is both on and synced, so a glide cannot overwrite a
    // time set by the knob.
    if (! followsTempo || ! tempoGlide.isSmoothing())
        return;

    // Skips a whole frame of glide because this runs once per frame, then recomputes the time with
    // the division last applied.
    tempoGlide.skip (RackFrame::rackLength);
    delay.setTimeTargetMs ((float) std::clamp (syncedTimeMs (tempoGlide.getCurrentValue(), prevDivision),
                                               shortestDelayMs, longestDelayMs));
}

void SfxRack::updateParameters (const BlockParameters& p, const juce::dsp::ProcessSpec& spec) noexcept
{
    // The rising edge is latched until a frame consumes it. If two updates arrive within one
    // frame, the second replaces the parameters but the start is not lost.
    if (p.transportStarted && ! prevTransportStarted)
        pendingTransportStart = true;

    prevTransportStarted = p.transportStarted;
    pending = p;
    pendingSpec = spec;
    pendingValid = true;
}

// Passes one parameter set to the modules. The on, off and mode events come from comparison with
// the prev fields, so repeating the same set triggers none of them.
void SfxRack::applyParameters (const BlockParameters& p, bool transportStart) noexcept
{
    const auto& spec = pendingSpec;

    bypassGain.setTargetValue (p.tabBypassSfx ? 0.0f : 1.0f);

    if (! p.reverbRackOn && prevReverbOn)
        reverb.switchOff();

    reverb.setShimmerAmountTarget (std::clamp (p.reverbRackShimmer, 0.0f, 1.0f));
    reverb.updateParameters (p, spec);

    chorus.setRateTarget (std::clamp (p.chorusRackRate, 0.0f, maxChorusRateHz));
    chorus.setDepthTarget (std::clamp (p.chorusRackDepth, 0.0f, 1.0f));
    chorus.setMixTarget (std::clamp (p.chorusRackMix, 0.0f, 1.0f));

    const double timeMs = computeDelayTimeMs (p);
    delay.setTimeTargetMs ((float) timeMs);

    delay.setMixTarget (std::clamp (p.delayRackMix, 0.0f, 1.0f));
    delay.setFeedbackTarget (std::clamp (p.delayRackFeedback, 0.0f, maxFeedback));
    // Converts decibels to a factor, so -6 dB gives about 0.5. Levels at or below -100 dB become
    // exactly 0 rather than a tiny gain.
    delay.setLevelGainTarget (p.delayRackLevel <= silentLevelDb ? 0.0f : std::pow (10.0f, p.delayRackLevel * 0.05f));
    delay.setModDepthTarget (std::clamp (p.delayRackModDepth, 0.0f, 1.0f));
    delay.setSyncOn (p.delayRackSync);

    if (p.delayRackOn)
    {
        // A new division while synced jumps to the new time with a crossfade; so does a flip of the
        // sync switch while the delay sounds, since the time may move by a second or more and a
        // 25 ms glide over that distance reads the line at several times its speed.
        const bool divisionChanged = p.delayRackSync && prevSync && p.delayRackDivision != prevDivision;
        // syncKnown is false for the first parameters after prepare or reset, when prevSync does
        // not yet describe a state the delay was given.
        const bool syncFlipped = syncKnown && prevDelayOn && p.delayRackSync != prevSync;

        if (divisionChanged || syncFlipped)
        {
            // The request takes samples, not milliseconds: 500 ms at 48 kHz is 24000.
            delay.requestTimeChange ((float) (timeMs * sampleRate / 1000.0), DelayRack::timeJump);
            delay.setSyncGlideSamples (rackRamp::counterLength (sampleRate, syncGlideSeconds));
        }

        // A mode change keeps the target time and passes only a different reason. A mode changed
        // while the delay is off still updates prevModMode below, so switching on later does not
        // request it.
        if (p.delayRackModMode != prevModMode)
            delay.requestTimeChange (delay.getTimeTarget(), DelayRack::modulationTypeChange);

        if (p.delayRackStereoMode != prevStereoMode)
            delay.requestTimeChange (delay.getTimeTarget(), DelayRack::stereoModeChange);
    }

    if (! p.delayRackOn && prevDelayOn)
        delay.switchOff();

    if (p.delayRackOn && ! prevDelayOn)
        delay.switchOn();

    if (p.delayRackOn && transportStart)
        delay.restartForTransport();

    delay.setEnabled (p.delayRackOn);

    chorus.setEnabled (p.chorusRackOn);
    chorus.setPosition (p.chorusRackPrePost);

    reverb.setMixTarget (std::clamp (p.reverbRackMix, 0.0f, 1.0f));
    reverb.setEnabled (p.reverbRackOn);

    if (p.reverbRackOn)
    {
        if (! prevReverbOn)
            reverb.switchOn (p.reverbRackPredelay, spec.sampleRate);

        if (transportStart)
            reverb.restartForTransport (spec.sampleRate);
    }

    if (! p.chorusRackOn && prevChorusOn)
        chorus.beginTail();

    if (p.chorusRackOn)
    {
        if (! prevChorusOn)
            chorus.switchOn();

        // A transport start restarts the chorus only if its mix is above 0.0001.
        if (transportStart && p.chorusRackMix > audibleChorusMix)
            chorus.restartForTransport();
    }

    // These must be stored after all the comparisons above; any earlier and the edges would
    // vanish.
    prevDelayOn = p.delayRackOn;
    prevReverbOn = p.reverbRackOn;
    prevChorusOn = p.chorusRackOn;
    prevModMode = p.delayRackModMode;
    prevStereoMode = p.delayRackStereoMode;
    prevDivision = p.delayRackDivision;
    prevSync = p.delayRackSync;
    syncKnown = true;
    followsTempo = p.delayRackSync && p.delayRackOn;

    // The glide smooths tempo changes heard while following; once the delay stops following, the
    // next time it does starts from the tempo of that moment rather than gliding from a stale one.
    if (! followsTempo)
        tempoReady = false;

    frameModMode = p.delayRackModMode;
    frameStereoMode = p.delayRackStereoMode;
}

bool SfxRack::isActive (const BlockParameters& p) const noexcept
{
    // Pending parameters count as activity because process, through beginFrame, is what applies
    // them; an idle report would leave a switch-on waiting. Modules are also asked directly, so
    // one that is switched off but still active keeps the rack running.
    return pendingValid || p.delayRackOn || p.reverbRackOn || p.chorusRackOn || bypassGain.isSmoothing()
           || bypassGain.getTargetValue() < bypassSettled || delay.isActive() || reverb.isActive()
           || chorus.isActive();
}

void SfxRack::skip (int samples) noexcept
{
    // An idle rack has nothing pending (that keeps it active) and no module sounding, so the frames
    // it skips only move the grid on. Should it become active again inside the frame, the rest of
    // that frame passes the signal through.
    frameNeedsDry = frameDelay = frameChorus = frameReverb = false;

    for (int left = std::max (0, samples); left > 0;)
    {
        // Each piece stops at a frame boundary, so the offset stays below the frame length. A
        // count of zero or less leaves the grid where it is.
        const int piece = std::min (left, RackFrame::rackLength - frameOffset);
        frameOffset = (frameOffset + piece) % RackFrame::rackLength;
        left -= piece;
    }
}

// Parameters go first so that the tempo step and the flags below see the new state. The flags then
// hold for the whole frame, even when several process calls share it.
void SfxRack::beginFrame() noexcept
{
    if (pendingValid)
    {
        applyParameters (pending, pendingTransportStart);
        pendingValid = pendingTransportStart = false;
    }

    stepTempoGlide();

    frameNeedsDry = bypassGain.isSmoothing() || bypassGain.getCurrentValue() < bypassSettled
                    || bypassGain.getTargetValue() < bypassSettled;

    // A waiting change of position has to be completed before the order is read, or this frame
    // would run with the old one.
    chorus.completePositionSwitch();
    frameChorus = chorus.isActive();
    frameChorusAfterReverb = chorus.isPostReverb();
    frameDelay = delay.isActive();
    frameReverb = reverb.isActive();

    if (frameNeedsDry)
        frameBypass = rackRamp::takeBlockRamp (bypassGain, RackFrame::rackLength);
}

void SfxRack::process (const juce::dsp::ProcessContextReplacing<float>& context,
                       const juce::dsp::ProcessSpec& spec,
                       const BlockParameters&) noexcept
{
    auto& block = context.getOutputBlock();
    const int n = (int) block.getNumSamples();

    // A block longer than prepared would overrun the dry buffer, so it passes through unchanged
    // and the frame grid does not move.
    if (n > (int) maxBlockSize)
        return;

    juce::ScopedNoDenormals noDenormals;

    for (int done = 0; done < n;)
    {
        if (frameOffset == 0)
            beginFrame();

        // Each piece ends at the block's end or the frame's end, whichever comes first. If a frame
        // were 64 samples, a 100-sample block starting at offset 48 would split into 16, 64 and 20
        // and leave the offset at 20.
        const RackFrame frame { RackFrame::rackLength, frameOffset, std::min (n - done, RackFrame::rackLength - frameOffset) };
        processPiece (block.getSubBlock ((size_t) done, (size_t) frame.samples), spec, frame);
        frameOffset = (frameOffset + frame.samples) % RackFrame::rackLength;
        done += frame.samples;
    }
}

void SfxRack::processPiece (juce::dsp::AudioBlock<float> block,
                            const juce::dsp::ProcessSpec& spec,
                            const RackFrame& frame) noexcept
{
    const int n = frame.samples;
    const int blockChannels = (int) block.getNumChannels();
    const int c = blockChannels == 0 ? 2 : std::min (blockChannels, 2);

    // The modules work in place, so the input has to be saved before the first of them runs.
    if (frameNeedsDry)
    {
        for (int ch = 0; ch < c; ++ch)
        {
            if (blockChannels > 0)
                dryBuffer.copyFrom (ch, 0, block.getChannelPointer ((size_t) std::min (ch, blockChannels - 1)), n);
            else
                dryBuffer.clear (ch, 0, n);
        }
    }

    const juce::dsp::ProcessContextReplacing<float> context (block);

    if (frameDelay)
        delay.process (context, spec, frameModMode, frameStereoMode, frame);

    if (frameChorus && ! frameChorusAfterReverb)
        chorus.process (context, frame);

    if (frameReverb)
        reverb.process (context, spec, frame);

    if (frameChorus && frameChorusAfterReverb)
        chorus.process (context, frame);

    if (! frameNeedsDry)
        return;

    const auto gain = frameBypass;
    const int crossfaded = std::min (blockChannels, 2);

    for (int ch = 0; ch < crossfaded; ++ch)
    {
        const float* dry = dryBuffer.getReadPointer (std::min (ch, dryBuffer.getNumChannels() - 1));
        float* out = block.getChannelPointer ((size_t) ch);

        for (int i = 0; i < n; ++i)
        {
            // The gain is read by position in the frame and not in the piece, so the fade runs on
            // without a step where a block ends in mid-frame.
            const float g = std::clamp (gain.at (frame.position (i)), 0.0f, 1.0f);
            const float d = std::isfinite (dry[i]) ? dry[i] : 0.0f;
            // A non-finite processed sample is replaced by the dry one, and a non-finite dry
            // sample by zero, so neither reaches the mix.
            const float w = std::isfinite (out[i]) ? out[i] : d;
            // A gain of 1 gives the processed signal and 0 the dry one: d = 0.4, w = 0.8 and g =
            // 0.25 give 0.5.
            out[i] = d + (w - d) * g;
        }
    }
}
