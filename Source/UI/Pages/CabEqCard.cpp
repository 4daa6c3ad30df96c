/*
 * Puts vertical sliders that draw nothing over handles the card paints itself: the sliders take
 * the mouse and hold the values, and paint turns each value into a handle position. The bars
 * before unmudBar form the EQ section and unmudBar is a section of its own. Each section has an
 * on/off target and a level that tick moves towards it, and that level sets both the caption
 * opacity and the blend between the lit and the unlit handle. Dragging or resetting a bar switches
 * its section on through the parameter.
 */
#include "UI/Pages/CabEqCard.h"

#include "PluginProcessor.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/NoDrawLookAndFeel.h"
#include "UI/Kit/ParameterAttachments.h"
#include "UI/Kit/TabView.h"

namespace
{
constexpr int barWidth = 48, barTop = 24, barHeight = 224;
constexpr int captionWidth = 112, captionTop = 228, captionHeight = 16;
constexpr int handleSize = 96;
constexpr float handleBottomY = 224.0f, handleTravel = 176.0f;
const juce::Colour captionColour { 0xFFE6E7E8u };

/** The four handle pictures, shared by every card of the process and decoded once on first use. */
struct HandleImages
{
    juce::Image green = loadEmbeddedImage ("CAB_SLIDER_GREEN_png");
    juce::Image white = loadEmbeddedImage ("CAB_SLIDER_WHITE_png");
    juce::Image pink = loadEmbeddedImage ("CAB_SLIDER_PINK_png");
    juce::Image off = loadEmbeddedImage ("CAB_SLIDER_OFF_png");

    const juce::Image& forBar (int i) const
    {
        // These are the HPF and LPF rows of getBarTable. paint takes its picture from here and not
        // from the name in the row, so reordering the table means changing both.
        if (i == 0 || i == 9)
            return green;

        return i == CabView::EqCard::unmudBar ? pink : white;
    }
};

const HandleImages& handleImages()
{
    static const HandleImages images;
    return images;
}

bool isSectionBar (int i, bool unmud)
{
    return unmud ? i == CabView::EqCard::unmudBar : i < CabView::EqCard::unmudBar;
}
} // namespace

// The row number is the bar index for the sliders, captions, attachments and drawing alike. The
// last column is the centre x of the bar, not its left edge.
const std::array<CabView::EqCard::BarSpec, CabView::EqCard::numBars>& CabView::EqCard::getBarTable()
{
    static const std::array<BarSpec, numBars> table { {
        { "HPF", "cabEqHPF", "High-pass cutoff (post-cab)", "CAB_SLIDER_GREEN_png", 96 },
        { "60 Hz", "eq60", "60 Hz bell", "CAB_SLIDER_WHITE_png", 176 },
        { "125 Hz", "eq125", "125 Hz bell", "CAB_SLIDER_WHITE_png", 256 },
        { "250 Hz", "eq250", "250 Hz bell", "CAB_SLIDER_WHITE_png", 328 },
        { "500 Hz", "eq500", "500 Hz bell", "CAB_SLIDER_WHITE_png", 400 },
        { "1 kHz", "eq1k", "1 kHz bell", "CAB_SLIDER_WHITE_png", 480 },
        { "2 kHz", "eq2k", "2 kHz bell", "CAB_SLIDER_WHITE_png", 560 },
        { "4 kHz", "eq4k", "4 kHz bell", "CAB_SLIDER_WHITE_png", 632 },
        { "8 kHz", "eq8k", "8 kHz bell", "CAB_SLIDER_WHITE_png", 704 },
        { "LPF", "cabEqLPF", "Low-pass cutoff (post-cab)", "CAB_SLIDER_GREEN_png", 784 },
        { "UNMUD", "unmudThresh", "UNMUD threshold (0\xe2\x80\xa6-24 dB)", "CAB_SLIDER_PINK_png", 864 },
    } };
    return table;
}

