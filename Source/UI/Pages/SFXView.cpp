/*
 * Builds the rack page: knobs, picture buttons and floating read-outs, with one knob index running
 * through parallel tables. Most controls use JUCE attachments. The delay time and decay knobs
 * write through GestureWriter objects instead: the first serves two parameters in turn, and the
 * second has its own curve in seconds. The constructor leaves timeKnob without its range and
 * value; bindDelayTimeKnob() supplies them, so it has to run after construction and again when
 * sync changes. Decay changes travel both ways, and suppressDecayCallback keeps a followed change
 * from being written back.
 */
#include "UI/Pages/SFXView.h"

#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/ParameterAttachments.h"

#include <cmath>

namespace
{
using vortane::pages::embeddedData;

constexpr float decayMinSeconds = 0.1f, decayMaxSeconds = 10.0f, decayCentreSeconds = 5.0f;

// The time knob travels 270 degrees, the others JUCE's default 288.
constexpr float timeKnobStartAngle = -0.75f * juce::MathConstants<float>::pi;
constexpr float timeKnobEndAngle = 0.75f * juce::MathConstants<float>::pi;

// JUCE would reset on an Alt press already and ignore the drag that follows; the page resets on the
// release of an Alt-click without a drag instead (mouseUp), so that an Alt+drag stays a drag.
const juce::ModifierKeys noSingleClickReset{};

constexpr int readOutHoldMs = 2500, readOutFadeInMs = 50, readOutFadeOutMs = 250;

// Index k means the same control here, in knobs, in readOutIds and in readOuts, so a change of
// order has to be made in all of them. Shimmer is at index 10, after the reverb mix, although its
// x of 440 places it between decay (344) and high-pass (536).
const juce::Rectangle<int> knobAreas[SFXView::numKnobs] = {
    {280, 88, 80, 80},  {360, 88, 80, 80},  {520, 88, 80, 80},  {664, 88, 80, 80},  {744, 88, 80, 80},
    {248, 248, 80, 80}, {344, 248, 80, 80}, {536, 248, 80, 80}, {632, 248, 80, 80}, {728, 248, 80, 80},
    {440, 248, 80, 80}, {328, 408, 80, 80}, {456, 408, 80, 80}, {584, 408, 80, 80},
};

const juce::Rectangle<int> syncLedArea{208, 96, 64, 80}, modulationArea{448, 96, 64, 80}, stereoArea{600, 96, 64, 80},
    delayOnArea{848, 96, 64, 80}, reverbOnArea{848, 256, 64, 80}, prePostArea{696, 408, 80, 80},
    chorusOnArea{848, 408, 64, 80};

/** The normalised default (JUCE's typed parameters hide getDefaultValue). */
float defaultOf (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getDefaultValue();
}

// Turns the normalised default into a choice index. With five choices and a default of 0.5, the
// conversion gives 0.5 x 4 = 2. The limits keep the result a valid index, and an empty choice list
// gives 0 rather than an upper limit of -1.
int defaultIndexOf (const juce::AudioParameterChoice& division)
{
    const int top = juce::jmax (0, division.choices.size() - 1);
    return juce::jlimit (0, top, juce::roundToInt (division.convertFrom0to1 (defaultOf (division))));
}

} // namespace

//==============================================================================
juce::NormalisableRange<float> decayKnobRange()
{
    // Solves ((centre - min) / (max - min)) ^ skew = 0.5, so that the middle of the knob's travel
    // reads 5 s. Here 4.9 / 9.9 is about 0.495, which gives a skew of about 0.986, very nearly
    // linear.
    const float skew =
        std::log (0.5f) / std::log ((decayCentreSeconds - decayMinSeconds) / (decayMaxSeconds - decayMinSeconds));
    return {decayMinSeconds, decayMaxSeconds, 0.01f, skew};
}

