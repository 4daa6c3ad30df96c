/*
 * Turns tuner readings into a moving meter, note letter and text readouts, and passes mute,
 * reference-pitch and fast-mode input on to its owner through callbacks. Everything that moves is
 * computed in tick(), which pulls a reading, decides between showing, holding and fading, and
 * advances the needle and the animations. Painting then draws from that stored state, so nothing
 * moves unless tick() keeps being called. The pills of the meter come from one generator,
 * forEachPill(), which feeds both the painting and the detection of changed segments. Hover and
 * flash amounts reach the child controls as component properties.
 */
#include "UI/Editor/TunerComponent.h"

#include "UI/Kit/Card.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitSeams.h"

namespace
{
const juce::Colour textGrey{0xffe6e7e8};
const juce::Colour fastTitleColour{0xff669cbd};
const juce::Colour readoutColour{0xff669bbc};
// The panel and its controls share these keys: tick() writes the mixes into the controls'
// properties, and the paint code of the controls reads them back. A changed name must stay the
// same on both sides.
const juce::Identifier muteHoverProperty{"zel_muteHoverMix"};
const juce::Identifier muteFlashProperty{"zel_muteClickFlashMix"};
const juce::Identifier refHoverProperty{"zel_refHoverMix"};

constexpr double showWindowSeconds = 0.35; // a reading older than this no longer counts as fresh
constexpr double hoverSeconds = 0.15;
constexpr double inTuneFlashSeconds = 0.15;
constexpr float needleDecayPerTick = 0.93f;
constexpr float restingNeedle = 1.0e-3f; // cents: a faded needle this close to home no longer moves a pixel
constexpr int numSegments = TunerComponent::numSegments;
constexpr int centreSegment = 25;
constexpr float segmentHalfWidth = 3.0f;
constexpr float widestPill = 1.3f; // of the half width: a segment under the needle's glow

// Eases 0..1 with zero slope at both ends: 0.25 gives 0.15625 and 0.5 gives 0.5. The clamp matters
// for late ticks: once the time is over the result is exactly 1, so a fade ends exactly at 0,
// which isAtRest() relies on.
float smoothstep (double t) noexcept
{
    const auto x = (float) juce::jlimit (0.0, 1.0, t);
    return (3.0f - 2.0f * x) * x * x;
}

// Rounds to the 8-bit alpha that is really drawn. Pills too faint to show become exactly 0 and are
// skipped, and two states that look alike compare as equal.
juce::uint8 alphaByte (float alpha) noexcept
{
    return (juce::uint8) juce::roundToInt (255.0f * juce::jlimit (0.0f, 1.0f, alpha));
}

// The first three are seconds; the rates are the fraction of the remaining distance the needle
// covers per tick. timesFor() fills the fields by position, so their order must not change.
struct ModeTimes
{
    double hold, fade, noteCrossFade;
    float nearRate, farRate;
};

ModeTimes timesFor (bool fast) noexcept
{
    // Fast mode moves the needle quicker and swaps the note sooner, yet holds and fades the last
    // reading for longer: 0.32 s and 0.38 s against 0.25 s and 0.3 s.
    return fast ? ModeTimes{0.32, 0.38, 0.1, 0.1f, 0.18f} : ModeTimes{0.25, 0.3, 0.13, 0.07f, 0.12f};
}
} // namespace

const juce::Colour TunerComponent::meterBlue{0xff3399ff};
const juce::Colour TunerComponent::meterGreen{0xff00e676};
const juce::Colour TunerComponent::meterRed{0xffff4040};

