#pragma once

#include "Standalone/OfflineAudioDevice.h"

#include "Standalone/ZelStandalonePluginHolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace juce
{
// The Linux message loop's own step; JUCE declares it only inside its message manager.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Delivers every message posted so far (and what those post in turn). */
inline void deliverPostedMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** A fresh folder under the system's temporary folder, deleted with its contents afterwards. Its name
    is unique across processes: ctest runs the tests side by side, and two processes asking for the
    first nonexistent name at once would share one folder. */
struct TemporaryFolder
{
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("vortane-standalone-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

/** The 4-in / 2-out, 48 kHz, 128-sample device of the recorder's tests. */
inline OfflineDeviceSpec fourInTwoOutDevice()
{
    return {};
}

using Holder = juce::vortane_standalone::ZelStandalonePluginHolder;

/** A holder on offline devices only, as the application builds it (1 in, 2 out), over the given
    settings (not owned). */
inline std::unique_ptr<Holder> makeOfflineHolder (juce::PropertySet& settings,
                                                  std::vector<OfflineDeviceSpec> devices = { fourInTwoOutDevice() },
                                                  const juce::AudioDeviceManager::AudioDeviceSetup* setup = nullptr)
{
    return std::make_unique<Holder> (&settings, false, juce::String(), setup,
                                     juce::Array<Holder::PluginInOuts> { Holder::PluginInOuts { 1, 2 } },
                                     [devices] (juce::AudioDeviceManager& manager) { installOfflineDevices (manager, devices); });
}

/** Opens every input and output channel of the holder's device. */
inline void openAllChannels (Holder& holder)
{
    auto setup = holder.deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = false;
    setup.inputChannels.setRange (0, 64, true);
    setup.outputChannels.setRange (0, 64, true);
    holder.deviceManager.setAudioDeviceSetup (setup, true);
}

inline void goLive (Holder& holder)
{
    holder.shouldMuteInput = false;
    deliverPostedMessages();
}

inline std::unique_ptr<juce::AudioFormatReader> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

inline juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, (int) reader.lengthInSamples);
    reader.read (&buffer, 0, (int) reader.lengthInSamples, 0, true, true);
    return buffer;
}

/** Runs the message loop for a while, so that timers fire. */
inline void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        deliverPostedMessages();
        juce::Thread::sleep (2);
    }
}