float decaySecondsToNormalised (float seconds)
{
    const auto range = decayKnobRange();
    // Limited before the power is taken, since a time below the minimum would give a negative base
    // and pow() would return NaN. 0.05 s counts as 0.1 s and gives 0; 5 s gives 0.5.
    const float s = juce::jlimit (decayMinSeconds, decayMaxSeconds, seconds);
    return std::pow ((s - decayMinSeconds) / (decayMaxSeconds - decayMinSeconds), range.skew);
}

float decayNormalisedToSeconds (float normalised)
{
    const auto range = decayKnobRange();
    const float p = juce::jlimit (0.0f, 1.0f, normalised);
    // The exact inverse of decaySecondsToNormalised(): 0.5 gives 0.1 + 9.9 x 0.495 = 5 s. The 0.01
    // s step is not applied here; the knob snaps to it when the value is set.
    return decayMinSeconds + (decayMaxSeconds - decayMinSeconds) * std::pow (p, 1.0f / range.skew);
}

//==============================================================================
SFXView::SFXView (VortaneAudioProcessor& p) :
    SfxPage (embeddedData ("VOR_RACK_BG_png").data, embeddedData ("VOR_RACK_BG_png").size), processor (p),
    tree (p.getValueTreeState())
{
    // Pointers to the member knobs, in the order of the Knob enumeration, so that loops and tables
    // can reach them by index.
    knobs = {&timeKnob,     &feedbackKnob, &delayDepthKnob,  &delayMixKnob, &levelKnob,
             &predelayKnob, &decayKnob,    &highPassKnob,    &lowPassKnob,  &reverbMixKnob,
             &shimmerKnob,  &rateKnob,     &chorusDepthKnob, &chorusMixKnob};

    revSwitchOn = loadEmbeddedImage ("VOR_RACK_REV_SWITCH_ON_png");
    dlySwitchOn = loadEmbeddedImage ("VOR_RACK_DLY_SWITCH_ON_png");
    choSwitchOn = loadEmbeddedImage ("VOR_RACK_CHO_SWITCH_ON_png");
    dlySwitchMono = loadEmbeddedImage ("VOR_RACK_DLY_SWITCH_MS_png");
    dlySyncOn = loadEmbeddedImage ("VOR_RACK_DLY_LED_SYNC_ON_png");
    dlyCho = loadEmbeddedImage ("VOR_RACK_DLY__CHO_png");
    dlyVib = loadEmbeddedImage ("VOR_RACK_DLY__VIB_png");
    choLedOn = loadEmbeddedImage ("VOR_RACK_CHO_LED_ON_png");
    dlyKnobFace = loadEmbeddedImage ("VOR_RACK_DLY_KNOB_png");
    revKnobFace = loadEmbeddedImage ("VOR_RACK_REV_KNOB_png");
    choKnobFace = loadEmbeddedImage ("VOR_RACK_CHO_KNOB_png");
    delayLookAndFeel = std::make_unique<ImageKnobLookAndFeel> (dlyKnobFace);
    reverbLookAndFeel = std::make_unique<ImageKnobLookAndFeel> (revKnobFace);
    chorusLookAndFeel = std::make_unique<ImageKnobLookAndFeel> (choKnobFace);

    auto addKnobs = [this] (std::initializer_list<InteractiveSlider*> group, juce::LookAndFeel& face)
    {
        for (auto* knob : group)
        {
            vortane::pages::setUpRotaryKnob (*knob, face);
            addAndMakeVisible (*knob);
        }
    };

    auto attach = [this] (const char* id, juce::Slider& knob) { return makeSliderAttachment (tree, id, knob); };

    // The TIME delay.
    addKnobs ({&timeKnob, &feedbackKnob, &delayDepthKnob, &delayMixKnob, &levelKnob}, *delayLookAndFeel);
    delayOnSwitch = std::make_unique<ImageToggleButton> (tree, ParamIDs::delayRackOn, dlySwitchOn);
    modulationButton = std::make_unique<ImageStateButton> (tree, ParamIDs::delayRackModMode, dlyCho, dlyVib);
    stereoSwitch = std::make_unique<ImageToggleButton> (tree, ParamIDs::delayRackStereoMode, dlySwitchMono);
    // The picture stands for the parameter's off state, so this button paints while its toggle is
    // off.
    stereoSwitch->inverted = true;
    syncLed = std::make_unique<ImageToggleButton> (tree, ParamIDs::delayRackSync, dlySyncOn);

    for (juce::Component* c : {(juce::Component*) delayOnSwitch.get(), (juce::Component*) modulationButton.get(),
                               (juce::Component*) stereoSwitch.get(), (juce::Component*) syncLed.get()})
        addAndMakeVisible (c);

    // timeKnob is left out because a slider attachment serves one parameter, while this knob moves
    // between time and division.
    delayAttachments = {attach (ParamIDs::delayRackFeedback, feedbackKnob),
                        attach (ParamIDs::delayRackModDepth, delayDepthKnob),
                        attach (ParamIDs::delayRackMix, delayMixKnob), attach (ParamIDs::delayRackLevel, levelKnob)};

    syncValue = tree.getRawParameterValue (ParamIDs::delayRackSync);
    stereoValue = tree.getRawParameterValue (ParamIDs::delayRackStereoMode);
    // The casts give null for a missing parameter or one of another type.
    timeParameter = dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter (ParamIDs::delayRackTime));
    divisionParameter = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (ParamIDs::delayRackDivision));

    // A writer exists only when its parameter does, so a non-null writer also vouches for the
    // matching parameter pointer in the callbacks below and in mouseUp().
    if (timeParameter != nullptr)
        timeWrites = std::make_unique<vortane::pages::GestureWriter> (*timeParameter);

    if (divisionParameter != nullptr)
        divisionWrites = std::make_unique<vortane::pages::GestureWriter> (*divisionParameter);

    timeKnob.onValueChange = [this]
    {
        // The chosen writer decides the unit: a whole choice index for the division, or a time
        // snapped to the parameter's own legal values.
        if (auto* writer = timeWriter())
            writer->write (writer == divisionWrites.get()
                               ? (float) juce::roundToInt (timeKnob.getValue())
                               : timeParameter->getNormalisableRange().snapToLegalValue ((float) timeKnob.getValue()));
    };
    timeKnob.onDragStart = [this]
    {
        // The writer is fixed for the whole drag. If sync changes halfway, later values still go
        // to the parameter whose gesture was begun.
        timeDragWriter = timeWriter();

        if (timeDragWriter != nullptr)
            timeDragWriter->dragStarted();
    };
    timeKnob.onDragEnd = [this]
    {
        // The pointer is cleared before the gesture ends, so anything that runs from dragEnded()
        // already sees timeWriter() following the sync state again.
        if (auto* writer = std::exchange (timeDragWriter, nullptr))
            writer->dragEnded();
    };
    // JUCE turns a drag with Alt held into a slow velocity drag; here an Alt+drag is an ordinary drag.
    timeKnob.setVelocityModeParameters (1.0, 1, 0.0, false);
    // JUCE calls a button's listeners before onClick, so the attachment has already written the
    // new sync value when bindDelayTimeKnob() reads it.
    syncLed->toggle.onClick = [this] { bindDelayTimeKnob(); };
    // Lets the page's mouseUp() see releases on the knob, which it needs for the Alt-click reset.
    timeKnob.addMouseListener (this, false);

    // The ZIVEV reverb.
    addKnobs ({&predelayKnob, &decayKnob, &highPassKnob, &lowPassKnob, &reverbMixKnob, &shimmerKnob},
              *reverbLookAndFeel);
    reverbOnSwitch = std::make_unique<ImageToggleButton> (tree, ParamIDs::reverbRackOn, revSwitchOn);
    addAndMakeVisible (*reverbOnSwitch);
    reverbAttachments = {attach (ParamIDs::reverbRackPredelay, predelayKnob),
                         attach (ParamIDs::reverbRackHpf, highPassKnob), attach (ParamIDs::reverbRackLpf, lowPassKnob),
                         attach (ParamIDs::reverbRackMix, reverbMixKnob),
                         attach (ParamIDs::reverbRackShimmer, shimmerKnob)};

    const auto decayRange = decayKnobRange();
    // The slider wants a range of doubles, so the float range is copied field by field.
    decayKnob.setNormalisableRange ({decayRange.start, decayRange.end, decayRange.interval, decayRange.skew});
    decayKnob.textFromValueFunction = [] (double seconds) { return juce::String (seconds, 2) + " s"; };
    // Text without a number reads as 0 and is therefore raised to the minimum, 0.1 s.
    decayKnob.valueFromTextFunction = [] (const juce::String& text)
    { return juce::jlimit ((double) decayMinSeconds, (double) decayMaxSeconds, text.getDoubleValue()); };

    if (auto* decay = tree.getParameter (ParamIDs::reverbRackDecay))
    {
        decayWrites = std::make_unique<vortane::pages::GestureWriter> (
            *decay,
            [this, decay] (float plain)
            {
                // While the user holds the knob, changes coming back from the parameter must not
                // move it under the pointer.
                if (!decayKnob.isMouseButtonDown())
                    setDecayKnobQuietly (decayNormalisedToSeconds (decay->convertTo0to1 (plain)));
            });

        decayKnob.onValueChange = [this]
        {
            // Only the user's own moves are written. A value set by setDecayKnobQuietly() also
            // lands here and is stopped by the flag.
            if (!suppressDecayCallback)
                decayWrites->write (decaySecondsToNormalised ((float) decayKnob.getValue()));
        };
        decayKnob.onDragStart = [this] { decayWrites->dragStarted(); };
        decayKnob.onDragEnd = [this] { decayWrites->dragEnded(); };
        decayKnob.onReset = [this, decay]
        {
            // Sent as a gesture of its own, which first closes one that a drag may have left open.
            // The knob is then set directly, because the follow callback above ignores changes
            // while a mouse button is down.
            decayWrites->writeAsCompleteGesture (decay->convertFrom0to1 (decay->getDefaultValue()));
            setDecayKnobQuietly (decayNormalisedToSeconds (decay->getDefaultValue()));
        };

        suppressDecayCallback = true;
        // Set after the range, so that the knob snaps to it, and without notification, so that
        // opening the page writes nothing to the host.
        decayKnob.setValue (decayNormalisedToSeconds (decay->getValue()), juce::dontSendNotification);
        suppressDecayCallback = false;
    }

    zelAaxAutomation::bindComponentToParameter (decayKnob, tree, ParamIDs::reverbRackDecay);

    // The ROREVO chorus.
    addKnobs ({&rateKnob, &chorusDepthKnob, &chorusMixKnob}, *chorusLookAndFeel);
    chorusOnSwitch = std::make_unique<ImageToggleButton> (tree, ParamIDs::chorusRackOn, choSwitchOn);
    prePostLed = std::make_unique<ImageStateButton> (tree, ParamIDs::chorusRackPrePost, juce::Image(), choLedOn);
    addAndMakeVisible (*chorusOnSwitch);
    addAndMakeVisible (*prePostLed);
    chorusAttachments = {attach (ParamIDs::chorusRackRate, rateKnob),
                         attach (ParamIDs::chorusRackDepth, chorusDepthKnob),
                         attach (ParamIDs::chorusRackMix, chorusMixKnob)};

    // In Knob order. The first entry is the time parameter even when synced; readOutText() handles
    // the division before it looks here.
    const char* readOutIds[numKnobs] = {
        ParamIDs::delayRackTime,   ParamIDs::delayRackFeedback,  ParamIDs::delayRackModDepth, ParamIDs::delayRackMix,
        ParamIDs::delayRackLevel,  ParamIDs::reverbRackPredelay, ParamIDs::reverbRackDecay,   ParamIDs::reverbRackHpf,
        ParamIDs::reverbRackLpf,   ParamIDs::reverbRackMix,      ParamIDs::reverbRackShimmer, ParamIDs::chorusRackRate,
        ParamIDs::chorusRackDepth, ParamIDs::chorusRackMix};

    // An unknown id leaves null, for which readOutText() returns an empty string.
    for (size_t k = 0; k < readOutParameters.size(); ++k)
        readOutParameters[k] = tree.getParameter (readOutIds[k]);

    // The read-outs float above everything else.
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        readOuts[k] = std::make_unique<rackKnobValueOverlay> (
            *knobs[k], [this, k] { return readOutText ((Knob) k); }, readOutHoldMs, readOutFadeInMs, readOutFadeOutMs);
        readOuts[k]->setFont (zelvox::ui::makeMontserratMediumFont (15.0f));
        readOuts[k]->repaint();
        // Added without being made visible, unlike the controls, so a read-out starts hidden.
        addChildComponent (*readOuts[k]);
    }
}

