// The editor's parameter listener, refresh poller, change listener and 16 ms timer.

#include "UI/Editor/VortaneEditor.h"

#include "PluginProcessor.h"
#include "Presets/PresetProvider.h"
#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/KitSeams.h"

namespace
{
// While this time runs, a falling target is ignored, so short peaks stay readable.
constexpr float meterHoldSeconds = 0.1f;
constexpr float meterAttackSeconds = 0.04f;
constexpr float meterReleaseSeconds = 0.42f;
// Rise and fall limits are in full-scale units per second: a tick of 1/60 s may rise by at most
// 0.4 and fall by at most about 0.083.
constexpr float meterMaxRisePerSecond = 24.0f;
constexpr float meterMaxFallPerSecond = 5.0f;
constexpr float meterSnap = 0.002f;
constexpr float defaultTickSeconds = 1.0f / 60.0f;

float cleanLevel (float v) noexcept
{
    // NaN, infinities and negative values become 0 and anything above 1 becomes 1, so the
    // smoothing works on 0..1 only.
    return std::isfinite (v) && v > 0.0f ? juce::jmin (v, 1.0f) : 0.0f;
}

bool isOn (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    // The raw value is the unnormalised one, 0 or 1 for a switch. A parameter missing from the
    // tree counts as off.
    auto* value = tree.getRawParameterValue (id);
    return value != nullptr && value->load() > 0.5f;
}

struct BitEntry
{
    const char* id;
    juce::uint32 bits;
};

using Editor = VortaneAudioProcessorEditor;

// Parameters that need the same refresh share a bit, so several of them moving together cost one
// refresh. The array size must match the number of rows: a larger one would leave entries with a
// null id.
const std::array<BitEntry, 18> bitTable{{
    {"channelSwitch", Editor::ampChannelBit},
    {"kleanPowerAmp6L6", Editor::powerAmpLabelBit},
    {"amp7170PowerAmp6L6", Editor::powerAmpLabelBit},
    {"chorusRackPrePost", Editor::chorusPrePostBit},
    {"tabBypassPedals", Editor::tabBypassBit},
    {"tabBypassAmp", Editor::tabBypassBit | Editor::ampBypassRepaintBit},
    {"tabBypassCab", Editor::tabBypassBit},
    {"tabBypassSfx", Editor::tabBypassBit},
    {"cab1On", Editor::cabBlendBit},
    {"cab2On", Editor::cabBlendBit},
    {"cabEqBypass", Editor::cabEqBit},
    {"unmudOn", Editor::cabEqBit},
    {"delayRackStereoMode", Editor::delayStereoBit},
    {"monoStereoMode", Editor::monoStereoBit},
    {"delayRackSync", Editor::delaySyncBit},
    {"overdrivePedalVintageMode", Editor::vintageModeBit},
    {"delayRackTime", Editor::delayTimeBit},
    {"delayRackDivision", Editor::delayTimeBit},
}};
} // namespace

//==============================================================================
juce::uint32 VortaneAudioProcessorEditor::refreshBitsFor (const juce::String& parameterID) noexcept
{
    for (const auto& entry : bitTable)
        if (parameterID == entry.id)
            return entry.bits;

    return 0;
}

void VortaneAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float)
{
    if (shuttingDown.load())
        return;

    if (const auto bits = refreshBitsFor (parameterID); bits != 0)
    {
        // The bits are stored before the flag is raised, so a poller that sees the flag finds them
        // in the mask. In the opposite order it could take an empty mask and leave the bits
        // waiting for the next change.
        pendingRefreshMask.fetch_or (bits);
        refreshPoller.pending.store (true);
    }
}

