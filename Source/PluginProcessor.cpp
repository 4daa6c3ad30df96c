/*
 * Creates the parameters, loads the default preset, and keeps track of whether the live values
 * still match the loaded preset. A changed value sets or clears one bit in a mask; when the
 * overall answer flips, a pending flag is raised, and the poller's callback later turns it into
 * one change message. Raising flags instead of sending messages directly lets the tracking run on
 * whichever thread changed the parameter. The tracking tables and cached pointers must be filled
 * before the default is loaded, and the timers start after it.
 */
#include "PluginProcessor.h"

#include "ParameterIds.h"
#include "Presets/PresetLibrary.h"
#include "TailLength.h"
#include "UI/DefaultEditorParts.h"
#include "UI/Editor/VortaneEditor.h"

namespace
{
constexpr auto stateType = "VortaneParameters";
constexpr int pollerIntervalMs = 16;
constexpr int processorTimerIntervalMs = 50;
// Compared with normalised 0..1 values, so it absorbs rounding noise without hiding a real step.
constexpr float cleanValueTolerance = 1.0e-6f;
} // namespace

VortaneAudioProcessor::VortaneAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateType, createParameterLayout()),
      poller ([this] { handleAsyncUpdate(); })
{
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.addParameterListener (ranged->getParameterID(), this);

    // The listeners are already attached, so the tables have to be ready before the default preset
    // moves any value.
    initialiseModifiedTracking();
    cacheParameterPointers();

    // The default goes in now, while nobody listens: a host that sets parameters or restores a
    // state at once, before or after the first timer tick, keeps what it set, and never sees a
    // change it did not make. Should the compiled-in default be unusable, the parameters keep
    // their own defaults under the same name.
    if (! zelvox::presets::loadEmbeddedFactoryDefault (*this))
        markPresetClean ("Factory/Default");

    poller.startTimer (pollerIntervalMs);
    startTimer (processorTimerIntervalMs);
}

// Counts the editors that do the polling themselves. With two open the timer stays stopped until
// both have reported false, so each true needs one matching false; a surplus false is held at
// zero.
void VortaneAudioProcessor::setPollerDrivenByEditor (bool driven)
{
    editorsDrivingPoller = juce::jmax (0, editorsDrivingPoller + (driven ? 1 : -1));

    if (editorsDrivingPoller > 0)
        poller.stopTimer();
    else
        poller.startTimer (pollerIntervalMs);
}

VortaneAudioProcessor::~VortaneAudioProcessor()
{
    // Imports are finished first, so none is still running while the timers, listeners and tuner
    // are taken down.
    importWorkers->joinAll();
    poller.stopTimer();
    poller.pending.store (false);
    stopTimer();
    cancelPendingUpdate();
    changePending.store (false);
    stateLoadInProgress.store (false);

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.removeParameterListener (ranged->getParameterID(), this);

    const juce::ScopedLock lock (tunerLock);
    tunerRunning.store (false);

    if (tunerEngine != nullptr)
    {
        // The engine is stopped and destroyed before its FIFO is reset, so it cannot be using the
        // FIFO at that moment.
        tunerEngine->stop();
        tunerEngine.reset();
        tunerFifo.reset();
    }
}

//==============================================================================
void VortaneAudioProcessor::initialiseModifiedTracking()
{
    trackedParameterCount = 0;

    for (auto& word : changedParameterMask)
        word.store (0);

    for (auto* parameter : getParameters())
    {
        // Parameters beyond the table's capacity are left out; a later change to one finds no
        // match and does not count as a modification.
        if (trackedParameterCount >= maxTrackedParameters)
            break;

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto index = (size_t) trackedParameterCount++;
            trackedParameterIds[index] = ranged->getParameterID();
            trackedParameterHashes[index] = trackedParameterIds[index].hashCode();
            trackedParameters[index] = ranged;
            cleanParameterValues[index].store (ranged->getValue());
        }
    }
}

void VortaneAudioProcessor::updatePresetModified (const juce::String& parameterID) noexcept
{
    if (stateLoadInProgress.load())
        return;

    // The hash rejects most entries cheaply; the text is still compared because different IDs can
    // share a hash.
    const auto hash = parameterID.hashCode();

    for (int i = 0; i < trackedParameterCount; ++i)
    {
        const auto index = (size_t) i;

        if (trackedParameterHashes[index] != hash || trackedParameterIds[index] != parameterID)
            continue;

        const auto differs = std::abs (trackedParameters[index]->getValue() - cleanParameterValues[index].load())
                           > cleanValueTolerance;
        // Index 70 maps to word 1, bit 6. Two words are read back in refreshPresetModified, which
        // limits tracking to 128 parameters.
        const auto bit = uint64_t { 1 } << (i & 63);
        auto& word = changedParameterMask[(size_t) (i >> 6)];

        // Moving a control back to its clean value clears its bit, so the preset can become
        // unmodified again.
        if (differs)
            word.fetch_or (bit);
        else
            word.fetch_and (~bit);

        refreshPresetModified();
        return;
    }
}

