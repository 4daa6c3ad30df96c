#pragma once

#include "DSP/Tuner/TunerEngine.h"
#include "UI/Kit/Card.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The tuner panel: a 608 x 400 translucent card with the note letter, the frequency, the deviation in
    cents, a 51-segment meter whose glow is the needle, the reference-pitch control, MUTE and the
    "TUNER" title (a click switches fast mode). It knows nothing of the processor: the editor hands it
    function objects. Each tick (the editor's, every 16 ms) pulls a reading, smooths and holds it and
    runs the animations; times are seconds of the kit's high-resolution clock seam. Message thread
    only. */
class TunerComponent : public juce::Component, private juce::Button::Listener
{
public:
    struct Reading
    {
        float frequencyHz = 0.0f;
        float cents = 0.0f;
        juce::String noteName;
        float clarity = 0.0f;
        float level = 0.0f;
        bool valid = false;
        juce::int32 midiNote = 0;
        double timeSeconds = 0.0;
    };

    /** A reading from an estimate, with the note named ("A4", "Eb2"). */
    static Reading getTunerReading (const TunerEngine::Estimate& estimate);

    /** The flat-spelled note letters without octave ("A", "Eb"); the note is limited to 0..127. */
    static juce::String noteLetters (int midiNote);

    /** The needle's target for a deviation: beyond 45 cents compressed so that it approaches 50. */
    static float compressCents (float cents) noexcept;

    TunerComponent (std::function<Reading()> getReading, std::function<void()> onClose);
    ~TunerComponent() override;

    void setFastModeCallbacks (std::function<bool()> isFastMode, std::function<void (bool)> setFastMode);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** One 16 ms step of the panel. The panel has no timer of its own: its owner calls this from
        the tick it already runs (the editor's), so the open panel costs no wake-ups of its own. */
    void tick();

    /** True while a tick would change nothing on screen: no fresh reading, the meter faded out, the
        needle home, the note, hovers and flash settled. Its owner may tick it less often then; the
        next reading is picked up at the next tick, however late that comes. */
    bool isAtRest() const noexcept;

    std::function<void (bool)> onMuteChanged;
    std::function<float()> getReferenceHz;
    std::function<void (float)> setReferenceHz;

    class ReferenceControl : public juce::Component
    {
    public:
        ReferenceControl();
        ~ReferenceControl() override;
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override { repaint(); }
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override;

        float getShownHz() const noexcept { return valueHz; }

        std::function<float()> getValue;
        std::function<void (float)> setValue;

    private:
        float clampedValue() const;
        void send();

        bool dragging = false;
        juce::int32 dragStartY = 0;
        float dragStartHz = 440.0f;
        float valueHz = 440.0f;
    };

    class MuteLNF : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                                   bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    };

    juce::Label titleLabel, noteLabel, frequencyLabel, centsLabel;
    juce::TextButton closeButton{"x"};
    juce::TextButton muteButton{"MUTE"};
    ReferenceControl referenceControl;

    // State the tests read.
    float getNeedle() const noexcept { return needle; }
    float getDisplayAlpha() const noexcept { return displayAlpha; }
    float getActiveMix() const noexcept { return activeMix.value; }
    float getNoteAlpha() const noexcept { return noteAlpha * noteFade; }
    bool isFastModeShown() const noexcept { return fastModeShown; }
    bool isInTune() const noexcept { return inTune; }

    static const juce::Colour meterBlue, meterGreen, meterRed;

    /** The meter's area for a panel size (28, 228, 552, 116 at 608 x 400). */
    static juce::Rectangle<float> meterArea (int width, int height);

    /** Centre x of meter segment i (0..50) in a meter area. */
    static float segmentCentreX (juce::Rectangle<float> area, int i);

    /** The panel's area that segment i's pills can cover at a panel size. */
    static juce::Rectangle<int> segmentBounds (int width, int height, int segment);

    static constexpr int numSegments = 51;

private:
    struct Animation
    {
        float value = 0.0f, from = 0.0f, to = 0.0f;
        double start = 0.0, duration = 0.15;
        bool running = false;
        bool lastOver = false;

        void startTo (float target, double now, double length);
        void step (double now);
    };

    /** One pill of the meter: a rounded bar centred on a segment. */
    struct Pill
    {
        int segment;
        juce::Colour colour;
        float halfWidth;
    };

    void buttonClicked (juce::Button*) override;
    void recolourTitle();
    void paintMeter (juce::Graphics&, juce::Rectangle<float> area) const;

    /** Calls draw for each pill of the meter's current state, in painting order. */
    template <typename Draw>
    void forEachPill (Draw&& draw) const;

    /** Repaints the segments whose pills differ from those last drawn. */
    void repaintChangedSegments();
    void stepHover (Animation& hover, bool over, double now);
    static double nowSeconds();

    std::function<Reading()> getReading;
    std::function<void()> onClose;
    Reading current;
    std::function<bool()> isFastMode;
    std::function<void (bool)> setFastMode;
    bool fastModeShown = false;
    MuteLNF muteLnf;
    zelvox::ui::CardImage card; // the panel's shadows and body, composited from one kept image
    Animation muteHover, refHover;
    Animation muteFlash;
    double lastValidTime = -1.0e9;
    bool inTune = false;
    double inTuneSince = -1.0;
    float needle = 0.0f;
    float displayedCents = 0.0f;
    float displayAlpha = 0.0f;
    bool fading = true; // starts idle: the first shown note brings the meter up
    double fadeStartTime = 0.0;
    float fadeStartAlpha = 1.0f;
    Animation activeMix;
    juce::String shownNote{"-"}, pendingNote{"-"};
    float noteFade = 1.0f, noteAlpha = 0.35f, pendingNoteAlpha = 0.35f;
    juce::int32 noteFadeState = 0;
    double noteFadeStart = 0.0;

    // What each segment showed at the last tick, in pills' colours and widths (1/64 pixel): a
    // segment whose pills are the same is not repainted.
    std::array<juce::uint64, numSegments> shownSegments{};
    bool segmentsShown = false;
    float shownMuteHover = -1.0f, shownMuteFlash = -1.0f, shownRefHover = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerComponent)
};