SFXView::~SFXView()
{
    // The knob holds the page as a mouse listener, and the look-and-feels belong to the page, so
    // both ties are cut before the members are destroyed.
    timeKnob.removeMouseListener (this);

    for (auto* knob : knobs)
        knob->setLookAndFeel (nullptr);
}

//==============================================================================
bool SFXView::isSynced() const
{
    return syncValue != nullptr && syncValue->load() > 0.5f;
}

vortane::pages::GestureWriter* SFXView::timeWriter()
{
    // A running drag comes before the sync state, which keeps its gesture on one parameter.
    if (timeDragWriter != nullptr)
        return timeDragWriter;

    // Synced without a division parameter falls through to the time writer. The result can still
    // be null, so callers check it.
    if (isSynced() && divisionWrites != nullptr)
        return divisionWrites.get();

    return timeWrites.get();
}

void SFXView::setDecayKnobQuietly (float seconds)
{
    // The setter restores the flag's earlier value on leaving. The notification is sent so that
    // other listeners of the knob hear the move, while the flag stops onValueChange from writing a
    // followed value, rounded to 0.01 s, back to the parameter.
    const juce::ScopedValueSetter<bool> quiet (suppressDecayCallback, true);
    decayKnob.setValue (seconds, juce::sendNotificationSync);
}

