#pragma once

#include "UI/Editor/EditorPages.h"
#include "UI/Editor/EditorParts.h"
#include "UI/Editor/EditorPresetBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Test doubles for the four pages and the preset bar, for the editor's own tests. They draw their
    page's background artwork (the bar: a plain bar with the preset name) and record every call the
    editor makes, so that the editor's refresh rules can be checked against them. Message thread only. */
namespace zelvox::editor
{
/** The calls a stand-in received, as "name" or "name(argument)", oldest first. */
class CallLog
{
public:
    void add (const juce::String& call) { calls.add (call); }
    void clear() { calls.clear(); }

    /** How many calls are exactly `call`, or start with `call` followed by "(". */
    int count (const juce::String& call) const;

    juce::StringArray calls;
};

class StandInPedalsPage : public PedalsPage
{
public:
    StandInPedalsPage();
    CallLog log;
};

class StandInAmpPage : public AmpPage
{
public:
    StandInAmpPage();
    void bindChannelControls (bool channel7170) override;
    void updatePowerAmpLabel() override;
    void toggleAdvancedPanel() override;
    void resized() override;
    CallLog log;
};

class StandInCabPage : public CabPage
{
public:
    StandInCabPage();
    void applyBlendForEnabledCabs() override;
    void updateBlendDisplay() override;
    void updateEqButton() override;
    void updateEqCardState() override;
    juce::Component* getEqToggle() override { return &eqToggle; }
    juce::Component* getUnmudToggle() override { return &unmudToggle; }
    void animationTick (juce::uint32 nowMs, float unmudDisplayLevel) override;
    void checkCabBuilds() override {}
    zelvox::presets::CabSelectionView* getCabSelectionView() override { return nullptr; }
    CallLog log;
    juce::Component eqToggle, unmudToggle;
};

class StandInSfxPage : public SfxPage
{
public:
    StandInSfxPage();
    void updateStereoModeSwitch() override;
    void bindDelayTimeKnob() override;
    juce::Component* getChorusPrePostSwitch() override { return &chorusPrePostSwitch; }
    void tickKnobValueOverlays (juce::uint32 nowMs) override;
    void resized() override;
    CallLog log;
    juce::Component chorusPrePostSwitch;
};

class StandInPresetBar : public PresetBar
{
public:
    StandInPresetBar();
    juce::Component& getBarComponent() override { return bar; }
    void refreshPresetList() override;
    void setCurrentPreset (const juce::String& id, bool isModified) override;
    void updateDisplayedName() override;

    /** The bar: the current preset's name (with " *" when modified) on the bar colour. */
    class Bar : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
        juce::String text{"Default"};
    };

    CallLog log;
    Bar bar;
    juce::String currentId{"Factory/Default"};
    bool modified = false;
};

/** Editor parts made of the stand-ins alone. */
EditorParts makeStandInEditorParts();
} // namespace zelvox::editor
