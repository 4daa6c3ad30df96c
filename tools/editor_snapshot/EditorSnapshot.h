#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortane::snapshot
{
struct Options
{
    int tab = 1;
    bool tuner = false;
    bool info = false;
};

/** Builds a processor and its editor (presets in a scratch folder), puts the editor into the asked
    state and paints it at 992 x 720. */
juce::Image paintEditor (const Options& options);
} // namespace vortane::snapshot