void SFXView::bindDelayTimeKnob()
{
    const bool synced = isSynced();
    // Done even during a drag, before the early return below; only the range, value and default
    // wait.
    zelAaxAutomation::bindComponentToParameter (timeKnob, tree,
                                                synced ? ParamIDs::delayRackDivision : ParamIDs::delayRackTime);

    // A drag keeps its range until the next change after the release.
    if (timeKnob.isMouseButtonDown())
        return;

    if (synced && divisionParameter != nullptr)
    {
        const int top = juce::jmax (0, divisionParameter->choices.size() - 1);
        // The range has to change before the value, which would otherwise be limited by the old
        // one. With six choices the range is 0 to 5 in steps of 1, and a time of 400 set while it
        // still applied would end up as 5.
        timeKnob.setNormalisableRange ({0.0, (double) top, 1.0});
        timeKnob.setValue ((double) divisionParameter->getIndex(), juce::dontSendNotification);
        timeKnob.setDoubleClickReturnValue (true, (double) defaultIndexOf (*divisionParameter), noSingleClickReset);
    }
    else if (!synced && timeParameter != nullptr)
    {
        const auto& range = timeParameter->getNormalisableRange();
        timeKnob.setNormalisableRange ({range.start, range.end, range.interval, range.skew});
        // No notification: the value came from the parameter and must not be written back as a new
        // edit. The same holds for the index above.
        timeKnob.setValue (timeParameter->get(), juce::dontSendNotification);
        timeKnob.setDoubleClickReturnValue (true, range.convertFrom0to1 (defaultOf (*timeParameter)),
                                            noSingleClickReset);
    }

    timeKnob.setRotaryParameters (timeKnobStartAngle, timeKnobEndAngle, true);
}

