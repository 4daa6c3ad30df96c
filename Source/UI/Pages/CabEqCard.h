#pragma once

#include "UI/Pages/CabView.h"

#include <array>
#include <memory>
#include <vector>

/** The post-cabinet EQ card: eleven vertical bars (high-pass, eight bells, low-pass, UNMUD) whose
    handles are pictures drawn in colour while their section is on and cross-faded to grey while it is
    off. The EQ section follows "cabEqBypass", the UNMUD bar "unmudOn"; touching a bar of a section
    that is off switches the section on in the same gesture. The page drives the fades through tick;
    the card has no timer. Message thread only. */
class CabView::EqCard : public juce::Component
{
public:
    static constexpr int numBars = 11;
    static constexpr int unmudBar = 10;
    /** A section's level moves at 4 per second: a full fade takes this long. */
    static constexpr double fadeMs = 250.0;

    struct BarSpec
    {
        const char* caption;
        const char* parameterId;
        const char* tooltip;
        const char* handleImage;
        int x; // the bar's centre
    };

    static const std::array<BarSpec, numBars>& getBarTable();

    explicit EqCard (VortaneAudioProcessor& processor);
    ~EqCard() override;

    void setEqActive (bool on);
    void setUnmudActive (bool on);
    void tick (juce::uint32 nowMs);

    float getEqLevel() const noexcept { return eqLevel; }
    float getUnmudLevel() const noexcept { return unmudLevel; }
    InteractiveSlider& getBar (int i) { return *bars[(size_t) i]; }
    juce::Label& getCaption (int i) { return *captions[(size_t) i]; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void switchSectionOn (int bar);
    void applySectionLook (bool unmud, bool on);

    std::vector<std::unique_ptr<InteractiveSlider>> bars;
    std::vector<std::unique_ptr<juce::Label>> captions;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;
    std::vector<std::unique_ptr<KnobLabelValueSwap>> swaps;
    VortaneAudioProcessor& processor;
    bool eqTarget = true, unmudTarget = true;
    float eqLevel = 1.0f, unmudLevel = 1.0f;
    juce::uint32 lastTickMs = 0;
    // The handles as drawn: the lit picture of each bar and the one unlit picture they all share.
    std::array<zelvox::ui::ScaledImageCache, numBars> litHandleCopies;
    zelvox::ui::ScaledImageCache offHandleCopy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqCard)
};
