/*
 * Checks the system's driver choice against a real jackd on the dummy backend: ALSA while no
 * server runs, JACK once one does. The order matters, since the first half needs the server not
 * yet started.
 */
#include "Standalone/AudioDriverPolicy.h"
#include "Standalone/DummyJackServer.h"

#include <gtest/gtest.h>


namespace vs = juce::vortane_standalone;

namespace
{
// The manager owns the returned type, so the pointer is good only while that manager lives. Null
// means that no type has this name.
juce::AudioIODeviceType* findType (juce::AudioDeviceManager& manager, const juce::String& name)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;

    return nullptr;
}

} // namespace

TEST (AudioDriverPolicy, SystemPolicyPrefersJackOnlyWhileItsServerRuns)
{
    const auto jackd = DummyJackServer::findJackd();

    if (! jackd.existsAsFile())
        GTEST_SKIP() << "jackd (Debian package jackd2) is not installed";

    PrivateJackServerName serverName;
    const auto& policy = vs::AudioDriverPolicy::getSystemPolicy();

    {
        juce::AudioDeviceManager manager;
        auto* jack = findType (manager, "JACK");
        ASSERT_NE (jack, nullptr) << "JUCE was built without JACK";
        ASSERT_NE (findType (manager, "ALSA"), nullptr) << "JUCE was built without ALSA";

        EXPECT_FALSE (policy.isJackServerRunning (*jack));
        EXPECT_EQ (policy.choosePreferredDriverType (manager), "ALSA");
    }

    DummyJackServer server (jackd, serverName.name);
    ASSERT_GT (server.pid, 0) << "jackd did not start";

    auto running = false;

    // The server needs time to come up, so this polls up to 100 times at 50 ms, about 5 seconds,
    // with a new manager for each try.
    for (int attempt = 0; attempt < 100 && ! running; ++attempt)
    {
        juce::Thread::sleep (50);
        juce::AudioDeviceManager manager;

        if (auto* jack = findType (manager, "JACK"))
            running = policy.isJackServerRunning (*jack) && policy.choosePreferredDriverType (manager) == "JACK";
    }

    server.stop();
    EXPECT_TRUE (running) << "a running dummy JACK server was not preferred";
}