void SFXView::mouseUp (const juce::MouseEvent& e)
{
    // The page receives its own mouse releases here as well, so the event has to come from
    // timeKnob. A release after a real drag is left alone, as it has already set a value.
    if (e.eventComponent != &timeKnob || !e.mods.isAltDown() || e.mouseWasDraggedSinceMouseDown())
        return;

    if (isSynced() && divisionWrites != nullptr)
    {
        const int index = defaultIndexOf (*divisionParameter);
        // The parameter is written first as one gesture, then the knob is moved silently, so
        // onValueChange does not write a second time.
        divisionWrites->writeAsCompleteGesture ((float) index);
        timeKnob.setValue (index, juce::dontSendNotification);
    }
    else if (timeWrites != nullptr)
    {
        const auto& range = timeParameter->getNormalisableRange();
        // The default is converted from its normalised form and clipped, so rounding in the
        // conversion cannot put it just outside the range.
        const float v = range.getRange().clipValue (range.convertFrom0to1 (defaultOf (*timeParameter)));
        timeWrites->writeAsCompleteGesture (v);
        timeKnob.setValue (v, juce::dontSendNotification);
    }
    else
    {
        return;
    }

    timeKnob.repaint();
}

void SFXView::updateStereoModeSwitch()
{
    if (stereoSwitch == nullptr)
        return;

    // Mono means one channel in and one out; one in and two out still counts as stereo and leaves
    // the switch usable.
    const bool mono = processor.getTotalNumInputChannels() == 1 && processor.getTotalNumOutputChannels() == 1;
    const bool on = stereoValue != nullptr && stereoValue->load() > 0.5f;

    // In mono the switch shows off whatever the parameter holds. Without notification the
    // attachment writes nothing, so the stored setting survives and shows again once the layout is
    // stereo.
    stereoSwitch->toggle.setToggleState (on && !mono, juce::dontSendNotification);
    stereoSwitch->toggle.setEnabled (!mono);
    // The wrapper and its inner toggle are disabled together, and ImageToggleButton::mouseDown()
    // checks both.
    stereoSwitch->setEnabled (!mono);
    stereoSwitch->repaint();
}

