/*
 * Supplies editor pages that record calls instead of doing the work, so a test can check what the
 * editor asked of them and how often. Each override adds its name to the page's log, with its
 * arguments where they matter, and CallLog::count reads them back. The preset bar also keeps the
 * state it is given and draws it. makeStandInEditorParts bundles factories for all of these into
 * the form the editor takes.
 */
#include "UI/Support/EditorStandIns.h"

#include "BinaryData.h"
#include "UI/Kit/KitFonts.h"

namespace zelvox::editor
{
// Matches a bare name with or without logged arguments: "bindChannelControls" counts both
// "bindChannelControls(0)" and "bindChannelControls(1)", while the full text counts just that one.
// The added bracket keeps a name from matching a longer one that starts the same way.
int CallLog::count (const juce::String& call) const
{
    int n = 0;

    for (const auto& c : calls)
        if (c == call || c.startsWith (call + "("))
            ++n;

    return n;
}

StandInPedalsPage::StandInPedalsPage() : PedalsPage (BinaryData::VOR_PEDALS_BG_png, BinaryData::VOR_PEDALS_BG_pngSize)
{
}

//==============================================================================
StandInAmpPage::StandInAmpPage() : AmpPage (BinaryData::VOR_AMP_KLEAN_BG_png, BinaryData::VOR_AMP_KLEAN_BG_pngSize) {}

void StandInAmpPage::bindChannelControls (bool channel7170)
{
    log.add (juce::String ("bindChannelControls(") + (channel7170 ? "1" : "0") + ")");
}

void StandInAmpPage::updatePowerAmpLabel()
{
    log.add ("updatePowerAmpLabel");
}
void StandInAmpPage::toggleAdvancedPanel()
{
    log.add ("toggleAdvancedPanel");
}
void StandInAmpPage::resized()
{
    log.add ("resized");
}

//==============================================================================
StandInCabPage::StandInCabPage() : CabPage (BinaryData::CAB_BG_png, BinaryData::CAB_BG_pngSize)
{
    // addChildComponent leaves visibility alone, so both toggles stay hidden until something shows
    // them.
    addChildComponent (eqToggle);
    addChildComponent (unmudToggle);
}

void StandInCabPage::applyBlendForEnabledCabs()
{
    log.add ("applyBlendForEnabledCabs");
}
void StandInCabPage::updateBlendDisplay()
{
    log.add ("updateBlendDisplay");
}
void StandInCabPage::updateEqButton()
{
    log.add ("updateEqButton");
}
void StandInCabPage::updateEqCardState()
{
    log.add ("updateEqCardState");
}

void StandInCabPage::animationTick (juce::uint32, float unmudDisplayLevel)
{
    // The level is logged with two decimals, so 0.5 becomes "animationTick(0.50)". The time is
    // left out, which keeps the entry predictable.
    log.add ("animationTick(" + juce::String (unmudDisplayLevel, 2) + ")");
}

//==============================================================================
StandInSfxPage::StandInSfxPage() : SfxPage (BinaryData::VOR_RACK_BG_png, BinaryData::VOR_RACK_BG_pngSize)
{
    addChildComponent (chorusPrePostSwitch);
}

void StandInSfxPage::updateStereoModeSwitch()
{
    log.add ("updateStereoModeSwitch");
}
void StandInSfxPage::bindDelayTimeKnob()
{
    log.add ("bindDelayTimeKnob");
}
void StandInSfxPage::tickKnobValueOverlays (juce::uint32)
{
    log.add ("tickKnobValueOverlays");
}
void StandInSfxPage::resized()
{
    log.add ("resized");
}

//==============================================================================
StandInPresetBar::StandInPresetBar() = default;

void StandInPresetBar::refreshPresetList()
{
    log.add ("refreshPresetList");
}

void StandInPresetBar::setCurrentPreset (const juce::String& id, bool isModified)
{
    // An id "A/B" with changes is logged as "setCurrentPreset(A/B,1)". Only the state is stored
    // here; the visible text waits for updateDisplayedName.
    log.add ("setCurrentPreset(" + id + (isModified ? ",1" : ",0") + ")");
    currentId = id;
    modified = isModified;
}

void StandInPresetBar::updateDisplayedName()
{
    log.add ("updateDisplayedName");
    // Shows the part after the last slash, or the whole id if it has none, so "A/B" reads "B *"
    // when modified.
    bar.text = currentId.fromLastOccurrenceOf ("/", false, false) + (modified ? " *" : "");
    bar.repaint();
}

void StandInPresetBar::Bar::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff383838));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
    g.setColour (juce::Colour (0xfff2f0e9));
    g.setFont (zelvox::ui::makeJostBlackFont (18.0f));
    g.drawFittedText (text, getLocalBounds().reduced (16, 0), juce::Justification::centred, 1);
}
//==============================================================================
EditorParts makeStandInEditorParts()
{
    EditorParts parts;
    parts.makePedals = [] (VortaneAudioProcessor&) { return std::make_unique<StandInPedalsPage>(); };
    parts.makeAmp = [] (VortaneAudioProcessor&) { return std::make_unique<StandInAmpPage>(); };
    parts.makeCab = [] (VortaneAudioProcessor&, zelvox::ui::MasterKnobLookAndFeel*)
    { return std::make_unique<StandInCabPage>(); };
    parts.makeSfx = [] (VortaneAudioProcessor&) { return std::make_unique<StandInSfxPage>(); };
    parts.makePresetBar = [] (zelvox::presets::Provider&, VortaneAudioProcessorEditor&)
    { return std::make_unique<StandInPresetBar>(); };
    return parts;
}
} // namespace zelvox::editor