//==============================================================================
juce::String TunerComponent::noteLetters (int midiNote)
{
    static const char* const names[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    // The limit comes before the remainder, so the index stays within the table for any input: 69
    // gives 9, "A", while -5 is treated as 0, "C", and 130 as 127, "G".
    return names[juce::jlimit (0, 127, midiNote) % 12];
}

TunerComponent::Reading TunerComponent::getTunerReading (const TunerEngine::Estimate& estimate)
{
    Reading r;
    r.frequencyHz = estimate.frequencyHz;
    r.cents = estimate.cents;
    // The name with octave is for callers; the panel's own big letter is derived from midiNote
    // through noteLetters().
    r.noteName = TunerEngine::getNoteName (estimate.midiNote);
    r.clarity = estimate.clarity;
    r.level = estimate.level;
    r.valid = estimate.valid;
    r.midiNote = estimate.midiNote;
    r.timeSeconds = estimate.timeSeconds;
    return r;
}

float TunerComponent::compressCents (float t) noexcept
{
    const auto magnitude = std::abs (t);

    if (magnitude <= 45.0f)
        return t;

    // The excess over 45 is squeezed into the last 5 cents. A deviation of 50 has d = 5 and gives
    // 45 + 5 * 5 / 10 = 47.5; larger ones approach 50 without passing it. The curve meets the
    // straight part at 45, so the needle does not jump there, and copysign restores the side.
    const auto d = magnitude - 45.0f;
    return std::copysign (45.0f + 5.0f * d / (d + 5.0f), t);
}

namespace
{
/** The inner area's bands: header, note, frequency and what is left below them. */
struct Bands
{
    int innerW, innerH, header, noteHeight, rest, freqHeight;
};

// Hands out the height from top to bottom, each band taking at most what is left, so a small panel
// loses its lower bands first and no height becomes negative. At 608 x 400 the header, note, rest
// and frequency get 40, 160, 184 and 30; at a height of 100 they get 40, 44, 0 and 0.
Bands bandsFor (int w, int h)
{
    Bands b{};
    b.innerW = juce::jmax (0, w - 16);
    b.innerH = juce::jmax (0, h - 16);
    b.header = juce::jmin (b.innerH, 40);
    b.noteHeight = juce::jmin (b.innerH - b.header, 160);
    b.rest = b.innerH - b.header - b.noteHeight;
    b.freqHeight = juce::jmin (b.rest, 30);
    return b;
}
} // namespace

juce::Rectangle<float> TunerComponent::meterArea (int w, int h)
{
    // resized() places the labels from the same bands, so the meter stays between the frequency
    // and the cents. At 608 x 400 the top is 8 + 40 - 10 + 160 + 30 = 228 and the height min (154,
    // 128) - 12 = 116.
    const auto b = bandsFor (w, h);
    return {8.0f + 20.0f, (float) (8 + b.header - 10 + b.noteHeight + b.freqHeight),
            (float) juce::jmax (0, b.innerW - 40),
            (float) juce::jmax (0, juce::jmin (b.rest - b.freqHeight, 128) - 12)};
}

float TunerComponent::segmentCentreX (juce::Rectangle<float> area, int i)
{
    // The 51 centres span 50 steps inside a 20 pixel margin: a width of 552 gives 512 / 50 = 10.24
    // pixels per step. Flooring and adding a half puts each centre in the middle of a pixel, so
    // all pills have equally sharp edges; segment 0 lies at 48.5 and segment 25 at 304.5.
    const auto step = juce::jmax (1.0f, area.getWidth() - 40.0f) / 50.0f;
    return std::floor ((float) i * step + area.getX() + 20.0f) + 0.5f;
}

juce::Rectangle<int> TunerComponent::segmentBounds (int width, int height, int segment)
{
    const auto area = meterArea (width, height);
    const auto cx = segmentCentreX (area, segment);
    // Must cover whatever forEachPill() can draw for a segment, or remains of a wider pill would
    // stay on screen: 1.3 * 3 + 1 = 4.9 pixels to each side. The vertical inset has to match the
    // one in paintMeter().
    const auto half = widestPill * segmentHalfWidth + 1.0f;
    const auto pillHeight = juce::jmax (1.0f, area.getHeight() - 12.0f);
    return juce::Rectangle<float> (cx - half, area.getY() + 6.0f, 2.0f * half, pillHeight)
        .expanded (0.0f, 1.0f)
        .getSmallestIntegerContainer();
}

double TunerComponent::nowSeconds()
{
    return zelvox::ui::seams::nowMsHiRes() / 1000.0;
}

//==============================================================================
void TunerComponent::Animation::startTo (float target, double now, double length)
{
    // Starts from the present value, not from the old end, so an animation reversed halfway
    // continues without a jump.
    from = value;
    to = target;
    start = now;
    duration = length;
    running = true;
}

void TunerComponent::Animation::step (double now)
{
    if (!running)
        return;

    // A duration of zero or less counts as finished at once, which also avoids the division by
    // zero.
    const auto t = duration > 0.0 ? (now - start) / duration : 1.0;
    value = from + (to - from) * smoothstep (t);

    if (t >= 1.0)
    {
        // Lands exactly on the target, so later comparisons with the last shown value find no
        // further change.
        value = to;
        running = false;
    }
}

//==============================================================================
TunerComponent::TunerComponent (std::function<Reading()> readingProvider, std::function<void()> closeFunction) :
    getReading (std::move (readingProvider)), onClose (std::move (closeFunction))
{
    // The card is translucent and has rounded corners, so what lies behind the panel must be
    // painted too.
    setOpaque (false);

    addAndMakeVisible (titleLabel);
    titleLabel.setText ("TUNER", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (zelvox::ui::makeMontserratMediumFont (50.0f));
    // The label lets clicks through to the panel, whose mouseUp() tests the title's bounds to
    // switch fast mode.
    titleLabel.setInterceptsMouseClicks (false, false);
    recolourTitle();

    addAndMakeVisible (referenceControl);
    // The owner's functions are looked up at each call, so they may be assigned after
    // construction. Until then the control shows 440 Hz and its changes go nowhere.
    referenceControl.getValue = [this] { return getReferenceHz ? getReferenceHz() : 440.0f; };
    referenceControl.setValue = [this] (float hz)
    {
        if (setReferenceHz)
            setReferenceHz (hz);
    };

    addAndMakeVisible (noteLabel);
    noteLabel.setJustificationType (juce::Justification::centred);
    noteLabel.setFont (zelvox::ui::makeMontserratBoldFont (96.0f));
    noteLabel.setInterceptsMouseClicks (false, false);
    noteLabel.setText ("-", juce::dontSendNotification);
    noteLabel.setColour (juce::Label::textColourId, textGrey.withAlpha ((juce::uint8) 102));

    for (auto* label : {&frequencyLabel, &centsLabel})
    {
        addAndMakeVisible (*label);
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, readoutColour);
        label->setFont (zelvox::ui::makeMontserratMediumFont (20.0f));
        label->setInterceptsMouseClicks (false, false);
    }

    // Configured but not shown: the panel closes through the editor's click catcher and the "t" key.
    closeButton.setWantsKeyboardFocus (false);
    closeButton.addListener (this);

    addAndMakeVisible (muteButton);
    muteButton.setWantsKeyboardFocus (false);
    muteButton.setLookAndFeel (&muteLnf);
    muteButton.setClickingTogglesState (true);
    // Mute starts switched on, set without notification: onMuteChanged is not called for this
    // initial state.
    muteButton.setToggleState (true, juce::dontSendNotification);
    muteButton.addListener (this);
}

TunerComponent::~TunerComponent()
{
    closeButton.removeListener (this);
    muteButton.removeListener (this);
    // The button does not own its look-and-feel, and muteLnf, declared after the button, is
    // destroyed before it. Detaching here keeps the button from referring to a destroyed object.
    muteButton.setLookAndFeel (nullptr);
}

void TunerComponent::setFastModeCallbacks (std::function<bool()> isFast, std::function<void (bool)> setFast)
{
    isFastMode = std::move (isFast);
    setFastMode = std::move (setFast);

    // Without a query function the title keeps the mode it had; with one, it takes the owner's
    // state right away instead of at the next tick.
    if (isFastMode)
        fastModeShown = isFastMode();

    recolourTitle();
}

void TunerComponent::recolourTitle()
{
    titleLabel.setColour (juce::Label::textColourId, fastModeShown ? fastTitleColour : textGrey);
}

void TunerComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    titleLabel.setBounds (18, 40, 192, 40);
    referenceControl.setBounds ((w - 96) / 2, 40, 96, 40);
    muteButton.setBounds (w - 128, 40, 96, 40);
    closeButton.setBounds (w - 36, 8, 28, 28);

    const auto b = bandsFor (w, h);
    noteLabel.setBounds (8, b.header + 8, b.innerW, b.noteHeight);
    frequencyLabel.setBounds (8, b.header + b.noteHeight - 8, b.innerW, b.freqHeight);
    // This is the meter's band, limited to 128 as in meterArea(); the cents go below it. At 608 x
    // 400 that puts them at y = 40 + 160 + 30 + 128 - 8 = 350, with 24 of the 26 remaining pixels.
    const int gap = juce::jmin (b.rest - b.freqHeight, 128);
    centsLabel.setBounds (8, b.header + b.noteHeight + b.freqHeight + gap - 8, b.innerW,
                          juce::jmin (b.rest - b.freqHeight - gap, 24));
}

