#pragma once

#include "MessageThreadPoller.h"
#include "UI/Editor/EditorParts.h"
#include "UI/Editor/InfoCard.h"
#include "UI/Editor/TunerComponent.h"
#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/AaxGestureShield.h"
#include "UI/Kit/InteractiveSlider.h"
#include "UI/Kit/KnobValueDisplays.h"
#include "UI/Kit/MasterKnobLookAndFeel.h"
#include "UI/Kit/ModalTransitionHost.h"
#include "UI/Kit/PresetBarLNF.h"
#include "UI/Kit/ScaledImageCache.h"
#include "UI/Kit/TabView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class VortaneAudioProcessor;

namespace zelvox::presets
{
class ProcessorPresetProvider;
}

/** The plug-in's one editor: a fixed 992 x 720 face with the top bar (input, gate and output knobs,
    two level meters, four page tabs, the preset bar, TUNER, MO and the logo), one of four pages
    below it, and the tuner panel, the info card and a stack of dialogs over everything.

    Threads: parameterChanged may run on any thread and only ORs bits into pendingRefreshMask and
    arms refreshPoller (one atomic OR, one atomic store; no component, no lock, no allocation), which
    the editor's 16 ms tick checks. Everything else runs on the message thread. The destructor sets shuttingDown and stops the
    poller and the timer before anything else goes. */
