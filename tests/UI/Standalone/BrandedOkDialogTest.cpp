/*
 * Exercises the OK dialog without a native window: the tests read its card, label and button
 * bounds, hand it key presses and clicks, or paint it into an image and sample single pixels. The
 * fixture's close callback counts into a member, and that count is how a test sees that the dialog
 * asked to be closed. triggerClick posts a message instead of clicking at once, so the message
 * loop has to run before the count is read. Hover fades are stepped by hand: advance the fake
 * clock first, then call the animator's timerCallback.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/KitPalette.h"

#include "Standalone/BrandedOkDialog.h"

namespace
{
using zelStandaloneStartup::BrandedOkDialog;
using vortane::uitest::coloursNear;
using vortane::uitest::paintComponent;
using vortane::uitest::pixelAt;

class BrandedOkDialogTest : public vortane::uitest::GuiTest
{
protected:
    // The bounds are set before the dialog is returned, because the card and the button are laid
    // out from the dialog's size. The callback captures the fixture, so a dialog must not outlive
    // its test.
    std::unique_ptr<BrandedOkDialog> makeDialog (const juce::String& message, int width = 992, int height = 769)
    {
        auto dialog = std::make_unique<BrandedOkDialog> ("Recording error", message, [this] { ++closeRequests; });
        dialog->setBounds (0, 0, width, height);
        return dialog;
    }

    // Each test gets a new fixture and so starts at 0; within a test the count runs on until it is
    // reset.
    int closeRequests = 0;
};

TEST_F (BrandedOkDialogTest, OneLineMessageGivesACentredCardOfFullWidth)
{
    auto dialog = makeDialog ("Choose a recordings folder first.");
    const auto card = dialog->getCardBounds();

    EXPECT_EQ (card.getWidth(), 480);
    // The middle of 992 x 769: 992 / 2 = 496, and 769 / 2 rounds down to 384.
    EXPECT_EQ (card.getCentre(), juce::Point<int> (496, 384));
    EXPECT_EQ (card.getHeight(), BrandedOkDialog::minCardHeight);
    // The button is 128 wide, so starting 64 left of the centre centres it; 48 - 32 leaves 16
    // pixels between it and the card's bottom edge.
    EXPECT_EQ (dialog->getOkButton().getBounds(), juce::Rectangle<int> (card.getCentreX() - 64, card.getBottom() - 48, 128, 32));
    EXPECT_EQ (dialog->getOkButton().getButtonText(), "OK");
    EXPECT_EQ (dialog->getMessageLabel().getText(), "Choose a recordings folder first.");
}

TEST_F (BrandedOkDialogTest, CardSizeStaysWithinItsLimits)
{
    // A narrow window still gets the smallest card (it may stick out); a long message stops growing
    // the card at 360 pixels and scrolls instead.
    auto narrow = makeDialog ("Short.", 200, 400);
    EXPECT_EQ (narrow->getCardBounds().getWidth(), 260);

    juce::String longMessage;

    // 60 copies of a 46-character sentence make 2760 characters, enough to reach the height limit
    // at the default width.
    for (int i = 0; i < 60; ++i)
        longMessage << "A very long line of text that needs wrapping. ";

    auto tall = makeDialog (longMessage);
    EXPECT_EQ (tall->getCardBounds().getHeight(), 360);

    // At 150 pixels the window is lower than the smallest card, so the lower limit has to win over
    // both the window height and the long text.
    auto low = makeDialog (longMessage, 992, 150);
    EXPECT_EQ (low->getCardBounds().getHeight(), 156) << "never lower than 156, even when the window is";
}

// The return value of keyPressed tells JUCE whether the key was used up, so a key that does not
// close must also return false and stay available to other components.
TEST_F (BrandedOkDialogTest, ReturnAndEscapeCloseButNotWithModifiers)
{
    auto dialog = makeDialog ("Message");

    struct Case
    {
        juce::KeyPress key;
        bool closes;
    };

    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::returnKey), true },
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress ('a'), false },
    };

    for (const auto& c : cases)
    {
        // Without the reset the count would add up over the cases, and each case expects exactly 0
        // or 1.
        closeRequests = 0;
        EXPECT_EQ (dialog->keyPressed (c.key), c.closes) << c.key.getTextDescription();
        EXPECT_EQ (closeRequests, c.closes ? 1 : 0) << c.key.getTextDescription();
    }

    // The last case, 'a', leaves the count at 0, so this one click must bring it to exactly 1.
    dialog->getOkButton().triggerClick();
    vortane::uitest::dispatchFor (20);
    EXPECT_EQ (closeRequests, 1);
}

// The third argument is an empty callback. Return still counts as handled, and both ways of
// closing must get through without calling it.
TEST_F (BrandedOkDialogTest, UnassignedCloseMakesKeysAndButtonHarmless)
{
    BrandedOkDialog dialog ("Title", "Message", {});
    dialog.setBounds (0, 0, 600, 400);
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    dialog.getOkButton().triggerClick();
    vortane::uitest::dispatchFor (20);
}

TEST_F (BrandedOkDialogTest, ClicksOnTheDimmedAreaStayWithTheDialog)
{
    juce::Component owner;
    owner.setBounds (0, 0, 992, 769);
    // getComponentAt finds nothing in an invisible component, and the owner has no window that
    // would have shown it.
    owner.setVisible (true);
    juce::TextButton below;
    below.setBounds (0, 0, 100, 100);
    owner.addAndMakeVisible (below);

    auto dialog = makeDialog ("Message");
    // Added after the button, the dialog lies in front of it. The point (10, 10) is inside both,
    // so the hit test shows which of them gets the click.
    owner.addAndMakeVisible (*dialog);

    EXPECT_EQ (owner.getComponentAt (10, 10), dialog.get());
    EXPECT_FALSE (dialog->isOpaque());
    EXPECT_TRUE (dialog->getWantsKeyboardFocus());
}

TEST_F (BrandedOkDialogTest, PaintsDimmedLayerCardAndButton)
{
    auto dialog = makeDialog ("Message");
    const auto image = paintComponent (*dialog);
    const auto card = dialog->getCardBounds();

    EXPECT_TRUE (coloursNear (pixelAt (image, 5, 5), juce::Colours::black.withAlpha ((juce::uint8) 148), 2));
    // Half way between 0x20 = 32 and 0x05 = 5 is 18.5, which rounds to 19 = 0x13.
    EXPECT_TRUE (coloursNear (pixelAt (image, card.getX() + 4, card.getCentreY()), juce::Colour (0xFF131313), 6))
        << "half way down the card's gradient from #202020 to #050505";
    EXPECT_TRUE (coloursNear (pixelAt (image, dialog->getOkButton().getX() + 6, dialog->getOkButton().getBottom() - 10),
                              zelvox::ui::colourFromArgbString ("#FF2D2D2D"), 2));
}

TEST_F (BrandedOkDialogTest, OkButtonEasesTowardPinkAndDisabledShowsNoHighlight)
{
    auto dialog = makeDialog ("Message");
    auto& ok = dialog->getOkButton();
    auto* animator = juce::vortane_standalone::findHoverAnimator (ok, zelStandaloneStartup::hoverAnimatorProperty);
    ASSERT_NE (animator, nullptr);

    animator->mouseEnter (vortane::uitest::Mouse (ok).makeEvent ({ 2.0f, 2.0f }, {}, 0, false));
    // Half of the 250 ms fade. A smoothstep gives 3 x 0.25 - 2 x 0.125 = 0.5 there, the same as a
    // linear fade, so this check does not tell the two apart.
    ui.advance (125);
    animator->timerCallback();
    EXPECT_NEAR (zelStandaloneStartup::currentHoverAlpha (ok), 0.5f, 0.01f);

    ui.advance (125);
    animator->timerCallback();
    auto image = paintComponent (*dialog);
    EXPECT_TRUE (coloursNear (pixelAt (image, ok.getX() + 6, ok.getBottom() - 10), zelvox::ui::colourFromArgbString ("#FFD368AC"), 2));

    // No mouseExit and no clock step follow: disabling must drop the weight from 1 to 0 at once,
    // without a fade.
    ok.setEnabled (false);
    EXPECT_EQ (zelStandaloneStartup::currentHoverAlpha (ok), 0.0f);
    image = paintComponent (*dialog);
    EXPECT_TRUE (coloursNear (pixelAt (image, ok.getX() + 6, ok.getBottom() - 10), zelvox::ui::colourFromArgbString ("#FF2D2D2D"), 2));
}
} // namespace
