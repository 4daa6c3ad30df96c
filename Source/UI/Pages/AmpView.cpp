/*
 * Shows one of two amp heads and ties a single set of knobs and toggles to the parameters of the
 * head that the channel parameter selects. A click on the channel button only writes that
 * parameter; the controls follow when bindChannelControls swaps their attachments and
 * updatePowerAmpLabel refreshes the label and lays the page out. Layout picks knob positions and
 * knob faces, paint draws the head and lamp below the children, and paintOverChildren draws the
 * channel badge above them. Both look-and-feels must exist before the first layout, which already
 * happens in the constructor.
 */
#include "UI/Pages/AmpView.h"

#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "UI/Kit/AdvancedAmpToggleButtonLookAndFeel.h"
#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/Card.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/KitSeams.h"
#include "UI/Kit/NoDrawLookAndFeel.h"
#include "UI/Kit/ParameterAttachments.h"
#include "UI/Kit/PresetSelectorButtonLookAndFeel.h"
#include "UI/Pages/PageControls.h"

namespace
{
// The index is the knob's slot from left to right and must agree with the 777 table and both
// position tables, because one slider serves the same slot on both heads. Slot 1, for example, is
// Bloom here and Vol2 there.
constexpr const char* knobIds7170[AmpView::numKnobs] = {
    ParamIDs::amp7170Gain,   ParamIDs::amp7170Bloom,    ParamIDs::amp7170Bass,
    ParamIDs::amp7170Mid,    ParamIDs::amp7170Treble,   ParamIDs::amp7170Master,
    ParamIDs::amp7170Output, ParamIDs::amp7170Presence, ParamIDs::amp7170Depth};
constexpr const char* knobIds777[AmpView::numKnobs] = {
    ParamIDs::kleanVol1,      ParamIDs::kleanVol2,     ParamIDs::kleanBass,
    ParamIDs::kleanMid,       ParamIDs::kleanTreble,   ParamIDs::kleanMaster,
    ParamIDs::ampKleanOutput, ParamIDs::kleanPresence, ParamIDs::kleanDepth};

// Columns of 16 px: 13, 17, ... 45 on the 7170; 8.5, 13, 18, 22.5, 27, 33, 37.5, 43, 48.5 on the 777.
constexpr int knobX7170[AmpView::numKnobs] = {208, 272, 336, 400, 464, 528, 592, 656, 720};
constexpr int knobX777[AmpView::numKnobs] = {136, 208, 288, 360, 432, 528, 600, 688, 776};
constexpr int knobRowY7170 = 352, knobRowY777 = 336, knobSide = 48;

// Entry 4 is only a starting text: updatePowerAmpLabel replaces it with the word for the current
// value.
constexpr const char* toggleTexts[AmpView::numToggles] = {"HPF", "TIGHT", "BRIGHT", "SAG", "6L6", "SAFE"};
// The last entry is the same parameter in both tables, which is why channelToggleOrder leaves out
// index 5 and the constructor attaches that toggle once.
constexpr const char* toggleIds7170[AmpView::numToggles] = {ParamIDs::amp7170HPF,         ParamIDs::amp7170Djent,
                                                            ParamIDs::amp7170Bright,      ParamIDs::amp7170SagOn,
                                                            ParamIDs::amp7170PowerAmp6L6, ParamIDs::safeMode};
constexpr const char* toggleIds777[AmpView::numToggles] = {ParamIDs::kleanHPF,         ParamIDs::kleanDjent,
                                                           ParamIDs::kleanBright,      ParamIDs::kleanSagOn,
                                                           ParamIDs::kleanPowerAmp6L6, ParamIDs::safeMode};
// Positions in the three toggle tables above; reordering those means changing these and
// channelToggleOrder as well.
constexpr int powerAmpToggle = 4, safeToggle = 5;
// The order in which the channel toggles are released and attached again.
constexpr int channelToggleOrder[] = {2, 0, 1, 3, 4};

const juce::Rectangle<int> advancedButtonArea{48, 516, 40, 40};
const juce::Rectangle<int> channelButtonArea{864, 516, 80, 40};
constexpr int cardX = 96, cardHeight = 40, cardPadding = 16, toggleGap = 8, toggleHeight = 24, togglePadding = 8;

const juce::Identifier forceWhiteOffText{"forceWhiteOffText"};

juce::Colour toggleOffColour (const juce::Button& toggle)
{
    // A toggle without the property yields an empty var, which reads as false, so it starts from
    // the dark grey. Hovering then lightens a grey toggle but darkens a white one, as both move
    // towards the same light grey: the red channel at level 0.5 goes from 0x6C (108) to about 145.
    const auto base =
        (bool) toggle.getProperties()[forceWhiteOffText] ? juce::Colours::white : juce::Colour (0xFF6C6E6F);
    return base.interpolatedWith (juce::Colour (0xFFB6B7B7), zelvox::ui::getHoverLevel (toggle, false));
}

int toggleWidthFor (const juce::String& text)
{
    // Rounded up so that the text keeps its full width: a text 41.2 wide gives 42 + 2 * 8 = 58.
    return (int) std::ceil (zelvox::ui::makeMontserratMediumFont (18.0f).getStringWidthFloat (text)) +
           2 * togglePadding;
}
} // namespace

