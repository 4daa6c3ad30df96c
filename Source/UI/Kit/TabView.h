#pragma once

#include "UI/Kit/ScaledImageCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The base of the four pages: a full-size background image from embedded data, or black. A page
    covers its bounds, so it is opaque. */
class TabView : public juce::Component
{
public:
    TabView (const void* imageData, size_t imageSize);
    ~TabView() override;

    const juce::Image& getBackgroundImage() const noexcept { return background; }

    void paint (juce::Graphics&) override;

private:
    juce::Image background;
    zelvox::ui::ScaledImageCache backgroundCopy;
};

/** One tab header: an on or off icon stretched over it and a soft hover wash. A plain press runs
    `onClick`; a press with the right button or Ctrl runs `onSecondaryClick`; a double-click runs
    `onDoubleClick`. The action happens on the press. */
class TabButton : public juce::Component, private juce::Timer
{
public:
    explicit TabButton (const juce::String& name);
    ~TabButton() override;

    std::function<void()> onClick, onDoubleClick, onSecondaryClick;

    void setImages (const juce::Image& off, const juce::Image& on);
    void setSelected (bool shouldBeSelected);
    void setBypassed (bool shouldBeBypassed);
    bool isSelected() const noexcept { return selected; }
    bool isBypassed() const noexcept { return bypassed; }
    const juce::String& getTabName() const noexcept { return name; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    juce::String name;
    bool selected = false, bypassed = false;
    juce::int32 transientFlag = 0;
    juce::Image offImage, onImage;
    zelvox::ui::ScaledImageCache iconCopy;
};

/** An embedded image by resource name ("VOR_ICON_AMP_ON_png"); null when there is no such resource. */
juce::Image loadEmbeddedImage (const char* resourceName);
