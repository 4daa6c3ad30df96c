#pragma once

#include "UI/Kit/InteractiveSlider.h"
#include "UI/Kit/ScaledImageCache.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <utility>

/** What the pages share: their embedded artwork, the rotary knob set-up and face drawing, and the
    parameter writes that the pages make themselves rather than through a JUCE attachment. Message
    thread only. */
namespace vortane::pages
{
/** The bytes of an embedded resource, for TabView's constructor; null and 0 when it is missing. */
struct EmbeddedData
{
    const void* data = nullptr;
    size_t size = 0;
};

EmbeddedData embeddedData (const char* resourceName);

/** Rotary, vertical drag, no text box, drawn by the given look-and-feel. */
void setUpRotaryKnob (InteractiveSlider& knob, juce::LookAndFeel& lookAndFeel);

/** Draws a whole picture stretched into an area, turned by an angle (radians, clockwise, 0 = as
    drawn) about the area's centre. */
void drawTurnedImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float angle);
/** The same, turning a copy of the picture kept at the area's size in `cache`. */
void drawTurnedImage (juce::Graphics& g, zelvox::ui::ScaledImageCache& cache, const juce::Image& image,
                      juce::Rectangle<float> area, float angle);

/** Draws a picture scaled to cover the whole area keeping its aspect ratio, centred, from a copy kept
    at its covering size in `cache`; what falls outside the area is cut off by the caller's clip. */
void drawCoveringImage (juce::Graphics& g, zelvox::ui::ScaledImageCache& cache, const juce::Image& image,
                        juce::Rectangle<float> area);

/** The copy of its face a knob keeps, turned to its angle (a knob at rest draws it as it is). */
zelvox::ui::ScaledImageCache& knobFaceCopy (juce::Slider& knob);

/** Turns a knob face (a picture pointing straight up at angle 0) stretched over the knob's bounds.
    The angle comes from the slider position JUCE hands over, or, with `fromValue`, from the knob's
    own value through its value-to-proportion mapping (its skew included). */
class TurningFaceLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TurningFaceLookAndFeel (juce::Image face, bool fromValue) : image (std::move (face)), angleFromValue (fromValue) {}

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider&) override;

private:
    juce::Image image;
    bool angleFromValue;
};

/** Flips a boolean parameter as one host gesture (begin, set notifying the host, end); does nothing
    for a null or non-boolean parameter. True when it flipped. */
bool flipAsOneGesture (juce::RangedAudioParameter* parameter);

/** The host writes of a control that a page drives without a JUCE attachment. While a drag runs the
    writes share one gesture, which begins with the first write that changes the value, so a press
    that changes nothing sends nothing; outside a drag (wheel, keys, accessibility, a reset) every
    write is a complete gesture of its own. A write that would not change the parameter is dropped.
    The gesture always ends on the parameter it began on. */
class GestureWriter
{
public:
    /** `follow` runs with the parameter's plain value whenever it changes, from any source (on the
        message thread). */
    explicit GestureWriter (juce::RangedAudioParameter& parameter, std::function<void (float)> follow = {});
    ~GestureWriter();

    void dragStarted() noexcept { dragging = true; }
    void dragEnded();
    bool isDragging() const noexcept { return dragging; }

    /** Writes a plain value: inside the drag's gesture while dragging, else as a complete gesture. */
    void write (float plainValue);
    /** Writes a plain value as a complete gesture of its own (ending a drag's open gesture first). */
    void writeAsCompleteGesture (float plainValue);

    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

private:
    juce::RangedAudioParameter& parameter;
    std::function<void (float)> follow;
    juce::ParameterAttachment follower; // only for following the parameter; writes go straight to it
    bool dragging = false, open = false;
};
} // namespace vortane::pages