class VortaneAudioProcessorEditor : public zelAaxAutomation::Editor,
                                    public juce::AudioProcessorValueTreeState::Listener,
                                    public juce::ChangeListener,
                                    public juce::Timer
{
public:
    using MasterKnobLookAndFeel = zelvox::ui::MasterKnobLookAndFeel;
    using PresetBarLNF = zelvox::ui::PresetBarLNF;
    using DialogHost = zelvox::ui::DialogHost;
    using OverlayClickCatcher = zelvox::ui::OverlayClickCatcher;
    using PresetImpl = zelvox::presets::ProcessorPresetProvider;

    VortaneAudioProcessorEditor (VortaneAudioProcessor& processor, zelvox::editor::EditorParts parts);
    ~VortaneAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    //==============================================================================
    static bool getShortcutsEnabled (const juce::ValueTree& state);

    /** Writes the setting into the parameter-tree state and tells the host that the state changed,
        so that it is saved with the session. */
    static void setShortcutsEnabled (juce::AudioProcessor& processor, juce::ValueTree state, bool enabled);

    //==============================================================================
    void showTab (int index);
    void toggleTunerOverlay();
    void toggleInfoCard();
    void toggleMonoStereo();
    void toggleParameterBool (const juce::String& parameterID);

    //==============================================================================
    void showOk (const juce::String& title, const juce::String& message, std::function<void()> onOk = {});
    void showOkDialog (const juce::String& title, const juce::String& message, std::function<void()> onOk,
                       const juce::String& okText);
    void showConfirmDialog (const juce::String& title, const juce::String& message, std::function<void()> onConfirm,
                            std::function<void()> onCancel, const juce::String& confirmText,
                            const juce::String& cancelText);
    static void requestCloseDialog (VortaneAudioProcessorEditor& editor, DialogHost* host);
    static void closeDialog (VortaneAudioProcessorEditor& editor, DialogHost* host);
    void closeAllDialogs();
    void keepOverlaysOnTop();

    //==============================================================================
    void applyPendingRefreshes();
    void refreshAfterPresetLoad();
    void updatePresetNameDisplay();
    void refreshAmpChannel();
    void refreshPowerAmpLabel();
    void syncTabBypassStates();
    void updateMonoStereoButton();

    /** The displayed meter level after one tick of dt seconds towards the target; hold (seconds of
        peak hold left) is updated in place. Non-finite values count as 0. */
    static float smoothMeterLevel (float dt, float displayed, float target, float& hold) noexcept;

    /** The refresh bits of a parameter's change (0 for an identifier outside the table). */
    static juce::uint32 refreshBitsFor (const juce::String& parameterID) noexcept;

    enum RefreshBit : juce::uint32
    {
        ampChannelBit = 1u << 0,
        powerAmpLabelBit = 1u << 1,
        chorusPrePostBit = 1u << 2,
        tabBypassBit = 1u << 3,
        cabBlendBit = 1u << 4,
        cabEqBit = 1u << 5,
        delayStereoBit = 1u << 6,
        monoStereoBit = 1u << 7,
        delaySyncBit = 1u << 8,
        vintageModeBit = 1u << 9,
        delayTimeBit = 1u << 10,
        ampBypassRepaintBit = 1u << 13
    };

    /** The 24 parameters the editor listens to, in registration order. */
    static const std::array<const char*, 24>& listenedParameterIds();

    /** The tick's rate: full while anything moves, slow once the editor has been still this many ticks. */
    static constexpr int tickIntervalMs = 16, slowTickIntervalMs = 50;
    static constexpr int stillTicksBeforeSlowTick = 190; // about 3 s: a knob's read-out hold and fade are over
    static constexpr float stillMeterLevel = 1.0e-4f;    // -80 dB: nothing a meter shows

    //==============================================================================
    // Views for tests and tools.
    int getCurrentTab() const noexcept { return currentTab; }
    zelvox::editor::PedalsPage* getPedalsPage() const noexcept { return pedalsPage.get(); }
    zelvox::editor::AmpPage* getAmpPage() const noexcept { return ampPage.get(); }
    zelvox::editor::CabPage* getCabPage() const noexcept { return cabPage.get(); }
    zelvox::editor::SfxPage* getSfxPage() const noexcept { return sfxPage.get(); }
    zelvox::editor::PresetBar* getPresetBar() const noexcept { return presetController.get(); }
    TabButton& getTabButton (int index) noexcept { return *tabButtons[(size_t) index]; }
    TunerComponent* getTunerPanel() const noexcept { return tunerPanel.get(); }
    InfoCard* getInfoCard() const noexcept { return infoCard.get(); }
    juce::Component* getTunerClickCatcher() const noexcept { return tunerClickCatcher.get(); }
    const std::vector<std::unique_ptr<DialogHost>>& getDialogHosts() const noexcept { return dialogHosts; }
    juce::TextButton& getTunerButton() noexcept { return tunerButton; }
    juce::TextButton& getMonoStereoButton() noexcept { return monoStereoButton; }
    juce::TextButton& getInfoButton() noexcept { return infoButton; }
    InteractiveSlider& getInputKnob() noexcept { return inputKnob; }
    juce::Rectangle<int> getInputMeterBounds() const noexcept { return inputMeterBounds; }
    juce::Rectangle<int> getOutputMeterBounds() const noexcept { return outputMeterBounds; }
    float getDisplayedInputLevel() const noexcept { return inputMeterLevel; }
    float getDisplayedOutputLevel() const noexcept { return outputMeterLevel; }
    bool isWatchingDefaultPreset() const noexcept { return watchDefaultPreset; }
    bool isTunerMutedForNextOpen() const noexcept { return tunerMuted; }
    bool isShuttingDown() const noexcept { return shuttingDown.load(); }

    /** Told of every repaint the editor asks of a page or of a page's child (tests and tools). */
    std::function<void (const juce::Component&)> onChildRepaint;

    /** Draws one level meter: the track, and the bar when it is taller than half a pixel. */
    static void drawLevelMeter (juce::Graphics& g, juce::Rectangle<float> r, float level);

    /** The artwork cover-fitted to w x h over black; null for a null artwork or an empty size. */
    static juce::Image makeBackgroundCache (const juce::Image& source, int w, int h);

    /** The cached background, or plain black when there is none. */
    static void paintBackground (juce::Graphics& g, const juce::Image& cache, juce::Rectangle<int> bounds);

    static constexpr int editorWidth = 992;
    static constexpr int editorHeight = 720;
    static constexpr int topBarHeight = 144;

private:
    /** Forwards the preset provider's cabinet calls to the cab page's selectors, once there are any. */
    class CabSelectionForwarder : public zelvox::presets::CabSelectionView
    {
    public:
        explicit CabSelectionForwarder (VortaneAudioProcessorEditor& e) : editor (e) {}
        bool isShowingUserList (int cabinet) const override;
        int getSelectedIndex (int cabinet) const override;
        bool hasSelector (int cabinet) const override;
        void restoreCabSelection (int cabinet, bool user, int index, bool fallback) override;

    private:
        zelvox::presets::CabSelectionView* target() const;
        VortaneAudioProcessorEditor& editor;
    };

    void rebuildBackgroundCache();
    void setupTopKnob (InteractiveSlider& knob, juce::Label& caption, const juce::String& text);
    void holdHoverWhileDragging (juce::Slider& knob);
    void createPresetController (zelvox::editor::EditorParts& parts);
    void startPresetBarFlash();
    void repaintChild (juce::Component* component);
    juce::String currentValueText (const char* parameterID) const;
    void tickMeters();

    std::atomic<juce::uint32> pendingRefreshMask{0};
    zelvox::rt::MessageThreadPoller refreshPoller;
    std::unique_ptr<OverlayClickCatcher> tunerClickCatcher;
    std::unique_ptr<OverlayClickCatcher> infoClickCatcher;
    std::atomic<bool> shuttingDown{false};
    std::vector<std::unique_ptr<DialogHost>> dialogHosts;
    std::array<juce::int32, 2> lastChannelLayout{-1, -1};
    VortaneAudioProcessor& processor;
    juce::Image backgroundImage;
    juce::Image backgroundCache;
    juce::Image logoImage;
    zelvox::ui::ScaledImageCache logoCopy;
    juce::TextButton infoButton;
    juce::Image tunerIcon;
    zelvox::ui::ScaledImageCache tunerIconCopy;
    juce::TextButton tunerButton{"TUNER"};
    std::unique_ptr<TunerComponent> tunerPanel;
    bool tunerMuted = true;
    std::unique_ptr<InfoCard> infoCard;
    juce::String shownPresetId{"Factory/Default"};
    bool shownPresetModified = false;
    juce::int32 currentTab = 1;
    TabButton pedalsTab{"pedals"}, ampsTab{"amps"}, cabsTab{"cabs"}, sfxTab{"sfx"};
    std::array<TabButton*, 4> tabButtons{&pedalsTab, &ampsTab, &cabsTab, &sfxTab};
    std::unique_ptr<zelvox::editor::PedalsPage> pedalsPage;
    std::unique_ptr<zelvox::editor::AmpPage> ampPage;
    std::unique_ptr<zelvox::editor::CabPage> cabPage;
    std::unique_ptr<zelvox::editor::SfxPage> sfxPage;
    InteractiveSlider inputKnob, outputKnob, gateKnob;
    juce::Label inputCaption, outputCaption, gateCaption;
    std::unique_ptr<KnobLabelValueSwap> inputSwap, gateSwap, outputSwap;
    juce::TextButton monoStereoButton{"MO"};
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> inputAttachment, outputAttachment,
        gateAttachment;
    std::unique_ptr<MasterKnobLookAndFeel> masterKnobLnf;
    CabSelectionForwarder cabSelection{*this};
    std::unique_ptr<PresetImpl> presetProvider;
    std::unique_ptr<zelvox::editor::PresetBar> presetController;
    bool watchDefaultPreset = true;
    juce::Rectangle<int> inputMeterBounds, outputMeterBounds;
    float inputMeterLevel = 0.0f, outputMeterLevel = 0.0f;
    float inputMeterHold = 0.0f, outputMeterHold = 0.0f;
    juce::uint32 lastMeterTick = 0, lastHoverTick = 0;
    juce::uint32 barFlashStart = 0;
    std::unique_ptr<PresetBarLNF> presetBarLnf;

    /** The tick runs every 16 ms while anything moves, and slows down once the editor has been
        still for a while: no signal at the meters, no animation, no pointer, no change from the host,
        no reading on an open tuner panel. Pointer activity anywhere over the editor and any
        animation that starts bring the full rate back at once; a change from the host, a signal or a
        tuner reading is seen at the next slow tick. */
    struct TickWaker : juce::MouseListener, zelvox::ui::AnimationWakeListener
    {
        explicit TickWaker (VortaneAudioProcessorEditor& e) : editor (e) {}
        void mouseMove (const juce::MouseEvent&) override { editor.wakeTick(); }
        void mouseEnter (const juce::MouseEvent&) override { editor.wakeTick(); }
        void mouseExit (const juce::MouseEvent&) override { editor.wakeTick(); }
        void mouseDown (const juce::MouseEvent&) override { editor.wakeTick(); }
        void mouseDrag (const juce::MouseEvent&) override { editor.wakeTick(); }
        void mouseUp (const juce::MouseEvent&) override { editor.wakeTick(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { editor.wakeTick(); }
        void animationsWoke() override { editor.wakeTick(); }
        VortaneAudioProcessorEditor& editor;
    };

    void wakeTick();
    void settleTickRate (bool stirred);

    TickWaker tickWaker{*this};
    int stillTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VortaneAudioProcessorEditor)
};
