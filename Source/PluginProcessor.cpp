#include "PluginProcessor.h"

#include "ParameterIds.h"
#include "Presets/PresetLibrary.h"
#include "TailLength.h"

namespace
{
constexpr auto stateType = "VortaneParameters";
constexpr int pollerIntervalMs = 16;
constexpr int processorTimerIntervalMs = 50;

// The tuner ring holds a little under half a second of input.
constexpr double tunerFifoSeconds = 0.45;
constexpr float tunerReferenceMinHz = 390.0f;
constexpr float tunerReferenceMaxHz = 470.0f;

float readRaw (const std::atomic<float>* value, float fallback) noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
}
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

    initialiseModifiedTracking();
    cacheParameterPointers();

    poller.startTimer (pollerIntervalMs);
    startTimer (processorTimerIntervalMs);
}

VortaneAudioProcessor::~VortaneAudioProcessor()
{
    poller.stopTimer();
    poller.pending.store (false);
    stopTimer();
    cancelPendingUpdate();
    changePending.store (false);

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.removeParameterListener (ranged->getParameterID(), this);

    tunerRunning.store (false);

    if (tunerEngine != nullptr)
    {
        tunerEngine->stop();
        tunerEngine.reset();
        tunerFifo.reset();
    }
}

void VortaneAudioProcessor::initialiseModifiedTracking()
{
    trackedParameterCount = 0;
    cleanParameterValues.fill (0.0f);

    for (auto& word : changedParameterMask)
        word.store (0);

    for (auto* parameter : getParameters())
    {
        if (trackedParameterCount >= maxTrackedParameters)
            break;

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto index = (size_t) trackedParameterCount++;
            trackedParameterIds[index] = ranged->getParameterID();
            trackedParameterHashes[index] = trackedParameterIds[index].hashCode();
            cleanParameterValues[index] = ranged->getValue();
        }
    }
}

void VortaneAudioProcessor::cacheParameterPointers()
{
    cached.shortRoomMix = parameters.getRawParameterValue (ParamIDs::shortRoomMix);
    cached.delayRackOn = parameters.getRawParameterValue (ParamIDs::delayRackOn);
    cached.delayRackFeedback = parameters.getRawParameterValue (ParamIDs::delayRackFeedback);
    cached.delayRackTime = parameters.getRawParameterValue (ParamIDs::delayRackTime);
    cached.delayRackSync = parameters.getRawParameterValue (ParamIDs::delayRackSync);
    cached.reverbRackOn = parameters.getRawParameterValue (ParamIDs::reverbRackOn);
    cached.reverbRackDecay = parameters.getRawParameterValue (ParamIDs::reverbRackDecay);
    cached.reverbRackPredelay = parameters.getRawParameterValue (ParamIDs::reverbRackPredelay);
}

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

    return input == output || (input == juce::AudioChannelSet::mono() && output == juce::AudioChannelSet::stereo());
}

void VortaneAudioProcessor::prepareToPlay (double sampleRate, int)
{
    const juce::ScopedLock lock (tunerLock);

    tunerRunning.store (false);

    if (tunerEngine != nullptr)
        tunerEngine->stop();

    tunerEngine.reset();
    tunerFifo.reset();

    tunerFifoCapacity = juce::roundToInt (tunerFifoSeconds * sampleRate);
    tunerFifo = std::make_unique<TunerFifo> (tunerFifoCapacity);
    tunerEngine = std::make_unique<TunerEngine> (*tunerFifo, tunerEstimate);
    tunerEngine->prepare (sampleRate);
    tunerEngine->setReferenceHz (juce::jlimit (tunerReferenceMinHz, tunerReferenceMaxHz, tunerReferenceHz));
    tunerEngine->setFastMode (tunerFastMode.load());

    if (tunerWanted)
    {
        tunerEngine->startThread();
        tunerRunning.store (true);
    }

    poller.pending.store (true);
}

void VortaneAudioProcessor::releaseResources()
{
    const juce::ScopedLock lock (tunerLock);

    tunerRunning.store (false);

    if (tunerEngine != nullptr)
        tunerEngine->stop();

    tunerEngine.reset();
    tunerFifo.reset();
}

void VortaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();

    // A mono input feeds both sides of a stereo output.
    const bool monoToStereo = numInputs == 1 && numOutputs > 1;

    if (monoToStereo)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    for (int channel = monoToStereo ? 2 : numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    processedSampleCount.fetch_add (numSamples, std::memory_order_relaxed);
}

double VortaneAudioProcessor::getTailLengthSeconds() const
{
    TailInputs inputs;
    inputs.shortRoomMix = readRaw (cached.shortRoomMix, inputs.shortRoomMix);
    inputs.delayOn = readRaw (cached.delayRackOn, inputs.delayOn);
    inputs.delayFeedback = readRaw (cached.delayRackFeedback, inputs.delayFeedback);
    inputs.delayTimeMs = readRaw (cached.delayRackTime, inputs.delayTimeMs);
    inputs.delaySync = readRaw (cached.delayRackSync, inputs.delaySync);
    inputs.reverbOn = readRaw (cached.reverbRackOn, inputs.reverbOn);
    inputs.reverbDecay = readRaw (cached.reverbRackDecay, inputs.reverbDecay);
    inputs.reverbPredelayMs = readRaw (cached.reverbRackPredelay, inputs.reverbPredelayMs);

    return computeTailLengthSeconds (inputs, getSampleRate());
}

juce::AudioProcessorEditor* VortaneAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void VortaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void VortaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    stateRestored = true;
    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

void VortaneAudioProcessor::parameterChanged (const juce::String&, float)
{
}

void VortaneAudioProcessor::requestChangeNotification() noexcept
{
    if (! changePending.exchange (true))
        poller.pending.store (true);
}

void VortaneAudioProcessor::handleAsyncUpdate()
{
    if (changePending.exchange (false))
        sendChangeMessage();
}

void VortaneAudioProcessor::timerCallback()
{
    if (! presetFolderSynced.exchange (true))
    {
        const auto entries = zelvox::presets::buildEmbeddedPresetList (stateType);
        zelvox::presets::syncEmbeddedPresets (zelvox::presets::getUserPresetFolder(), stateType, entries);
    }

    if (! stateRestored && ! factoryDefaultApplied.exchange (true))
        zelvox::presets::loadFactoryDefault (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VortaneAudioProcessor();
}
