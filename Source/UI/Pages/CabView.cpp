/*
 * Builds the cabinet page, ties its controls to the processor's parameters and keeps what it shows
 * in step with them. Attachments carry the knobs, bars and most buttons; the EQ switch is wired by
 * hand because it shows the inverse of "cabEqBypass". Cabinet choices pass through the two
 * selectors, and when one of them replaces the user bank the page refreshes the other. The page
 * has no timer here: animationTick and checkCabBuilds must be called from outside to move fades,
 * flashes and captions and to report failed builds.
 */
#include "UI/Pages/CabView.h"

#include "BinaryData.h"
#include "PluginProcessor.h"
#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitSeams.h"
#include "UI/Kit/NoDrawLookAndFeel.h"
#include "UI/Kit/ParameterAttachments.h"
#include "UI/Kit/RandoButtonLookAndFeel.h"
#include "UI/Kit/TabView.h"
#include "UI/Pages/CabEqCard.h"

#include <cmath>
#include <random>

namespace
{
const juce::Colour bodyColour { 0xFF383838u };
const juce::Colour bodyHoverColour { 0xFF4C4C4Cu };
const juce::Colour offRed { 0xFFD90429u };
const juce::Colour trackColour { 0xFF2D2D2Du };

// Page layout (page coordinates).
const juce::Rectangle<int> eqCardBounds { 16, 16, 960, 272 };
const juce::Rectangle<int> eqSwitchBounds { 345, 287, 112, 96 };
const juce::Rectangle<int> unmudSwitchBounds { 544, 287, 112, 96 };
const juce::Rectangle<int> selector1Bounds { 48, 392, 384, 40 };
const juce::Rectangle<int> randoBounds { 448, 392, 96, 40 };
const juce::Rectangle<int> selector2Bounds { 560, 392, 384, 40 };
const juce::Rectangle<int> vol1Bounds { 104, 448, 64, 64 };
const juce::Rectangle<int> delay1Bounds { 296, 448, 64, 64 };
const juce::Rectangle<int> vol2Bounds { 616, 448, 64, 64 };
const juce::Rectangle<int> delay2Bounds { 808, 448, 64, 64 };
const juce::Rectangle<int> power1Bounds { 184, 456, 40, 40 };
const juce::Rectangle<int> phase1Bounds { 240, 456, 40, 40 };
const juce::Rectangle<int> power2Bounds { 696, 456, 40, 40 };
const juce::Rectangle<int> phase2Bounds { 752, 456, 40, 40 };
const juce::Rectangle<int> blendBounds { 400, 464, 192, 22 };
const juce::Rectangle<int> roomBounds { 400, 512, 192, 22 };

constexpr int delayDragPx = 2200, delayFineDragPx = 17600;
constexpr int barDragPx = 425, barFineDragPx = 3400;
constexpr juce::uint32 unmudRepaintMargin = 24;

// Centres a 96 px caption under the knob: a knob at x 104 and 64 wide gives 104 - 48 + 32 = 88,
// and both centres lie at 136.
juce::Rectangle<int> captionUnder (juce::Rectangle<int> knob)
{
    return { knob.getX() - 48 + knob.getWidth() / 2, knob.getBottom(), 96, 16 };
}

// The 24 px height just fits between the two bars: the blend bar ends at 486, so its text ends at
// 510, above the room bar at 512.
juce::Rectangle<int> textUnder (juce::Rectangle<int> bar)
{
    return { bar.getX(), bar.getBottom(), bar.getWidth(), 24 };
}

// Loaded on first use and kept for the life of the program, so painting does not decode the
// picture again. The caller checks that it is valid.
const juce::Image& eqLedImage()
{
    static const juce::Image image = loadEmbeddedImage ("CAB_EQLED_ON_png");
    return image;
}

const juce::Image& unmudLedImage()
{
    static const juce::Image image = loadEmbeddedImage ("CAB_KESTLLED_ON_png");
    return image;
}

// Moves each channel a little towards white by shrinking its distance from 255: 0x4C is 76, the
// distance 179 becomes 170, and the result is 85.
juce::Colour pressedBody()
{
    const auto c = bodyHoverColour;
    const auto up = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * 0.952381f)); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

void setUpCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (zelvox::ui::makeMontserratMediumFont (18.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
}

// Formats the parameter's value in its own units, with the unit appended without a space. An
// unknown id gives an empty text.
juce::String rawText (juce::AudioProcessorValueTreeState& tree, const char* id, int decimals, const char* unit)
{
    if (auto* raw = tree.getRawParameterValue (id))
        return juce::String (raw->load(), decimals) + unit;

    return {};
}
} // namespace

//==============================================================================
OnOffButton::OnOffButton (juce::AudioProcessorValueTreeState& t, const juce::String& id) : tree (&t), parameterId (id)
{
    // A click flips the toggle state, which the attachment then passes on to the parameter;
    // painting reads the parameter instead of the toggle state.
    setClickingTogglesState (true);
    zelvox::ui::trackHover (*this, false);
}

bool OnOffButton::isParameterOn() const
{
    auto* raw = tree->getRawParameterValue (parameterId);
    return raw != nullptr && raw->load() > 0.5f;
}

// Leaves the font set for the text that the callers draw next. The colour is left as the body's,
// so they must set their own.
void OnOffButton::paintBody (juce::Graphics& g, bool highlighted, bool down)
{
    const auto level = zelvox::ui::getHoverLevel (*this, highlighted || down);
    g.setColour (down ? pressedBody() : bodyColour.interpolatedWith (bodyHoverColour, level));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
    g.setFont (zelvox::ui::makeMontserratMediumFont (18.0f));
}

void OnOffButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintBody (g, highlighted, down);
    const auto on = isParameterOn();
    g.setColour (on ? juce::Colours::white : offRed);
    g.drawText (on ? "ON" : "OFF", getLocalBounds(), juce::Justification::centred, true);
}

// The text stays "PH" and the colour carries the state. The colours run opposite to OnOffButton:
// red means the flip is on.
void PhaseFlipButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintBody (g, highlighted, down);
    g.setColour (isParameterOn() ? offRed : juce::Colours::white);
    g.drawText ("PH", getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
juce::Font CabView::CabViewLNF::getTextButtonFont (juce::TextButton&, int)
{
    return zelvox::ui::makeMontserratMediumFont (18.0f);
}

juce::Font CabView::CabViewLNF::getComboBoxFont (juce::ComboBox&)
{
    return zelvox::ui::makeMontserratMediumFont (18.0f);
}

juce::Font CabView::CabViewLNF::getLabelFont (juce::Label&)
{
    return zelvox::ui::makeMontserratMediumFont (18.0f);
}

juce::Font CabView::CabViewLNF::getPopupMenuFont()
{
    return zelvox::ui::makeMontserratLightFont (18.0f);
}

// Draws the bar from back to front: track, fill, two shadow passes, thumb. position is the pixel x
// of the thumb's centre; the drawing reaches about 19 px to either side of it.
void CabView::XYSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                     float position, float, float, juce::Slider::SliderStyle,
                                                     juce::Slider& slider)
{
    const auto t = juce::jmin (4.0f, (float) height);
    const auto cy = (float) y + (float) height * 0.5f;
    const auto trackTop = cy - t / 2.0f;

    g.setColour (trackColour);
    g.fillRoundedRectangle ((float) x, trackTop, (float) width, t, 3.0f);

    // A per-slider switch, so one look-and-feel can serve both bars; the page sets it on the blend
    // bar, which then shows no fill.
    const auto hideFill = (bool) slider.getProperties().getWithDefault ("zelHideProgressFill", false);

    if (slider.isEnabled() && ! hideFill)
    {
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle ((float) x, trackTop, juce::jmax (position - (float) x, 0.0f), t, 3.0f);
    }

    const auto alphaByte = [] (float a) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (a * 255.0f)); };

    struct Pass
    {
        float widthFactor, rightAlpha, leftAlpha, offset;
    };

    // Each pass lays one shadow ellipse on either side of the thumb, mirrored about it. In the
    // first, w is 15.2 and the left ellipse runs from position - 18.9 to position - 3.7, so its
    // inner end lies under the thumb. The gradient is darkest there and fades outwards, and the
    // left side is the stronger one.
    for (const auto& pass : { Pass { 0.95f, 0.12f, 0.22f, 0.72f }, Pass { 0.70f, 0.18f, 0.32f, 0.72f } })
    {
        const auto w = pass.widthFactor * 16.0f;
        const auto xl = (position - 8.0f) - pass.offset * w;
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (alphaByte (pass.leftAlpha)), xl + w, cy,
                                                 juce::Colours::transparentBlack, xl, cy, false));
        g.fillEllipse (xl, cy - 7.2f, w, 14.4f);

        const auto xr = (position + 8.0f) - (1.0f - pass.offset) * w;
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (alphaByte (pass.rightAlpha)), xr, cy,
                                                 juce::Colours::transparentBlack, xr + w, cy, false));
        g.fillEllipse (xr, cy - 7.2f, w, 14.4f);
    }

    // Drawn last, as it has to cover the inner ends of the shadows.
    g.setColour (juce::Colours::white);
    g.fillEllipse (position - 8.0f, cy - 8.0f, 16.0f, 16.0f);
}

