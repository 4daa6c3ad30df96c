// Construction, layout, painting and teardown of the main editor.

#include "UI/Editor/VortaneEditor.h"

#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "Presets/PresetProvider.h"
#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/KitSeams.h"
#include "UI/Kit/NoDrawLookAndFeel.h"
#include "UI/Kit/ParameterAttachments.h"
#include "UI/Kit/PresetSelectorButtonLookAndFeel.h"
#include "UI/Kit/SharedMenuPopup.h"

namespace
{
// Key of the shortcut setting inside the parameter tree's state. getShortcutsEnabled,
// setShortcutsEnabled and the constructor share it, so changing the text would orphan the value in
// sessions that were saved with it.
const juce::Identifier shortcutsProperty{"uiShortcutsEnabled"};
const juce::Identifier suppressToggleOverlayProperty{"suppressToggleOverlay"};

constexpr float knobArcRadians = 2.3561945f; // 135 degrees either side of the top
constexpr double valueSwapHoldSeconds = 2.5, valueSwapFadeSeconds = 0.25;
constexpr juce::uint32 barFlashMs = 300;

// One row per page tab. A row's position in the table is also the tab's index in tabButtons and
// the number handed to showTab, so these orders have to change together.
struct TabSpec
{
    const char* offImage;
    const char* onImage;
    const char* bypassParameter;
    // In editor coordinates, used as they stand by resized(). The four tabs sit 32 pixels apart:
    // the second starts at 416, is 64 wide and ends at 480, and the third starts at 512.
    juce::Rectangle<int> bounds;
};

const std::array<TabSpec, 4> tabSpecs{{
    {"VOR_ICON_PED_OFF_png", "VOR_ICON_PED_ON_png", "tabBypassPedals", {336, 40, 48, 32}},
    {"VOR_ICON_AMP_OFF_png", "VOR_ICON_AMP_ON_png", "tabBypassAmp", {416, 40, 64, 32}},
    {"VOR_ICON_CAB_OFF_png", "VOR_ICON_CAB_ON_png", "tabBypassCab", {512, 40, 48, 32}},
    {"VOR_ICON_SFX_OFF_png", "VOR_ICON_SFX_ON_png", "tabBypassSfx", {592, 40, 64, 32}},
}};
} // namespace

//==============================================================================
bool VortaneAudioProcessorEditor::getShortcutsEnabled (const juce::ValueTree& state)
{
    // A state without the property counts as enabled, so sessions saved before the setting was
    // written still get shortcuts.
    return state.getProperty (shortcutsProperty, true);
}

