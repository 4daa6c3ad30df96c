/*
 * Exercises a popup menu shown in a JUCE call-out, from its size rule to clicks, dismissal and row
 * painting. showFor opens a popup and makes its call-out the tracked one, replacing any that was
 * open; dismissTrackedCallout closes that one. Closing is asynchronous, so the tests run the
 * message loop with dispatchFor before they look at close counters or the tracked pointer. Row
 * actions, in contrast, run inside the click itself. The painting tests need no call-out and draw
 * straight into images.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/SharedMenuPopup.h"

#include <thread>

namespace
{
using namespace vortane::uitest;
using zelvox::presets::SharedMenuPopup;

// Gives n enabled rows without tick, separator or action, which the tests then change one by one.
// Labels count from 1 and row indices from 0, so row 0 is "Cabinet 1".
std::vector<SharedMenuPopup::Item> itemsOf (int n)
{
    std::vector<SharedMenuPopup::Item> items;
    for (int i = 0; i < n; ++i)
        items.push_back ({"Cabinet " + juce::String (i + 1), false, false, true, nullptr});
    return items;
}

TEST (SharedMenuPopupSize, RowsAndWidthRule)
{
    // The width is that of the anchor but at least 220. A row height of 0 means 28, at most 15
    // rows count towards the height, and 8 px of margin are added: 11 rows give 316, 20 rows stop
    // at 428, and no rows leave the 8.
    const struct
    {
        int items, anchorWidth, rowHeight, width, height;
    } cases[] = {
        {11, 150, 0, 220, 28 * 11 + 8},
        {20, 300, 0, 300, 28 * 15 + 8},
        {3, 100, 40, 220, 40 * 3 + 8},
        {0, 50, 0, 220, 8},
    };

    for (const auto& c : cases)
    {
        SharedMenuPopup::Request r;
        r.area = {0, 0, c.anchorWidth, 30};
        r.items = itemsOf (c.items);
        r.rowHeight = c.rowHeight;
        const auto size = SharedMenuPopup::sizeFor (r);
        EXPECT_EQ (size.getWidth(), c.width) << c.items;
        EXPECT_EQ (size.getHeight(), c.height) << c.items;
    }
}

class SharedMenuPopupTest : public GuiTest
{
protected:
    SharedMenuPopupTest()
    {
        editor = std::make_unique<juce::Component>();
        editor->setSize (992, 720);
        editor->setVisible (true);
        // On a (virtual) display: a modal call-out that is not showing is cancelled by JUCE at once.
        editor->addToDesktop (0);
    }

    // The dismissal only takes effect once messages are handled, so the loop runs here, before the
    // editor member is destroyed.
    ~SharedMenuPopupTest() override
    {
        zelvox::presets::dismissTrackedCallout();
        dispatchFor (20);
    }

    SharedMenuPopup::Request request (int n, int* closes)
    {
        SharedMenuPopup::Request r;
        r.target = editor.get();
        r.area = {100, 100, 150, 30};
        r.items = itemsOf (n);
        r.onClose = [closes] { ++*closes; };
        return r;
    }

    // The popup is the first child of its call-out. A null box or a child of another type gives
    // null.
    static SharedMenuPopup* popupOf (juce::CallOutBox* box)
    {
        return box == nullptr ? nullptr : dynamic_cast<SharedMenuPopup*> (box->getChildComponent (0));
    }

    std::unique_ptr<juce::Component> editor;
};

TEST_F (SharedMenuPopupTest, OneTrackedCalloutAtATime)
{
    int firstCloses = 0, secondCloses = 0;
    auto& first = SharedMenuPopup::showFor (request (11, &firstCloses));
    // A SafePointer becomes null when its component is deleted, so it can be tested after the
    // first box has gone, when the plain reference can't be used.
    juce::Component::SafePointer<juce::CallOutBox> firstBox (&first);
    EXPECT_EQ (zelvox::presets::getTrackedCallout().getComponent(), &first);
    ASSERT_NE (popupOf (&first), nullptr);
    EXPECT_EQ (popupOf (&first)->getBounds().getWidth(), 220);
    EXPECT_EQ (popupOf (&first)->getList().getName(), "SharedMenuList");

    auto& second = SharedMenuPopup::showFor (request (3, &secondCloses));
    // Opening the second popup just requests the first one's end; the deletion and its close
    // callback come from the message loop.
    dispatchFor (30);
    EXPECT_EQ (firstCloses, 1) << "the first popup closed";
    EXPECT_EQ (firstBox, nullptr);
    EXPECT_EQ (zelvox::presets::getTrackedCallout().getComponent(), &second);
    EXPECT_EQ (secondCloses, 0);
}

TEST_F (SharedMenuPopupTest, ChoosingARowRunsItOnceAndCloses)
{
    int closes = 0, chosen = 0;
    auto r = request (4, &closes);
    // Row 1 is a separator, row 2 is disabled but has an action, and row 3 is the one that works.
    // A wrongly run action of row 2 would show as 100, not to be confused with the 1 of row 3.
    r.items[1].separator = true;
    r.items[2].enabled = false;
    r.items[2].action = [&chosen] { chosen += 100; };
    r.items[3].action = [&chosen] { ++chosen; };
    auto* popup = popupOf (&SharedMenuPopup::showFor (std::move (r)));
    ASSERT_NE (popup, nullptr);

    const auto click = Mouse (*popup).makeEvent ({5, 5}, juce::ModifierKeys::leftButtonModifier, 1, false);
    popup->listBoxItemClicked (1, click);
    popup->listBoxItemClicked (2, click);
    // Index 9 lies past the four rows and must be ignored.
    popup->listBoxItemClicked (9, click);
    dispatchFor (20);
    EXPECT_EQ (chosen, 0);
    EXPECT_EQ (closes, 0) << "separators and disabled rows leave it open";

    popup->listBoxItemClicked (3, click);
    // Checked before the message loop runs: the action has finished by the time the click returns,
    // while the close is still pending.
    EXPECT_EQ (chosen, 1);
    dispatchFor (30);
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (zelvox::presets::getTrackedCallout().getComponent(), nullptr);
}

TEST_F (SharedMenuPopupTest, AnActionThatDestroysTheOpenerIsSafe)
{
    int closes = 0, ran = 0;
    auto r = request (2, &closes);
    r.items[0].action = [this, &ran]
    {
        ++ran;
        editor.reset(); // takes the call-out and the popup with it
    };
    auto* popup = popupOf (&SharedMenuPopup::showFor (std::move (r)));
    // The action deletes the popup while its own click handler is still on the stack, so the
    // handler can't touch its members afterwards. The pointer is dead from here on, and the test
    // reads nothing but its counters.
    popup->listBoxItemClicked (0, Mouse (*popup).makeEvent ({5, 5}, juce::ModifierKeys::leftButtonModifier, 1, false));
    EXPECT_EQ (ran, 1);
    dispatchFor (30);
    EXPECT_EQ (closes, 1) << "the call-out still closed, once";
}

TEST_F (SharedMenuPopupTest, EscapeAndTheInitialRow)
{
    int closes = 0;
    auto r = request (40, &closes);
    r.initialRow = 30;
    auto& box = SharedMenuPopup::showFor (std::move (r));
    auto* popup = popupOf (&box);
    popup->resized();
    // Row 30 starts at 30 * 28 = 840 px, far below the 420 px of rows that fit, so the list has to
    // scroll to show it.
    EXPECT_GT (popup->getList().getViewport()->getViewPositionY(), 0) << "row 30 is brought into view";
    EXPECT_EQ (popup->getHeight(), 28 * 15 + 8);

    dispatchFor (250); // JUCE ignores dismissals in a call-out's first 200 ms
    box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    dispatchFor (30);
    EXPECT_EQ (closes, 1);
}

TEST_F (SharedMenuPopupTest, DismissFromAnotherThreadSparesANewerPopup)
{
    int firstCloses = 0, secondCloses = 0;
    SharedMenuPopup::showFor (request (2, &firstCloses));

    // The join guarantees that the request has been made, yet the popup stays until the message
    // thread gets to it.
    std::thread ([] { zelvox::presets::dismissTrackedCallout(); }).join();
    EXPECT_EQ (firstCloses, 0) << "nothing happens off the message thread";
    dispatchFor (30);
    EXPECT_EQ (firstCloses, 1);

    SharedMenuPopup::showFor (request (2, &firstCloses));
    // This request is meant for the popup open at this moment. Opening the next one closes that
    // popup anyway, so when the message arrives its target is no longer the tracked one and it
    // must do nothing.
    std::thread ([] { zelvox::presets::dismissTrackedCallout(); }).join();
    int thirdCloses = 0;
    SharedMenuPopup::showFor (request (2, &thirdCloses)); // opened before the posted message arrives
    dispatchFor (30);
    EXPECT_EQ (thirdCloses, 0) << "the newer popup stays open";
    EXPECT_NE (zelvox::presets::getTrackedCallout().getComponent(), nullptr);
    juce::ignoreUnused (secondCloses);
}

TEST_F (SharedMenuPopupTest, RowsDrawTickHoverAndDimmedText)
{
    int closes = 0;
    auto r = request (3, &closes);
    r.items[0].ticked = true;
    r.items[2].enabled = false;
    SharedMenuPopup popup (std::move (r));
    popup.setSize (220, 3 * 28 + 8);

    const auto row = [&popup] (int index)
    {
        // A row is 212 px wide, the popup's 220 less 4 px on either side. The image starts out
        // transparent, so a row without a background keeps alpha 0 where there is no text.
        juce::Image image (juce::Image::ARGB, 212, 28, true);
        juce::Graphics g (image);
        popup.paintListBoxItem (index, g, 212, 28, false);
        return image;
    };

    // x = 150 lies to the right of the short label, so this pixel shows the background alone.
    EXPECT_TRUE (coloursNear (pixelAt (row (0), 150, 14), juce::Colour (0xFF1C1C1Cu), 1)) << "ticked background";
    EXPECT_EQ (pixelAt (row (1), 150, 14).getAlpha(), 0) << "no hover, no background";

    // Hover the disabled row: no background, text at alpha 0.35.
    popup.getList().setBounds (4, 4, 212, 84);
    // Positions are in the list's coordinates: y = 2 * 28 + 5 = 61 falls into row 2, and 28 + 5 =
    // 33 further down into row 1.
    popup.getList().mouseMove (Mouse (popup.getList()).makeEvent ({20, 2 * 28 + 5}, {}, 0, false));
    ASSERT_EQ (popup.getList().getHoveredRow(), 2);
    const auto disabled = row (2);
    EXPECT_EQ (pixelAt (disabled, 150, 14).getAlpha(), 0);
    // 0.35 of 255 is about 89.
    EXPECT_NEAR (maxAlpha (disabled, disabled.getBounds()), 89, 2);

    popup.getList().mouseMove (Mouse (popup.getList()).makeEvent ({20, 28 + 5}, {}, 0, false));
    EXPECT_TRUE (coloursNear (pixelAt (row (1), 150, 14), juce::Colour (0xFF8E8E8Eu).withAlpha (0.85f), 2));

    // The ticked row's text starts 16 px further right than a plain row's.
    const auto firstInk = [] (const juce::Image& image)
    {
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                    return x;
        return -1;
    };
    // Plain text starts at 10 or later and ticked text 16 px further, at 26, so bright pixels
    // before 26 in row 0 belong to the tick.
    EXPECT_LT (firstInk (row (0)), 26) << "the tick mark";
    EXPECT_GE (firstInk (row (1)), 10);

    popup.getList().mouseExit (Mouse (popup.getList()).makeEvent ({-5, -5}, {}, 0, false));
    EXPECT_EQ (popup.getList().getHoveredRow(), -1);
}

TEST (PopupDrawing, TextWithEllipsisFitsItsRow)
{
    juce::Image wide (juce::Image::ARGB, 400, 30, true), narrow (juce::Image::ARGB, 400, 30, true);
    const juce::String text ("A cabinet name much longer than its row");

    for (auto* image : {&wide, &narrow})
    {
        juce::Graphics g (*image);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (18.0f));
        zelvox::presets::drawTextWithEllipsis (g, text, {0.0f, 0.0f, image == &wide ? 400.0f : 120.0f, 30.0f});
    }

    // The strip starts at 121 to leave one pixel for the softened edge of the last glyph. The wide
    // image has ink in the same strip, which proves that the full text really is longer than 120
    // px.
    EXPECT_EQ (maxAlpha (narrow, {121, 0, 279, 30}), 0) << "nothing beyond the row";
    EXPECT_GT (maxAlpha (narrow, {0, 0, 120, 30}), 0);
    EXPECT_GT (maxAlpha (wide, {121, 0, 279, 30}), 0);
}
} // namespace