//==============================================================================
CabView::CabView (VortaneAudioProcessor& p, juce::LookAndFeel* knobLnf)
    : CabPage (BinaryData::CAB_BG_png, (size_t) BinaryData::CAB_BG_pngSize),
      processor (p),
      phase1 (p.getValueTreeState(), "cab1PhaseFlip"),
      phase2 (p.getValueTreeState(), "cab2PhaseFlip"),
      power1 (p.getValueTreeState(), "cab1On"),
      power2 (p.getValueTreeState(), "cab2On"),
      knobLookAndFeel (knobLnf)
{
    auto& tree = processor.getValueTreeState();

    // The value pointers are cached for the life of the page and may be null if an id is unknown,
    // which rawOn reads as off. They are set first because the blend bar's change handler uses
    // them as soon as its attachment moves the bar.
    cab1OnRaw = tree.getRawParameterValue ("cab1On");
    cab2OnRaw = tree.getRawParameterValue ("cab2On");
    unmudOnRaw = tree.getRawParameterValue ("unmudOn");

    pageLookAndFeel = std::make_unique<CabViewLNF>();
    // Children without a look-and-feel of their own inherit this one, so it has to be detached in
    // the destructor.
    setLookAndFeel (pageLookAndFeel.get());
    barLookAndFeel = std::make_unique<XYSliderLookAndFeel>();

    selector1 = std::make_unique<CabSelector> (processor, "cab1Index", "cab1On", "CAB 1");
    selector2 = std::make_unique<CabSelector> (processor, "cab2Index", "cab2On", "CAB 2");
    // Capturing this is sound because the page owns the selectors and they cannot outlive it.
    selector1->onUserBankReplaced = [this] { refreshOtherSelector (*selector1); };
    selector2->onUserBankReplaced = [this] { refreshOtherSelector (*selector2); };

    for (juce::Component* c : { (juce::Component*) selector1.get(), (juce::Component*) selector2.get(),
                                (juce::Component*) &power1, (juce::Component*) &power2, (juce::Component*) &phase1,
                                (juce::Component*) &phase2 })
        addAndMakeVisible (*c);

    power1Attachment = makeButtonAttachment (tree, "cab1On", power1);
    power2Attachment = makeButtonAttachment (tree, "cab2On", power2);

    setUpKnob (vol1, "VOL", knobLnf, InteractiveSlider::normalDragDistance);
    setUpKnob (delay1, "DELAY", knobLnf, delayDragPx);
    setUpKnob (vol2, "VOL", knobLnf, InteractiveSlider::normalDragDistance);
    setUpKnob (delay2, "DELAY", knobLnf, delayDragPx);

    vol1Swap = std::make_unique<KnobLabelValueSwap> (vol1.knob, vol1.caption, [&tree] { return rawText (tree, "cab1Vol", 1, "dB"); }, true, "VOL", 2.5, 0.25);
    delay1Swap = std::make_unique<KnobLabelValueSwap> (delay1.knob, delay1.caption, [&tree] { return rawText (tree, "cab1Delay", 3, "ms"); }, true, "DELAY", 2.5, 0.25);
    vol2Swap = std::make_unique<KnobLabelValueSwap> (vol2.knob, vol2.caption, [&tree] { return rawText (tree, "cab2Vol", 1, "dB"); }, true, "VOL", 2.5, 0.25);
    delay2Swap = std::make_unique<KnobLabelValueSwap> (delay2.knob, delay2.caption, [&tree] { return rawText (tree, "cab2Delay", 3, "ms"); }, true, "DELAY", 2.5, 0.25);

    // The knob keeps its hover highlight for the whole drag, and after it while the pointer stays.
    for (auto* set : { &vol1, &delay1, &vol2, &delay2 })
    {
        auto& knob = set->knob;
        // Copies the handler already on the knob and calls it first; assigning without that would
        // drop what was installed earlier. These lines must therefore stay after the creation of
        // the swaps.
        knob.onDragStart = [&knob, previous = knob.onDragStart]
        {
            if (previous)
                previous();

            zelvox::ui::setHoverHeld (knob, true);
        };
        knob.onDragEnd = [&knob, previous = knob.onDragEnd]
        {
            if (previous)
                previous();

            zelvox::ui::setHoverHeld (knob, zelvox::ui::seams::isMouseOver (knob, true));
        };
    }

    setUpBar (blendBar);
    setUpBar (roomBar);
    blendBar.getProperties().set ("zelHideProgressFill", true);

    setUpCaption (roomCaption, "ROOM");
    addAndMakeVisible (roomCaption);
    roomSwap = std::make_unique<KnobLabelValueSwap> (roomBar, roomCaption, [this] { return roomText (roomBar.getValue()); },
                                                     true, "ROOM", 2.5, 0.25);

    setUpCaption (blendText_, {});
    addAndMakeVisible (blendText_);
    // With one cabinet off the attachment may still move the bar (automation, undo): it goes back to
    // the lone cabinet it plays.
    blendBar.onValueChange = [this]
    {
        // With both cabinets on, the bar's own value is the true one and just the text follows.
        // updateBlendDisplay sets the bar without notification, so it neither re-enters this
        // handler nor writes to the parameter.
        if (rawOn (cab1OnRaw) && rawOn (cab2OnRaw))
            updateBlendText();
        else
            updateBlendDisplay();
    };
    updateBlendText();

    vol1Attachment = makeSliderAttachment (tree, "cab1Vol", vol1.knob);
    delay1Attachment = makeSliderAttachment (tree, "cab1Delay", delay1.knob);
    vol2Attachment = makeSliderAttachment (tree, "cab2Vol", vol2.knob);
    delay2Attachment = makeSliderAttachment (tree, "cab2Delay", delay2.knob);
    blendAttachment = makeSliderAttachment (tree, "cabBlend", blendBar);
    roomAttachment = makeSliderAttachment (tree, "shortRoomMix", roomBar);
    phase1Attachment = makeButtonAttachment (tree, "cab1PhaseFlip", phase1);
    phase2Attachment = makeButtonAttachment (tree, "cab2PhaseFlip", phase2);

    // Repeated after the attachments, since these load the stored blend: with one cabinet off the
    // bar must show that cabinet instead and be disabled.
    updateBlendDisplay();

    eqCard = std::make_unique<EqCard> (processor);
    addAndMakeVisible (*eqCard);

    addAndMakeVisible (eqSwitch);
    eqSwitch.setClickingTogglesState (true);
    eqSwitch.setButtonText ({});
    eqSwitch.setLookAndFeel (&zelvox::ui::getNoDrawLookAndFeel());
    zelAaxAutomation::bindComponentToParameter (eqSwitch, tree, "cabEqBypass");
    // Null if the parameter is missing or not a bool; isEqActive then reports off and a click on
    // the switch changes nothing.
    eqBypassParameter = dynamic_cast<juce::AudioParameterBool*> (tree.getParameter ("cabEqBypass"));
    updateEqButton();

    addAndMakeVisible (unmudSwitch);
    unmudSwitch.setClickingTogglesState (true);
    unmudSwitch.setButtonText ({});
    // The switch itself draws nothing; its lit state is painted by the page in paintOverChildren,
    // as it is for the EQ switch.
    unmudSwitch.setLookAndFeel (&zelvox::ui::getNoDrawLookAndFeel());
    unmudAttachment = makeButtonAttachment (tree, "unmudOn", unmudSwitch);

    addAndMakeVisible (randoButton);
    // A plain push button: it starts an action and has no state to hold.
    randoButton.setClickingTogglesState (false);
    randoButton.setButtonText ("RANDO");
    randoButton.setLookAndFeel (&zelvox::ui::getRandoButtonLookAndFeel());
    zelvox::ui::trackHover (randoButton, false);
    randoButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    randoButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    randoButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    randoButton.onClick = [this] { pickRandomCabs(); };

    // The button has flipped its toggle state before onClick runs, so the handler reads the new
    // state.
    eqSwitch.onClick = [this] { onEqSwitchClicked(); };
    updateEqButton();
    repaint (eqSwitchBounds);
    updateEqCardState();
}