//==============================================================================
juce::Rectangle<int> AmpView::powerArea (bool is7170)
{
    // The lamp drawing, the click test and the parameter hit test all take their rectangle from
    // here, so a change moves the three together.
    return is7170 ? juce::Rectangle<int> (768, 304, 144, 112) : juce::Rectangle<int> (832, 240, 128, 160);
}

const char* AmpView::knobParameterId (int knob, bool is7170)
{
    return is7170 ? knobIds7170[knob] : knobIds777[knob];
}

const char* AmpView::toggleParameterId (int toggle, bool is7170)
{
    return is7170 ? toggleIds7170[toggle] : toggleIds777[toggle];
}

AmpView::AmpView (VortaneAudioProcessor& p) : AmpPage (nullptr, 0), processor (p)
{
    auto& tree = processor.getValueTreeState();
    // The raw values are atomics that the tree keeps current, so later reads need no listener. The
    // parameter objects are fetched as well because changes are made through them, as gestures.
    channelSwitch = tree.getRawParameterValue (ParamIDs::channelSwitch);
    tabBypassAmp = tree.getRawParameterValue (ParamIDs::tabBypassAmp);
    powerAmp7170 = tree.getRawParameterValue (ParamIDs::amp7170PowerAmp6L6);
    powerAmp777 = tree.getRawParameterValue (ParamIDs::kleanPowerAmp6L6);
    channelParameter = tree.getParameter (ParamIDs::channelSwitch);
    bypassParameter = tree.getParameter (ParamIDs::tabBypassAmp);

    background777 = loadEmbeddedImage ("VOR_AMP_KLEAN_BG_png");
    background7170 = loadEmbeddedImage ("VOR_AMP_6505_BG_png");
    knobFace777 = loadEmbeddedImage ("VOR_AMP_KLEAN_KNOB_png");
    knobFace7170 = loadEmbeddedImage ("VOR_AMP_6505_KNOB_png");
    lampPowerOn = loadEmbeddedImage ("VOR_6505_POWER_ON_png");
    lampAllOn = loadEmbeddedImage ("VOR_6505_ALL_ON_png");
    lamp777 = loadEmbeddedImage ("VOR_AMP_KLEAN_LED_png");
    icon777 = loadEmbeddedImage ("VOR_KLEAN_ICON_png");
    icon7170 = loadEmbeddedImage ("VOR_7170_ICON_png");
    knobLookAndFeel777 = std::make_unique<KnobLookAndFeel> (knobFace777);
    knobLookAndFeel7170 = std::make_unique<KnobLookAndFeel> (knobFace7170);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // Each knob starts with the 777 face; the layout at the end of the constructor gives it
        // the 7170 face if that head is active.
        vortane::pages::setUpRotaryKnob (knobs[i], *knobLookAndFeel777);
        knobs[i].addListener (&dragWatches[i]);
        addAndMakeVisible (knobs[i]);
    }

    knobs[6].setTooltip ("Amp Output (post power amp)");

    for (size_t i = 0; i < toggles.size(); ++i)
    {
        auto& toggle = toggles[i];
        toggle.setClickingTogglesState (true);
        toggle.setButtonText (toggleTexts[i]);
        toggle.setLookAndFeel (&zelvox::ui::getAdvancedAmpToggleButtonLookAndFeel());
        toggle.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        toggle.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        addAndMakeVisible (toggle);
        zelvox::ui::trackHover (toggle, false);
    }

    // Both states of this toggle name a power amp, so its off colour starts from white instead of
    // grey.
    toggles[powerAmpToggle].getProperties().set (forceWhiteOffText, true);

    // Wraps whatever click handler a toggle already has: the colour transition starts first, then
    // the earlier handler runs. The safe pointer turns null if the button is deleted, which skips
    // the transition.
    for (auto& toggle : toggles)
        toggle.onClick =
            [safeToggle = juce::Component::SafePointer<juce::TextButton> (&toggle), previous = toggle.onClick]
        {
            if (auto* t = safeToggle.getComponent())
            {
                // JUCE has already flipped the state when onClick runs, so the state read here is
                // the new one: a toggle just switched on runs from its off colour to white.
                const auto on = juce::Colours::white, off = toggleOffColour (*t);
                zelvox::ui::startColourTransition (*t, t->getToggleState() ? off : on, t->getToggleState() ? on : off,
                                                   250);
            }

            if (previous)
                previous();
        };

    toggleAttachments[safeToggle] = makeButtonAttachment (tree, ParamIDs::safeMode, toggles[safeToggle]);

    // Added hidden, so the panel starts closed; the first layout then hides the toggles that were
    // made visible above.
    addChildComponent (card);

    addAndMakeVisible (advancedButton);
    advancedButton.setClickingTogglesState (true);
    advancedButton.setButtonText ("+");
    advancedButton.setLookAndFeel (&zelvox::ui::getPresetSelectorButtonLookAndFeel());
    advancedButton.getProperties().set ("suppressToggleOverlay", true);
    zelvox::ui::trackHover (advancedButton, false);
    advancedButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.9f));
    advancedButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white.withAlpha (0.9f));
    advancedButton.onClick = [this] { toggleAdvancedPanel(); };

    addAndMakeVisible (channelButton);
    // The button holds no state of its own, since the channel lives in the parameter. With no text
    // and a look-and-feel that draws nothing it is a bare click area, and paintOverChildren
    // supplies its picture and hover.
    channelButton.setClickingTogglesState (false);
    channelButton.setButtonText ({});
    zelvox::ui::trackHover (channelButton, false);
    channelButton.setLookAndFeel (&zelvox::ui::getNoDrawLookAndFeel());
    channelButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    channelButton.setColour (juce::TextButton::textColourOffId, juce::Colours::transparentBlack);
    channelButton.setColour (juce::TextButton::textColourOnId, juce::Colours::transparentBlack);
    zelAaxAutomation::bindComponentToParameter (channelButton, tree, ParamIDs::channelSwitch);
    channelButton.onClick = [this] { flipChannel(); };

    // Must stay last: the label update runs resized, which needs the look-and-feels, the card and
    // all controls set up.
    bindChannelControls (is7170Active());
    updatePowerAmpLabel();
}

