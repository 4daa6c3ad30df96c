#pragma once

#include "UI/Editor/EditorPages.h"
#include "UI/Kit/AaxGestureShield.h"
#include "UI/Kit/InteractiveSlider.h"
#include "UI/Pages/PageControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class VortaneAudioProcessor;

/** The pedals page: ZODI (compressor), DIDOV (overdrive) and SHI (drive band) drawn on one background,
    with real knobs, footswitches, LEDs and the DIDOV mode switch over the picture. The footswitches
    draw nothing; the page draws a pushed-in footswitch while one is held, and each LED lights while its
    pedal is on. Every picture follows a parameter or a button state; the page keeps no state of its
    own. Page coordinates, 992 x 576; nothing depends on the size. Message thread only. */
class PedalsView : public zelvox::editor::PedalsPage
{
public:
    explicit PedalsView (VortaneAudioProcessor& processor);
    ~PedalsView() override;

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    /** Turns a pointer-mark face with the knob's value, its skew included. */
    class ImageKnobLookAndFeel : public vortane::pages::TurningFaceLookAndFeel
    {
    public:
        explicit ImageKnobLookAndFeel (juce::Image face) : TurningFaceLookAndFeel (std::move (face), true) {}
    };

    /** A pedal's LED: lit while its footswitch is on; a press anywhere on it clicks the footswitch. */
    class LedImage : public juce::Component, public zelAaxAutomation::ParameterHitTest, public juce::Button::Listener
    {
    public:
        LedImage (juce::Button& footswitch, juce::Image led);
        ~LedImage() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void buttonClicked (juce::Button*) override {}
        void buttonStateChanged (juce::Button*) override;

        /** The footswitch's parameter index wherever the point lies; -1 while it is disabled or untagged. */
        int getParameterIndexAt (juce::Point<int> point) override;

    private:
        juce::Image image;
        zelvox::ui::ScaledImageCache copy;
        juce::Button* button;
    };

    /** The DIDOV mode lever: paints nothing (the page draws the lever), flips its boolean parameter as
        one gesture on a press of any mouse button. */
    class InvisibleSwitch : public juce::Component
    {
    public:
        InvisibleSwitch (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

        void mouseDown (const juce::MouseEvent&) override;

    private:
        juce::AudioProcessorValueTreeState& tree;
        juce::String parameterId;
    };

    static constexpr int numKnobs = 9;
    static constexpr int numPedals = 3;

    // For the editor's tests and the snapshot tool.
    InteractiveSlider& getKnob (int index) { return knobs[(size_t) index]; }
    juce::ToggleButton& getFootswitch (int pedal) { return footswitches[(size_t) pedal]; }
    LedImage& getLed (int pedal) { return *leds[(size_t) pedal]; }
    InvisibleSwitch& getModeSwitch() { return *modeSwitch; }

private:
    VortaneAudioProcessor& processor;

    std::array<juce::Image, numPedals> knobFaces, ledImages, pressedImages;
    juce::Image modeSwitchImage;
    // The mode switch and the pressed footswitches as drawn, each kept at its drawn size.
    zelvox::ui::ScaledImageCache modeSwitchCopy;
    std::array<zelvox::ui::ScaledImageCache, numPedals> pressedCopies;
    std::array<std::unique_ptr<ImageKnobLookAndFeel>, numPedals> knobLookAndFeels;

    std::array<InteractiveSlider, numKnobs> knobs;
    std::array<juce::ToggleButton, numPedals> footswitches;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> knobAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, numPedals> footswitchAttachments;
    std::array<std::unique_ptr<LedImage>, numPedals> leds;
    std::unique_ptr<InvisibleSwitch> modeSwitch;

    const std::atomic<float>* vintageMode = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalsView)
};
