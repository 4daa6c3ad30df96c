#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace juce::vortane_standalone
{
/** Decides which audio driver type the standalone prefers on this platform when the player has not
    picked one: JACK while a JACK server runs, ALSA otherwise. The decision reads only what the
    device manager offers; the one question that needs the system (is a JACK server running?) is a
    virtual call, so tests answer it without a server.

    Threads: message thread only. */
class AudioDriverPolicy
{
public:
    virtual ~AudioDriverPolicy() = default;

    /** True when the given JACK device type can reach a running server. */
    virtual bool isJackServerRunning (juce::AudioIODeviceType& jackType) const = 0;

    /** "JACK" when the manager offers it and its server runs, else "ALSA" when offered, else empty. */
    juce::String choosePreferredDriverType (juce::AudioDeviceManager& manager) const;

    /** The policy that asks the system. */
    static const AudioDriverPolicy& getSystemPolicy();

    static constexpr const char* jackTypeName = "JACK";
    static constexpr const char* alsaTypeName = "ALSA";
};

/** Asks JACK itself: the JACK device type lists devices only after it connected to a server
    (it never starts one). */
class SystemAudioDriverPolicy final : public AudioDriverPolicy
{
public:
    bool isJackServerRunning (juce::AudioIODeviceType& jackType) const override;
};
} // namespace juce::vortane_standalone