void VortaneAudioProcessorEditor::setShortcutsEnabled (juce::AudioProcessor& owner, juce::ValueTree state, bool enabled)
{
    // The tree is taken by value, but a ValueTree is a reference-counted handle, so this write
    // reaches the shared state. The null undo manager keeps the change out of any undo history.
    state.setProperty (shortcutsProperty, enabled, nullptr);

    // The setting travels with the plug-in state but is no parameter: without this the host would
    // not know that the session has something new to save.
    owner.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

// The constructor registers from this list and the destructor unregisters from it, which keeps
// both sides in step. An identifier added here also needs its bits in refreshBitsFor, which gives
// 0 for those it does not know.
const std::array<const char*, 24>& VortaneAudioProcessorEditor::listenedParameterIds()
{
    static const std::array<const char*, 24> ids{"monoStereoMode",
                                                 "channelSwitch",
                                                 "kleanPowerAmp6L6",
                                                 "amp7170PowerAmp6L6",
                                                 "cab1On",
                                                 "cab2On",
                                                 "cabBypass",
                                                 "cabEqBypass",
                                                 "unmudOn",
                                                 "tabBypassPedals",
                                                 "tabBypassAmp",
                                                 "tabBypassCab",
                                                 "tabBypassSfx",
                                                 "dynaCompMode",
                                                 "vorOn",
                                                 "delayRackOn",
                                                 "reverbRackOn",
                                                 "chorusRackOn",
                                                 "chorusRackPrePost",
                                                 "delayRackStereoMode",
                                                 "overdrivePedalVintageMode",
                                                 "delayRackSync",
                                                 "delayRackTime",
                                                 "delayRackDivision"};
    return ids;
}

//==============================================================================
VortaneAudioProcessorEditor::VortaneAudioProcessorEditor (VortaneAudioProcessor& p, zelvox::editor::EditorParts parts) :
    zelAaxAutomation::Editor (p), refreshPoller ([this] { applyPendingRefreshes(); }), processor (p)
{
    using namespace zelvox::ui;
    auto& tree = processor.getValueTreeState();

    backgroundImage = loadEmbeddedImage ("VOR_Z0_BG_png");
    logoImage = loadEmbeddedImage ("zelvox_logo_png");
    tunerIcon = loadEmbeddedImage ("TUNER_ICON_png");

    // Made before the knobs and the cab page, because setupTopKnob and makeCab both take the raw
    // pointer. The editor keeps ownership.
    masterKnobLnf = std::make_unique<MasterKnobLookAndFeel>();

    // The provider gets the address of cabSelection although the cab page does not exist yet. The
    // forwarder looks the page up at each call and answers with defaults until there is one.
    presetProvider = std::make_unique<PresetImpl> (processor, &cabSelection);
    presetProvider->afterLoad = [this] { refreshAfterPresetLoad(); };
    presetProvider->publishUserIRBank = [this] (zelvox::presets::UserImpulseResponseList&& irs)
    { processor.publishUserIRBank (std::move (irs)); };

    // Needs presetProvider to exist, since the bar's factory receives it by reference. The
    // controller may still be null afterwards, so each use of it is guarded.
    createPresetController (parts);
    presetBarLnf = makePresetBarLNF();

    if (presetController != nullptr)
        presetController->getBarComponent().setLookAndFeel (presetBarLnf.get());

    updatePresetNameDisplay();

    // Each factory in parts may be empty. Its page then stays null, and the layout, the forwarder
    // and the sfx calls below test for that.
    if (parts.makePedals)
        pedalsPage = parts.makePedals (processor);
    if (parts.makeAmp)
        ampPage = parts.makeAmp (processor);
    if (parts.makeCab)
        cabPage = parts.makeCab (processor, masterKnobLnf.get());
    if (parts.makeSfx)
        sfxPage = parts.makeSfx (processor);

    // The four page types differ, so the casts give the list one common pointer type. Pages are
    // added before the tabs and buttons and therefore lie beneath them.
    for (juce::Component* page : {(juce::Component*) pedalsPage.get(), (juce::Component*) ampPage.get(),
                                  (juce::Component*) cabPage.get(), (juce::Component*) sfxPage.get()})
        if (page != nullptr)
            addAndMakeVisible (*page);

    for (size_t i = 0; i < tabButtons.size(); ++i)
    {
        addAndMakeVisible (*tabButtons[i]);
        tabButtons[i]->setImages (loadEmbeddedImage (tabSpecs[i].offImage), loadEmbeddedImage (tabSpecs[i].onImage));
    }

    addAndMakeVisible (tunerButton);
    tunerButton.setLookAndFeel (&getPresetSelectorButtonLookAndFeel());
    tunerButton.setClickingTogglesState (true);
    tunerButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    tunerButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    tunerButton.setButtonText ({});
    tunerButton.onClick = [this] { toggleTunerOverlay(); };

    trackHover (tunerButton, true);
    trackHover (monoStereoButton, true);
    trackHover (infoButton, false);

    addAndMakeVisible (infoButton);
    infoButton.setClickingTogglesState (false);
    infoButton.setButtonText ({});
    // The button only supplies the click area and the hover state. Its face is the logo, which
    // paintOverChildren draws over its bounds.
    infoButton.setLookAndFeel (&getNoDrawLookAndFeel());
    infoButton.setWantsKeyboardFocus (false);
    infoButton.onClick = [this] { toggleInfoCard(); };

    setWantsKeyboardFocus (true);

    setupTopKnob (inputKnob, inputCaption, "INPUT");
    setupTopKnob (gateKnob, gateCaption, "GATE");
    setupTopKnob (outputKnob, outputCaption, "OUTPUT");

    // The returned lambda stores the bare parameterID pointer and reads it much later, so callers
    // must pass text that outlives the swap. The three calls below pass string literals.
    const auto makeSwap = [this] (juce::Slider& knob, juce::Label& caption, const char* text, const char* parameterID)
    {
        return std::make_unique<KnobLabelValueSwap> (
            knob, caption, [this, parameterID] { return currentValueText (parameterID); }, true, text,
            valueSwapHoldSeconds, valueSwapFadeSeconds);
    };

    inputSwap = makeSwap (inputKnob, inputCaption, "INPUT", "inputGain");
    gateSwap = makeSwap (gateKnob, gateCaption, "GATE", "gateThreshold");
    outputSwap = makeSwap (outputKnob, outputCaption, "OUTPUT", "outputGain");

    // Comes after the swaps are built, because holdHoverWhileDragging wraps the drag callbacks
    // that are installed at that moment. A callback assigned to a knob later would replace the
    // wrapper and lose the held hover.
    holdHoverWhileDragging (inputKnob);
    holdHoverWhileDragging (gateKnob);
    holdHoverWhileDragging (outputKnob);

    addAndMakeVisible (monoStereoButton);
    monoStereoButton.setClickingTogglesState (true);
    monoStereoButton.setLookAndFeel (&getPresetSelectorButtonLookAndFeel());
    monoStereoButton.getProperties().set (suppressToggleOverlayProperty, true);
    monoStereoButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    monoStereoButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    updateMonoStereoButton();
    zelAaxAutomation::bindComponentToParameter (monoStereoButton, tree, "monoStereoMode");
    monoStereoButton.onClick = [this] { toggleMonoStereo(); };

    for (size_t i = 0; i < tabButtons.size(); ++i)
    {
        auto& tab = *tabButtons[i];
        // Copied into a String so that the secondary-click lambda owns its identifier.
        const juce::String bypassID = tabSpecs[i].bypassParameter;
        // The index is captured by value, since the loop variable is gone by the time of a click.
        tab.onClick = [this, i] { showTab ((int) i); };
        tab.onSecondaryClick = [this, bypassID] { toggleParameterBool (bypassID); };
        zelAaxAutomation::bindComponentToParameter (tab, tree, bypassID);
    }

    // A double click runs the same bypass toggle as a secondary click. The handler is looked up
    // when the click happens, so a later change to onSecondaryClick applies to both gestures.
    for (auto* tab : tabButtons)
        tab->onDoubleClick = [tab]
        {
            if (tab->onSecondaryClick)
                tab->onSecondaryClick();
        };

    syncTabBypassStates();

    // The attachments are declared after the knobs in the class, so they are destroyed first and
    // do not outlive the sliders they are attached to.
    inputAttachment = makeSliderAttachment (tree, "inputGain", inputKnob);
    outputAttachment = makeSliderAttachment (tree, "outputGain", outputKnob);
    gateAttachment = makeSliderAttachment (tree, "gateThreshold", gateKnob);

    // An identifier that the tree does not have is skipped, so a processor with fewer parameters
    // still gets a working editor.
    for (const auto* id : listenedParameterIds())
        if (tree.getParameter (id) != nullptr)
            tree.addParameterListener (id, this);

    processor.addChangeListener (this);

    // Written just once per state, when the property is missing. A stored false is left alone, and
    // the host is not told of a change each time the editor opens.
    if (!tree.state.hasProperty (shortcutsProperty))
        setShortcutsEnabled (processor, tree.state, true);

    // The stored index is clamped to the four tabs, so 7 opens the last one and -1 the first. The
    // pages must exist by now.
    showTab (juce::jlimit (0, 3, processor.getLastTab()));

    refreshAmpChannel();
    refreshPowerAmpLabel();
    syncTabBypassStates();

    if (sfxPage != nullptr)
        sfxPage->bindDelayTimeKnob();

    // The refresh poller and the processor's poller are checked by the editor's own tick rather than
    // by timers of their own: one wake-up every 16 ms instead of three.
    lastHoverTick = seams::nowMs();
    // From here on the processor's poller depends on the editor's tick. The destructor hands it
    // back with false, otherwise it would wait for a tick that has stopped.
    processor.setPollerDrivenByEditor (true);
    // The true also delivers events from nested children, so moving over a knob on a page wakes
    // the tick as well as moving over the bare editor.
    addMouseListener (&tickWaker, true);
    zelvox::ui::addAnimationWakeListener (tickWaker);
    startTimer (tickIntervalMs);
    // Setting the size calls resized() at once, which lays out everything made above. It therefore
    // comes after the pages, buttons and preset bar.
    setSize (editorWidth, editorHeight);

    // A tuner left on when the last editor closed is opened again. It waits until after setSize so
    // that the editor already has its real dimensions.
    if (processor.isTunerWanted() && tunerPanel == nullptr)
        toggleTunerOverlay();
}

VortaneAudioProcessorEditor::~VortaneAudioProcessorEditor()
{
    // The poller is stopped before its pending flag is cleared, and both happen while the pages
    // are alive, because its callback runs applyPendingRefreshes on them.
    refreshPoller.stopTimer();
    refreshPoller.pending.store (false);
    shuttingDown.store (true);
    zelvox::ui::removeAnimationWakeListener (tickWaker);
    removeMouseListener (&tickWaker);
    stopTimer();
    processor.setPollerDrivenByEditor (false);

    zelvox::presets::dismissTrackedCallout();

    if (presetController != nullptr)
        presetController->getBarComponent().removeMouseListener (this);

    // The animation registries live outside the editor, so entries for it have to go while its
    // components still exist.
    zelvox::ui::purgeAnimationRegistries (*this);
    closeAllDialogs();

    // A component holds only a plain pointer to its look-and-feel. Clearing it detaches these
    // buttons from the kit's shared objects before the buttons are destroyed.
    for (auto* button : {&tunerButton, &monoStereoButton, &infoButton})
        button->setLookAndFeel (nullptr);

    auto& tree = processor.getValueTreeState();

    // Covers the whole list, including identifiers the constructor skipped; removing a listener
    // from a parameter the tree lacks does nothing.
    for (const auto* id : listenedParameterIds())
        tree.removeParameterListener (id, this);

    processor.removeChangeListener (this);

    // The value swaps put the knobs' callbacks back; they go before the knobs and the look-and-feel.
    for (auto* knob : {&inputKnob, &gateKnob, &outputKnob})
        knob->setLookAndFeel (nullptr);

    // presetBarLnf is declared after presetController, so member order alone would destroy it
    // before the bar that draws with it. Detaching it here and resetting the controller below
    // avoids that.
    if (presetController != nullptr)
        presetController->getBarComponent().setLookAndFeel (nullptr);

    // The cab page draws with masterKnobLnf and the provider reaches the cab page: both go first.
    presetController.reset();
    // Goes after the bar, which was built with a reference to it, and before the cab page, which
    // it reaches through cabSelection.
    presetProvider.reset();
    sfxPage.reset();
    cabPage.reset();
    ampPage.reset();
    pedalsPage.reset();
}

void VortaneAudioProcessorEditor::createPresetController (zelvox::editor::EditorParts& parts)
{
    if (parts.makePresetBar)
        presetController = parts.makePresetBar (*presetProvider, *this);

    if (presetController == nullptr)
        return;

    auto& bar = presetController->getBarComponent();
    addAndMakeVisible (bar);
    // With false, clicks on the bar's own surface arrive here but those on its child controls do
    // not. The destructor removes this listener before the bar goes.
    bar.addMouseListener (this, false);
}

void VortaneAudioProcessorEditor::setupTopKnob (InteractiveSlider& knob, juce::Label& caption, const juce::String& text)
{
    addAndMakeVisible (knob);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // No text box, because the value is shown in the caption by the KnobLabelValueSwap made for
    // each knob.
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setLookAndFeel (masterKnobLnf.get());
    zelvox::ui::trackHover (knob, false);
    knob.setRotaryParameters (-knobArcRadians, knobArcRadians, true);

    addAndMakeVisible (caption);
    caption.setJustificationType (juce::Justification::centred);
    caption.setText (text, juce::dontSendNotification);
    caption.setColour (juce::Label::textColourId, juce::Colours::white);
    caption.setFont (zelvox::ui::makeMontserratMediumFont (18.0f));
}

void VortaneAudioProcessorEditor::holdHoverWhileDragging (juce::Slider& knob)
{
    // The present callbacks are copied and run first by the new ones, so existing drag handling
    // keeps working. Calling this twice for a knob would nest the wrappers.
    auto previousStart = knob.onDragStart;
    auto previousEnd = knob.onDragEnd;
    // The callbacks may run code that deletes the knob, so they test this pointer after calling
    // the earlier handler.
    juce::Component::SafePointer<juce::Slider> safeKnob (&knob);

    knob.onDragStart = [previousStart, safeKnob]
    {
        if (previousStart)
            previousStart();

        if (safeKnob != nullptr)
            zelvox::ui::setHoverHeld (*safeKnob, true);
    };

    knob.onDragEnd = [previousEnd, safeKnob]
    {
        if (previousEnd)
            previousEnd();

        // The hover stays held when the pointer is still over the knob or a button is still down.
        // A drag that ends elsewhere releases it, and the highlight can fade.
        if (safeKnob != nullptr)
            zelvox::ui::setHoverHeld (*safeKnob, zelvox::ui::seams::isMouseOver (*safeKnob, true) ||
                                                     safeKnob->isMouseButtonDown (true));
    };
}

juce::String VortaneAudioProcessorEditor::currentValueText (const char* parameterID) const
{
    if (auto* parameter = processor.getValueTreeState().getParameter (parameterID))
        return parameter->getCurrentValueAsText();

    return {};
}

//==============================================================================
void VortaneAudioProcessorEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    rebuildBackgroundCache();

    // The meters are not components: paint() draws them straight into these rectangles, so a level
    // change has to repaint these areas of the editor.
    inputMeterBounds = {48, 40, 8, 88};
    outputMeterBounds = {936, 40, 8, 88};

    inputKnob.setBounds (72, 34, 88, 88);
    gateKnob.setBounds (168, 34, 88, 88);
    outputKnob.setBounds (840, 34, 88, 88);

    // Each caption overlaps the lowest 12 pixels of its knob. A knob at y 34 with height 88 ends
    // at 122, so its caption runs from 110 to 134.
    for (auto [knob, caption] : {std::pair<juce::Slider*, juce::Label*>{&inputKnob, &inputCaption},
                                 {&gateKnob, &gateCaption},
                                 {&outputKnob, &outputCaption}})
        caption->setBounds (knob->getX(), knob->getBottom() - 12, knob->getWidth(), 24);

    if (presetController != nullptr)
        presetController->getBarComponent().setBounds (272, 88, 448, 40);

    monoStereoButton.setBounds (784, 88, 40, 40);
    tunerButton.setBounds (736, 88, 40, 40);
    infoButton.setBounds (736, 40, 88, 29);

    for (size_t i = 0; i < tabButtons.size(); ++i)
        tabButtons[i]->setBounds (tabSpecs[i].bounds);

    // Limits the top so that the page height cannot go negative. At 720 the pages get 576 pixels
    // below the bar; at a height of 100 they get 0.
    const int top = juce::jmin (topBarHeight, h);

    for (juce::Component* page : {(juce::Component*) pedalsPage.get(), (juce::Component*) ampPage.get(),
                                  (juce::Component*) cabPage.get(), (juce::Component*) sfxPage.get()})
        if (page != nullptr)
            page->setBounds (0, top, w, h - top);

    // setBounds calls resized() only when the size changes, so the page is laid out explicitly
    // after its stereo switch has been updated.
    if (sfxPage != nullptr)
    {
        sfxPage->updateStereoModeSwitch();
        sfxPage->resized();
    }

    for (auto* catcher : {tunerClickCatcher.get(), infoClickCatcher.get()})
        if (catcher != nullptr)
            catcher->setBounds (0, 0, w, h);

    if (tunerPanel != nullptr)
        tunerPanel->setBounds ((w - 608) / 2, (h - 400) / 2, 608, 400);

    // The card is centred under the info button: 736 + 44 - 120 puts its left edge at 660, and 40
    // + 29 + 8 its top at 77.
    if (infoCard != nullptr)
    {
        const auto b = infoButton.getBounds();
        infoCard->setBounds (b.getX() + b.getWidth() / 2 - 120, b.getBottom() + 8, 240, 312);
    }

    updateMonoStereoButton();

    for (auto& host : dialogHosts)
        host->setBounds (0, 0, w, h);

    keepOverlaysOnTop();
}