CabView::EqCard::EqCard (VortaneAudioProcessor& p) : processor (p)
{
    auto& tree = processor.getValueTreeState();

    for (int i = 0; i < numBars; ++i)
    {
        const auto& spec = getBarTable()[(size_t) i];

        // Sliders and labels sit behind pointers, so references to them stay valid while the
        // vectors grow.
        auto& bar = *bars.emplace_back (std::make_unique<InteractiveSlider> (juce::Slider::LinearBarVertical,
                                                                             juce::Slider::NoTextBox));
        bar.setMouseDragSensitivity (InteractiveSlider::normalDragDistance);
        // A press leaves the value alone; only the drag distance moves it.
        bar.setSliderSnapsToMousePosition (false);
        bar.setLookAndFeel (&zelvox::ui::getNoDrawLookAndFeel());
        // The UNMUD tooltip contains an ellipsis as UTF-8 bytes, which need this explicit
        // conversion.
        bar.setTooltip (juce::String::fromUTF8 (spec.tooltip));
        addAndMakeVisible (bar);
        bar.onReset = [this, i] { switchSectionOn (i); };

        auto& caption = *captions.emplace_back (std::make_unique<juce::Label>());
        caption.setText (spec.caption, juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::centred);
        caption.setColour (juce::Label::textColourId, juce::Colours::white);
        caption.setFont (zelvox::ui::makeMontserratMediumFont (18.0f));
        addAndMakeVisible (caption);

        // Attached before onValueChange is set, so a value given to the bar while attaching
        // requests no EQ rebuild.
        attachments.push_back (makeSliderAttachment (tree, spec.parameterId, bar));

        // The card repaints itself because the slider draws nothing and its handle may lie outside
        // the slider's bounds.
        bar.onValueChange = [this]
        {
            processor.requestEqRebuild();
            repaint();
        };

        // Keeps a drag handler the slider already has and runs it first.
        bar.onDragStart = [this, i, previous = bar.onDragStart]
        {
            if (previous)
                previous();

            switchSectionOn (i);
        };

        auto* parameter = tree.getParameter (spec.parameterId);
        swaps.push_back (std::make_unique<KnobLabelValueSwap> (
            bar, caption, [parameter] { return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String(); },
            true, spec.caption, 2.5, 0.25));
    }
}

CabView::EqCard::~EqCard()
{
    // The swaps and attachments refer to the bars and captions, so they are dropped while those
    // still exist.
    destroyKnobLabelValueSwaps (swaps);
    attachments.clear();

    for (auto& bar : bars)
        bar->setLookAndFeel (nullptr);
}