void VortaneAudioProcessorEditor::applyPendingRefreshes()
{
    if (shuttingDown.load())
        return;

    // Reads and clears the mask in one atomic step, so a bit set by another thread during the
    // refreshes below is kept for the next pass. Five moves of "channelSwitch" between two polls
    // rebind the amp page once, using the value it has now.
    const auto mask = pendingRefreshMask.exchange (0);

    if ((mask & ampChannelBit) != 0)
        refreshAmpChannel();

    if ((mask & powerAmpLabelBit) != 0)
        refreshPowerAmpLabel();

    if ((mask & chorusPrePostBit) != 0 && sfxPage != nullptr)
        repaintChild (sfxPage->getChorusPrePostSwitch());

    if ((mask & tabBypassBit) != 0)
    {
        syncTabBypassStates();

        // This bit can be tested inside the bypass branch because the table sets it only together
        // with tabBypassBit.
        if ((mask & ampBypassRepaintBit) != 0)
            repaintChild (ampPage.get());
    }

    if ((mask & cabBlendBit) != 0 && cabPage != nullptr)
    {
        cabPage->applyBlendForEnabledCabs();
        cabPage->updateBlendDisplay();
    }

    if ((mask & cabEqBit) != 0 && cabPage != nullptr)
    {
        cabPage->updateEqButton();
        repaintChild (cabPage->getEqToggle());
        cabPage->updateEqCardState();
        repaintChild (cabPage->getEqToggle());
        repaintChild (cabPage->getUnmudToggle());
    }

    if ((mask & delayStereoBit) != 0 && sfxPage != nullptr)
        sfxPage->updateStereoModeSwitch();

    if ((mask & monoStereoBit) != 0)
        updateMonoStereoButton();

    if ((mask & delaySyncBit) != 0 && sfxPage != nullptr)
        sfxPage->bindDelayTimeKnob();

    if ((mask & vintageModeBit) != 0)
        repaintChild (pedalsPage.get());

    if ((mask & delayTimeBit) != 0 && sfxPage != nullptr)
        sfxPage->bindDelayTimeKnob();
}

//==============================================================================
void VortaneAudioProcessorEditor::refreshAmpChannel()
{
    if (ampPage == nullptr)
        return;

    // The controls are bound first, because the label depends on the current channel and the
    // layout on the controls now bound.
    ampPage->bindChannelControls (isOn (processor.getValueTreeState(), "channelSwitch"));
    ampPage->updatePowerAmpLabel();
    ampPage->resized();
    repaintChild (ampPage.get());
}

void VortaneAudioProcessorEditor::refreshPowerAmpLabel()
{
    if (ampPage == nullptr)
        return;

    ampPage->updatePowerAmpLabel();
    repaintChild (ampPage.get());
}

void VortaneAudioProcessorEditor::syncTabBypassStates()
{
    auto& tree = processor.getValueTreeState();

    // The first entry spells out the pair type so that the braced entries after it can be
    // converted to it. All four tabs are read again whichever bypass moved, as they share one bit.
    for (auto [tab, id] : {std::pair<TabButton*, const char*>{&cabsTab, "tabBypassCab"},
                           {&pedalsTab, "tabBypassPedals"},
                           {&sfxTab, "tabBypassSfx"},
                           {&ampsTab, "tabBypassAmp"}})
    {
        tab->setBypassed (isOn (tree, id));
        tab->repaint();
    }
}

void VortaneAudioProcessorEditor::updateMonoStereoButton()
{
    // Stereo needs two channels on both sides. With fewer, the button is disabled and shows "M"
    // even if the parameter says stereo; the parameter itself is left as it is.
    const bool enabled = processor.getTotalNumInputChannels() >= 2 && processor.getTotalNumOutputChannels() >= 2;
    auto* mode = processor.getValueTreeState().getRawParameterValue ("monoStereoMode");
    const bool stereo = enabled && mode != nullptr && (int) mode->load() == 1;

    monoStereoButton.setEnabled (enabled);
    // Setting the state silently keeps this update from being taken for a click and written back
    // to the parameter.
    monoStereoButton.setToggleState (stereo, juce::dontSendNotification);
    monoStereoButton.setButtonText (stereo ? "S" : "M");
}

void VortaneAudioProcessorEditor::updatePresetNameDisplay()
{
    if (presetController == nullptr)
        return;

    // A blank path stands for the factory default, so the bar receives an id in either case.
    const auto trimmed = processor.getCurrentPresetPath().trim();
    const auto id = trimmed.isEmpty() ? juce::String ("Factory/Default") : trimmed;
    const bool modified = processor.isPresetModified();

    // This runs on every timer tick, so an unchanged id and flag must return here without touching
    // the bar.
    if (id == shownPresetId && modified == shownPresetModified)
        return;

    shownPresetId = id;
    shownPresetModified = modified;
    presetController->setCurrentPreset (id, modified);
    presetController->updateDisplayedName();
}

void VortaneAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The processor is the only broadcaster whose messages are acted on.
    if (source != &processor)
        return;

    updatePresetNameDisplay();

    if (cabPage != nullptr)
    {
        cabPage->updateEqCardState();
        repaintChild (cabPage.get());
    }
}

