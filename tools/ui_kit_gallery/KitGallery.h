#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One picture of the UI kit: every look-and-feel in its states, the cards and the fonts at their
    sizes, on a known background, at fixed places that tests probe. */
namespace vortane::gallery
{
enum class ButtonState
{
    normal,
    hover,
    down,
    disabled,
    toggled,
    disabledToggled
};

constexpr int numButtonStates = 6;

enum class ButtonRow
{
    presetSelector,
    presetSelectorSquareRight,
    advancedAmpToggle,
    infoPanel,
    infoPanelLit,
    rando,
    noDraw
};

constexpr int numButtonRows = 7;

/** Master knob cells: value 0, 0.5, 1, and 0.5 disabled. */
constexpr int numKnobs = 4;
constexpr double knobValues[numKnobs] = {0.0, 0.5, 1.0, 0.5};

struct Layout
{
    static juce::Rectangle<int> bounds();
    static juce::Rectangle<int> button (ButtonRow row, ButtonState state);
    static juce::Rectangle<int> knob (int index);
    static juce::Rectangle<int> card();
    static juce::Rectangle<int> popupCard();
    static juce::Rectangle<int> fontLines();

    /** A dimmed editor area with a dialog card centred in it. */
    static juce::Rectangle<int> dialogOneLine();
    static juce::Rectangle<int> dialogLong();
    static juce::Rectangle<int> valueSwapKnob();
    static juce::Rectangle<int> valueSwapLabel();
    static juce::Rectangle<int> tab (int index);
    static juce::Rectangle<int> popup();
};

/** Tab cells: "pedals" at rest, "amps" hovered, "cabs" bypassed, "sfx" disabled. */
constexpr int numTabs = 4;

/** The opaque colour under everything. */
juce::Colour backgroundColour();

juce::Image paintGallery();
} // namespace vortane::gallery