//==============================================================================
void TunerComponent::stepHover (Animation& hover, bool over, double now)
{
    // Only a change of the mouse state starts an animation. Starting one at every tick would reset
    // its start time and it would never get going.
    if (over != hover.lastOver)
    {
        hover.lastOver = over;
        hover.startTo (over ? 1.0f : 0.0f, now, hoverSeconds);
    }

    if (hover.running)
        hover.step (now);
    else
        hover.value = over ? 1.0f : 0.0f;
}

void TunerComponent::tick()
{
    const auto now = nowSeconds();

    // The mode can be switched outside the panel, so it is polled. This comes before timesFor() so
    // that the new timing applies from this tick on.
    if (isFastMode && isFastMode() != fastModeShown)
    {
        fastModeShown = !fastModeShown;
        recolourTitle();
    }

    const auto times = timesFor (fastModeShown);

    stepHover (muteHover, zelvox::ui::seams::isMouseOver (muteButton, false), now);
    stepHover (refHover, zelvox::ui::seams::isMouseOver (referenceControl, false), now);
    muteFlash.step (now);
    // Setting a property does not repaint the control; the comparison with the last shown values
    // further down does that.
    muteButton.getProperties().set (muteHoverProperty, muteHover.value);
    muteButton.getProperties().set (muteFlashProperty, muteFlash.value);
    referenceControl.getProperties().set (refHoverProperty, refHover.value);

    if (getReading)
    {
        current = getReading();

        // A reading without a time stamp counts as taken now. Other stamps must come from the same
        // clock as nowSeconds(), since their age is measured against it.
        if (current.timeSeconds <= 0.0)
            current.timeSeconds = now;
    }

    const bool showing = current.valid && now - current.timeSeconds <= showWindowSeconds;
    const bool wasFading = fading;

    if (showing)
        lastValidTime = now;

    // Between showing and faded lies the hold: no fresh reading, but the last one is too recent to
    // give up. The note and the readout texts then stay as they are, which bridges short gaps.
    // lastValidTime starts far in the past, so a new panel begins faded.
    const bool faded = !showing && now - lastValidTime >= times.hold;

    if (faded)
    {
        // The decay counts ticks, not seconds: from 50 cents the needle takes about 150 ticks to
        // fall below restingNeedle, roughly 2.4 s at 16 ms. The fades beside it follow the clock.
        needle *= needleDecayPerTick;
        displayedCents = needle;

        if (!fading)
        {
            // Taken only on the first faded tick; renewing it at each tick would keep the fade at
            // its beginning.
            fadeStartTime = now;
            fadeStartAlpha = displayAlpha > 0.0f ? displayAlpha : 1.0f;
        }

        displayAlpha = (1.0f - smoothstep ((now - fadeStartTime) / times.fade)) * fadeStartAlpha;
        fading = true;
    }
    else
    {
        const auto target = compressCents (current.cents);
        // Moves a fraction of the remaining distance and is calmer near the pitch. In normal mode
        // a needle at 0 with a target of 20 goes to 2.4 and then to 4.512; for targets under 4
        // cents the fraction is 0.07 instead of 0.12.
        needle += (target - needle) * (std::abs (target) < 4.0f ? times.nearRate : times.farRate);
        displayedCents = juce::jlimit (-50.0f, 50.0f, needle);
        displayAlpha = 1.0f;
        fading = false;
    }

    // Each needle step builds on the last, so a single NaN would stay for good. displayedCents is
    // repaired first because the needle is then restarted from it.
    if (!std::isfinite (displayedCents))
        displayedCents = 0.0f;

    if (!std::isfinite (needle))
        needle = displayedCents;

    // Started only when the fading state flips: 0.1 s to light the meter up, 0.3 s to return it to
    // its idle look.
    if (fading != wasFading)
        activeMix.startTo (fading ? 0.0f : 1.0f, now, fading ? 0.3 : 0.1);

    activeMix.step (now);

    if (showing)
    {
        // Only records what the letter should become; the states below bring it on screen. During
        // the hold neither branch runs and the letter stays.
        pendingNote = noteLetters (current.midiNote);
        pendingNoteAlpha = 1.0f;
    }
    else if (fading)
    {
        pendingNote = "-";
        pendingNoteAlpha = 0.4f;
    }

    // State 0 rests, 1 fades the old letter out, 2 fades the new one in, each taking noteCrossFade
    // seconds, so a full change lasts 0.26 s in normal mode. The alpha is compared as well because
    // the dash and a note differ in brightness.
    if (noteFadeState == 0)
    {
        noteFade = 1.0f;

        if (pendingNote != shownNote || pendingNoteAlpha != noteAlpha)
        {
            noteFadeState = 1;
            noteFadeStart = now;
        }
    }

    if (noteFadeState == 1)
    {
        const auto t = (now - noteFadeStart) / times.noteCrossFade;
        noteFade = 1.0f - smoothstep (t);

        if (t >= 1.0)
        {
            // The text is swapped only once the old letter is invisible. It takes the newest
            // pending note, so notes passed over during the fade-out are not shown; one arriving
            // in state 2 waits for state 0.
            shownNote = pendingNote;
            noteAlpha = pendingNoteAlpha;
            noteFadeState = 2;
            noteFadeStart = now;
        }
    }
    else if (noteFadeState == 2)
    {
        const auto t = (now - noteFadeStart) / times.noteCrossFade;
        noteFade = smoothstep (t);

        if (t >= 1.0)
        {
            noteFade = 1.0f;
            noteFadeState = 0;
        }
    }

    noteLabel.setText (shownNote, juce::dontSendNotification);
    noteLabel.setColour (juce::Label::textColourId, textGrey.withAlpha (noteAlpha * noteFade));

    // Judged by the smoothed needle, so a single reading near zero does not count while the needle
    // is still on its way.
    const bool nowInTune = showing && std::abs (needle) <= 1.0f;

    // Only entering the range starts the flash: the readouts turn green for 0.15 s and then go
    // back to blue even if the pitch stays in tune.
    if (nowInTune && !inTune)
        inTuneSince = now;

    inTune = nowInTune;
    const auto textColour = inTuneSince > 0.0 && now - inTuneSince <= inTuneFlashSeconds ? meterGreen : readoutColour;

    if (showing)
    {
        const auto rounded = juce::roundToInt (displayedCents);
        frequencyLabel.setText (
            current.frequencyHz > 0.0f ? juce::String (juce::roundToInt (current.frequencyHz)) + " Hz" : juce::String(),
            juce::dontSendNotification);
        // Negative numbers bring their own sign; zero counts as positive, so -0.3 cents reads "+0
        // Cents".
        centsLabel.setText ((rounded >= 0 ? "+" : "") + juce::String (rounded) + " Cents", juce::dontSendNotification);
        frequencyLabel.setColour (juce::Label::textColourId, textColour);
        centsLabel.setColour (juce::Label::textColourId, textColour);
    }
    else if (fading)
    {
        for (auto* label : {&frequencyLabel, &centsLabel})
        {
            label->setText ({}, juce::dontSendNotification);
            label->setColour (juce::Label::textColourId, readoutColour);
        }
    }

    // The labels repaint themselves when their text or colour changes; the buttons and the meter
    // segments are repainted here when what they show moves.
    if (muteHover.value != shownMuteHover || muteFlash.value != shownMuteFlash)
    {
        shownMuteHover = muteHover.value;
        shownMuteFlash = muteFlash.value;
        muteButton.repaint();
    }

    // The reference pitch can change behind the panel (a preset, a state restore, another editor).
    const auto referenceMoved = getReferenceHz && !referenceControl.isMouseButtonDown()
                                && juce::roundToInt (juce::jlimit (390.0f, 470.0f, getReferenceHz()))
                                       != juce::roundToInt (referenceControl.getShownHz());

    // The repaint also updates the number, because the control's paint() fetches the value again.
    // Both sides are compared as limited, whole hertz: an owner's 480 is shown as 470 and must not
    // cause a repaint at every tick.
    if (refHover.value != shownRefHover || referenceMoved)
    {
        shownRefHover = refHover.value;
        referenceControl.repaint();
    }

    repaintChangedSegments();
}