// Takes things apart in dependency order: look-and-feels are detached before they are destroyed,
// then attachments and swaps go while the controls they refer to still exist. Doing so by hand
// keeps this independent of the order in which the members are declared.
CabView::~CabView()
{
    for (auto* set : { &vol1, &delay1, &vol2, &delay2 })
        set->knob.setLookAndFeel (nullptr);

    for (juce::Component* c : { (juce::Component*) &blendBar, (juce::Component*) &roomBar, (juce::Component*) &eqSwitch,
                                (juce::Component*) &unmudSwitch, (juce::Component*) &randoButton })
        c->setLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
    barLookAndFeel.reset();

    for (auto* a : { &vol1Attachment, &delay1Attachment, &vol2Attachment, &delay2Attachment, &blendAttachment,
                     &roomAttachment })
        a->reset();

    for (auto* a : { &phase1Attachment, &phase2Attachment, &power1Attachment, &power2Attachment, &unmudAttachment })
        a->reset();

    for (auto* swap : { &vol1Swap, &delay1Swap, &vol2Swap, &delay2Swap, &roomSwap })
        destroyKnobLabelValueSwap (*swap);
}

void CabView::setUpKnob (KnobSet& set, const juce::String& captionText, juce::LookAndFeel* lnf, int dragPx)
{
    auto& knob = set.knob;
    knob.setLookAndFeel (lnf);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The fine distance is eight times the normal one, so a delay knob takes 2200 px for its range
    // in a normal drag and 17600 px in a fine one.
    knob.setDragDistances (dragPx, dragPx * 8);
    addAndMakeVisible (knob);
    zelvox::ui::trackHover (knob, false);

    setUpCaption (set.caption, captionText);
    addAndMakeVisible (set.caption);
}

