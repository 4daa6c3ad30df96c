/*
 * Runs a mono guitar chain in place, cutting each host block along a fixed grid of control frames
 * that continues across calls. updateParameters only records that new settings exist; beginFrame
 * then copies the snapshot and designs filters, and processPiece sends the samples through the
 * stages. Filter designs that glide take one step per frame until they arrive. Because frameOffset
 * persists between calls, frame boundaries do not depend on the host's block size. prepare has to
 * come first, as process outputs silence until then.
 */
#include "DSP/Amp/AmpEngine.h"

#include <type_traits>

namespace
{
// Length of the amp-section bypass crossfade; at 48 kHz it is 1104 samples.
constexpr float switchRampSeconds = 0.023f;

// Taken at every frame start on the audio thread: the copy must not allocate.
static_assert (std::is_trivially_copyable_v<BlockParameters>);
} // namespace

void AmpEngine::requestFactoryIRs (int cab1Number, int cab2Number) noexcept
{
    cabinets.getSlot (1).requestFactoryIndex (cab1Number);
    cabinets.getSlot (2).requestFactoryIndex (cab2Number);
}

void AmpEngine::loadInitialIRs (int cab1Number, int cab2Number) noexcept
{
    cabinets.getSlot (1).loadInitial (cab1Number);
    cabinets.getSlot (2).loadInitial (cab2Number);
}

int AmpEngine::getCabUserIndex (int cabinet) const noexcept
{
    return cabinets.getSlot (cabinet).getUserIndex();
}

int AmpEngine::takeFailedCabUserIndex (int cabinet) noexcept
{
    return cabinets.getSlot (cabinet).takeFailedUserIndex();
}

void AmpEngine::selectFactoryIR (int cabinet) noexcept
{
    cabinets.getSlot (cabinet).selectFactoryIR();
}

void AmpEngine::selectUserIR (int cabinet, int userIndex) noexcept
{
    cabinets.getSlot (cabinet).selectUserIR (userIndex);
}

bool AmpEngine::hasPendingIRWork() noexcept
{
    // Slot 2 is asked only when slot 1 reports nothing pending.
    return cabinets.getSlot (1).hasPendingWork() || cabinets.getSlot (2).hasPendingWork();
}

void AmpEngine::setUserIRBank (const AmpCore::UserIRBank* bank) noexcept
{
    cabinets.getSlot (1).setUserIRBank (bank);
    cabinets.getSlot (2).setUserIRBank (bank);
}

void AmpEngine::serviceIRRequests() noexcept
{
    cabinets.getSlot (1).serviceRequests();
    cabinets.getSlot (2).serviceRequests();
}

void AmpEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    // No stage ever sees more than one control frame, so every buffer holds one frame.
    spec = { newSpec.sampleRate, (juce::uint32) ControlFrame::length, 1 };
    // Stored so that updateParameters with the same rate sees no change and triggers no redesign.
    sampleRate = newSpec.sampleRate;

    modelSwitch.prepare (sampleRate);
    inputStage.prepare (spec);
    gate.prepare (sampleRate);
    compressor.prepare (spec);
    overdrive.prepare (spec);
    driveBand.prepare (spec);
    ampSection.prepare (sampleRate, switchRampSeconds, spec.maximumBlockSize, 1.0f);
    envelopes.prepare (spec);
    brightShelf.prepare (spec);
    toneStack7170.prepare (spec);
    preamp7170.prepare (spec);
    preamp777.prepare (spec);
    sag.prepare (spec);
    powerAmp.prepare (spec);
    cabinets.prepare (spec);
    room.prepare (spec);

    // Starts clear, so designFixedFilters runs only after updateParameters brings a different
    // rate.
    fixedCoefficientsDirty = false;
    frameOffset = 0;
    updatePending = designsGliding = false;
    prepared = true;
    invalidateCoefficientCaches();
}

void AmpEngine::reset() noexcept
{
    modelSwitch.reset();
    inputStage.reset();
    gate.reset();
    compressor.reset();
    overdrive.reset();
    driveBand.reset();
    ampSection.reset (1.0f);
    envelopes.reset();
    brightShelf.reset();
    toneStack7170.reset();
    preamp7170.reset();
    preamp777.reset();
    sag.reset();
    powerAmp.reset();
    cabinets.reset();
    room.reset();

    // The next sample begins a new frame. updatePending is left alone, so an update announced
    // before the reset still takes effect there.
    frameOffset = 0;
    designsGliding = false;
    invalidateCoefficientCaches();
}

// The snapshot argument is unused: the values come from the one given to process when the next
// frame starts.
void AmpEngine::updateParameters (const BlockParameters&, double newSampleRate) noexcept
{
    if (newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;
        fixedCoefficientsDirty = true;
        invalidateCoefficientCaches();
    }

    // Taken up at the next frame start, with the snapshot the frame runs on.
    updatePending = true;
}

void AmpEngine::applyParameters (const BlockParameters& params) noexcept
{
    gate.updateParameters (params, sampleRate);
    envelopes.settleKnobRampsOnFirstUse (params);

    ampSection.follow (! params.tabBypassAmp);
    cabinets.followBypass (params.cabBypass);
    designsGliding = updateCoefficients (params);
    room.updateParameters (params);
    cabinets.updateLevels (params);
}

