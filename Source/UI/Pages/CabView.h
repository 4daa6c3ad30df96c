#pragma once

#include "Presets/PresetApply.h"
#include "UI/Editor/EditorPages.h"
#include "UI/Kit/InteractiveSlider.h"
#include "UI/Kit/KnobValueDisplays.h"
#include "UI/Kit/ScaledImageCache.h"
#include "UI/Pages/CabSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <optional>

class VortaneAudioProcessor;

namespace zelvox::ui
{
class MasterKnobLookAndFeel;
}

/** A cabinet's power switch: a rounded body reading "ON" in white or "OFF" in red from the
    parameter's value at paint time. Clicking toggles it; the page attaches it to its parameter. */
class OnOffButton : public juce::TextButton
{
public:
    OnOffButton (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

protected:
    bool isParameterOn() const;
    void paintBody (juce::Graphics&, bool highlighted, bool down);

    juce::AudioProcessorValueTreeState* tree;
    juce::String parameterId;
};

/** A cabinet's phase switch: "PH", red while the phase is flipped. */
class PhaseFlipButton : public OnOffButton
{
public:
    using OnOffButton::OnOffButton;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** The cabs page: two cabinet selectors with their power, phase, VOL and DELAY controls, the blend and
    ROOM bars, RANDO, the EQ and UNMUD switches and the post-cabinet EQ card.

    The editor drives it (parameter refreshes, the 16 ms animation tick); the preset library restores
    and reads the cabinet selection through it. It has no timer or parameter listener of its own and
    writes no parameter on its own: the rule that a lone cabinet plays at full weight whatever the
    blend lives in the processor's cabinet stage, so the page only shows it. Message thread only. */
class CabView : public zelvox::editor::CabPage, public zelvox::presets::CabSelectionView
{
public:
    class EqCard;

    CabView (VortaneAudioProcessor& processor, juce::LookAndFeel* knobLookAndFeel);
    ~CabView() override;

    //==============================================================================
    // What the editor calls.
    void applyBlendForEnabledCabs() override;
    void updateBlendDisplay() override;
    void updateEqButton() override;
    void updateEqCardState() override;
    juce::Component* getEqToggle() override { return &eqSwitch; }
    juce::Component* getUnmudToggle() override { return &unmudSwitch; }
    void animationTick (juce::uint32 nowMs, float unmudDisplayLevel) override;
    void checkCabBuilds() override;
    zelvox::presets::CabSelectionView* getCabSelectionView() override { return this; }

    // What the preset library calls.
    void restoreCabSelection (int cabinet, bool useUser, int index, bool forceFirstFactory) override;
    bool getCabSelection (int cabinet, bool& useUser, int& index) const;
    bool isShowingUserList (int cabinet) const override;
    int getSelectedIndex (int cabinet) const override;
    bool hasSelector (int cabinet) const override;

    /** RANDO: new cabinets for both selectors, never the one each had, and never the same entry of a
        shared list when it has three entries or more. */
    void pickRandomCabs();

    //==============================================================================
    /** The blend the bar shows: the parameter with both cabinets on, the lone cabinet's end, the
        centre with none. */
    static float displayedBlend (bool cab1On, bool cab2On, float blend);
    /** "100% CAB 1", "100% CAB 2", or the two shares rounded to whole percents that sum to 100. */
    static juce::String blendText (float blend);
    static juce::String roomText (double value);
    static juce::String volumeText (float db);
    static juce::String delayText (float ms);

    /** A uniform pick from 1..n without the excluded indices (0 or below: none); if that leaves none,
        without the first only; nothing when n < 2. */
    static std::optional<int> pickRandomIndexExcluding (int n, int exclude, int secondExclude = -1);

    CabSelector* getSelector (int cabinet) const;
    EqCard* getEqCard() const noexcept { return eqCard.get(); }
    juce::Slider& getBlendBar() noexcept { return blendBar; }
    juce::Slider& getRoomBar() noexcept { return roomBar; }
    juce::Label& getBlendLabel() noexcept { return blendText_; }
    juce::Button& getRandoButton() noexcept { return randoButton; }
    juce::Button& getEqSwitch() noexcept { return eqSwitch; }
    juce::Button& getUnmudSwitch() noexcept { return unmudSwitch; }

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    class CabViewLNF : public juce::LookAndFeel_V4
    {
    public:
        juce::Font getTextButtonFont (juce::TextButton&, int) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        juce::Font getLabelFont (juce::Label&) override;
        juce::Font getPopupMenuFont() override;
    };

    class XYSliderLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minPos,
                               float maxPos, juce::Slider::SliderStyle, juce::Slider&) override;
    };

private:
    struct KnobSet
    {
        InteractiveSlider knob { juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox };
        juce::Label caption;
    };

    bool rawOn (const std::atomic<float>* value) const;
    bool isEqActive() const;
    void onEqSwitchClicked();
    void setUpKnob (KnobSet& set, const juce::String& captionText, juce::LookAndFeel* knobLookAndFeel, int dragPx);
    void setUpBar (juce::Slider& bar);
    void updateBlendText();
    void refreshOtherSelector (const CabSelector& from);

    std::unique_ptr<EqCard> eqCard;
    juce::TextButton eqSwitch, unmudSwitch, randoButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> unmudAttachment;
    juce::AudioParameterBool* eqBypassParameter = nullptr;
    float lastUnmudLevel = 0.0f;
    std::unique_ptr<CabViewLNF> pageLookAndFeel;
    VortaneAudioProcessor& processor;
    const std::atomic<float>* cab1OnRaw = nullptr;
    const std::atomic<float>* cab2OnRaw = nullptr;
    const std::atomic<float>* unmudOnRaw = nullptr;
    std::unique_ptr<CabSelector> selector1, selector2;
    KnobSet vol1, delay1, vol2, delay2;
    PhaseFlipButton phase1, phase2;
    OnOffButton power1, power2;
    InteractiveSlider blendBar { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    InteractiveSlider roomBar { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Label blendText_, roomCaption;
    std::unique_ptr<KnobLabelValueSwap> vol1Swap, delay1Swap, vol2Swap, delay2Swap, roomSwap;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> vol1Attachment, delay1Attachment,
        vol2Attachment, delay2Attachment, blendAttachment, roomAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> phase1Attachment, phase2Attachment,
        power1Attachment, power2Attachment;
    std::unique_ptr<XYSliderLookAndFeel> barLookAndFeel;
    juce::LookAndFeel* knobLookAndFeel = nullptr;
    // The two LEDs as drawn, each kept at its drawn size.
    zelvox::ui::ScaledImageCache eqLedCopy, unmudLedCopy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabView)
};
