#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvox::ui
{
/** The message text of every modal dialog: wrapped, each line centred, the block centred vertically
    when it fits, otherwise scrolled with a thin bar and the wheel. Message thread only. */
class ModalMessageLabel : public juce::Label, private juce::ScrollBar::Listener
{
public:
    ModalMessageLabel();
    ~ModalMessageLabel() override;

    /** The height the text needs at a label width: its laid-out height rounded up, plus 4. */
    int getTextHeightForWidth (int width) const;

    juce::AttributedString makeAttributedText() const;

    /** Height of the current layout (0 when there are no lines). */
    float getTextHeight() const;

    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;

protected:
    void textWasChanged() override;

private:
    void scrollBarMoved (juce::ScrollBar*, double) override;

    static constexpr int scrollBarWidth = 10;
    static constexpr int textRightMargin = 14; // the scroll bar and a 4-pixel gap
    static constexpr int textBottomMargin = 4;

    juce::TextLayout layout;
    juce::ScrollBar scrollBar{true};
};
} // namespace zelvox::ui
