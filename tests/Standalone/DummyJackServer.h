#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

/** jackd on its dummy backend, ended with SIGTERM so that it removes its shared memory. Only one
    test process at a time runs one (servers of different names still share libjack's registry, and
    two coming and going together have hung a client), so the server holds a lock across processes
    for its lifetime. */
struct DummyJackServer
{
    static juce::File findJackd() { return juce::File ("/usr/bin/jackd"); }

    DummyJackServer (const juce::File& jackd, const juce::String& name)
    {
        locked = oneServerAtATime.enter (-1);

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

        if (locked)
            oneServerAtATime.exit();

        locked = false;
    }

    pid_t pid = -1;
    juce::InterProcessLock oneServerAtATime { "vortane-jack-dummy" };
    bool locked = false;

    /** Waits until a JACK device of the running server shows both playback ports and an input: the
        server takes a moment to come up, its ports one after the other. */
    static bool waitUntilReady()
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            juce::Thread::sleep (50);
            juce::AudioDeviceManager probe;

            for (auto* type : probe.getAvailableDeviceTypes())
            {
                if (type->getTypeName() != "JACK")
                    continue;

                type->scanForDevices();
                const auto names = type->getDeviceNames (false);

                if (! names.isEmpty())
                    if (std::unique_ptr<juce::AudioIODevice> jackDevice { type->createDevice (names[0], names[0]) })
                        if (jackDevice->getOutputChannelNames().size() >= 2 && jackDevice->getInputChannelNames().size() >= 1)
                            return true;
            }
        }

        return false;
    }
};