AmpView::~AmpView()
{
    // The look-and-feels and drag watches are declared after the knobs and are therefore destroyed
    // before them, so the knobs have to let go of both here.
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i].setLookAndFeel (nullptr);
        knobs[i].removeListener (&dragWatches[i]);
    }

    for (auto& toggle : toggles)
        toggle.setLookAndFeel (nullptr);

    advancedButton.setLookAndFeel (nullptr);
    channelButton.setLookAndFeel (nullptr);
}

bool AmpView::is7170Active() const
{
    // A missing channel parameter counts as the 777. The stored value is 0 or 1, hence the
    // comparison with the midpoint.
    return channelSwitch != nullptr && channelSwitch->load() > 0.5f;
}

void AmpView::flipChannel()
{
    // The raw value and the parameter object come from the same ID, so this test covers the
    // pointer passed on below.
    if (channelSwitch == nullptr)
        return;

    vortane::pages::flipAsOneGesture (channelParameter);
}

void AmpView::bindChannelControls (bool use7170)
{
    auto& tree = processor.getValueTreeState();

    // A knob held by the mouse keeps its drag across the rebinding: JUCE's attachment would take its
    // open gesture with it, so the old parameter's gesture is ended here and the new one's begun (the
    // new attachment ends it at the release).
    std::array<bool, numKnobs> wasDragging{};

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // A knob without an attachment has opened no gesture, so there is nothing to hand over
        // even while it is held.
        wasDragging[i] = dragWatches[i].dragging && knobAttachments[i] != nullptr;

        // boundKnobIds still names the old head's parameter here; the attaching loop below
        // overwrites it.
        if (wasDragging[i])
            if (auto* old = tree.getParameter (boundKnobIds[i]))
                old->endChangeGesture();

        // Every old attachment has to go before a new one is made. A new attachment moves the
        // slider to its parameter's value, and an old one still listening would write that value
        // into its own parameter, for example 777 Vol1 into 7170 Gain.
        knobAttachments[i].reset();
    }

    for (auto t : channelToggleOrder)
        toggleAttachments[(size_t) t].reset();

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        boundKnobIds[i] = knobParameterId ((int) i, use7170);

        // An ID the tree lacks leaves the slot empty: the knob still turns but drives no
        // parameter.
        if (tree.getParameter (boundKnobIds[i]) != nullptr)
            knobAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                tree, boundKnobIds[i], knobs[i]);

        zelAaxAutomation::bindComponentToParameter (knobs[i], tree, boundKnobIds[i]);

        // The drag is tested again so that a gesture is opened only for a knob still held, whose
        // release will close it.
        if (wasDragging[i] && dragWatches[i].dragging)
            if (auto* fresh = tree.getParameter (boundKnobIds[i]))
                fresh->beginChangeGesture();
    }

    for (auto t : channelToggleOrder)
        if (tree.getParameter (toggleParameterId (t, use7170)) != nullptr)
            toggleAttachments[(size_t) t] =
                makeButtonAttachment (tree, toggleParameterId (t, use7170), toggles[(size_t) t]);

    // Only the first two slots change their role between the heads, so the other knobs need no new
    // tooltip.
    knobs[0].setTooltip (use7170 ? "7170 Gain" : "777 Vol1");
    knobs[1].setTooltip (use7170 ? "7170 Bloom" : "777 Vol2");
}

