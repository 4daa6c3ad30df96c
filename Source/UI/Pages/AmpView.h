#pragma once

#include "UI/Editor/EditorPages.h"
#include "UI/Kit/AaxGestureShield.h"
#include "UI/Kit/Card.h"
#include "UI/Kit/InteractiveSlider.h"
#include "UI/Kit/ScaledImageCache.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class VortaneAudioProcessor;

/** The amp page: the 7170 or the 777 head, as "channelSwitch" says (on = 7170). The same nine knobs and
    five channel toggles serve both heads and are rebound when the editor reports a channel change; a
    click on the power lamp area flips "tabBypassAmp"; "+" opens a card of six toggles; the channel
    button shows the other head's badge. The active channel is read anew by every paint, layout, hit
    test and click; only the bindings, the power-amp label and the card's visibility are held here.
    Page coordinates, 992 x 576. Message thread only. */
class AmpView : public zelvox::editor::AmpPage, public zelAaxAutomation::ParameterHitTest
{
public:
    explicit AmpView (VortaneAudioProcessor& processor);
    ~AmpView() override;

    /** Binds the knobs and toggles 1 to 5 to the 7170 (true) or 777 parameters and sets the knob
        tooltips. A knob drag in progress ends its gesture on the old parameter and goes on in a gesture
        of the new one. Neither repaints nor lays out. */
    void bindChannelControls (bool use7170) override;
    /** The power-amp toggle reads "6L6" or "EL84" from the current channel's parameter; lays out. */
    void updatePowerAmpLabel() override;
    /** Opens the advanced card if it is closed, closes it if open. */
    void toggleAdvancedPanel() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** "tabBypassAmp"'s index inside the current channel's power rectangle, else -1. */
    int getParameterIndexAt (juce::Point<int> point) override;

    /** Draws a whole knob picture into the centred square of the knob, turned with its value. */
    class KnobLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit KnobLookAndFeel (juce::Image face) : image (std::move (face)) {}

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle,
                               float endAngle, juce::Slider&) override;

    private:
        juce::Image image;
    };

    /** The small card behind the six toggles. */
    class AdvancedAmpCard : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;

    private:
        zelvox::ui::CardImage cardImage;
    };

    static constexpr int numKnobs = 9;
    static constexpr int numToggles = 6;

    /** The power lamp and its click area on each head. */
    static juce::Rectangle<int> powerArea (bool is7170);
    /** The parameter IDs of a knob (0..8) or a toggle (0..5, left to right) on a head. */
    static const char* knobParameterId (int knob, bool is7170);
    static const char* toggleParameterId (int toggle, bool is7170);

    // For the editor's tests and the snapshot tool.
    InteractiveSlider& getKnob (int index) { return knobs[(size_t) index]; }
    juce::TextButton& getToggle (int index) { return toggles[(size_t) index]; }
    juce::TextButton& getAdvancedButton() { return advancedButton; }
    juce::TextButton& getChannelButton() { return channelButton; }
    AdvancedAmpCard& getCard() { return card; }

private:
    bool is7170Active() const;
    void flipChannel();

    /** Which knobs are being dragged (so their open gesture can be handed over on a rebinding). */
    struct DragWatch : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider*) override { dragging = true; }
        void sliderDragEnded (juce::Slider*) override { dragging = false; }
        bool dragging = false;
    };

    VortaneAudioProcessor& processor;
    // Looked up once; any of them is null when the tree lacks its ID.
    const std::atomic<float>* channelSwitch = nullptr;
    const std::atomic<float>* tabBypassAmp = nullptr;
    const std::atomic<float>* powerAmp7170 = nullptr;
    const std::atomic<float>* powerAmp777 = nullptr;
    juce::RangedAudioParameter* channelParameter = nullptr;
    juce::RangedAudioParameter* bypassParameter = nullptr;

    juce::Image background777, background7170, knobFace777, knobFace7170, lampPowerOn, lampAllOn, lamp777, icon777,
        icon7170;
    // The head, its lamp and the channel icon as drawn, each kept at its drawn size.
    zelvox::ui::ScaledImageCache headCopy, lampCopy, iconCopy;

    std::array<InteractiveSlider, numKnobs> knobs;
    std::array<DragWatch, numKnobs> dragWatches;
    std::array<juce::String, numKnobs> boundKnobIds;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> knobAttachments;
    std::unique_ptr<KnobLookAndFeel> knobLookAndFeel777, knobLookAndFeel7170;

    std::array<juce::TextButton, numToggles> toggles;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, numToggles> toggleAttachments;

    AdvancedAmpCard card;
    juce::TextButton advancedButton{"advanced"};
    juce::TextButton channelButton{"A"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpView)
};