bool TunerComponent::isAtRest() const noexcept
{
    // Covers whatever still moves by itself. The needle has its own test because its decay can
    // outlast the fade of the meter.
    return fading && displayAlpha <= 0.0f && std::abs (needle) < restingNeedle && !activeMix.running
           && noteFadeState == 0 && !muteHover.running && !refHover.running && !muteFlash.running;
}

//==============================================================================
void TunerComponent::paint (juce::Graphics& g)
{
    zelvox::ui::CardStyle style;
    style.shadow1Colour = juce::Colour::fromRGBA (0, 0, 0, 122);
    style.shadow1Blur = 52;
    style.shadow1Spread = 8.0f;
    style.shadow1Offset = 15.0f;
    style.shadow2Colour = juce::Colour::fromRGBA (0, 0, 0, 59);
    style.shadow2Blur = 32;
    style.shadow2Spread = 4.0f;
    style.shadow2Offset = 4.0f;
    style.bodyTop = juce::Colour::fromFloatRGBA (0.06f, 0.06f, 0.07f, 0.87f);
    style.bodyBottom = juce::Colour::fromFloatRGBA (0.01f, 0.01f, 0.02f, 0.82f);
    style.outline = juce::Colours::white.withAlpha (0.18f);
    style.highlight = juce::Colours::white.withAlpha (0.08f);
    style.shade = juce::Colour::fromRGBA (0, 0, 0, 61);
    style.cornerRadius = 16.0f;
    style.outlineThickness = 1.0f;
    card.draw (g, getLocalBounds().toFloat(), style);

    // Drawn over the card; the labels and buttons are child components and come on top afterwards.
    paintMeter (g, meterArea (getWidth(), getHeight()));
}

