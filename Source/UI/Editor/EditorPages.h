#pragma once

#include "Presets/PresetApply.h"
#include "UI/Kit/TabView.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the main editor asks of its four pages. Each page is a TabView that the editor owns, places
    at (0, 144, 992, 576) and shows one at a time; beyond that the editor only makes the calls below,
    each from its refresh poller or its timer on the message thread, and only for a page that exists.
    A page binds its own controls to the parameter tree; these calls are how the editor tells it that
    a parameter which changes the page's shape (a rebinding, a label, a hidden switch) has moved. */
namespace zelvox::editor
{
/** The pedals page. On a change of "overdrivePedalVintageMode" the editor repaints the whole page,
    so the page draws the vintage-mode LED in paintOverChildren from the parameter's current value. */
class PedalsPage : public TabView
{
public:
    using TabView::TabView;
};

/** The amp page. */
class AmpPage : public TabView
{
public:
    using TabView::TabView;

    /** Rebinds the page's knobs and toggles to one channel's parameters (true: the 7170 channel).
        Called once per poll however often "channelSwitch" moved; the editor re-lays out and repaints
        the page after it. */
    virtual void bindChannelControls (bool channel7170) = 0;

    /** Sets the power-amp toggle's text, "6L6" or "EL84", from the current channel's power-amp
        parameter ("kleanPowerAmp6L6" or "amp7170PowerAmp6L6"). */
    virtual void updatePowerAmpLabel() = 0;

    /** Shows or hides the advanced card (the "I" key). */
    virtual void toggleAdvancedPanel() = 0;
};

/** The cabs page. */
class CabPage : public TabView
{
public:
    using TabView::TabView;

    /** Follow "cab1On" / "cab2On": blend forced to the one cab that is on, restored when both are;
        the blend control shown and enabled to match. */
    virtual void applyBlendForEnabledCabs() = 0;
    virtual void updateBlendDisplay() = 0;

    /** Follow "cabEqBypass" and "unmudOn" on the EQ toggle and the EQ card. The editor repaints
        getEqToggle() and getUnmudToggle() after these calls. */
    virtual void updateEqButton() = 0;
    virtual void updateEqCardState() = 0;
    virtual juce::Component* getEqToggle() = 0;
    virtual juce::Component* getUnmudToggle() = 0;

    /** The editor's 16 ms tick while this page is visible: value read-outs and click flashes, and
        the UNMUD indicator (repainted when the level moved by more than 0.01). `nowMs` is the
        animation clock (zelvox::ui::seams::nowMs), `unmudDisplayLevel` 0..1. */
    virtual void animationTick (juce::uint32 nowMs, float unmudDisplayLevel) = 0;

    /** The editor's tick, visible or not, after the processor's cabinet service: a selector whose
        user response could not be built shows what plays again and says so. */
    virtual void checkCabBuilds() = 0;

    /** The two cabinet selectors as the preset provider reaches them, or null when the page has
        none; the editor forwards the provider's calls to it and does nothing while it is null. */
    virtual zelvox::presets::CabSelectionView* getCabSelectionView() = 0;
};

/** The rack page. */
class SfxPage : public TabView
{
public:
    using TabView::TabView;

    /** Shows the "delayRackStereoMode" switch state; hides and disables the switch when the
        processor has one input and one output channel. The editor re-lays out the page after it. */
    virtual void updateStereoModeSwitch() = 0;

    /** Binds the delay time knob to "delayRackDivision" while "delayRackSync" is on, else to
        "delayRackTime". */
    virtual void bindDelayTimeKnob() = 0;

    /** The "chorusRackPrePost" switch; the editor repaints it when that parameter changes. */
    virtual juce::Component* getChorusPrePostSwitch() = 0;

    /** The editor's 16 ms tick while this page is visible: ticks the page's 14 knob value
        overlays (rackKnobValueOverlay::tick) with the animation clock. */
    virtual void tickKnobValueOverlays (juce::uint32 nowMs) = 0;
};
} // namespace zelvox::editor
