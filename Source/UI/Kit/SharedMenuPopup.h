#pragma once

#include "UI/Kit/Card.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zelvox::presets
{
/** A list box that knows which row is under the mouse (-1 for none). */
class HoverListBox : public juce::ListBox
{
public:
    using juce::ListBox::ListBox;
    ~HoverListBox() override;

    std::function<void()> onMouseExit;
    int getHoveredRow() const noexcept { return hoveredRow; }

    /** The row under a point in the list box's coordinates, or -1. */
    int rowAtPoint (juce::Point<int> point) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

private:
    void hoverAt (const juce::MouseEvent&);

    bool listeningToContent = false;
    int hoveredRow = -1;
};

void drawTickMark (juce::Graphics& g, juce::Rectangle<float> r);
/** Draws the text in the current font and colour, shortened with "..." to fit r's width. */
void drawTextWithEllipsis (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r);
void drawFolderGlyph (juce::Graphics& g, juce::Rectangle<float> r, float alpha);

/** The popup's palette and sizes (what it reads of the preset browser's style record). */
struct PopupPalette
{
    juce::Colour cardColour{0xFF4C4C4Cu};
    juce::Colour tickedRowColour{0xFF1C1C1Cu};
    juce::Colour hoverRowColour{0xFF8E8E8Eu};
    juce::Colour separatorColour{juce::Colours::black};
    int rowHeight = 28;
    int maxVisibleRows = 15;
};

/** A dark list popup in a frameless call-out that points at its anchor. At most one is open in the
    process: opening one closes the previous one. Message thread, except dismissTrackedCallout. */
class SharedMenuPopup : public juce::Component, public juce::ListBoxModel
{
public:
    struct Item
    {
        juce::String text;
        bool ticked = false;
        bool separator = false;
        bool enabled = true;
        std::function<void()> action;
    };

    struct Request
    {
        juce::Component* target = nullptr;
        juce::Rectangle<int> area;
        PopupPalette style;
        std::vector<Item> items;
        int rowHeight = 0;
        int initialRow = 0;
        std::function<void()> onClose;
    };

    /** Closes any open popup, then shows this one in a new call-out; returns the call-out. */
    static juce::CallOutBox& showFor (Request request);

    /** The popup's size for a request: at least 220 wide, rows x row height + 8 high. */
    static juce::Rectangle<int> sizeFor (const Request& request);

    static void destroyItemList (std::vector<Item>& items);

    explicit SharedMenuPopup (Request request);
    ~SharedMenuPopup() override;

    HoverListBox& getList() noexcept { return list; }
    int getRowHeight() const noexcept { return rowHeight; }

    void paint (juce::Graphics&) override;
    void resized() override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    Request request;
    int rowHeight = 28;
    HoverListBox list{"SharedMenuList"};
    zelvox::ui::CardImage cardImage;
};

/** Closes the tracked call-out, if any. Any thread: off the message thread it only posts. */
void dismissTrackedCallout();

/** The call-out the popup opened last (null once closed). Message thread only. */
juce::Component::SafePointer<juce::CallOutBox>& getTrackedCallout();
} // namespace zelvox::presets