void VortaneAudioProcessorEditor::refreshAfterPresetLoad()
{
    startPresetBarFlash();
    // The refreshes are called directly instead of through the pending mask, so the pages named
    // here show the loaded values when this method returns, not one poll later.
    processor.requestEqRebuild();
    syncTabBypassStates();
    refreshAmpChannel();
    refreshPowerAmpLabel();

    if (sfxPage != nullptr)
        sfxPage->bindDelayTimeKnob();

    if (cabPage != nullptr)
    {
        cabPage->applyBlendForEnabledCabs();
        cabPage->updateBlendDisplay();
        cabPage->updateEqButton();
        repaintChild (cabPage->getEqToggle());
        cabPage->updateEqCardState();
    }

    repaint();
}

//==============================================================================
float VortaneAudioProcessorEditor::smoothMeterLevel (float dt, float displayed, float target, float& hold) noexcept
{
    auto d = cleanLevel (displayed);
    auto f = cleanLevel (target);

    // A level that rises or stays equal reloads the hold time. A falling one first uses it up: the
    // target is replaced by the displayed level, so the meter stands still until hold reaches 0
    // and the release begins.
    if (f >= d)
    {
        hold = meterHoldSeconds;
    }
    else if (hold > 0.0f)
    {
        hold = juce::jmax (hold - dt, 0.0f);
        f = d;
    }

    const auto timeConstant = f > d ? meterAttackSeconds : meterReleaseSeconds;
    // The exponential form makes the speed independent of the tick rate. At dt = 1/60 s the attack
    // gives c = 0.341, so a jump from 0 to 1 shows 0.341 after one tick, within the rise limit of
    // 0.4.
    auto c = 1.0f - std::exp (-dt / timeConstant);
    // A result that is not finite becomes 1, which aims straight at the target.
    c = std::isfinite (c) ? juce::jlimit (0.0f, 1.0f, c) : 1.0f;

    auto m = d + (f - d) * c;

    if (m - d > meterMaxRisePerSecond * dt)
        m = d + meterMaxRisePerSecond * dt;
    else if (m - d < -meterMaxFallPerSecond * dt)
        m = d - meterMaxFallPerSecond * dt;

    // The exponential approach alone gets ever closer without a definite end. Snapping within
    // 0.002 makes the level equal its target, which lets tickMeters detect rest and stop
    // repainting.
    if (std::abs (m - f) <= meterSnap)
        m = f;

    return cleanLevel (m);
}

void VortaneAudioProcessorEditor::tickMeters()
{
    const auto t = zelvox::ui::seams::nowMs();
    // A last tick of 0 means no tick has run yet. The difference is taken as signed, so it
    // survives the wrap of the 32-bit counter: from 4294967290 to 10 is 16 ms. A step backwards
    // becomes 0, and a long stall counts as at most 0.25 s.
    auto dt = lastMeterTick == 0 ? defaultTickSeconds
                                 : juce::jlimit (0.0f, 0.25f, (float) (juce::int32) (t - lastMeterTick) * 0.001f);

    if (!std::isfinite (dt))
        dt = defaultTickSeconds;

    lastMeterTick = t;

    const auto newInput = smoothMeterLevel (dt, inputMeterLevel, processor.getInputMeterLevel(), inputMeterHold);
    const auto newOutput = smoothMeterLevel (dt, outputMeterLevel, processor.getOutputMeterLevel(), outputMeterHold);
    // Exact comparison is enough here, because a settled meter returns the very same value on each
    // tick.
    const bool moved = newInput != inputMeterLevel || newOutput != outputMeterLevel;
    inputMeterLevel = newInput;
    outputMeterLevel = newOutput;

    // At rest nothing moves: repainting unchanged meters would cost the host CPU for nothing. The
    // two meters sit at the two ends of the bar, so each is repainted alone rather than the whole
    // bar between them.
    if (moved)
        for (const auto& r : {inputMeterBounds, outputMeterBounds})
            if (!r.isEmpty())
                repaint (r);
}

void VortaneAudioProcessorEditor::wakeTick()
{
    stillTicks = 0;

    // Starting a running timer resets its countdown, so it is left alone at the right interval;
    // otherwise frequent wake-ups could keep postponing the tick.
    if (getTimerInterval() != tickIntervalMs)
        startTimer (tickIntervalMs);
}