void AmpView::updatePowerAmpLabel()
{
    // A missing parameter reads as "EL84". The layout that follows also applies the active head's
    // knob faces and positions, so calling this after bindChannelControls completes the visible
    // part of a channel change.
    const auto* raw = is7170Active() ? powerAmp7170 : powerAmp777;
    toggles[powerAmpToggle].setButtonText (raw != nullptr && raw->load() > 0.5f ? "6L6" : "EL84");
    resized();
}

void AmpView::toggleAdvancedPanel()
{
    const bool wasOpen = card.isVisible();
    // A click has already flipped the button, but a direct call has not. Setting the state from
    // the card's visibility suits both, and sending no notification keeps onClick from calling
    // back into this method.
    advancedButton.setToggleState (!wasOpen, juce::dontSendNotification);
    advancedButton.setButtonText (wasOpen ? "+" : "-");

    // Has to precede resized, which copies the card's visibility to the toggles.
    card.setVisible (!wasOpen);

    for (auto& toggle : toggles)
        toggle.setVisible (!wasOpen);

    resized();
    repaint();
}

//==============================================================================
void AmpView::resized()
{
    const bool use7170 = is7170Active();
    auto& knobLookAndFeel = use7170 ? *knobLookAndFeel7170 : *knobLookAndFeel777;

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // The look-and-feel is set only when the head has changed, which spares the knobs a
        // needless refresh on every layout.
        if (&knobs[i].getLookAndFeel() != &knobLookAndFeel)
            knobs[i].setLookAndFeel (&knobLookAndFeel);

        knobs[i].setBounds (use7170 ? knobX7170[i] : knobX777[i], use7170 ? knobRowY7170 : knobRowY777, knobSide,
                            knobSide);
    }

    advancedButton.setBounds (advancedButtonArea);
    channelButton.setBounds (channelButtonArea);

    // The power-amp toggle is measured with its wider word, so the row does not shift when it changes.
    std::array<int, numToggles> widths{};
    // Padding and gaps come to 2 * 16 + 5 * 8 = 72; six toggles of 58 each would make the card 72
    // + 348 = 420 wide.
    int cardWidth = 2 * cardPadding + (numToggles - 1) * toggleGap;

    for (size_t i = 0; i < toggles.size(); ++i)
    {
        widths[i] = toggleWidthFor (i == powerAmpToggle ? juce::String ("EL84") : toggles[i].getButtonText());
        cardWidth += widths[i];
    }

    card.setBounds (cardX, advancedButtonArea.getY(), cardWidth, cardHeight);

    int x = card.getX() + cardPadding;
    // Centres the row in the card: 516 + (40 - 24) / 2 = 524.
    const int y = card.getY() + (card.getHeight() - toggleHeight) / 2;

    for (size_t i = 0; i < toggles.size(); ++i)
    {
        toggles[i].setBounds (x, y, widths[i], toggleHeight);
        x += widths[i] + toggleGap;
        toggles[i].setVisible (card.isVisible());

        // The card was added after the toggles and would cover them, so an open panel lifts them
        // above it. Passing false leaves the keyboard focus where it is.
        if (card.isVisible())
            toggles[i].toFront (false);
    }
}