bool AmpEngine::updateCoefficients (const BlockParameters& params) noexcept
{
    // Fixed filters are redesigned at a frame start, not when the rate arrives, so coefficients
    // never change in mid-frame.
    if (fixedCoefficientsDirty)
    {
        fixedCoefficientsDirty = false;
        designFixedFilters();
    }

    toneStack7170.setSampleRate (sampleRate);
    toneStack7170.setLayout (params.toneStackVariant, params.toneStackMode);
    // Uses the power-type ramp's present value, not the switch itself, so the design reflects a
    // changeover that is still under way.
    preamp777.updateCoefficients (envelopes.powerType().current(), sampleRate);
    return stepDesigns (params);
}

bool AmpEngine::stepDesigns (const BlockParameters& params) noexcept
{
    // In the lines below, each call stands left of the || so that it always runs. Written the
    // other way round, a gliding preamp would short-circuit the rest and hold their filters still
    // until it had finished.
    bool gliding = preamp7170.updateCoefficients (params, sampleRate);
    gliding = inputStage.updateCoefficients (params, sampleRate) || gliding;
    gliding = overdrive.updateCoefficients (params, sampleRate) || gliding;
    return driveBand.updateCoefficients (params, sampleRate) || gliding;
}

void AmpEngine::designFixedFilters() noexcept
{
    inputStage.designFixedFilters (sampleRate);
    overdrive.designFixedFilters (sampleRate);
    brightShelf.designFixedFilters (sampleRate);
    preamp7170.designFixedFilters (sampleRate);
    powerAmp.designFixedFilters (sampleRate);
    cabinets.designFixedFilters (sampleRate);
}

void AmpEngine::invalidateCoefficientCaches() noexcept
{
    inputStage.invalidateCaches();
    overdrive.invalidateCaches();
    driveBand.invalidateCaches();
    toneStack7170.invalidateCaches();
    preamp7170.invalidateCaches();
    preamp777.invalidateCaches();
    powerAmp.invalidateCaches();
}

void AmpEngine::process (const juce::dsp::ProcessContextReplacing<float>& context,
                         const BlockParameters& params) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    auto block = context.getOutputBlock().getSingleChannelBlock (0);
    const auto n = block.getNumSamples();

    // Before prepare nothing is sized yet.
    if (! prepared)
    {
        block.clear();
        return;
    }

    // Each pass ends at the frame boundary or the block's end, whichever is nearer. With a frame
    // length of 32 and an offset of 20, for example, 50 samples split into 12, 32 and 6, and the
    // next call continues at offset 6.
    for (size_t done = 0; done < n;)
    {
        if (frameOffset == 0)
            beginFrame (params);

        const ControlFrame frame { frameOffset, juce::jmin (n - done, ControlFrame::length - frameOffset) };
        // Passes frameParams, not params: a snapshot arriving in mid-frame waits for the next
        // boundary.
        processPiece (block.getSubBlock (done, frame.samples), frameParams, frame);
        frameOffset = (frameOffset + frame.samples) % ControlFrame::length;
        done += frame.samples;
    }
}

void AmpEngine::beginFrame (const BlockParameters& params) noexcept
{
    // A frame runs on the snapshot it starts with, whenever the host's block brought it.
    frameParams = params;

    if (updatePending)
    {
        // The two branches exclude each other because applyParameters already takes a glide step;
        // running both would move the designs twice in one frame.
        updatePending = false;
        applyParameters (frameParams);
    }
    else if (designsGliding)
    {
        designsGliding = stepDesigns (frameParams);
    }
}

void AmpEngine::processPiece (juce::dsp::AudioBlock<float> block, const BlockParameters& params,
                              ControlFrame frame) noexcept
{
    // Comes before any stage with memory, since a single NaN inside a recursive filter would stay
    // in its state.
    scrubNonFinite (block);
    modelSwitch.update (params.channelSwitch, frame);
    // Asked once, after the update, so every stage of this piece works for the same model.
    const auto use7170 = modelSwitch.isActive7170();

    inputStage.process (block, params, use7170);
    gate.process (block, params);
    compressor.process (block, params);
    overdrive.process (block, params);
    driveBand.process (block, params);

    ampSection.follow (! params.tabBypassAmp);

    // When begin returns false the whole section is skipped, envelopes, cabinets and room
    // included, and their ramps stand still.
    if (ampSection.begin (block))
    {
        // Has to precede the preamps, sag and power amp, which read its curves. It measures the
        // signal before the bright shelf changes it.
        envelopes.process (block, params, frame);
        brightShelf.process (block, params);

        if (use7170)
            preamp7170.process (block, params, envelopes, toneStack7170, frame);
        else
            preamp777.process (block, params, envelopes, frame);

        // Runs before the power amp, which takes the frame peak from it.
        sag.process (block, params, use7170, envelopes, frame);
        powerAmp.process (block, params, use7170, envelopes, toneStack7170, sag.getFramePeak(), frame);
        cabinets.process (block, params, frame);
        room.process (block, params);
        ampSection.end (block);
    }

    // Outside the bypassable section, so a model switch is faded even when the amp is bypassed.
    modelSwitch.applyFade (block);

    if (frame.endsFrame())
        snapStatesToZero();
}

void AmpEngine::snapStatesToZero() noexcept
{
    // On the control grid rather than per call, so that the host's block size cannot change it.
    inputStage.snapToZero();
    compressor.snapToZero();
    overdrive.snapToZero();
    driveBand.snapToZero();
    envelopes.snapToZero();
    brightShelf.snapToZero();
    toneStack7170.snapToZero();
    preamp7170.snapToZero();
    preamp777.snapToZero();
    powerAmp.snapToZero();
    cabinets.snapToZero();
}
