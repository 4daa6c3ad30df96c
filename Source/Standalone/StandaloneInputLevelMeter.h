#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::vortane_standalone
{
/** The input level as seven segments, drawn by the look-and-feel's drawLevelMeter. The level comes
    from the device manager's input level meter, which the audio thread writes and JUCE makes safe
    to read here; the meter polls it every 50 ms while it is showing.

    Threads: message thread only. */
class StandaloneInputLevelMeter final : public juce::Component,
                                        private juce::Timer
{
public:
    explicit StandaloneInputLevelMeter (juce::AudioDeviceManager& deviceManager);
    ~StandaloneInputLevelMeter() override;

    float getLevel() const noexcept { return level; }

    /** The drawn value: the cube root of the level, which lifts quiet inputs into view. */
    static float levelToMeterValue (float level) noexcept;

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    static constexpr int pollIntervalMs = 50;
    static constexpr float repaintThreshold = 0.005f;

    juce::AudioDeviceManager::LevelMeter::Ptr levelGetter;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneInputLevelMeter)
};
} // namespace juce::vortane_standalone