void CabView::setUpBar (juce::Slider& bar)
{
    bar.setSliderStyle (juce::Slider::LinearHorizontal);
    bar.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A press leaves the value where it is and the drag moves it relatively; otherwise the long
    // drag distances below would be pointless.
    bar.setSliderSnapsToMousePosition (false);
    bar.setLookAndFeel (barLookAndFeel.get());
    // The cast is unchecked, so any bar passed here must really be an InteractiveSlider.
    static_cast<InteractiveSlider&> (bar).setDragDistances (barDragPx, barFineDragPx);
    addAndMakeVisible (bar);
}

//==============================================================================
bool CabView::rawOn (const std::atomic<float>* value) const
{
    return value != nullptr && value->load() > 0.5f;
}

// The parameter stores bypass, so a value below 0.5 means the EQ is on. The cast to the base class
// is needed because AudioParameterBool makes getValue private.
bool CabView::isEqActive() const
{
    return eqBypassParameter != nullptr && static_cast<juce::AudioProcessorParameter&> (*eqBypassParameter).getValue() < 0.5f;
}

// On the bar 0 is cabinet 1 alone and 1 is cabinet 2 alone. A stored blend of 0.7 is shown as 0
// with cabinet 1 alone, as 1 with cabinet 2 alone, and as 0.5 with both off.
float CabView::displayedBlend (bool cab1On, bool cab2On, float blend)
{
    if (cab1On && cab2On)
        return blend;

    if (cab1On != cab2On)
        return cab1On ? 0.0f : 1.0f;

    return 0.5f;
}