void SFXView::tickValueOverlays (int nowMs)
{
    // Each read-out gets the same clock value, so all of them measure their hold and fade times
    // against one reading.
    for (auto& readOut : readOuts)
        if (readOut != nullptr)
            readOut->tick ((juce::uint32) nowMs);
}

void SFXView::repaintPrePostLed()
{
    if (prePostLed != nullptr)
        prePostLed->repaint();
}

juce::String SFXView::readOutText (Knob k)
{
    // When synced, the knob stands for a division, so the choice's own text is shown instead of
    // milliseconds.
    if (k == delayTime && isSynced())
        return divisionParameter != nullptr ? divisionParameter->getCurrentValueAsText() : juce::String();

    auto* p = readOutParameters[(size_t) k];

    if (p == nullptr)
        return {};

    const float plain = p->convertFrom0to1 (p->getValue());
    auto rounded = [plain] (const char* unit) { return juce::String (juce::roundToInt (plain)) + unit; };
    // Uses the normalised position, so the top of the range reads 100% whatever the parameter's
    // plain units are.
    auto percent = [p] { return juce::String (juce::roundToInt (p->getValue() * 100.0f)) + "%"; };

    switch (k)
    {
        case delayTime:
            return rounded ("ms");
        case delayFeedback:
            // Uses the plain value instead, so 1.5 reads 150%; percent() would show 100% there.
            return juce::String (juce::roundToInt (plain * 100.0f)) + "%"; // up to 150%
        case delayLevel:
            return juce::String (plain, 1) + "dB";
        case reverbPredelay:
            return rounded ("ms");
        case reverbDecay:
            // Goes through the knob's own curve, so the read-out agrees with the knob: a
            // normalised 0.5 reads 5.00s.
            return juce::String (decayNormalisedToSeconds (p->getValue()), 2) + "s";
        case reverbHighPass:
        case reverbLowPass:
            return rounded ("hz");
        case chorusRate:
            return juce::String (plain, 2) + "hz";
        case delayDepth:
        case delayMix:
        case reverbMix:
        case reverbShimmer:
        case chorusDepth:
        case chorusMix:
            return percent();
        // The count is a member of the enumeration. Naming it, with no default case, lets the
        // compiler warn when a new knob has no text.
        case numKnobs:
            break;
    }

    return {};
}

