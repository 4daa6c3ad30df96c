/*
 * Runs the standalone holder on an offline device that the test pumps by hand, so the blocks reach
 * the processor at moments the test chooses. The signal tests compare captured outputs, mostly
 * from two holders with settings of their own, to show what muting and block length do to the
 * sound. The state tests build one holder after another on the same property set: what the first
 * stores, on request or when destroyed, is what the next starts from.
 */
#include "Standalone/StandaloneTestSupport.h"

#include "PluginProcessor.h"
#include "Standalone/PreferredAudioSetup.h"

#include <gtest/gtest.h>

namespace
{
constexpr int blockSize = 128;

/** Pumps blocks into the holder's device and returns what the outputs received. */
juce::AudioBuffer<float> runBlocks (Holder& holder, int numBlocks, int samplesPerPump = blockSize, bool silentInput = false)
{
    auto* device = currentOfflineDevice (holder.deviceManager);
    EXPECT_NE (device, nullptr);

    // The expectation above records a failure but does not leave the function, and a fatal
    // assertion cannot be used where a value is returned. The empty buffer keeps a missing device
    // from being dereferenced.
    if (device == nullptr)
        return {};

    device->silentInput = silentInput;
    // The capture is sized for the whole run before the first pump: 40 blocks of 128 make 5120
    // samples per channel.
    device->startCapture (numBlocks * samplesPerPump);

    for (int i = 0; i < numBlocks; ++i)
        EXPECT_TRUE (device->pump (samplesPerPump));

    return device->getCapturedOutput();
}

// Measures channel 0 only, which is enough to compare levels between two runs.
float rms (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getRMSLevel (0, 0, buffer.getNumSamples());
}

// Gives the value in the parameter's own units, not the normalised 0 to 1. The cast is to a
// reference, so a processor of another type throws instead of giving null.
float parameterValue (Holder& holder, const char* id)
{
    auto& vortane = dynamic_cast<VortaneAudioProcessor&> (*holder.processor);
    return vortane.getValueTreeState().getRawParameterValue (id)->load();
}

// The host call takes a normalised value, so the real one is converted through the parameter's
// range first: a gain of 8.5 is passed in as 8.5, not as a fraction.
void setParameter (Holder& holder, const char* id, float realValue)
{
    auto& vortane = dynamic_cast<VortaneAudioProcessor&> (*holder.processor);
    auto* parameter = vortane.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}
} // namespace

TEST (StandaloneHolder, StartsMutedWithOneInputTwoOutputsOnAFirstStart)
{
    juce::PropertySet settings;
    auto holder = makeOfflineHolder (settings);

    EXPECT_TRUE ((bool) holder->shouldMuteInput.getValue());
    EXPECT_TRUE (holder->muteInput.load());
    EXPECT_TRUE (holder->processorHasPotentialFeedbackLoop);
    EXPECT_EQ (holder->processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    auto* device = currentOfflineDevice (holder->deviceManager);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 1);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
}

TEST (StandaloneHolder, MutedGivesTheRigsResponseToSilence)
{
    juce::PropertySet mutedSettings, silentSettings;
    auto muted = makeOfflineHolder (mutedSettings);
    auto silent = makeOfflineHolder (silentSettings);
    // This holder is live but its device delivers silence, while the muted one gets the normal
    // test signal. The samples must be exactly equal, so even a trace of the input leaking through
    // the mute fails.
    goLive (*silent);

    const auto mutedOut = runBlocks (*muted, 40);
    const auto silentOut = runBlocks (*silent, 40, blockSize, true);

    ASSERT_EQ (mutedOut.getNumSamples(), silentOut.getNumSamples());

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < mutedOut.getNumSamples(); ++n)
            ASSERT_EQ (mutedOut.getSample (ch, n), silentOut.getSample (ch, n)) << "channel " << ch << " sample " << n;
}

TEST (StandaloneHolder, LivePassesTheInputThroughTheRig)
{
    juce::PropertySet mutedSettings, liveSettings;
    auto muted = makeOfflineHolder (mutedSettings);
    auto live = makeOfflineHolder (liveSettings);
    goLive (*live);

    const auto mutedOut = runBlocks (*muted, 40);
    const auto liveOut = runBlocks (*live, 40);

    // The added 1.0e-4 matters when the muted output is pure silence: ten times zero would let any
    // tiny level pass as sound.
    EXPECT_GT (rms (liveOut), 10.0f * rms (mutedOut) + 1.0e-4f);
}