template <typename Draw>
void TunerComponent::forEachPill (Draw&& draw) const
{
    const auto pill = [&draw] (int i, juce::Colour colour, float alpha, float halfWidth)
    { draw (Pill{i, colour.withAlpha (alphaByte (alpha)), halfWidth}); };

    const auto s = segmentHalfWidth;
    const auto mix = juce::jlimit (0.0f, 1.0f, activeMix.value);
    const auto idle = 1.0f - mix;
    // While a reading is shown or held, the lit layers start at 0.18 instead of 0, so the meter
    // answers at once. When fading they follow the mix down to 0, which leaves the grey segments
    // with the red centre.
    const auto lit = fading || mix > 0.18f ? mix : 0.18f;

    if (idle > 0.0005f)
    {
        for (int i = 0; i < numSegments; ++i)
            pill (i, juce::Colour (0xffbabcbe), 0.3f * idle, s);

        pill (centreSegment, meterRed, idle, 1.2f * s);
    }

    if (lit > 0.0005f)
    {
        for (int i = 0; i < numSegments; ++i)
            pill (i, meterBlue, 0.05f * lit, s);

        pill (centreSegment, meterGreen, 0.05f * lit, s);
    }

    const auto v = lit * (fading ? displayAlpha : 1.0f);
    const auto n = std::isfinite (needle) ? needle : 0.0f;
    // Maps cents to a segment position at 2 cents per segment: -50 gives 0, 0 gives 25 and +10
    // gives 30. The fraction is kept so that the glow glides between segments.
    const auto b = juce::jlimit (0.0f, 50.0f, (n + 50.0f) / 2.0f);
    const auto c = juce::jlimit (0, 50, (int) std::floor (b + 0.5f));
    // 1 at exactly 0 cents, 0.5 at 2 cents and 0 from 4 cents on, so the glow turns green only
    // near the pitch.
    const auto greenness = smoothstep (1.0 - std::abs (n) / 4.0);

    for (int i = 0; i < numSegments; ++i)
    {
        const auto z = ((float) i - b) / 0.65f;
        // A bell curve around the needle. With the needle on a segment, that one gets 1, its
        // neighbours about 0.31 and the next ones about 0.009, which falls under the limit below,
        // so three segments glow. The neighbours are then halved again.
        const auto gain = std::exp (-0.5f * z * z);

        if (gain < 0.01f)
            continue;

        const auto alpha = gain * v * (i == c - 1 || i == c + 1 ? 0.5f : 1.0f);
        pill (i, meterBlue.interpolatedWith (meterGreen, juce::jlimit (0.0f, 1.0f, 1.25f * gain * greenness)), alpha,
              s * (1.0f + 0.3f * gain));
    }

    // Within 3 cents the centre and its two neighbours get a fixed green mark over the glow,
    // however the needle moves inside that range.
    if (std::abs (n) <= 3.0f)
        for (int i = centreSegment - 1; i <= centreSegment + 1; ++i)
            pill (i, meterGreen, i == centreSegment ? v : 0.25f * v, 1.2f * s);
}

