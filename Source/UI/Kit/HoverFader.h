#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A hover fade that one component drives with its own 16 ms timer, published as the component's
    "hoverAlpha" property (0 .. 1). The fader lives in the component's "hoverFader" property and goes
    when that property does. Message thread only. */
namespace zelvox::presets
{
class HoverFader : public juce::ReferenceCountedObject, public juce::MouseListener, public juce::Timer
{
public:
    explicit HoverFader (juce::Component& component);
    ~HoverFader() override;

    void setHeld (bool shouldBeHeld);
    float getAlpha() const noexcept { return alpha; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void timerCallback() override;

    using Ptr = juce::ReferenceCountedObjectPtr<HoverFader>;

private:
    void startFading();

    juce::Component::SafePointer<juce::Component> component;
    bool held = false;
    float alpha = 0.0f;
};

/** Installs a fader unless the component already has one. */
void installHoverFader (juce::Component& component);
HoverFader* findHoverFader (juce::Component& component);
/** Holds the fade at 1; without a fader writes "hoverAlpha" 1 or 0 at once. */
void setHoverFaderHeld (juce::Component& component, bool held);
/** The "hoverAlpha" property limited to 0 .. 1; when missing, 1 if `defaultHovered`, else 0. */
float getHoverAlpha (const juce::Component& component, bool defaultHovered);
juce::Colour blendByHoverAlpha (const juce::Component& component, bool defaultHovered, juce::Colour from,
                                juce::Colour to);

} // namespace zelvox::presets