void SFXView::resized()
{
    auto place = [] (juce::Component* button, const juce::Image& picture, juce::Rectangle<int> area)
    {
        // A button whose picture failed to load keeps its empty bounds, so it leaves no unseen
        // click area on the page.
        if (button != nullptr && picture.isValid())
            button->setBounds (area);
    };

    place (syncLed.get(), dlySyncOn, syncLedArea);
    place (modulationButton.get(), dlyCho, modulationArea);
    place (stereoSwitch.get(), dlySwitchMono, stereoArea);
    place (delayOnSwitch.get(), dlySwitchOn, delayOnArea);
    place (reverbOnSwitch.get(), revSwitchOn, reverbOnArea);
    place (prePostLed.get(), choLedOn, prePostArea);
    place (chorusOnSwitch.get(), choSwitchOn, chorusOnArea);

    for (size_t k = 0; k < knobs.size(); ++k)
        knobs[k]->setBounds (knobAreas[k]);

    for (size_t k = 0; k < knobs.size(); ++k)
    {
        // Copies the knob's bounds, so the loop above has to place the knobs first. toFront
        // (false) raises the read-out without taking the keyboard focus.
        readOuts[k]->setBounds (knobs[k]->getBounds());
        readOuts[k]->toFront (false);
    }
}

//==============================================================================
SFXView::HiddenToggleButton::HiddenToggleButton (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    zelAaxAutomation::bindComponentToParameter (*this, tree, id);
    toggle.setClickingTogglesState (true);
    // The listener goes on before the attachment is made, so that the starting state the
    // attachment sends is heard too.
    toggle.addListener (this);

    // Without the parameter the toggle still clicks but drives nothing.
    if (tree.getParameter (id) != nullptr)
        attachment = makeButtonAttachment (tree, id, toggle);

    repaint();
    setInterceptsMouseClicks (true, false);
}

SFXView::HiddenToggleButton::~HiddenToggleButton()
{
    toggle.removeListener (this);
    // An attachment removes itself from its button when destroyed, so it goes here, while the
    // toggle still exists.
    attachment.reset();
}

SFXView::ImageToggleButton::ImageToggleButton (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                               juce::Image pictureToShow) :
    HiddenToggleButton (tree, id),
    picture (std::move (pictureToShow))
{
}

void SFXView::ImageToggleButton::paint (juce::Graphics& g)
{
    // A normal button paints while on; an inverted one paints while off. In the other state
    // nothing is drawn and the background shows.
    if (toggle.getToggleState() != inverted)
        vortane::pages::drawCoveringImage (g, pictureCopy, picture, getLocalBounds().toFloat());
}

void SFXView::ImageToggleButton::mouseDown (const juce::MouseEvent&)
{
    // The click is posted as a message, so the parameter changes shortly after this returns. The
    // attachment then writes it.
    if (isEnabled() && toggle.isEnabled())
        toggle.triggerClick();
}

SFXView::ImageStateButton::ImageStateButton (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                             juce::Image off, juce::Image on) :
    HiddenToggleButton (tree, id),
    offPicture (std::move (off)), onPicture (std::move (on))
{
}

void SFXView::ImageStateButton::paint (juce::Graphics& g)
{
    const bool on = toggle.getToggleState();
    // Each picture has its own cached copy, so switching back and forth does not make one scaled
    // copy replace the other.
    vortane::pages::drawCoveringImage (g, on ? onCopy : offCopy, on ? onPicture : offPicture,
                                       getLocalBounds().toFloat());
}

void SFXView::ImageStateButton::mouseDown (const juce::MouseEvent&)
{
    toggle.triggerClick();
}