juce::String CabView::blendText (float v)
{
    // The end texts need an exact 0 or 1. A blend of 0.004 rounds to 100 but still reads "100% /
    // 0%", and 0.25 reads "75% / 25%".
    if (v == 0.0f)
        return "100% CAB 1";

    if (v == 1.0f)
        return "100% CAB 2";

    // Rounded, not truncated: the two shares sum to 100 and match what is heard.
    const auto a = juce::jlimit (0, 100, (int) std::lround ((1.0f - v) * 100.0f));
    return juce::String (a) + "% / " + juce::String (100 - a) + "%";
}

juce::String CabView::roomText (double value)
{
    const auto v = (float) juce::jlimit (0.0, 1.0, value);
    // nearbyint in the default rounding mode takes halves to the even number, so 0.125 shows as
    // "12%".
    return juce::String ((int) std::nearbyint (v * 100.0f)) + "%";
}

// Same format as the VOL captions get from rawText: one decimal, no space before the unit.
juce::String CabView::volumeText (float db)
{
    return juce::String (db, 1) + "dB";
}

juce::String CabView::delayText (float ms)
{
    return juce::String (ms, 3) + "ms";
}

void CabView::updateBlendText()
{
    blendText_.setText (blendText ((float) blendBar.getValue()), juce::dontSendNotification);
}

void CabView::applyBlendForEnabledCabs()
{
    // The processor's cabinet stage plays a lone cabinet at full weight and keeps "cabBlend" for when
    // both are on again, with or without an editor; the page writes nothing and only shows it.
    updateBlendDisplay();
}

// Changes the display alone: without a notification "cabBlend" keeps its value and comes back when
// both cabinets are on. The text is read from the bar, so it must be updated after setValue.
void CabView::updateBlendDisplay()
{
    const auto on1 = rawOn (cab1OnRaw), on2 = rawOn (cab2OnRaw);
    auto* raw = processor.getValueTreeState().getRawParameterValue ("cabBlend");
    const auto blend = raw != nullptr ? raw->load() : 0.5f;

    blendBar.setValue (displayedBlend (on1, on2, blend), juce::dontSendNotification);
    updateBlendText();
    blendBar.setEnabled (on1 && on2);
}

// Follows the parameter without a notification, so a change from the host does not come back as a
// click.
void CabView::updateEqButton()
{
    const auto on = isEqActive();

    if (eqSwitch.getToggleState() != on)
        eqSwitch.setToggleState (on, juce::dontSendNotification);
}

// Hands the card its two section states; the fades towards them advance in the card's tick.
void CabView::updateEqCardState()
{
    if (eqCard == nullptr)
        return;

    eqCard->setEqActive (isEqActive());
    eqCard->setUnmudActive (rawOn (unmudOnRaw));
    eqCard->repaint();
}

void CabView::onEqSwitchClicked()
{
    if (eqBypassParameter != nullptr)
    {
        // The begin and end calls let the host record the click as one complete automation
        // gesture.
        eqBypassParameter->beginChangeGesture();
        eqBypassParameter->setValueNotifyingHost (eqSwitch.getToggleState() ? 0.0f : 1.0f);
        eqBypassParameter->endChangeGesture();
    }

    // Reads the parameter back rather than trusting the click: if there is no parameter, the
    // toggle the click made is undone.
    updateEqButton();
    updateEqCardState();
    repaint (eqSwitchBounds);

    if (eqCard != nullptr)
        eqCard->repaint();
}