void VortaneAudioProcessorEditor::settleTickRate (bool stirred)
{
    // The count stops at the threshold, so it cannot overflow however long the editor stays idle.
    // The slow rate needs that many quiet ticks in a row, while a single stirred tick brings the
    // fast rate back.
    stillTicks = stirred ? 0 : juce::jmin (stillTicks + 1, stillTicksBeforeSlowTick);
    const auto wanted = stillTicks < stillTicksBeforeSlowTick ? tickIntervalMs : slowTickIntervalMs;

    if (getTimerInterval() != wanted)
        startTimer (wanted);
}

void VortaneAudioProcessorEditor::timerCallback()
{
    // Read before the poller runs, because the poller handles the pending changes and the tick
    // rate decision at the end still has to know about them.
    const auto hostChangePending = refreshPoller.pending.load();

    // Parameter changes from any thread, applied here on the message thread, and the processor's
    // own pending work (its cabinet service and change message), which this tick runs while the
    // editor is open.
    refreshPoller.timerCallback();
    processor.runPollerTick();

    // Stall detection and decay of the meters (the processor's, shared with any other editor),
    // then the cabinet impulse-response service of the four slots.
    processor.tickIdleMeters();
    processor.serviceCabinetRequests();

    // Asked after the cabinet service above, so that the page can report the outcome of this very
    // tick.
    if (cabPage != nullptr)
        cabPage->checkCabBuilds();

    updatePresetNameDisplay();

    const auto now = zelvox::ui::seams::nowMs();

    const std::array<juce::int32, 2> layout{processor.getTotalNumInputChannels(),
                                            processor.getTotalNumOutputChannels()};

    // A changed channel count arrives without any parameter change, so it is detected by
    // comparison on each tick. It affects the rack's stereo switch and the mono/stereo button.
    if (layout != lastChannelLayout)
    {
        lastChannelLayout = layout;

        if (sfxPage != nullptr)
        {
            sfxPage->updateStereoModeSwitch();
            sfxPage->resized();
        }

        updateMonoStereoButton();
    }

    // Same wrap-proof difference as for the meters, capped at 0.1 s so that a hover fade does not
    // jump after a stall.
    const auto hoverDt = lastHoverTick == 0
                             ? defaultTickSeconds
                             : juce::jlimit (0.0f, 0.1f, (float) (juce::int32) (now - lastHoverTick) / 1000.0f);
    lastHoverTick = now;
    zelvox::ui::stepHoverLevels (hoverDt);
    zelvox::ui::repaintActiveClickFlashes();
    zelvox::ui::repaintActiveTransitions();

    for (auto* swap : {inputSwap.get(), gateSwap.get(), outputSwap.get()})
        if (swap != nullptr)
            swap->tick (now);

    if (sfxPage != nullptr && sfxPage->isVisible())
        sfxPage->tickKnobValueOverlays (now);

    // The default preset file may appear after the editor has opened. The disk is checked on each
    // tick until it does, then the list is rescanned once and the watch ends. An empty root folder
    // keeps the watch going.
    if (watchDefaultPreset && presetController != nullptr && presetProvider != nullptr)
    {
        const auto root = presetProvider->getPresetRootFolder();

        if (root != juce::File())
        {
            const auto file = root.getChildFile ("Factory").getChildFile ("Default.zel");

            if (file.existsAsFile())
            {
                presetController->refreshPresetList();
                updatePresetNameDisplay();
                watchDefaultPreset = false;
            }
        }
    }

    tickMeters();

    // A start time of 0 means that no flash is running.
    if (presetController != nullptr && barFlashStart != 0)
        repaint (presetController->getBarComponent().getBounds());

    if (cabPage != nullptr && cabPage->isVisible())
        cabPage->animationTick (now, processor.getUnmudActivity());

    if (tunerPanel != nullptr)
        tunerPanel->tick();

    // Both displayed and incoming levels count: the displayed ones keep the fast rate while a
    // meter is still falling, the incoming ones restore it when sound returns. A held mouse button
    // counts as activity even when nothing else moves.
    const auto stirred = hostChangePending || (tunerPanel != nullptr && !tunerPanel->isAtRest()) || barFlashStart != 0
                         || juce::jmax (inputMeterLevel, outputMeterLevel, processor.getInputMeterLevel(),
                                        processor.getOutputMeterLevel()) > stillMeterLevel
                         || zelvox::ui::areAnimationsRunning() || zelvox::ui::seams::currentModifiers().isAnyMouseButtonDown();
    // Decided last, so that the meter levels and the tuner state computed in this tick are taken
    // into account.
    settleTickRate (stirred);
}
