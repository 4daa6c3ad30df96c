#pragma once

#include <juce_core/juce_core.h>

#include <jack/jack.h>

#include <atomic>
#include <cmath>

/** A JACK client of the test's own on the running server: it plays a steady tone into one port of
    another client and measures what comes back from one of that client's outputs.

    Threads: JACK's process thread writes the tone and adds up the returning signal in atomics; the
    test thread connects the ports and reads the sums. */
class JackProbeClient
{
public:
    JackProbeClient()
    {
        client = jack_client_open ("vortane-probe", JackNoStartServer, nullptr);

        if (client == nullptr)
            return;

        tonePort = jack_port_register (client, "tone", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        heardPort = jack_port_register (client, "heard", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        sampleRate = (double) jack_get_sample_rate (client);
        jack_set_process_callback (client, process, this);

        if (tonePort == nullptr || heardPort == nullptr || jack_activate (client) != 0)
        {
            jack_client_close (client);
            client = nullptr;
        }
    }

    ~JackProbeClient()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool isOpen() const noexcept { return client != nullptr; }

    /** True once the server lists a port of that full name ("client:port"), waiting up to the time-out. */
    bool waitForPort (const char* fullName, int timeoutMs) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 50)
        {
            if (jack_port_by_name (client, fullName) != nullptr)
                return true;

            juce::Thread::sleep (50);
        }

        return false;
    }

    /** Feeds the tone into `input` and listens to `output`. */
    bool connect (const char* input, const char* output)
    {
        return jack_connect (client, jack_port_name (tonePort), input) == 0
               && jack_connect (client, output, jack_port_name (heardPort)) == 0;
    }

    /** The RMS level of what came back over the next `seconds` of JACK's clock, or -1 when that much
        did not arrive within the time-out. */
    double measureReturnLevel (double seconds, int timeoutMs)
    {
        const auto wanted = (long) (seconds * sampleRate);
        const auto firstSample = heardSamples.load();
        const auto firstEnergy = heardEnergy.load();

        for (int waited = 0; heardSamples.load() - firstSample < wanted; waited += 20)
        {
            if (waited >= timeoutMs)
                return -1.0;

            juce::Thread::sleep (20);
        }

        // The energy, read last, may hold one block more than the count: too little to matter here.
        const auto count = heardSamples.load() - firstSample;
        return std::sqrt ((heardEnergy.load() - firstEnergy) / (double) count);
    }

    static constexpr float toneLevel = 0.25f;
    static constexpr double toneHz = 220.0;

private:
    static int process (jack_nframes_t numFrames, void* arg)
    {
        auto& self = *static_cast<JackProbeClient*> (arg);
        auto* out = static_cast<float*> (jack_port_get_buffer (self.tonePort, numFrames));
        const auto* in = static_cast<const float*> (jack_port_get_buffer (self.heardPort, numFrames));
        const auto step = juce::MathConstants<double>::twoPi * toneHz / self.sampleRate;
        double energy = 0.0;

        for (jack_nframes_t i = 0; i < numFrames; ++i)
        {
            out[i] = toneLevel * (float) std::sin (self.phase);
            self.phase = std::fmod (self.phase + step, juce::MathConstants<double>::twoPi);
            energy += (double) in[i] * (double) in[i];
        }

        // Only this thread writes the sums.
        self.heardEnergy.store (self.heardEnergy.load (std::memory_order_relaxed) + energy);
        self.heardSamples.store (self.heardSamples.load (std::memory_order_relaxed) + (long) numFrames);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* tonePort = nullptr;
    jack_port_t* heardPort = nullptr;
    double sampleRate = 48000.0;
    double phase = 0.0;
    std::atomic<double> heardEnergy { 0.0 };
    std::atomic<long> heardSamples { 0 };
};
