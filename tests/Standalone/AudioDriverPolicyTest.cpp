#include "Standalone/AudioDriverPolicy.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

namespace vs = juce::vortane_standalone;

namespace
{
juce::AudioIODeviceType* findType (juce::AudioDeviceManager& manager, const juce::String& name)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;

    return nullptr;
}

/** Points libjack at a server name of this test's own, so that servers other programs run on
    this machine do not count. */
struct PrivateJackServerName
{
    PrivateJackServerName()
    {
        const char* previous = std::getenv ("JACK_DEFAULT_SERVER");
        hadPrevious = previous != nullptr;
        previousName = previous != nullptr ? previous : "";
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    }

    ~PrivateJackServerName()
    {
        if (hadPrevious)
            setenv ("JACK_DEFAULT_SERVER", previousName.c_str(), 1);
        else
            unsetenv ("JACK_DEFAULT_SERVER");
    }

    const juce::String name = "vortane-test-" + juce::String (juce::Time::getCurrentTime().toMilliseconds());
    bool hadPrevious = false;
    std::string previousName;
};
/** jackd on its dummy backend, ended with SIGTERM so that it removes its shared memory. */
struct DummyJackServer
{
    DummyJackServer (const juce::File& jackd, const juce::String& name)
    {
        const std::string path = jackd.getFullPathName().toStdString(), serverName = name.toStdString();
        std::vector<std::string> args { path, "--no-realtime", "-n", serverName, "-d", "dummy", "-r", "48000", "-p", "256" };
        std::vector<char*> argv;

        for (auto& a : args)
            argv.push_back (a.data());

        argv.push_back (nullptr);

        if (posix_spawn (&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            pid = -1;
    }

    ~DummyJackServer() { stop(); }

    void stop()
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGTERM);
        int status = 0;
        waitpid (pid, &status, 0);
        pid = -1;
    }

    pid_t pid = -1;
};
} // namespace

TEST (AudioDriverPolicy, SystemPolicyPrefersJackOnlyWhileItsServerRuns)
{
    const auto jackd = juce::File ("/usr/bin/jackd");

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
