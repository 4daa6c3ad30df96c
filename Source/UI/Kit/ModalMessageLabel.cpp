/*
 * Wraps the label's text into a stored TextLayout beside the scroll bar's strip and paints that
 * layout instead of using the Label's own drawing. resized() builds the layout and derives the
 * bar's range from it, so text and colour changes call it directly although the size stays the
 * same. paint() reads the layout and the bar's start, and a bar move comes back through
 * scrollBarMoved() as a repaint.
 */
#include "UI/Kit/ModalMessageLabel.h"

#include <cmath>

namespace zelvox::ui
{
namespace
{
constexpr float unlimitedHeight = 1.0e7f;

float layoutHeight (const juce::TextLayout& layout)
{
    // getLine (0) needs at least one line, so a layout without lines counts as height 0.
    if (layout.getNumLines() == 0)
        return 0.0f;

    auto bounds = layout.getLine (0).getLineBounds();

    for (int i = 1; i < layout.getNumLines(); ++i)
        bounds = bounds.getUnion (layout.getLine (i).getLineBounds());

    return bounds.getHeight();
}
} // namespace

ModalMessageLabel::ModalMessageLabel()
{
    setMinimumHorizontalScale (1.0f);
    setEditable (false, false, false);

    // Added hidden: resized() shows the bar once the text is too tall.
    addChildComponent (scrollBar);
    scrollBar.setAutoHide (true);
    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 128));
    scrollBar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    scrollBar.setSingleStepSize (20.0);
    scrollBar.addListener (this);
}

ModalMessageLabel::~ModalMessageLabel()
{
    scrollBar.removeListener (this);
}

juce::AttributedString ModalMessageLabel::makeAttributedText() const
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (0.0f);
    text.append (getText(), getFont(), findColour (juce::Label::textColourId));
    return text;
}

int ModalMessageLabel::getTextHeightForWidth (int width) const
{
    // Measures in a local layout, so asking about another width leaves the painted one alone. A
    // laid-out height of 57.2 gives 58 + 4 = 62.
    juce::TextLayout measure;
    measure.createLayout (makeAttributedText(), (float) juce::jmax (width - textRightMargin, 1), unlimitedHeight);
    return (int) std::ceil (layoutHeight (measure)) + textBottomMargin;
}

float ModalMessageLabel::getTextHeight() const
{
    return layoutHeight (layout);
}

void ModalMessageLabel::resized()
{
    const int w = getWidth(), h = getHeight();
    layout.createLayout (makeAttributedText(), (float) juce::jmax (w - textRightMargin, 1), unlimitedHeight);
    const double textHeight = getTextHeight();

    scrollBar.setBounds (w - scrollBarWidth, 0, scrollBarWidth, h);
    // The limits come first because setCurrentRange() keeps the range within them. With text 100
    // high in a label 80 high, the limit is 104 and the start can run from 0 to 24.
    scrollBar.setRangeLimits (0.0, juce::jmax (textHeight + textBottomMargin, (double) h), juce::dontSendNotification);
    scrollBar.setCurrentRange (scrollBar.getCurrentRangeStart(), (double) h, juce::dontSendNotification);
    scrollBar.setVisible (textHeight + textBottomMargin > h);
}

void ModalMessageLabel::paint (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState saved (g);
    const int w = getWidth(), h = getHeight();
    const float textHeight = getTextHeight();
    g.reduceClipRegion (0, 0, juce::jmax (w - textRightMargin, 0), h);

    // Scrolled text moves up by the bar's start; text that fits is centred, so 60 in a height of
    // 80 starts at 10.
    const float offset = scrollBar.isVisible() ? (float) -scrollBar.getCurrentRangeStart()
                                               : juce::jmax (0.0f, ((float) h - textHeight) * 0.5f);
    layout.draw (g, {0.0f, offset, (float) juce::jmax (w - textRightMargin, 1), textHeight});
}

void ModalMessageLabel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (!scrollBar.isVisible())
        return;

    const double step = wheel.deltaY * 140.0 * (wheel.isSmooth ? 512.0 : 1.0);
    // The scroll bar holds the result within its limits and notifies the listener, which repaints.
    scrollBar.setCurrentRange (scrollBar.getCurrentRangeStart() - step, scrollBar.getCurrentRangeSize());
}

void ModalMessageLabel::textWasChanged()
{
    // New text starts at the top. resized() must follow, as it rebuilds the layout and the range.
    scrollBar.setCurrentRange (0.0, juce::jmax (0.0, scrollBar.getCurrentRangeSize()), juce::dontSendNotification);
    resized();
    repaint();
}

void ModalMessageLabel::colourChanged()
{
    // The colour is stored in the laid-out text, so a repaint alone would show the old one.
    resized();
    repaint();
}

void ModalMessageLabel::scrollBarMoved (juce::ScrollBar*, double)
{
    repaint();
}
} // namespace zelvox::ui