void TunerComponent::paintMeter (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto top = area.getY() + 6.0f;
    const auto height = juce::jmax (1.0f, area.getHeight() - 12.0f);

    forEachPill (
        [&] (const Pill& p)
        {
            // repaintChangedSegments() skips the same pills. The two tests must agree, or segments
            // would count as changed without looking different, or the reverse.
            if (p.colour.getAlpha() == 0)
                return;

            const auto width = juce::jmax (1.0f, 2.0f * p.halfWidth);
            const auto cx = segmentCentreX (area, p.segment);

            // A tick repaints a few segments: the pills outside them cost nothing.
            if (!g.clipRegionIntersects (juce::Rectangle<float> (cx - width * 0.5f, top, width, height)
                                             .getSmallestIntegerContainer()))
                return;

            g.setColour (p.colour);
            g.fillRoundedRectangle (cx - width * 0.5f, top, width, height, juce::jmin (p.halfWidth, height * 0.5f));
        });
}

void TunerComponent::repaintChangedSegments()
{
    // One fingerprint per segment; a segment with no visible pill keeps 0.
    std::array<juce::uint64, numSegments> now{};

    forEachPill (
        [&now] (const Pill& p)
        {
            if (p.colour.getAlpha() == 0)
                return;

            // Widths to 1/64 pixel: finer steps of a settling needle change no pixel worth a repaint.
            auto& h = now[(size_t) p.segment];
            const auto width = (juce::uint64) juce::roundToInt (64.0f * p.halfWidth) & 0xffffu;
            // Folds the pill into what the segment already holds, so stacked pills count together
            // with their painting order. The colour sits above the 16 bits of the width: a half
            // width of 3 becomes 192 there.
            h = (h ^ (((juce::uint64) p.colour.getARGB() << 16) | width)) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
        });

    // One repaint per run of neighbouring changed segments: fewer, wider areas are cheaper to clip
    // the pills to than one area per segment.
    juce::Rectangle<int> run;

    for (int i = 0; i < numSegments; ++i)
    {
        // The first call treats every segment as changed, since there is nothing to compare with.
        // Later, if 3, 4 and 5 changed, their areas merge and the unchanged 6 sends them off as
        // one repaint.
        if (!segmentsShown || now[(size_t) i] != shownSegments[(size_t) i])
        {
            const auto r = segmentBounds (getWidth(), getHeight(), i);
            run = run.isEmpty() ? r : run.getUnion (r);
        }
        else if (!run.isEmpty())
        {
            repaint (run);
            run = {};
        }
    }

    // A run that reaches the last segment has no unchanged one after it to send it off.
    if (!run.isEmpty())
        repaint (run);

    shownSegments = now;
    segmentsShown = true;
}