void VortaneAudioProcessorEditor::rebuildBackgroundCache()
{
    const int w = getWidth(), h = getHeight();

    if (!backgroundImage.isValid() || w < 1 || h < 1)
    {
        backgroundCache = {};
        return;
    }

    // Comparing the size is enough, because backgroundImage is set once in the constructor. Code
    // that swaps the artwork would have to clear the cache first.
    if (backgroundCache.isValid() && backgroundCache.getWidth() == w && backgroundCache.getHeight() == h)
        return;

    backgroundCache = makeBackgroundCache (backgroundImage, w, h);
}

juce::Image VortaneAudioProcessorEditor::makeBackgroundCache (const juce::Image& source, int w, int h)
{
    if (!source.isValid() || w < 1 || h < 1)
        return {};

    juce::Image cache (juce::Image::ARGB, w, h, true);
    juce::Graphics g (cache);
    // Translucent parts of the artwork end up over black instead of leaving holes in the cache.
    g.fillAll (juce::Colours::black);

    // Cover-fit: the largest centred part of the artwork with the editor's proportions.
    const auto sw = (float) source.getWidth(), sh = (float) source.getHeight();
    const auto aspect = (float) w / (float) h;
    // Wider artwork loses its sides, taller artwork its top and bottom. For 992 x 720 and a 1920 x
    // 1080 source, the part used is 1080 * 992 / 720 = 1488 wide and starts at x = (1920 - 1488) /
    // 2 = 216.
    const auto area = sw / sh > aspect ? juce::Rectangle<float> ((sw - sh * aspect) / 2.0f, 0.0f, sh * aspect, sh)
                                       : juce::Rectangle<float> (0.0f, (sh - sw / aspect) / 2.0f, sw, sw / aspect);
    const auto s = area.toNearestInt();

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (source, 0, 0, w, h, s.getX(), s.getY(), s.getWidth(), s.getHeight());
    return cache;
}

