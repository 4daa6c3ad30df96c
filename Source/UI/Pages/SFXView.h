#pragma once

#include "UI/Editor/EditorPages.h"
#include "UI/Kit/InteractiveSlider.h"
#include "UI/Kit/KnobValueDisplays.h"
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
    class ImageKnobLookAndFeel : public vortane::pages::TurningFaceLookAndFeel
    {
    public:
        explicit ImageKnobLookAndFeel (juce::Image face) : TurningFaceLookAndFeel (std::move (face), false) {}
    };

    /** What the two picture buttons share: a toggle that is never shown holds the state and the
        parameter attachment (clicking toggles it); the button repaints whenever its state changes,
        so every picture follows host automation, preset loads and state restores. */
    class HiddenToggleButton : public juce::Component, public juce::Button::Listener
    {
    public:
        HiddenToggleButton (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);
        ~HiddenToggleButton() override;

        void buttonClicked (juce::Button*) override {}
        void buttonStateChanged (juce::Button*) override { repaint(); }

        juce::ToggleButton toggle;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    };

    /** A picture switch: the picture is drawn while the toggle differs from the inverted flag. A press
        of any button clicks the toggle when both are enabled. */
    class ImageToggleButton : public HiddenToggleButton
    {
    public:
        ImageToggleButton (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                           juce::Image picture);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        juce::Image picture;
        zelvox::ui::ScaledImageCache pictureCopy;
        bool inverted = false;
    };

    /** A two-picture button: the on picture while the hidden toggle is on, the off picture otherwise;
        a press of any button clicks the toggle. */
    class ImageStateButton : public HiddenToggleButton
    {
    public:
        ImageStateButton (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                          juce::Image offPicture, juce::Image onPicture);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        juce::Image offPicture, onPicture;
        zelvox::ui::ScaledImageCache offCopy, onCopy;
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
    /** A read-out's text from the parameter's current value (not the knob's); empty without it. */
    juce::String readOutText (Knob k);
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
    const std::atomic<float>* syncValue = nullptr;
    const std::atomic<float>* stereoValue = nullptr;
    std::array<juce::RangedAudioParameter*, numKnobs> readOutParameters{};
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
