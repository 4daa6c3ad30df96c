#pragma once

#include "UI/PresetBrowser/PresetBrowserController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace zelvox::presets
{
/** True while a preset popup exists; the bar's buttons stay lit meanwhile. Message thread. */
extern std::atomic<bool> presetPopupOpen;

/** The strip in the editor's top bar: "+" saves, the wide middle button shows the current preset and
    opens the popup, "<" and ">" step to the previous and next preset. Every button acts on mouse-down
    and never takes the keyboard focus. Message thread only. */
class Controller::Bar : public juce::Component
{
public:
    class PresetButton : public juce::Button
    {
    public:
        /** Corner radii flags: a corner is rounded when its value is above 0. */
        struct Corners
        {
            float topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
        };

        PresetButton (const juce::String& label, Corners corners);

        void setLabel (const juce::String& newLabel);
        const juce::String& getLabel() const noexcept { return label; }

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        const Style* style = nullptr;

    private:
        juce::String label;
        Corners corners;
        bool lastPopupOpen = false;
    };

    /** The preset name; opens the popup. */
    class DisplayButton : public PresetButton
    {
    public:
        DisplayButton() : PresetButton ({}, {}) {}
    };

    explicit Bar (Controller& controller);
    ~Bar() override;

    void setStyle (const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    void setFlashOverlay (FlashOverlay* overlay);

    void paint (juce::Graphics&) override;
    void resized() override;

    PresetButton& getPlusButton() noexcept { return plusButton; }
    PresetButton& getPreviousButton() noexcept { return previousButton; }
    PresetButton& getNextButton() noexcept { return nextButton; }
    DisplayButton& getDisplayButton() noexcept { return displayButton; }

private:
    Controller& controller;
    Style style;
    PresetButton plusButton{"+", {12, 0, 12, 0}};
    PresetButton previousButton{"<", {}};
    PresetButton nextButton{">", {0, 12, 0, 12}};
    DisplayButton displayButton;
    FlashOverlay* flashOverlay = nullptr;
};

/** The white wash over the name after a load: it rises to the peak in the rise time and falls back in
    the fall time, stepped by a 16 ms timer that counts every tick as 1/60 s, so its course does not
    depend on how late the timer fires. It takes no clicks and is hidden when idle. */
class Controller::FlashOverlay : public juce::Component, private juce::Timer
{
public:
    FlashOverlay();

    /** Starts (or restarts from 0) a flash with the style's rise, fall and peak. */
    void start (const Style& style);

    /** One timer tick. */
    void step();

    bool isFlashing() const noexcept { return isTimerRunning(); }
    float getLevel() const noexcept { return level; }

    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

    static constexpr double tickMs = 1000.0 / 60.0;

private:
    void timerCallback() override { step(); }

    double elapsedMs = 0, riseMs = 50, fallMs = 300;
    float peak = 0.4f, level = 0.0f, cornerRadius = 12.0f;
};
} // namespace zelvox::presets
