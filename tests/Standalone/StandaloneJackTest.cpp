#include "Standalone/DummyJackServer.h"
#include "Standalone/StandaloneTestSupport.h"

#include "Standalone/PreferredAudioSetup.h"
#include "Standalone/StandaloneSettings.h"

#include <gtest/gtest.h>

// The holder on the system's own device types, as the application builds it, with a dummy JACK
// server of this test's own running: the preferred setup must pick JACK, and a recording of a few
// seconds made on JACK's clock must end as two valid files of the same length.
TEST (StandaloneOnJackDummy, PrefersJackAndRecordsBothFiles)
{
    const auto jackd = DummyJackServer::findJackd();

    if (! jackd.existsAsFile())
        GTEST_SKIP() << "jackd (Debian package jackd2) is not installed";

    PrivateJackServerName serverName;
    DummyJackServer server (jackd, serverName.name);
    ASSERT_GT (server.pid, 0) << "jackd did not start";

    TemporaryFolder temp;
    juce::PropertySet settings;
    const auto setup = juce::vortane_standalone::StandaloneSettings::makePreferredSetup();

    const auto serverReady = DummyJackServer::waitUntilReady();
    ASSERT_TRUE (serverReady) << "the dummy JACK server did not come up";

    auto holder = std::make_unique<Holder> (&settings, false, juce::String(), &setup,
                                            juce::Array<Holder::PluginInOuts> { Holder::PluginInOuts { 1, 2 } });
    EXPECT_EQ (juce::vortane_standalone::applyPreferredAudioSetup (holder->deviceManager, &settings, 2), "");
    const auto deviceType = holder->deviceManager.getCurrentAudioDeviceType();

    ASSERT_EQ (deviceType, "JACK");
    auto* device = holder->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 1);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);

    goLive (*holder);
    ASSERT_EQ (holder->startRecording (temp.folder), "");
    runMessageLoopFor (3000);
    holder->stopRecording (true, {});
    holder.reset();

    auto di = readWav (Holder::getRecordingFile (temp.folder, 1, true));
    auto amp = readWav (Holder::getRecordingFile (temp.folder, 1, false));
    ASSERT_NE (di, nullptr);
    ASSERT_NE (amp, nullptr);
    EXPECT_EQ (di->numChannels, 1u);
    EXPECT_EQ (amp->numChannels, 2u);
    EXPECT_EQ (di->sampleRate, 48000.0);
    EXPECT_EQ (di->bitsPerSample, 24u);
    EXPECT_EQ (di->lengthInSamples, amp->lengthInSamples);
    // JACK's dummy clock runs in real time: about 3 s reach the files, never more.
    EXPECT_GT (di->lengthInSamples, 2 * 48000) << "less than 2 s reached the files in 3 s";
    EXPECT_LT (di->lengthInSamples, 4 * 48000);
    EXPECT_EQ (di->lengthInSamples % 256, 0) << "whole JACK periods only";
}