void CabView::animationTick (juce::uint32 nowMs, float unmudLevel)
{
    for (auto* swap : { &vol1Swap, &delay1Swap, &vol2Swap, &delay2Swap, &roomSwap })
        if (*swap != nullptr)
            (*swap)->tick (nowMs);

    if (eqCard != nullptr)
        eqCard->tick (nowMs);

    // lastUnmudLevel moves only when a repaint is requested, so small steps add up: at 0.004 per
    // tick the third one reaches 0.012 and repaints. The area is widened by 24 px on every side of
    // the switch.
    if (std::abs (unmudLevel - lastUnmudLevel) > 0.01f)
    {
        lastUnmudLevel = unmudLevel;
        repaint (unmudSwitchBounds.expanded ((int) unmudRepaintMargin));
    }

    // The selectors have no timer of their own, so without this the click flash would freeze on
    // its first frame.
    for (auto* selector : { selector1.get(), selector2.get() })
        if (selector != nullptr && selector->isFlashActive (nowMs))
            selector->repaint();
}

// Polls both cabinets for a user response that could not be played; each selector corrects its box
// and shows the message.
void CabView::checkCabBuilds()
{
    for (auto* selector : { selector1.get(), selector2.get() })
        if (selector != nullptr)
            selector->checkBuild();
}

//==============================================================================
CabSelector* CabView::getSelector (int cabinet) const
{
    // Any number other than 2 means cabinet 1, so callers are not told about a wrong one.
    return cabinet == 2 ? selector2.get() : selector1.get();
}

// Applies a saved choice, bringing the index into the list that exists now. forceFirstFactory
// overrides everything else, and a user choice with an empty bank becomes factory entry 1 whatever
// its index. With four user entries, a saved index of 9 selects entry 4.
void CabView::restoreCabSelection (int cabinet, bool useUser, int index, bool forceFirstFactory)
{
    auto* selector = getSelector (cabinet);

    if (selector == nullptr)
        return;

    if (forceFirstFactory)
    {
        selector->selectFactoryCab (1);
        return;
    }

    index = juce::jmax (1, index);

    if (! useUser)
    {
        selector->selectFactoryCab (juce::jmin (index, selector->getFactoryCount()));
        return;
    }

    const auto names = processor.getUserIRNames().size();

    if (names == 0)
        selector->selectFactoryCab (1);
    else
        selector->selectUserIr (juce::jmin (index, names));
}

// On false both output arguments are left as they were, so callers must check the result before
// using them.
bool CabView::getCabSelection (int cabinet, bool& useUser, int& index) const
{
    auto* selector = getSelector (cabinet);

    if (selector == nullptr)
        return false;

    useUser = selector->getSourceMode() == CabSelector::userMode;
    index = juce::jmax (1, selector->getSelectedIndex());
    return true;
}

bool CabView::isShowingUserList (int cabinet) const
{
    auto* selector = getSelector (cabinet);
    return selector != nullptr && selector->getSourceMode() == CabSelector::userMode;
}

int CabView::getSelectedIndex (int cabinet) const
{
    auto* selector = getSelector (cabinet);
    return selector != nullptr ? juce::jmax (1, selector->getSelectedIndex()) : 1;
}

bool CabView::hasSelector (int cabinet) const
{
    return getSelector (cabinet) != nullptr;
}

// Identifies the sender by address and updates the other selector alone; the sender has already
// chosen its entry from the new bank.
void CabView::refreshOtherSelector (const CabSelector& from)
{
    if (auto* other = &from == selector1.get() ? selector2.get() : selector1.get())
        other->userBankReplaced();
}

// Picks evenly from 1 to n without the excluded entries; an exclusion of 0 or less is ignored.
// With one entry or none there is nothing to change to and the result is empty.
std::optional<int> CabView::pickRandomIndexExcluding (int n, int exclude, int secondExclude)
{
    if (n <= 1)
        return std::nullopt;

    const auto candidatesWithout = [n] (int a, int b)
    {
        std::vector<int> list;

        for (int i = 1; i <= n; ++i)
            if (! (a > 0 && i == a) && ! (b > 0 && i == b))
                list.push_back (i);

        return list;
    };

    auto candidates = candidatesWithout (exclude, secondExclude);

    // Gives up the second exclusion rather than the change: with n = 2, exclude 1 and
    // secondExclude 2 nothing is left, so entry 2 is allowed after all.
    if (candidates.empty())
        candidates = candidatesWithout (exclude, -1);

    if (candidates.empty())
        return std::nullopt;

    // Seeded once per thread and then carried on, so that quick successive clicks draw from one
    // sequence.
    thread_local std::mt19937 engine { std::random_device{}() };
    // The distribution includes both ends, hence the - 1. On an empty list it would wrap to a huge
    // number, which the check above rules out.
    std::uniform_int_distribution<size_t> pick (0, candidates.size() - 1);
    return candidates[pick (engine)];
}

