#pragma once

#include "BlockParameters.h"
#include "DSP/Amp/AmpEnvelopes.h"
#include "DSP/Amp/AmpGate.h"
#include "DSP/Amp/BrightShelf.h"
#include "DSP/Amp/CompressorPedal.h"
#include "DSP/Amp/DriveBand.h"
#include "DSP/Amp/InputStage.h"
#include "DSP/Amp/ModelSwitch.h"
#include "DSP/Amp/OverdrivePedal.h"
#include "DSP/Amp/PowerAmp.h"
#include "DSP/Amp/PowerSag.h"
#include "DSP/Amp/Preamp7170.h"
#include "DSP/Amp/Preamp777.h"
#include "DSP/Amp/StageCrossfade.h"
#include "DSP/Amp/ToneStack7170.h"
#include "DSP/Cabinet/CabinetStage.h"
#include "DSP/Cabinet/ShortRoom.h"
#include "DSP/Common/ControlFrame.h"

#include <juce_dsp/juce_dsp.h>

/** One complete mono channel strip: input gain and model high-pass, gate, the ZODI, DIDOV and SHI
    pedals, the 7170 or 777 preamp, sag and power amp, the two cabinet paths with their post filters,
    the short room, the amp-section bypass and the model-switch fade.

    Thread contract: prepare runs on the preparing thread while audio is stopped; updateParameters,
    process and reset run on the audio thread (or while it is stopped) and never lock, wait or
    allocate. It reads the per-block snapshot only, never the parameter tree. The cabinet forwarding
    calls reach the slots, whose selection calls are safe from any thread. */
class AmpEngine
{
public:
    AmpEngine() = default;

    /** Cabinet 1's numbers come first; both are 1-based factory cabinet numbers. */
    void requestFactoryIRs (int cab1Number, int cab2Number) noexcept;
    void loadInitialIRs (int cab1Number, int cab2Number) noexcept;

    /** The cabinet's user impulse-response index (0 = factory); cabinet 2 for 2, else cabinet 1. */
    int getCabUserIndex (int cabinet) const noexcept;
    /** The user impulse response that the cabinet's slot last failed to build (0 = none), taken once. */
    int takeFailedCabUserIndex (int cabinet) noexcept;
    void selectFactoryIR (int cabinet) noexcept;
    void selectUserIR (int cabinet, int userIndex) noexcept;
    bool hasPendingIRWork() noexcept;
    void serviceIRRequests() noexcept;

    /** The user bank both cabinet slots pick user impulse responses from. */
    void setUserIRBank (const AmpCore::UserIRBank* bank) noexcept;

    /** Prepares for the ProcessSpec's sample rate and up to its maximum block; one channel. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears all state; the next block starts settled on the snapshot it is given. */
    void reset() noexcept;

    /** After each full snapshot refresh: timing at once; first-use settles, filter designs, room
        and cabinet levels at the next control frame start, from the snapshot that frame runs on. */
    void updateParameters (const BlockParameters& params, double newSampleRate) noexcept;

    /** Processes channel 0 of the context's block in place. Any block length is accepted; before
        prepare the block comes out silent. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context, const BlockParameters& params) noexcept;

private:
    void applyParameters (const BlockParameters& params) noexcept;
    bool updateCoefficients (const BlockParameters& params) noexcept;

    /** The filter designs that follow knobs, one glide step; true while one still glides. */
    bool stepDesigns (const BlockParameters& params) noexcept;
    void beginFrame (const BlockParameters& params) noexcept;
    void designFixedFilters() noexcept;
    void invalidateCoefficientCaches() noexcept;
    void processPiece (juce::dsp::AudioBlock<float> block, const BlockParameters& params, ControlFrame frame) noexcept;
    void snapStatesToZero() noexcept;

    // In signal order.
    ModelSwitch modelSwitch;
    InputStage inputStage;
    AmpGate gate;
    CompressorPedal compressor;
    OverdrivePedal overdrive;
    DriveBand driveBand;
    StageCrossfade ampSection;
    AmpEnvelopes envelopes;
    BrightShelf brightShelf;
    ToneStack7170 toneStack7170;
    Preamp7170 preamp7170;
    Preamp777 preamp777;
    PowerSag sag;
    PowerAmp powerAmp;
    CabinetStage cabinets;
    ShortRoom room;

    juce::dsp::ProcessSpec spec {};
    double sampleRate = 0.0;
    BlockParameters frameParams {};
    bool fixedCoefficientsDirty = false;
    bool updatePending = false;
    bool designsGliding = false;
    bool prepared = false;
    size_t frameOffset = 0;
};
