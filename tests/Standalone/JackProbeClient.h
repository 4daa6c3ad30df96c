#pragma once

#include <jack/jack.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <vector>

/** A JACK client of the test's own that plays a plucked tone out of one port ("feed" mode) or keeps
    what reaches its input ports ("capture" mode), from its first process cycle on, into buffers it
    allocated beforehand. Its own process callback runs on the server's thread; the test reads the
    buffers after deactivate(), which waits for the cycle in progress. */
class JackProbeClient
{
public:
    JackProbeClient (const char* clientName, int numCapturePorts, int capacitySamples)
        : capacity (capacitySamples)
    {
        jack_status_t status {};
        client = jack_client_open (clientName, JackNoStartServer, &status);

        if (client == nullptr)
            return;

        if (numCapturePorts == 0)
        {
            ports.push_back (jack_port_register (client, "tone", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
            samples.emplace_back ((size_t) capacity, 0.0f);
        }

        for (int i = 0; i < numCapturePorts; ++i)
        {
            const auto name = "capture_" + std::to_string (i + 1);
            ports.push_back (jack_port_register (client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
            samples.emplace_back ((size_t) capacity, 0.0f);
        }

        feeds = numCapturePorts == 0;
        jack_set_process_callback (client, processCallback, this);
        jack_set_xrun_callback (client, xrunCallback, this);
    }

    ~JackProbeClient()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool isOpen() const
    {
        for (auto* port : ports)
            if (port == nullptr)
                return false;

        return client != nullptr && ! ports.empty();
    }

    bool activate() { return client != nullptr && jack_activate (client) == 0; }
    void deactivate()
    {
        if (client != nullptr)
            jack_deactivate (client);
    }

    std::string portName (int index) const { return jack_port_name (ports[(size_t) index]); }

    bool connect (const std::string& source, const std::string& destination)
    {
        return jack_connect (client, source.c_str(), destination.c_str()) == 0;
    }

    void disconnect (const std::string& source, const std::string& destination)
    {
        jack_disconnect (client, source.c_str(), destination.c_str());
    }

    /** Full names of the ports whose names match the pattern (a regular expression). */
    std::vector<std::string> findPorts (const char* pattern, unsigned long flags) const
    {
        std::vector<std::string> names;

        if (const char** found = jack_get_ports (client, pattern, JACK_DEFAULT_AUDIO_TYPE, flags))
        {
            for (auto** name = found; *name != nullptr; ++name)
                names.emplace_back (*name);

            jack_free (found);
        }

        return names;
    }

    int getNumWritten() const { return written.load (std::memory_order_acquire); }
    /** Cycles the server reported as late (on a loaded machine a client can miss its turn). */
    int getNumXruns() const { return xruns.load (std::memory_order_acquire); }
    const std::vector<float>& getSamples (int port) const { return samples[(size_t) port]; }

    /** The plucked tone the feed plays: a decaying 110 Hz string with a few partials, plucked
        every half second. */
    static float toneAt (int index)
    {
        constexpr double rate = 48000.0, pluckSamples = 24000.0;
        const auto sinceLastPluck = std::fmod ((double) index, pluckSamples) / rate;
        const auto t = index / rate;
        const auto envelope = std::exp (-6.0 * sinceLastPluck);
        double sum = 0.0;

        for (int partial = 1; partial <= 5; ++partial)
            sum += std::sin (juce::MathConstants<double>::twoPi * 110.0 * partial * t) / partial;

        return (float) (0.35 * envelope * sum);
    }

private:
    static int processCallback (jack_nframes_t numFrames, void* self)
    {
        static_cast<JackProbeClient*> (self)->process ((int) numFrames);
        return 0;
    }

    static int xrunCallback (void* self)
    {
        static_cast<JackProbeClient*> (self)->xruns.fetch_add (1, std::memory_order_acq_rel);
        return 0;
    }

    void process (int numFrames)
    {
        const auto start = written.load (std::memory_order_relaxed);
        const auto count = juce::jlimit (0, numFrames, capacity - start);

        for (size_t p = 0; p < ports.size(); ++p)
        {
            auto* buffer = static_cast<float*> (jack_port_get_buffer (ports[p], (jack_nframes_t) numFrames));
            auto& kept = samples[p];

            if (feeds)
            {
                for (int i = 0; i < numFrames; ++i)
                    buffer[i] = i < count ? (kept[(size_t) (start + i)] = toneAt (start + i)) : 0.0f;
            }
            else
            {
                std::copy (buffer, buffer + count, kept.begin() + start);
            }
        }

        written.store (start + count, std::memory_order_release);
    }

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> ports;
    std::vector<std::vector<float>> samples;
    bool feeds = false;
    const int capacity;
    std::atomic<int> written { 0 };
    std::atomic<int> xruns { 0 };
};