// Decides both picks from the state before the click and applies them afterwards, so changing the
// first selector cannot influence the second pick.
void CabView::pickRandomCabs()
{
    if (selector1 == nullptr || selector2 == nullptr)
        return;

    const auto user1 = selector1->getSourceMode() == CabSelector::userMode;
    const auto user2 = selector2->getSourceMode() == CabSelector::userMode;
    const auto userCount = processor.getUserIRNames().size();
    const auto count1 = user1 ? userCount : selector1->getFactoryCount();
    const auto count2 = user2 ? userCount : selector2->getFactoryCount();
    const auto sameList = user1 == user2;

    const auto current1 = selector1->getSelectedIndex();
    const auto current2 = selector2->getSelectedIndex();
    const auto pick1 = pickRandomIndexExcluding (count1, current1);
    // The two numbers can clash only when both selectors use the same kind of list. With three
    // cabinets and current choices 1 and 2, a first pick of 3 leaves just 1 for the second.
    const auto pick2 = pickRandomIndexExcluding (count2, current2, sameList && pick1.has_value() ? *pick1 : -1);

    const auto apply = [] (CabSelector& selector, bool user, std::optional<int> pick, int current)
    {
        // Reports whether anything was selected, so that just the selectors that really changed
        // flash. A bank with one entry leaves its selector untouched.
        if (! pick.has_value() || *pick == current)
            return false;

        if (user)
            selector.selectUserIr (*pick);
        else
            selector.selectFactoryCab (*pick);

        return true;
    };

    const auto changed1 = apply (*selector1, user1, pick1, current1);
    const auto changed2 = apply (*selector2, user2, pick2, current2);

    if (changed1)
        selector1->flashClick();

    if (changed2)
        selector2->flashClick();
}

//==============================================================================
void CabView::paintOverChildren (juce::Graphics& g)
{
    // The lit pictures are laid over the invisible switches and follow the parameters, not the
    // buttons' toggle states, so they also show changes that came from the host.
    if (isEqActive() && eqLedImage().isValid())
        eqLedCopy.draw (g, eqLedImage(), eqSwitch.getBounds().toFloat());

    if (rawOn (unmudOnRaw) && unmudLedImage().isValid())
        unmudLedCopy.draw (g, unmudLedImage(), unmudSwitch.getBounds().toFloat());
}

// Uses fixed page coordinates and ignores the component's own size. The selectors are used
// unchecked and must exist by now, whereas the EQ card may still be absent.
void CabView::resized()
{
    selector1->setBounds (selector1Bounds);
    randoButton.setBounds (randoBounds);
    selector2->setBounds (selector2Bounds);
    vol1.knob.setBounds (vol1Bounds);
    delay1.knob.setBounds (delay1Bounds);
    power1.setBounds (power1Bounds);
    phase1.setBounds (phase1Bounds);
    vol2.knob.setBounds (vol2Bounds);
    delay2.knob.setBounds (delay2Bounds);
    power2.setBounds (power2Bounds);
    phase2.setBounds (phase2Bounds);

    // Follows the placing of the knobs because the captions are derived from their bounds.
    for (auto* set : { &vol1, &delay1, &vol2, &delay2 })
        set->caption.setBounds (captionUnder (set->knob.getBounds()));

    blendBar.setBounds (blendBounds);
    blendText_.setBounds (textUnder (blendBar.getBounds()));
    roomBar.setBounds (roomBounds);
    roomCaption.setBounds (textUnder (roomBar.getBounds()));
    eqSwitch.setBounds (eqSwitchBounds);
    unmudSwitch.setBounds (unmudSwitchBounds);
    randoButton.setBounds (randoBounds);

    if (eqCard != nullptr)
        eqCard->setBounds (eqCardBounds);
}