void CabView::EqCard::switchSectionOn (int bar)
{
    const auto unmud = bar == unmudBar;
    // The two parameters have opposite senses: "unmudOn" is 1 when its section is on,
    // "cabEqBypass" is 1 when its section is off.
    auto* parameter = dynamic_cast<juce::AudioParameterBool*> (
        processor.getValueTreeState().getParameter (unmud ? "unmudOn" : "cabEqBypass"));

    if (parameter == nullptr)
        return;

    // AudioParameterBool keeps getValue private, so the call goes through the base class.
    const auto value = static_cast<juce::AudioProcessorParameter&> (*parameter).getValue();
    const auto isOff = unmud ? value < 0.5f : value >= 0.5f;

    // A section already on gets no gesture, so ordinary drags send the host nothing for this
    // parameter. An EQ bypass of 1.0 counts as off and is written as 0.0 below.
    if (! isOff)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (unmud ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}

void CabView::EqCard::applySectionLook (bool unmud, bool on)
{
    // Before the first tick there is no time to fade from, so the level jumps to its end value;
    // afterwards only the target changes and tick does the fading.
    const auto ticked = lastTickMs != 0;
    auto& target = unmud ? unmudTarget : eqTarget;
    auto& level = unmud ? unmudLevel : eqLevel;
    const auto previous = target;
    target = on;

    if (! ticked)
        level = on ? 1.0f : 0.0f;
    else if (on == previous)
        return;

    for (int i = 0; i < (int) captions.size(); ++i)
    {
        if (! isSectionBar (i, unmud))
            continue;

        auto& caption = *captions[(size_t) i];
        // Once ticking, a section being switched off keeps its captions visible so that they can
        // fade; tick hides them at the end.
        caption.setVisible (ticked || on);
        caption.setColour (juce::Label::textColourId, captionColour);
        caption.setAlpha (0.3f + 0.7f * level);
    }
}

void CabView::EqCard::setEqActive (bool on)
{
    applySectionLook (false, on);
}

void CabView::EqCard::setUnmudActive (bool on)
{
    // With an incomplete set of bars or captions the call has no effect, and the target stays as
    // it was.
    if (bars.size() == (size_t) numBars && captions.size() == (size_t) numBars)
        applySectionLook (true, on);
}

void CabView::EqCard::tick (juce::uint32 nowMs)
{
    for (auto& swap : swaps)
        swap->tick (nowMs);

    const auto previous = lastTickMs;
    lastTickMs = nowMs;

    // Zero marks "no tick yet": the first call only records the time, having no interval to
    // measure.
    if (previous == 0)
        return;

    // Unsigned subtraction survives the counter's wrap: from 4294967290 to 5 is 11 ms. A time that
    // runs backwards becomes negative and is clamped to a step of 0.
    const auto elapsed = (double) (juce::int32) (nowMs - previous);
    // An interval counts for at most 100 ms, so a stall of 500 ms advances the fade no further
    // than one of 100.
    const auto step = (float) juce::jlimit (0.0, 1.0, juce::jmin (elapsed, 100.0) / fadeMs);

    const auto follow = [step] (float& level, bool target)
    {
        const auto before = level;
        level = target ? juce::jmin (1.0f, level + step) : juce::jmax (0.0f, level - step);
        // Reports movement, so the card repaints during a fade and not on every tick.
        return std::abs (level - before) > 0.0001f;
    };

    const auto eqMoved = follow (eqLevel, eqTarget);
    const auto unmudMoved = follow (unmudLevel, unmudTarget);

    for (int i = 0; i < (int) captions.size(); ++i)
    {
        const auto unmud = i == unmudBar;
        const auto level = unmud ? unmudLevel : eqLevel;
        const auto target = unmud ? unmudTarget : eqTarget;
        // Opacity runs from 0.3 at level 0 through 0.65 at 0.5 to 1 at full level, so a fading
        // caption goes down to about 0.3 and is then hidden.
        captions[(size_t) i]->setAlpha (0.3f + 0.7f * level);
        captions[(size_t) i]->setVisible (target || level > 0.001f);
    }

    if (eqMoved || unmudMoved)
        repaint();
}

void CabView::EqCard::resized()
{
    const auto& table = getBarTable();

    // Table positions are centres: the first bar starts at 96 - 24 = 72 and its caption at 96 - 56
    // = 40.
    for (size_t i = 0; i < bars.size() && i < table.size(); ++i)
        bars[i]->setBounds (table[i].x - barWidth / 2, barTop, barWidth, barHeight);

    for (size_t i = 0; i < captions.size() && i < table.size(); ++i)
        captions[i]->setBounds (table[i].x - captionWidth / 2, captionTop, captionWidth, captionHeight);
}

void CabView::EqCard::paint (juce::Graphics& g)
{
    const auto& images = handleImages();
    const auto& table = getBarTable();

    for (size_t i = 0; i < bars.size() && i < table.size(); ++i)
    {
        const auto& picture = images.forBar ((int) i);

        if (! picture.isValid())
            continue;

        auto& bar = *bars[i];
        const auto p = juce::jlimit (0.0, 1.0, bar.valueToProportionOfLength (bar.getValue()));
        const auto level = juce::jlimit (0.0f, 1.0f, (int) i == unmudBar ? unmudLevel : eqLevel);
        // The handle's centre rises from y 224 at proportion 0 to 48 at 1; at 0.5 it is 136, so
        // the 96-pixel picture starts at 88.
        const auto area = juce::Rectangle<float> ((float) table[i].x - handleSize / 2.0f,
                                                  handleBottomY - (float) p * handleTravel - handleSize / 2.0f,
                                                  (float) handleSize, (float) handleSize);

        // The two pictures cross-fade: level 0.25 draws the unlit handle at 0.75 and the lit one
        // over it at 0.25. At either end only one is drawn.
        if (1.0f - level > 0.0f && images.off.isValid())
        {
            g.setOpacity (1.0f - level);
            offHandleCopy.draw (g, images.off, area);
        }

        if (level > 0.0f)
        {
            g.setOpacity (level);
            litHandleCopies[i].draw (g, picture, area);
        }

        // Opacity stays set in the graphics context, so it is restored before the next bar.
        g.setOpacity (1.0f);
    }
}
