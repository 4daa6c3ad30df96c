#pragma once

#include "UI/Kit/InteractiveSlider.h"
#include "UI/Kit/KnobValueDisplays.h"
#include "UI/Editor/EditorPages.h"
#include "UI/Pages/PageControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class VortaneAudioProcessor;

/** The decay knob's own range: 0.1 to 10 s in steps of 0.01 s, skewed so that 5 s sits at the centre. */
juce::NormalisableRange<float> decayKnobRange();
/** Seconds (clamped to 0.1..10) to the normalised "reverbRackDecay" (0..1), and back. */
float decaySecondsToNormalised (float seconds);
float decayNormalisedToSeconds (float normalised);

/** The rack page: the TIME delay, the ZIVEV reverb and the ROREVO chorus over one background, with
    fourteen picture knobs, picture switches and LEDs, and a floating read-out per knob. The delay time
    knob edits "delayRackDivision" while synced and "delayRackTime" otherwise; the decay knob shows
    seconds and writes the normalised "reverbRackDecay"; the stereo switch shows off and refuses presses
    on a one-in, one-out layout. Page coordinates, 992 x 576. Message thread only. */
class SFXView : public zelvox::editor::SfxPage
{
public:
    explicit SFXView (VortaneAudioProcessor& processor);
    ~SFXView() override;

    void resized() override;
    /** Alt+click without a drag on the delay time knob (the page listens to its mouse). */
    void mouseUp (const juce::MouseEvent&) override;

    /** Binds the delay time knob to the parameter that the sync state selects (not during a drag). */
    void bindDelayTimeKnob() override;
    /** Shows the stereo switch's state, enabled for the channel layout (off and disabled on 1 in 1 out). */
    void updateStereoModeSwitch() override;
    /** Advances the fades of the read-outs. */
    void tickValueOverlays (int nowMs);
    void repaintPrePostLed();

    void tickKnobValueOverlays (juce::uint32 nowMs) override { tickValueOverlays ((int) nowMs); }
    juce::Component* getChorusPrePostSwitch() override { return prePostLed.get(); }

    /** Turns a pointer-mark face with the knob's position. */
    class ImageKnobLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit ImageKnobLookAndFeel (juce::Image face) : image (std::move (face)) {}

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float startAngle, float endAngle, juce::Slider&) override;

    private:
        juce::Image image;
    };

    /** A picture switch: a hidden toggle carries the state and the attachment; the picture is drawn
        while the toggle differs from the inverted flag. A press of any button clicks the toggle when
        both are enabled. */
    class ImageToggleButton : public juce::Component, public juce::Button::Listener
    {
    public:
        ImageToggleButton (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                           juce::Image picture);
        ~ImageToggleButton() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void buttonClicked (juce::Button*) override {}
        void buttonStateChanged (juce::Button*) override { repaint(); }

        juce::ToggleButton toggle;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
        juce::Image picture;
        bool inverted = false;
    };

    /** A two-picture button: the on picture while the hidden toggle is on, the off picture otherwise. */
    class ImageStateButton : public juce::Component, public juce::Button::Listener
    {
    public:
        ImageStateButton (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                          juce::Image offPicture, juce::Image onPicture);
        ~ImageStateButton() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void buttonClicked (juce::Button*) override {}
        void buttonStateChanged (juce::Button*) override { repaint(); }

        juce::ToggleButton toggle;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
        juce::Image offPicture, onPicture;
    };

    enum Knob
    {
        delayTime,
        delayFeedback,
        delayDepth,
        delayMix,
        delayLevel,
        reverbPredelay,
        reverbDecay,
        reverbHighPass,
        reverbLowPass,
        reverbMix,
        reverbShimmer,
        chorusRate,
        chorusDepth,
        chorusMix,
        numKnobs
    };

    // For the editor's tests and the snapshot tool.
    InteractiveSlider& getKnob (Knob k) { return *knobs[(size_t) k]; }
    rackKnobValueOverlay& getReadOut (Knob k) { return *readOuts[(size_t) k]; }
    ImageToggleButton& getDelayOnSwitch() { return *delayOnSwitch; }
    ImageToggleButton& getStereoSwitch() { return *stereoSwitch; }
    ImageToggleButton& getSyncLed() { return *syncLed; }
    ImageStateButton& getModulationButton() { return *modulationButton; }
    ImageToggleButton& getReverbOnSwitch() { return *reverbOnSwitch; }
    ImageStateButton& getPrePostLed() { return *prePostLed; }
    ImageToggleButton& getChorusOnSwitch() { return *chorusOnSwitch; }

private:
    bool isSynced() const;
    /** The writer of the parameter that the time knob edits now: the one its drag began on, else the
        one the sync state selects (null when that parameter is not of the expected kind). */
    vortane::pages::GestureWriter* timeWriter();
    juce::String readOutText (Knob k) const;
    void setDecayKnobQuietly (float seconds);

    VortaneAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;

    juce::Image revSwitchOn, dlySwitchOn, choSwitchOn, dlySwitchMono, dlySyncOn, dlyCho, dlyVib, choLedOn, dlyKnobFace,
        revKnobFace, choKnobFace;
    std::unique_ptr<ImageKnobLookAndFeel> delayLookAndFeel, reverbLookAndFeel, chorusLookAndFeel;

    InteractiveSlider timeKnob, feedbackKnob, delayDepthKnob, delayMixKnob, levelKnob;
    std::unique_ptr<ImageStateButton> modulationButton;
    std::unique_ptr<ImageToggleButton> stereoSwitch, delayOnSwitch, syncLed;
    std::array<std::unique_ptr<rackKnobValueOverlay>, numKnobs> readOuts;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 4> delayAttachments;
    juce::AudioParameterFloat* timeParameter = nullptr;
    juce::AudioParameterChoice* divisionParameter = nullptr;
    std::unique_ptr<vortane::pages::GestureWriter> timeWrites, divisionWrites;
    vortane::pages::GestureWriter* timeDragWriter = nullptr;

    InteractiveSlider predelayKnob, decayKnob, highPassKnob, lowPassKnob, reverbMixKnob, shimmerKnob;
    std::unique_ptr<ImageToggleButton> reverbOnSwitch;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 5> reverbAttachments;
    bool suppressDecayCallback = false;
    std::unique_ptr<vortane::pages::GestureWriter> decayWrites;

    InteractiveSlider rateKnob, chorusDepthKnob, chorusMixKnob;
    std::unique_ptr<ImageStateButton> prePostLed;
    std::unique_ptr<ImageToggleButton> chorusOnSwitch;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 3> chorusAttachments;

    std::array<InteractiveSlider*, numKnobs> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SFXView)
};
