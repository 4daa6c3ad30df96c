/*
 * Polls the device manager's input level on a timer and repaints only when it has moved past a
 * threshold, drawing the level's cube root through the look-and-feel.
 */
#include "Standalone/StandaloneInputLevelMeter.h"

namespace juce::vortane_standalone
{
StandaloneInputLevelMeter::StandaloneInputLevelMeter (juce::AudioDeviceManager& deviceManager)
    : levelGetter (deviceManager.getInputLevelGetter())
{
    startTimer (pollIntervalMs);
}

StandaloneInputLevelMeter::~StandaloneInputLevelMeter()
{
    stopTimer();
}

float StandaloneInputLevelMeter::levelToMeterValue (float levelToShow) noexcept
{
    // The floor keeps the logarithm finite: 0.125 becomes 0.5, and silence about 0.02.
    return (float) std::exp (std::log (juce::jmax (levelToShow, 0.00001f)) / 3.0f);
}

void StandaloneInputLevelMeter::timerCallback()
{
    if (! isShowing())
    {
        // A hidden meter forgets its level and starts from zero when shown again.
        level = 0.0f;
        return;
    }

    const auto newLevel = (float) levelGetter->getCurrentLevel();

    if (std::abs (level - newLevel) > repaintThreshold)
    {
        level = newLevel;
        repaint();
    }
}

void StandaloneInputLevelMeter::paint (juce::Graphics& g)
{
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), levelToMeterValue (level));
}
} // namespace juce::vortane_standalone