TEST (StandaloneHolder, ABlockLongerThanTheDeviceBufferIsProcessedInPieces)
{
    // The device announces 128 samples but delivers 640 at once: the output must be what five
    // blocks of 128 give, and the silent input must not be read past its end.
    for (const bool live : { false, true })
    {
        juce::PropertySet settingsA, settingsB;
        auto inBlocks = makeOfflineHolder (settingsA);
        auto inOne = makeOfflineHolder (settingsB);

        if (live)
        {
            goLive (*inBlocks);
            goLive (*inOne);
        }

        const auto expected = runBlocks (*inBlocks, 5);
        // One pump of 5 * 128 = 640 samples, against five pumps of 128 above: both runs start from
        // a fresh holder and cover the same input.
        const auto actual = runBlocks (*inOne, 1, 5 * blockSize);

        ASSERT_EQ (expected.getNumSamples(), actual.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < expected.getNumSamples(); ++n)
                ASSERT_EQ (expected.getSample (ch, n), actual.getSample (ch, n)) << "live " << live << " sample " << n;
    }
}

TEST (StandaloneHolder, FilterStateRoundTripBringsBackAChangedParameter)
{
    // Declared outside the inner scope because it must outlive the first holder: the second one
    // can learn of the changed gain only from here.
    juce::PropertySet settings;

    {
        auto holder = makeOfflineHolder (settings);
        setParameter (*holder, "amp7170Gain", 8.5f);
        holder->savePluginState();
    }

    EXPECT_TRUE (settings.containsKey ("filterState"));

    auto holder = makeOfflineHolder (settings);
    runMessageLoopFor (150); // a restored state must not be replaced by the factory default later
    EXPECT_NEAR (parameterValue (*holder, "amp7170Gain"), 8.5f, 1.0e-4f);
}

TEST (StandaloneHolder, InvalidOrDamagedFilterStateIsIgnoredAndTheFactoryDefaultLoaded)
{
    float factoryGain = 0.0f;

    {
        juce::PropertySet settings;
        auto fresh = makeOfflineHolder (settings);
        // The factory value is read after the same 150 ms of message loop as in the cases below,
        // so both sides are compared in the same condition.
        runMessageLoopFor (150);
        factoryGain = parameterValue (*fresh, "amp7170Gain");
    }

    juce::MemoryBlock garbage;

    // 300 rounds of 10 bytes give 3000 bytes; the explicit length leaves out the literal's closing
    // zero.
    for (int i = 0; i < 300; ++i)
        garbage.append ("\x01\x7f<VORTANE", 10);

    juce::String validButTruncated;

    {
        juce::PropertySet settings;
        auto holder = makeOfflineHolder (settings);
        // Picks a gain at least 4 away from the factory value: a factory 6 gives 1, a factory 5
        // gives 9. If the damaged state were applied after all, the difference would show far
        // beyond the tolerance of 1.0e-4.
        setParameter (*holder, "amp7170Gain", factoryGain > 5.0f ? 1.0f : 9.0f);
        holder->savePluginState();

        juce::MemoryBlock state;
        state.fromBase64Encoding (settings.getValue ("filterState"));
        // The decoded bytes are halved, not the text, and then encoded again. The value is thus
        // well-formed base-64 with a matching size, and only the state inside is incomplete.
        state.setSize (state.getSize() / 2);
        validButTruncated = state.toBase64Encoding();
    }

    const struct
    {
        const char* name;
        juce::String value;
    } cases[] = {
        { "not base-64 text", "this is not a state" },
        { "empty", "" },
        { "base-64 of bytes that are no state", garbage.toBase64Encoding() },
        { "a real state cut in half", validButTruncated },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue ("filterState", c.value);
        auto holder = makeOfflineHolder (settings);
        runMessageLoopFor (150);
        EXPECT_NEAR (parameterValue (*holder, "amp7170Gain"), factoryGain, 1.0e-4f) << c.name;
    }
}

TEST (StandaloneHolder, DestructionStoresTheAudioSetupAndTheMute)
{
    juce::PropertySet settings;

    {
        // The inner scope ends the holder's life before the settings are read, since storing on
        // destruction is what is tested.
        auto holder = makeOfflineHolder (settings);
        EXPECT_TRUE (holder->deviceManager.createStateXml() == nullptr) << "a default device is not a choice";
        EXPECT_EQ (juce::vortane_standalone::applyPreferredAudioSetup (holder->deviceManager, &settings, 2), "");
        goLive (*holder);
    }

    const auto state = settings.getXmlValue ("audioSetup");
    ASSERT_NE (state, nullptr);
    EXPECT_TRUE (state->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (state->getStringAttribute ("deviceType"), "Offline");
    // The fallback is true, so a missing key fails here as well as a stored mute.
    EXPECT_FALSE (settings.getBoolValue ("shouldMuteInput", true));

    // The next start is LIVE, as the player left it.
    auto holder = makeOfflineHolder (settings);
    EXPECT_FALSE ((bool) holder->shouldMuteInput.getValue());
}