void VortaneAudioProcessorEditor::paintBackground (juce::Graphics& g, const juce::Image& cache,
                                                   juce::Rectangle<int> bounds)
{
    if (!cache.isValid())
    {
        g.fillAll (juce::Colours::black);
        return;
    }

    if (!g.getClipBounds().isEmpty())
        g.drawImage (cache, bounds.toFloat(), juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
void VortaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    paintBackground (g, backgroundCache, getLocalBounds());
    drawLevelMeter (g, inputMeterBounds.toFloat(), inputMeterLevel);
    drawLevelMeter (g, outputMeterBounds.toFloat(), outputMeterLevel);
}

void VortaneAudioProcessorEditor::drawLevelMeter (juce::Graphics& g, juce::Rectangle<float> r, float level)
{
    g.setColour (juce::Colour (0xff2d2d2d));
    g.fillRoundedRectangle (r, 3.0f);

    // Clamping alone would let a NaN through, since its comparisons are false, so non-finite
    // levels are turned into 0 first.
    const auto l = std::isfinite (level) ? juce::jlimit (0.0f, 1.0f, level) : 0.0f;
    const auto m = r.getHeight() * l;

    if (m <= 0.5f)
        return;

    juce::Path bar;
    // The bar grows upwards from the bottom edge. In a meter 88 high at y 40, a level of 0.5 fills
    // 44 pixels, from 84 to 128.
    bar.addRoundedRectangle (r.getX(), r.getBottom() - m, r.getWidth(), m, 3.0f);

    // Louder levels are also more opaque: 0.5 gives 0.59 and 1.0 gives 1.0, while the offset keeps
    // a quiet bar faintly visible.
    const auto brightness = juce::jlimit (0.0f, 1.0f, 0.18f + 0.82f * l);
    const juce::Colour red = juce::Colour (192, 28, 44).withAlpha (brightness);
    const juce::Colour white = juce::Colours::white.withAlpha (brightness);
    const auto x = r.getCentreX();
    const auto span = juce::jmax (r.getHeight(), 1.0f);

    // The gradient spans the whole track and not the bar, so a colour belongs to a fixed height.
    // At 88 pixels the stops lie at 0.09 and 0.27, so bars below a level of about 0.73 are plain
    // white and the top 8 pixels are plain red.
    juce::ColourGradient gradient (red, x, r.getY(), white, x, r.getBottom(), false);
    gradient.addColour (juce::jlimit (0.0, 1.0, 8.0 / span), red);
    gradient.addColour (juce::jlimit (0.0, 1.0, 24.0 / span), white);
    g.setGradientFill (gradient);
    g.fillPath (bar);
}

void VortaneAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    using namespace zelvox::ui;

    if (presetController != nullptr && barFlashStart != 0)
    {
        // The unsigned difference stays right when the millisecond counter wraps: a start of
        // 0xFFFFFFF0 and a present time of 0x10 give 32.
        const auto elapsed = (juce::int32) (seams::nowMs() - barFlashStart);

        if (elapsed < (juce::int32) barFlashMs)
        {
            // Fades linearly from 1 to 0. After 150 of the 300 ms it is 0.5, so the overlay is
            // drawn with an alpha of 0.15.
            const auto fade = juce::jlimit (0.0f, 1.0f, 1.0f - (float) elapsed / (float) barFlashMs);
            g.setColour (controlOutlineColour().withAlpha (0.3f * fade));
            g.fillRoundedRectangle (presetController->getBarComponent().getBounds().toFloat(), 12.0f);
        }
        else
        {
            barFlashStart = 0;
        }
    }

    if (juce::isPositiveAndBelow (currentTab, (int) tabButtons.size()))
    {
        // Marks the open tab with a dot of 8 pixels centred above it. For the second tab that is x
        // = 416 + 32 - 4 = 444 and y = 24, which leaves 8 pixels between dot and tab.
        const auto tab = tabButtons[(size_t) currentTab]->getBounds();
        g.setColour (juce::Colours::white);
        g.fillEllipse ((float) (tab.getX() + tab.getWidth() / 2 - 4), (float) (tab.getY() - 16), 8.0f, 8.0f);
    }

    // The logo and the icon are drawn from copies made at their drawn size, not filtered from
    // their full-size artwork on every paint.
    if (logoImage.isValid() && g.getClipBounds().intersects (infoButton.getBounds()))
    {
        const auto area = infoButton.getBounds();
        logoCopy.draw (g, logoImage, area.toFloat());

        const auto hover =
            getHoverLevel (infoButton, seams::isMouseOver (infoButton, true) || infoButton.isMouseButtonDown (true));

        if (hover > 0.001f)
        {
            g.setColour (editorShadeColour().withAlpha (0.8f * hover));
            g.fillRect (area);
        }
    }

    // The open info card covers the tuner button, and this method paints over all children, so the
    // icon would otherwise show through the card.
    if (tunerIcon.isValid() && infoCard == nullptr)
    {
        const auto b = tunerButton.getBounds().toFloat();
        tunerIconCopy.draw (
            g, tunerIcon,
            {b.getX() + b.getWidth() * 0.5f - 12.0f, b.getY() + b.getHeight() * 0.5f - 12.0f, 24.0f, 24.0f});
    }
}

void VortaneAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Other listened-to components can deliver their clicks here too, so the source is compared
    // and only a press on the bar itself starts the flash.
    if (presetController != nullptr && e.originalComponent == &presetController->getBarComponent())
        startPresetBarFlash();
}

void VortaneAudioProcessorEditor::startPresetBarFlash()
{
    barFlashStart = zelvox::ui::seams::nowMs();

    if (barFlashStart == 0)
        barFlashStart = 1; // 0 means no flash

    // Requests just the first frame. paintOverChildren works out the fade from barFlashStart each
    // time it runs, so the later frames need further repaints of this area.
    if (presetController != nullptr)
        repaint (presetController->getBarComponent().getBounds());
}

void VortaneAudioProcessorEditor::repaintChild (juce::Component* component)
{
    if (component == nullptr)
        return;

    component->repaint();

    if (onChildRepaint)
        onChildRepaint (*component);
}

//==============================================================================
zelvox::presets::CabSelectionView* VortaneAudioProcessorEditor::CabSelectionForwarder::target() const
{
    // Resolved at each call and not stored, because the forwarder exists before the cab page and a
    // page may have no selectors to offer. Callers have to handle null.
    return editor.cabPage != nullptr ? editor.cabPage->getCabSelectionView() : nullptr;
}

bool VortaneAudioProcessorEditor::CabSelectionForwarder::isShowingUserList (int cabinet) const
{
    auto* view = target();
    return view != nullptr && view->isShowingUserList (cabinet);
}

int VortaneAudioProcessorEditor::CabSelectionForwarder::getSelectedIndex (int cabinet) const
{
    auto* view = target();
    // Without a view the index is 1, not 0, while the two yes-or-no queries answer false.
    return view != nullptr ? view->getSelectedIndex (cabinet) : 1;
}

bool VortaneAudioProcessorEditor::CabSelectionForwarder::hasSelector (int cabinet) const
{
    auto* view = target();
    return view != nullptr && view->hasSelector (cabinet);
}

void VortaneAudioProcessorEditor::CabSelectionForwarder::restoreCabSelection (int cabinet, bool user, int index,
                                                                              bool fallback)
{
    // Without a view the request is dropped and not kept for later, so a selection restored before
    // the cab page exists does not reach its selectors.
    if (auto* view = target())
        view->restoreCabSelection (cabinet, user, index, fallback);
}
