/*
 * Exercises modal dialogs from the message label up to whole stacks of fading hosts, mostly
 * against exact pixel, alpha and millisecond values. Time moves by hand: a test advances the clock
 * in ui and then calls timerCallback itself, so a fade has a known value at each step. The Dialogs
 * fixture puts hosts on one editor component and paints that editor to read the shared backdrop as
 * pixel alpha. Button actions arrive through the message loop instead, so those tests dispatch
 * messages before they look at their counters.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/DialogContents.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/ModalTransitionHost.h"

#include <cmath>

namespace
{
using namespace zelvox::ui;
using namespace vortane::uitest;

// Must stay long enough to overflow both a 200 px high label and the tallest dialog, since tests
// below expect a scroll bar in each.
juce::String longMessage()
{
    juce::String s;
    for (int i = 0; i < 40; ++i)
        s << "The preset folder could not be read because a file in it is damaged. ";
    return s;
}

//==============================================================================
using MessageLabel = GuiTest;

TEST_F (MessageLabel, ShortTextIsCentredWithoutScrollBar)
{
    ModalMessageLabel label;
    label.setFont (makeMontserratMediumFont (16.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setText ("Saved.", juce::dontSendNotification);
    label.setSize (452, 120);

    EXPECT_FALSE (label.getScrollBar().isVisible());
    // One line needs its font height rounded up plus a 4 px margin, here 16 + 4 = 20.
    EXPECT_EQ (label.getTextHeightForWidth (452), (int) std::ceil (label.getFont().getHeight()) + 4);

    // The ink sits in the middle rows, none of it at the top or the bottom.
    const auto image = paintComponent (label);
    EXPECT_EQ (maxAlpha (image, {0, 0, 452, 40}), 0);
    EXPECT_EQ (maxAlpha (image, {0, 80, 452, 40}), 0);
    // A 16 px line centred in 120 px covers about rows 52 to 68, inside the probed rows 50 to 70.
    // The bound is 200 and not 255 because antialiased strokes need not fill a pixel.
    EXPECT_GT (maxAlpha (image, {0, 50, 452, 20}), 200);
}

TEST_F (MessageLabel, LongTextScrollsAndNewTextStartsAtTheTop)
{
    ModalMessageLabel label;
    label.setFont (makeMontserratMediumFont (16.0f));
    label.setText (longMessage(), juce::dontSendNotification);
    label.setSize (452, 200);

    auto& bar = label.getScrollBar();
    ASSERT_TRUE (bar.isVisible());
    // The bar takes the rightmost 10 px over the full height: 452 - 10 = 442.
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (442, 0, 10, 200));
    // The scroll range is the laid-out text plus the same 4 px margin that the height measurement
    // adds.
    EXPECT_DOUBLE_EQ (bar.getMaximumRangeLimit(), label.getTextHeight() + 4.0);
    EXPECT_DOUBLE_EQ (bar.getCurrentRangeStart(), 0.0);
    // Measuring for a width and laying out at that width must agree even while the bar is showing,
    // apart from rounding up to whole pixels.
    EXPECT_EQ (label.getTextHeightForWidth (452), (int) std::ceil (label.getTextHeight()) + 4);

    juce::MouseWheelDetails wheel{};
    // A wheel unit is worth 140 px and a negative delta moves down the text, so -0.5 gives 70.
    wheel.deltaY = -0.5f;
    label.mouseWheelMove (Mouse (label).makeEvent ({10, 10}, {}, 0, false), wheel);
    EXPECT_DOUBLE_EQ (bar.getCurrentRangeStart(), 70.0);

    // This asks for 14000 px. The start is clamped so that the 200 px view ends exactly at the
    // range limit.
    wheel.deltaY = -100.0f;
    label.mouseWheelMove (Mouse (label).makeEvent ({10, 10}, {}, 0, false), wheel);
    EXPECT_DOUBLE_EQ (bar.getCurrentRangeStart() + 200.0, label.getTextHeight() + 4.0) << "ends 4 px below the text";

    // The extra word makes this a real change of text while the view is at the bottom, so the
    // reset to the top can be seen.
    label.setText (longMessage() + "Again.", juce::dontSendNotification);
    EXPECT_DOUBLE_EQ (bar.getCurrentRangeStart(), 0.0);

    label.setText ("short", juce::dontSendNotification);
    EXPECT_FALSE (bar.isVisible());
}

TEST_F (MessageLabel, NarrowAndEmptyLabelsAreSafe)
{
    ModalMessageLabel label;
    label.setText (longMessage(), juce::dontSendNotification);
    // With 10 px gone to the bar, only 2 px are left for text, and nothing may be painted in that
    // strip.
    label.setSize (12, 40);
    EXPECT_EQ (maxAlpha (paintComponent (label), {0, 0, 2, 40}), 0);

    label.setText ({}, juce::dontSendNotification);
    label.setSize (300, 40);
    // Empty text has no line height, so only the 4 px margin remains.
    EXPECT_EQ (label.getTextHeightForWidth (300), 4);
    EXPECT_FALSE (label.getScrollBar().isVisible());
}

//==============================================================================
class Dialogs : public GuiTest
{
protected:
    Dialogs()
    {
        // The centred positions expected in the tests are computed from this size.
        editor.setSize (992, 720);
        editor.setVisible (true);
    }

    // Frees the hosts that no completion has deleted. This body runs before the members are
    // destroyed, so editor still exists while its children detach from it.
    ~Dialogs() override
    {
        for (auto* h : hosts)
            delete h;
    }

    // Opens a host as the dialog stack does: added on top, laid out, fading in.
    DialogHost& open (std::unique_ptr<juce::Component> content)
    {
        // addAndMakeVisible takes no ownership, so the raw pointer is recorded in hosts, which
        // owns it until the fixture ends or close() finishes.
        auto* host = new DialogHost (std::move (content), nullptr);
        hosts.add (host);
        editor.addAndMakeVisible (host);
        host->setBounds (editor.getLocalBounds());
        host->beginShow();
        return *host;
    }

    // Passes null where the content takes its close callback, so a test that wants the host gone
    // has to dismiss it itself.
    DialogHost& openOk (const juce::String& message, std::function<void()> onOk = nullptr)
    {
        return open (std::make_unique<ZelVorOkDialogContent> ("Notice", message, nullptr, std::move (onOk), "ok"));
    }

    // The clock has to move before the tick, because the fade is worked out from elapsed time.
    // Only this host is ticked; a test with two hosts ticks the other one itself.
    void run (DialogHost& host, int ms)
    {
        ui.advance (ms);
        host.timerCallback();
    }

    // The black the editor shows at a point far from any card.
    int backdropAlpha()
    {
        // The editor is a plain component that paints nothing, so the alpha at this corner comes
        // from the backdrop alone.
        const auto image = paintComponent (editor);
        return pixelAt (image, 5, 5).getAlpha();
    }

    // Dismisses the host and lets the completion destroy it. The pointer leaves hosts before the
    // delete, otherwise the fixture's destructor would delete it again. Once the last tick of the
    // fade has run, the caller's reference is dangling, and completions must live at least that
    // long.
    void close (DialogHost& host, int* completions)
    {
        host.dismiss (
            [this, &host, completions]
            {
                ++*completions;
                hosts.removeFirstMatchingValue (&host);
                delete &host;
            });
    }

    juce::Component editor;
    juce::Array<DialogHost*> hosts;
};

TEST_F (Dialogs, OneLineAndLongDialogSizes)
{
    ZelVorOkDialogContent oneLine ("Preset", "Saved.", nullptr, nullptr);
    EXPECT_EQ (oneLine.getBounds().getWidth(), 480);
    EXPECT_EQ (oneLine.getHeight(), 180);
    EXPECT_EQ (oneLine.okButton.getButtonText(), "OK");
    // Side margins of 14 px leave 480 - 28 = 452 for the text. The label ends at 46 + 68 = 114, 12
    // px above the button, which is centred at (480 - 128) / 2 = 176.
    EXPECT_EQ (oneLine.messageLabel.getBounds(), juce::Rectangle<int> (14, 46, 452, 180 - 112));
    EXPECT_EQ (oneLine.okButton.getBounds(), juce::Rectangle<int> (176, 126, 128, 32));
    EXPECT_FALSE (oneLine.messageLabel.getScrollBar().isVisible());

    ZelVorOkDialogContent longOne ("Preset", longMessage(), nullptr, nullptr, "got it");
    EXPECT_EQ (longOne.getWidth(), 480);
    // The height stops at 360 however long the message is; the rest is reached with the scroll
    // bar.
    EXPECT_EQ (longOne.getHeight(), 360);
    // The OK dialog puts its button text in capitals. The confirm dialog below shows the given
    // text unchanged, even when it is empty.
    EXPECT_EQ (longOne.okButton.getButtonText(), "GOT IT");
    EXPECT_TRUE (longOne.messageLabel.getScrollBar().isVisible());

    ZelVorConfirmDialogContent confirm ("Delete", "Delete it?", nullptr, nullptr, nullptr, "delete", "");
    EXPECT_EQ (confirm.confirmButton.getButtonText(), "delete");
    EXPECT_EQ (confirm.cancelButton.getButtonText(), "");
    // The component name is fixed and does not follow the button text.
    EXPECT_EQ (confirm.confirmButton.getName(), "CONFIRM");
    // Two 128 px buttons with a 20 px gap make 276 px, centred as a pair: the left one starts at
    // 102 and the right one at 250.
    EXPECT_EQ (confirm.confirmButton.getX(), (480 - 276) / 2);
    EXPECT_EQ (confirm.cancelButton.getX(), (480 - 276) / 2 + 148);

    // The header keeps its measured width; the title takes the rest of the row.
    EXPECT_EQ (confirm.headerLabel.getWidth(), measureTextWidth ("zelvox  |", confirm.headerLabel.getFont()) + 10);
    // With a 12 px margin on both sides, the title starts where the header ends and runs to 468.
    EXPECT_EQ (confirm.titleLabel.getX(), 12 + confirm.headerLabel.getWidth());
    EXPECT_EQ (confirm.titleLabel.getRight(), 480 - 12);
}

TEST_F (Dialogs, HostCentresItsContentAndFallsBackToADefaultSize)
{
    auto& host = openOk ("Saved.");
    EXPECT_EQ (host.getContent()->getBounds(), juce::Rectangle<int> ((992 - 480) / 2, (720 - 180) / 2, 480, 180));

    // A content that never got a size is given 640 x 384, centred like any other: (992 - 640) / 2
    // = 176 and (720 - 384) / 2 = 168.
    auto& empty = open (std::make_unique<juce::Component>());
    EXPECT_EQ (empty.getContent()->getBounds(), juce::Rectangle<int> (176, 168, 640, 384));
}

TEST_F (Dialogs, FadeInFollowsTheSmoothstepToAlpha140)
{
    auto& host = openOk ("Saved.");
    EXPECT_EQ (backdropAlpha(), 0);

    // Half of the 250 ms fade. Smoothstep gives 3 * 0.25 - 2 * 0.125 = 0.5 there. The layer's
    // tolerance is wider than the level's because JUCE keeps a component's alpha in one byte.
    run (host, 125);
    EXPECT_NEAR (host.getContentLayer().getAlpha(), 0.5f, 0.01f);
    EXPECT_NEAR (host.getBackdropLevel(), 0.5f, 1e-5);

    run (host, 125);
    EXPECT_EQ (host.getContentLayer().getAlpha(), 1.0f);
    EXPECT_EQ (backdropAlpha(), 140);
    EXPECT_EQ (ModalTransitionHost::backdropAlphaFor (1.0f), 140);
}

TEST_F (Dialogs, SecondDialogTakesTheBackdropOverWithoutChangingTheDarkness)
{
    auto& first = openOk ("First.");
    // Longer than the 250 ms fade, so the first dialog has settled before the second opens.
    run (first, 300);
    ASSERT_EQ (backdropAlpha(), 140);

    auto& second = openOk ("Second.");
    // Ownership moves as soon as the second host opens. Just one host may draw the black: two
    // layers at alpha 140 would add up to about 203.
    EXPECT_FALSE (first.ownsTheBackdrop());
    EXPECT_TRUE (second.ownsTheBackdrop());

    // Twenty steps of 16 ms cover 320 ms, so the darkness is checked all through the second fade
    // and after its end.
    for (int step = 0; step < 20; ++step)
    {
        run (second, 16);
        first.timerCallback();
        EXPECT_EQ (backdropAlpha(), 140) << step;
    }

    EXPECT_EQ (second.getContentLayer().getAlpha(), 1.0f);
}

TEST_F (Dialogs, DismissingTheTopOfTwoHandsTheBackdropDown)
{
    auto& first = openOk ("First.");
    run (first, 300);
    auto& second = openOk ("Second.");
    run (second, 300);

    int completions = 0;
    // The host below takes the backdrop at once and at full level, so only the content of the
    // dismissed dialog fades.
    close (second, &completions);
    EXPECT_TRUE (first.ownsTheBackdrop());
    EXPECT_EQ (first.getBackdropLevel(), 1.0f);

    ui.advance (125);
    second.timerCallback();
    EXPECT_EQ (backdropAlpha(), 140);
    EXPECT_EQ (completions, 0);

    // 125 + 124 = 249 ms, one short of the end: the completion must not come early.
    ui.advance (124);
    second.timerCallback();
    EXPECT_EQ (completions, 0);

    ui.advance (1);
    second.timerCallback(); // deletes the host
    EXPECT_EQ (completions, 1);
    EXPECT_EQ (backdropAlpha(), 140);

    // The last one fades content and backdrop out together.
    int lastCompletions = 0;
    close (first, &lastCompletions);
    run (first, 125);
    EXPECT_NEAR (first.getBackdropLevel(), 0.5f, 1e-5);
    // This tick ends the fade and deletes the host, so first must not be used after it.
    run (first, 125);
    EXPECT_EQ (lastCompletions, 1);
    EXPECT_EQ (backdropAlpha(), 0);
}

TEST_F (Dialogs, DismissalStartsFromWhereTheFadeInWasAndOnlyOnce)
{
    auto& host = openOk ("Saved.");
    run (host, 125);
    // Read back from the layer instead of assumed to be 0.5, so byte rounding does not count
    // against the check below.
    const float reached = host.getContentLayer().getAlpha();

    int first = 0, second = 0;
    host.dismiss ([&first] { ++first; });
    // A dismissal already under way ignores a second one and drops its callback; it neither
    // restarts the fade nor queues the call.
    host.dismiss ([&second] { ++second; });
    // The content is disabled from the first moment of the fade, not at its end.
    EXPECT_FALSE (host.getContentLayer().isEnabled());

    run (host, 125);
    EXPECT_NEAR (host.getContentLayer().getAlpha(), reached * 0.5f, 0.01f);
    // The fade out scales the level it started from: 0.5 * 0.5 = 0.25 at half time.
    EXPECT_NEAR (host.getBackdropLevel(), 0.25f, 1e-5);
    run (host, 125);
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 0);
}

TEST_F (Dialogs, DismissingTheLowerDialogHandsNothingOver)
{
    auto& first = openOk ("First.");
    run (first, 300);
    auto& second = openOk ("Second.");
    run (second, 300);

    // The lower host no longer owns the backdrop, so its dismissal has nothing to pass on. A null
    // completion is accepted, and the fixture still frees the host.
    first.dismiss (nullptr);
    EXPECT_TRUE (second.ownsTheBackdrop());
    EXPECT_FALSE (first.ownsTheBackdrop());
}

// A content that counts what the host's keys ask of it.
struct CountingContent : ZelVorModalContent
{
    bool returnKeyConfirms() override { return confirmsOnReturn; }
    void confirm() override { ++confirms; }
    void cancel() override { ++cancels; }

    // The answer to a plain Return, set for each case; Ctrl+Return confirms even when this is
    // false.
    bool confirmsOnReturn = true;
    int confirms = 0, cancels = 0;
};

TEST_F (Dialogs, KeysReachTheContentOrGoOnUp)
{
    auto content = std::make_unique<CountingContent>();
    // The host takes the content over, so this pointer is good for as long as the host lives.
    auto* c = content.get();
    auto& host = open (std::move (content));

    const juce::KeyPress escape (juce::KeyPress::escapeKey), enter (juce::KeyPress::returnKey);
    const juce::KeyPress ctrlEnter (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress tunerKey ('t', {}, 't');

    // handled is the return value of keyPressed; JUCE offers a key to the parent component when it
    // is false.
    const struct
    {
        const char* name;
        bool confirmsOnReturn;
        juce::KeyPress key;
        bool handled;
        int confirms, cancels;
    } cases[] = {
        {"Escape cancels", true, escape, true, 0, 1},
        {"Return confirms", true, enter, true, 1, 0},
        {"Return refused", false, enter, false, 0, 0},
        {"Ctrl+Return confirms anyway", false, ctrlEnter, true, 1, 0},
        {"other keys go up to the editor", true, tunerKey, false, 0, 0},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        // One content serves all cases, so the counts start again at zero for each.
        c->confirms = c->cancels = 0;
        c->confirmsOnReturn = k.confirmsOnReturn;
        EXPECT_EQ (host.keyPressed (k.key), k.handled);
        EXPECT_EQ (c->confirms, k.confirms);
        EXPECT_EQ (c->cancels, k.cancels);
    }

    // While fading out, the host takes even the key that it let through in the table above, and
    // the content hears of none.
    host.dismiss (nullptr);
    c->cancels = 0;
    EXPECT_TRUE (host.keyPressed (escape)) << "swallowed while fading out";
    EXPECT_TRUE (host.keyPressed (tunerKey));
    EXPECT_EQ (c->cancels, 0);

    // Without a content there is nothing to cancel, so even Escape counts as unhandled.
    DialogHost bare (nullptr, nullptr);
    EXPECT_FALSE (bare.keyPressed (escape));
}

// Fixes the order of a click: the close callback comes first, then the action in a later turn of
// the message loop, when the host is already dismissing.
TEST_F (Dialogs, ButtonsRunTheirActionOnceALoopTurnAfterTheClose)
{
    int oks = 0;
    bool closingWhenCalled = false;
    // The close callback needs the host, which is built from the content that holds this callback.
    // It therefore captures the pointer by reference, and the pointer is filled in after open().
    DialogHost* hostPtr = nullptr;

    auto content = std::make_unique<ZelVorOkDialogContent> (
        "Notice", "Saved.", [&hostPtr] { hostPtr->dismiss (nullptr); },
        [&]
        {
            ++oks;
            closingWhenCalled = hostPtr->isDismissing();
        });
    auto* c = content.get();
    auto& host = open (std::move (content));
    hostPtr = &host;
    run (host, 300);

    // Clicked twice before the dialog has closed: one action.
    c->okButton.onClick();
    c->okButton.onClick();
    EXPECT_EQ (oks, 0) << "nothing runs inside the click";
    dispatchFor (0);
    EXPECT_EQ (oks, 1);
    EXPECT_TRUE (closingWhenCalled);
    // Another turn of the loop would bring out a second action left in the queue by the second
    // click.
    dispatchFor (0);
    EXPECT_EQ (oks, 1);
}

TEST_F (Dialogs, EscapeAndReturnActAsButtonClicks)
{
    const struct
    {
        const char* name;
        int keyCode;
        int confirms, cancels;
    } cases[] = {{"Return", juce::KeyPress::returnKey, 1, 0}, {"Escape", juce::KeyPress::escapeKey, 0, 1}};

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        int confirms = 0, cancels = 0;
        // Each case opens a new host. The callbacks capture counters local to this loop body, so
        // the dispatch below has to run them before the iteration ends.
        auto& host = open (std::make_unique<ZelVorConfirmDialogContent> (
            "Delete", "Delete it?", nullptr, [&confirms] { ++confirms; }, [&cancels] { ++cancels; }, "DELETE",
            "CANCEL"));
        EXPECT_TRUE (host.keyPressed (juce::KeyPress (k.keyCode)));
        // The key only sets the click going, and its action arrives through the message loop.
        dispatchFor (50);
        EXPECT_EQ (confirms, k.confirms);
        EXPECT_EQ (cancels, k.cancels);
    }

    int oks = 0;
    auto& ok = openOk ("Saved.", [&oks] { ++oks; });
    ok.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    dispatchFor (50);
    EXPECT_EQ (oks, 1) << "Escape on an OK dialog runs onOk";
}

TEST_F (Dialogs, ClicksOnTheDimmedAreaAreTakenAndIgnored)
{
    int oks = 0, editorClicks = 0;
    auto& host = openOk ("Saved.", [&oks] { ++oks; });
    run (host, 300);

    struct ClickCounter : juce::Component
    {
        explicit ClickCounter (int& n) : clicks (n) {}
        void mouseDown (const juce::MouseEvent&) override { ++clicks; }
        int& clicks;
    } control (editorClicks);
    editor.addAndMakeVisible (control);
    control.setBounds (0, 0, 100, 100);
    // addAndMakeVisible puts the control on top of the host; sent to the back, it lies beneath the
    // dimmed area, as an editor control would.
    control.toBack();

    auto* hit = editor.getComponentAt (20, 20);
    EXPECT_TRUE (hit == &host || host.isParentOf (hit)) << "the host lies over the control";
    Mouse (host).click ({20, 20});
    dispatchFor (20);
    EXPECT_EQ (oks, 0);
    EXPECT_FALSE (host.isDismissing());
    EXPECT_EQ (editorClicks, 0);

    // A catcher without a callback has to take a click as well.
    OverlayClickCatcher catcher (nullptr);
    Mouse (catcher).click ({1, 1});
    int caught = 0;
    OverlayClickCatcher counting ([&caught] { ++caught; });
    Mouse (counting).click ({1, 1});
    EXPECT_EQ (caught, 1);
}

// The button's hover runs linearly over 250 ms, unlike the smoothstep of the host: 100 ms give
// 0.4. Leaving starts a full 250 ms from there, so 125 ms later 0.2 is left and after 250 ms
// nothing.
TEST_F (Dialogs, DialogButtonEasesBackFromWhereItWas)
{
    ZelDialogButton button ("OK", makeMontserratMediumFont (16.0f));
    button.setSize (128, 32);
    Mouse mouse (button);

    mouse.enter ({5, 5});
    ui.advance (100);
    button.timerCallback();
    EXPECT_NEAR (button.getHoverAmount(), 0.4f, 1e-5);

    mouse.exit ({5, 5});
    ui.advance (125);
    button.timerCallback();
    EXPECT_NEAR (button.getHoverAmount(), 0.2f, 1e-5);
    ui.advance (125);
    button.timerCallback();
    EXPECT_EQ (button.getHoverAmount(), 0.0f);

    const auto image = paintComponent (button);
    // Pixel (10, 16) lies left of the centred text, so it shows the resting fill.
    EXPECT_TRUE (coloursNear (pixelAt (image, 10, 16), juce::Colour (0xFF2D2D2Du), 1));
}
} // namespace

namespace
{
using namespace vortane::uitest;

TEST (ZelVorDialogLookAndFeel, ThumbsFontsAndMenuRows)
{
    auto& lnf = getZelVorDialogLookAndFeel();
    // The look-and-feel is one shared object, so its address is the same on every call.
    EXPECT_EQ (&lnf, &getZelVorDialogLookAndFeel());
    EXPECT_EQ (lnf.getDefaultScrollbarWidth(), 10);

    juce::ScrollBar bar (true);
    juce::Image image (juce::Image::ARGB, 10, 100, true);
    {
        juce::Graphics g (image);
        // The thumb is given rows 20 to 59, yet both of these rows must stay blank: it is inset
        // lengthwise as well as at the sides.
        lnf.drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, 40, true, true);
    }
    EXPECT_EQ (maxAlpha (image, {0, 0, 10, 21}), 0) << "no track";
    EXPECT_EQ (maxAlpha (image, {0, 59, 10, 41}), 0);
    EXPECT_TRUE (coloursNear (pixelAt (image, 5, 40), juce::Colours::white.withAlpha ((juce::uint8) 128), 3));
    EXPECT_EQ (pixelAt (image, 1, 40).getAlpha(), 0) << "inset 2 px";

    juce::Label label;
    label.setFont (juce::Font (40.0f, juce::Font::bold));
    // The label's own 40 px bold font is passed over for a fixed 16 px Medium.
    EXPECT_FLOAT_EQ (lnf.getLabelFont (label).getHeight(), 16.0f);
    EXPECT_EQ (lnf.getLabelFont (label).getTypefacePtr().get(), zelvox::ui::getSharedMontserratMediumTypeface().get());
    EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 18.0f);

    int w = 0, h = 0;
    lnf.getIdealPopupMenuItemSize ("Rename", false, 0, w, h);
    EXPECT_EQ (h, 28);
    // The flag asks for a separator, which gets 10 px instead of the 28 of a text row.
    lnf.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (h, 10);

    juce::TextEditor editor;
    editor.setSize (100, 30);
    juce::Image outline (juce::Image::ARGB, 100, 30, true);
    {
        juce::Graphics g (outline);
        lnf.drawTextEditorOutline (g, 100, 30, editor);
    }
    // The editor never had keyboard focus, so the image must stay fully transparent.
    EXPECT_EQ (maxAlpha (outline, outline.getBounds()), 0) << "no outline without focus";
}
} // namespace