//==============================================================================
void TunerComponent::mouseDown (const juce::MouseEvent& e)
{
    if (!getLocalBounds().contains (e.getPosition()) && onClose)
        onClose();
}

void TunerComponent::mouseUp (const juce::MouseEvent& e)
{
    if (!titleLabel.getBounds().contains (e.getPosition()))
        return;

    // Flipped before the owner is told, so the title reacts at once. If isFastMode still answers
    // the old mode at the next tick, tick() turns the title back.
    fastModeShown = !fastModeShown;

    if (setFastMode)
        setFastMode (fastModeShown);

    recolourTitle();
    repaint (titleLabel.getBounds());
}

void TunerComponent::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
    {
        if (onClose)
            onClose();

        return;
    }

    if (button == &muteButton)
    {
        // A toggling button changes its state before it tells its listeners, so this is already
        // the new state.
        if (onMuteChanged)
            onMuteChanged (muteButton.getToggleState());

        // Set by hand because startTo() would begin at the present value: each click restarts the
        // flash at full strength, even while an earlier one is fading.
        muteFlash.value = 1.0f;
        muteFlash.from = 1.0f;
        muteFlash.to = 0.0f;
        muteFlash.start = nowSeconds();
        muteFlash.duration = hoverSeconds;
        muteFlash.running = true;
        muteButton.repaint();
    }
}

//==============================================================================
TunerComponent::ReferenceControl::ReferenceControl() = default;
TunerComponent::ReferenceControl::~ReferenceControl() = default;

float TunerComponent::ReferenceControl::clampedValue() const
{
    return juce::jlimit (390.0f, 470.0f, getValue ? getValue() : valueHz);
}