void VortaneAudioProcessor::refreshPresetModified() noexcept
{
    const auto maskSaysModified = [this]
    {
        return userIrDiffers.load() || changedParameterMask[0].load() != 0 || changedParameterMask[1].load() != 0;
    };

    // Two threads may each read the mask and then store their views in the opposite order. Whoever
    // stores last reads the mask again, so the flag always ends on what the mask holds.
    for (;;)
    {
        const bool modified = maskSaysModified();

        // exchange returns the previous flag, so listeners are told when the answer flips, not on
        // each parameter move.
        if (presetModified.exchange (modified) != modified)
            requestChangeNotification();

        if (maskSaysModified() == modified)
            return;
    }
}

// Returns a copy made under the lock, so the caller's string is unaffected by a later preset
// change.
juce::String VortaneAudioProcessor::getCurrentPresetPath() const
{
    const juce::ScopedLock lock (stateLock);
    return currentPresetPath;
}

//==============================================================================
const juce::String VortaneAudioProcessor::getName() const
{
    return "VORTANE";
}

// Hosts and validators reject a program without a name; presets are not host programs.
const juce::String VortaneAudioProcessor::getProgramName (int)
{
    return "Default";
}

bool VortaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const auto input = layouts.getMainInputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Accepts mono to mono, stereo to stereo and mono to stereo; stereo to mono is refused.
    return input == output || (input == juce::AudioChannelSet::mono() && output == juce::AudioChannelSet::stereo());
}

// Each input begins at its TailInputs default, which is also handed to readLive along with the
// cached pointer.
double VortaneAudioProcessor::getTailLengthSeconds() const
{
    TailInputs inputs;
    inputs.shortRoomMix = readLive (cached.shortRoomMix, inputs.shortRoomMix);
    inputs.delayOn = readLive (cached.delayRackOn, inputs.delayOn);
    inputs.delayFeedback = readLive (cached.delayRackFeedback, inputs.delayFeedback);
    inputs.delayTimeMs = readLive (cached.delayRackTime, inputs.delayTimeMs);
    inputs.delaySync = readLive (cached.delayRackSync, inputs.delaySync);
    inputs.reverbOn = readLive (cached.reverbRackOn, inputs.reverbOn);
    inputs.reverbDecay = readLive (cached.reverbRackDecay, inputs.reverbDecay);
    inputs.reverbPredelayMs = readLive (cached.reverbRackPredelay, inputs.reverbPredelayMs);

    return computeTailLengthSeconds (inputs, getSampleRate());
}

juce::AudioProcessorEditor* VortaneAudioProcessor::createEditor()
{
    return new VortaneAudioProcessorEditor (*this, zelvox::editor::makeDefaultEditorParts());
}

//==============================================================================
void VortaneAudioProcessor::requestChangeNotification() noexcept
{
    // While a notification is pending, further requests do nothing, so a burst of changes becomes
    // one message.
    if (! changePending.exchange (true))
        poller.pending.store (true);
}

void VortaneAudioProcessor::serviceCabinetRequests()
{
    // Selections are noted before both engines are serviced, because servicing may change them.
    const int selectedBefore[] = { getCabUserIRIndex (1), getCabUserIRIndex (2) };

    ampEngineA.serviceIRRequests();
    ampEngineB.serviceIRRequests();

    // A user response that could not be built took its cabinet back to what plays.
    if (selectedBefore[0] != getCabUserIRIndex (1) || selectedBefore[1] != getCabUserIRIndex (2))
        updateUserIrModified();
}

void VortaneAudioProcessor::handleAsyncUpdate()
{
    // Cabinets come first, so a change flagged while servicing them goes out in this same pass.
    serviceCabinetRequests();

    // The flag is cleared before sending; a change that arrives during the send raises it again
    // and is not lost.
    if (changePending.exchange (false))
        sendChangeMessage();
}

// The timer has one job, once per instance: the default is already in place (see the constructor).
void VortaneAudioProcessor::timerCallback()
{
    stopTimer();

    // The exchange lets the folder sync through once, even if this callback is reached again.
    if (! presetFolderSynced.exchange (true))
    {
        const auto entries = zelvox::presets::buildEmbeddedPresetList (stateType);
        zelvox::presets::syncEmbeddedPresets (zelvox::presets::getUserPresetFolder(), stateType, entries);
        shippedPresetInstallFailed.store (zelvox::presets::shippedPresetInstallFailed.load());
    }
}

// The entry point JUCE's plugin wrappers call; the caller takes ownership of the new instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VortaneAudioProcessor();
}
