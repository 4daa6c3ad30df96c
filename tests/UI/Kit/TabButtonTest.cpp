/*
 * Clicks and paints tab buttons and pages off screen, then reads back a log of callbacks or single
 * pixels. The fixture puts one button in a parent and lets each callback append a word, so one
 * string shows both how often and in which order they ran. The page tests cover the background
 * with and without image data, and the last test the lookup of embedded images that do not exist
 * or cannot be decoded.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/TabView.h"

namespace
{
using namespace vortane::uitest;

// Uniform colour, so a sampled pixel tells which image was drawn whatever the scaling.
juce::Image solid (juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    image.clear (image.getBounds(), c);
    return image;
}

class TabButtonTest : public GuiTest
{
protected:
    TabButtonTest()
    {
        parent.setSize (300, 100);
        parent.setVisible (true);
        parent.addAndMakeVisible (tab);
        tab.setBounds (10, 10, 120, 48);
        tab.onClick = [this] { log += "click "; };
        tab.onSecondaryClick = [this] { log += "secondary "; };
        tab.onDoubleClick = [this] { log += "double "; };
    }

    // Declared before the tab, so the tab is destroyed first and leaves its parent while that
    // still exists.
    juce::Component parent;
    TabButton tab{"amps"};
    juce::String log;
};

TEST_F (TabButtonTest, PressesAreRoutedByButtonAndModifier)
{
    const struct
    {
        const char* name;
        juce::ModifierKeys mods;
        const char* expected;
    } cases[] = {
        {"left", juce::ModifierKeys::leftButtonModifier, "click "},
        {"right", juce::ModifierKeys::rightButtonModifier, "secondary "},
        {"Ctrl+left", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier),
         "secondary "},
    };

    for (const auto& c : cases)
    {
        log.clear();
        Mouse mouse (tab);
        mouse.down ({5, 5}, c.mods);
        EXPECT_EQ (log, c.expected) << c.name << ": the action is on the press";
        mouse.up ({5, 5}, c.mods);
        // Checked again after the release, which must add nothing to the log.
        EXPECT_EQ (log, c.expected) << c.name;
    }

    log.clear();
    Mouse (tab).doubleClick ({5, 5});
    // Both presses of a double-click run onClick before onDoubleClick follows, so a click handler
    // has to tolerate being called twice.
    EXPECT_EQ (log, "click click double ");

    TabButton bare ("cabs");
    Mouse (bare).doubleClick ({1, 1}); // no callbacks set: nothing happens
    EXPECT_EQ (bare.getTabName(), "cabs");
}

TEST_F (TabButtonTest, BypassChoosesTheOffImageAndSelectionChangesNothing)
{
    // The off image comes first and the on image second: red stands for bypassed, green for
    // active.
    tab.setImages (solid (juce::Colours::red), solid (juce::Colours::green));
    EXPECT_TRUE (coloursNear (pixelAt (paintComponent (tab), 60, 24), juce::Colours::green, 1));

    tab.setBypassed (true);
    EXPECT_TRUE (coloursNear (pixelAt (paintComponent (tab), 60, 24), juce::Colours::red, 1));

    // Taken while bypassed, so selecting the tab must keep even the off image as it is.
    const auto before = paintComponent (tab);
    tab.setSelected (true);
    EXPECT_EQ (pixelAt (paintComponent (tab), 60, 24), pixelAt (before, 60, 24));

    tab.setBypassed (false);
    EXPECT_TRUE (coloursNear (pixelAt (paintComponent (tab), 60, 24), juce::Colours::green, 1));
}

TEST_F (TabButtonTest, HoverWashOnlyWhileEnabled)
{
    EXPECT_EQ (maxAlpha (paintComponent (tab), tab.getLocalBounds()), 0) << "no images, no hover: nothing";

    ui.setPointerOver ({&tab});
    // The hover level moves only when it is stepped, so this call has to come between placing the
    // pointer and painting.
    zelvox::ui::stepHoverLevels (0.25f);
    const auto washed = pixelAt (paintComponent (tab), 60, 24);
    // 0.15 * 255 = 38.25, which rounds to 38.
    EXPECT_EQ (washed.getAlpha(), juce::roundToInt (0.15f * 255.0f));
    // Alpha is forced to 255 so that only the wash's colour is compared.
    EXPECT_TRUE (coloursNear (washed.withAlpha ((juce::uint8) 255), juce::Colours::white, 1));

    // The parent is disabled, not the tab, because a JUCE component counts as enabled only if its
    // parents are. The pointer is still over the tab.
    parent.setEnabled (false);
    EXPECT_EQ (maxAlpha (paintComponent (tab), tab.getLocalBounds()), 0) << "a disabled parent: no wash";
}

TEST (TabView, PaintsItsBackgroundOrBlack)
{
    TabView none (nullptr, 0);
    none.setSize (40, 30);
    EXPECT_EQ (pixelAt (paintComponent (none), 20, 15), juce::Colours::black);

    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (solid (juce::Colours::blue), png);
    // A valid pointer with a size of zero must count as no image.
    TabView zeroSize (png.getData(), 0);
    zeroSize.setSize (40, 30);
    EXPECT_EQ (pixelAt (paintComponent (zeroSize), 20, 15), juce::Colours::black);

    TabView page (png.getData(), png.getDataSize());
    page.setSize (40, 30);
    ASSERT_TRUE (page.getBackgroundImage().isValid());
    const auto image = paintComponent (page);
    EXPECT_EQ (pixelAt (image, 0, 0), juce::Colours::blue) << "stretched over the whole page";
    // The 8 by 8 picture has to reach the bottom right pixel of the 40 by 30 page as well.
    EXPECT_TRUE (coloursNear (pixelAt (image, 39, 29), juce::Colours::blue, 3));

    // A page is opaque, so the editor beneath it is not repainted: it must then cover every pixel.
    for (auto* p : {&none, &page})
    {
        EXPECT_TRUE (p->isOpaque());
        const auto painted = paintComponent (*p);
        // Holds the smallest alpha found, so a single see-through pixel is enough to fail.
        int lowest = 255;
        for (int y = 0; y < painted.getHeight(); ++y)
            for (int x = 0; x < painted.getWidth(); ++x)
                lowest = juce::jmin (lowest, (int) painted.getPixelAt (x, y).getAlpha());
        EXPECT_EQ (lowest, 255);
    }
}

TEST (EmbeddedImages, MissingResourcesGiveNullImages)
{
    // An unknown name, a null name and undecodable bytes all end in a null image, not in an
    // exception.
    EXPECT_FALSE (loadEmbeddedImage ("No_Such_Icon_png").isValid());
    EXPECT_FALSE (loadEmbeddedImage (nullptr).isValid());
    EXPECT_TRUE (loadEmbeddedImage ("MontserratBold_ttf").isNull()) << "bytes that are no image";
}
} // namespace