void TunerComponent::ReferenceControl::send()
{
    if (setValue)
        setValue (valueHz);

    repaint();
}

void TunerComponent::ReferenceControl::mouseDown (const juce::MouseEvent& e)
{
    // Takes the owner's current value as the start of the drag, in case it changed since the last
    // paint. While dragging is set, paint() leaves valueHz alone.
    valueHz = clampedValue();
    dragging = true;
    dragStartY = e.getPosition().y;
    dragStartHz = valueHz;
    repaint();
}

void TunerComponent::ReferenceControl::mouseDrag (const juce::MouseEvent& e)
{
    // Eight pixels per hertz; upwards raises the pitch.
    valueHz = juce::jlimit (390.0f, 470.0f,
                            dragStartHz + (float) juce::roundToInt ((e.getPosition().y - dragStartY) * -0.125));
    // The value is computed from the start of the drag, not from the previous event, so rounding
    // does not add up: 80 pixels up from 440 gives 450, and 3 pixels give no change.
    send();
}

void TunerComponent::ReferenceControl::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    // Runs after a plain click too, and then sends the limited value taken in mouseDown().
    send();
}

void TunerComponent::ReferenceControl::mouseDoubleClick (const juce::MouseEvent&)
{
    valueHz = 440.0f;
    send();
}

void TunerComponent::ReferenceControl::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;

    // Only the wheel's direction counts: each event is one hertz, whatever its size, starting from
    // the owner's current value.
    valueHz = juce::jlimit (390.0f, 470.0f, clampedValue() + (wheel.deltaY > 0.0f ? 1.0f : -1.0f));
    send();
}

bool TunerComponent::ReferenceControl::hitTest (int x, int y)
{
    return getLocalBounds().contains (x, y);
}

void TunerComponent::ReferenceControl::paint (juce::Graphics& g)
{
    // This is where the shown number follows the owner. tick() compares getShownHz() with the
    // owner's value and asks for this repaint when they differ.
    if (!dragging && getValue)
        valueHz = clampedValue();

    const auto& props = getProperties();
    // Until the first tick has written the mix, the plain mouse state stands in for it, without a
    // fade.
    const auto hover =
        props.contains (refHoverProperty) ? (float) props[refHoverProperty] : (isMouseOver() ? 1.0f : 0.0f);
    auto textColour = fastTitleColour;

    if (dragging)
    {
        g.setColour (fastTitleColour);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
        textColour = juce::Colours::white;
    }
    else if (hover > 0.0005f)
    {
        g.setColour (fastTitleColour.withAlpha (0.5f * juce::jlimit (0.0f, 1.0f, hover)));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
    }

    g.setColour (textColour);
    g.setFont (zelvox::ui::makeMontserratMediumFont (18.0f));
    g.drawFittedText ("A: " + juce::String (juce::roundToInt (valueHz)) + " Hz", getLocalBounds().reduced (10),
                      juce::Justification::centred, 1);
}

//==============================================================================
void TunerComponent::MuteLNF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool highlighted, bool down)
{
    const bool on = button.getToggleState();
    const juce::Colour base (on ? 0xffc1131f : 0xff383838), hover (on ? 0xffd6361f : 0xff484848);
    const auto& props = button.getProperties();
    const auto mix =
        props.contains (muteHoverProperty) ? (float) props[muteHoverProperty] : (highlighted ? 1.0f : 0.0f);
    const auto bounds = button.getLocalBounds().toFloat();

    g.setColour (base.interpolatedWith (hover, juce::jlimit (0.0f, 1.0f, mix)));
    g.fillRoundedRectangle (bounds, 12.0f);

    // Holding the button keeps the grey veil at full strength; after the release the fading flash
    // from buttonClicked() takes over.
    const auto flash = juce::jmax (down ? 1.0f : 0.0f, (float) props.getWithDefault (muteFlashProperty, 0.0f));

    if (flash > 0.0005f)
    {
        g.setColour (juce::Colour (0xff7a7a7a).withAlpha (juce::jlimit (0.0f, 1.0f, 0.3f * flash)));
        g.fillRoundedRectangle (bounds, 12.0f);
    }
}

void TunerComponent::MuteLNF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (juce::Colours::white);
    g.setFont (zelvox::ui::makeMontserratMediumFont (18.0f));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (10), juce::Justification::centred, 1);
}