void AmpView::paint (juce::Graphics& g)
{
    const bool use7170 = is7170Active();
    const auto& head = use7170 ? background7170 : background777;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (head.isValid())
        headCopy.draw (g, head, getLocalBounds().toFloat());
    else
        g.fillAll (juce::Colour (0xFF555555));

    // Without the bypass parameter the head is drawn but no lamp state can be chosen.
    if (tabBypassAmp == nullptr)
        return;

    const bool bypassed = tabBypassAmp->load() > 0.5f;
    // The 7170 has a picture for both states, power only when bypassed and all lamps when active.
    // The 777 has one for the active state, so nothing is drawn over its head when bypassed.
    const auto* lamp = use7170 ? (bypassed ? &lampPowerOn : &lampAllOn) : (bypassed ? nullptr : &lamp777);

    if (lamp != nullptr && lamp->isValid())
        lampCopy.draw (g, *lamp, powerArea (use7170).toFloat());
}

void AmpView::paintOverChildren (juce::Graphics& g)
{
    if (const auto& icon = is7170Active() ? icon777 : icon7170; icon.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        iconCopy.draw (g, icon, channelButtonArea.toFloat());
    }

    const float hover =
        zelvox::ui::getHoverLevel (channelButton, zelvox::ui::seams::isMouseOver (channelButton, false));

    // The highlight peaks at 15 % white; a hover level of 0.5 gives an alpha of 0.075.
    if (hover > 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (hover * 0.15f));
        g.fillRoundedRectangle (channelButton.getBounds().toFloat(), 12.0f);
    }
}

void AmpView::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on the knobs and buttons go to those children, so what arrives here landed on the
    // page itself.
    if (!e.mods.isLeftButtonDown() || tabBypassAmp == nullptr)
        return;

    // The area depends on the head: a click at (800, 350) hits the 7170's rectangle, which starts
    // at x 768, but misses the 777's, which starts at 832.
    if (powerArea (is7170Active()).contains (e.getPosition()))
    {
        vortane::pages::flipAsOneGesture (bypassParameter);
        repaint();
    }
}

int AmpView::getParameterIndexAt (juce::Point<int> point)
{
    if (!powerArea (is7170Active()).contains (point))
        return -1;

    return bypassParameter != nullptr ? bypassParameter->getParameterIndex() : -1;
}

//==============================================================================
void AmpView::KnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float startAngle, float endAngle, juce::Slider& slider)
{
    const float side = (float) juce::jmin (width, height);
    const float cx = (float) x + (float) width * 0.5f, cy = (float) y + (float) height * 0.5f;
    // The casts drop fractions so that the square sits on whole pixels: a 51 x 48 area at the
    // origin gives x = 25.5 - 24 = 1.5, drawn at 1.
    const juce::Rectangle<float> square ((float) (int) (cx - side * 0.5f), (float) (int) (cy - side * 0.5f),
                                         (float) (int) side, (float) (int) side);
    // The angle is linear in the slider position: 0 gives startAngle, 1 gives endAngle, and 0.5
    // the angle midway.
    vortane::pages::drawTurnedImage (g, vortane::pages::knobFaceCopy (slider), image, square, startAngle + sliderPos * (endAngle - startAngle));
}

void AmpView::AdvancedAmpCard::paint (juce::Graphics& g)
{
    zelvox::ui::CardStyle style;
    style.shadow1Offset = 14.0f;
    style.shadow2Offset = 4.0f;
    style.cornerRadius = 12.0f;
    cardImage.draw (g, getLocalBounds().toFloat(), style);
}
