/*
 * Draws tab pages and tab headers from images embedded in the program, fetched through JUCE's
 * image cache so that repeated requests can share one decoded image. A header does not change its
 * own state when pressed: it calls back, and its owner sets the flags, which triggers a repaint.
 */
#include "UI/Kit/TabView.h"

#include "EmbeddedResources.h"
#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/ButtonPainting.h"
#include "UI/Kit/KitSeams.h"

TabView::TabView (const void* imageData, size_t imageSize)
{
    if (imageData != nullptr && imageSize > 0)
        background = juce::ImageCache::getFromMemory (imageData, (int) imageSize);

    // An opaque component must cover all its pixels, since nothing is painted behind it; that is
    // why paint fills with black when there is no image.
    setOpaque (true);
}

TabView::~TabView() = default;

void TabView::paint (juce::Graphics& g)
{
    if (!background.isValid())
    {
        g.fillAll (juce::Colours::black);
        return;
    }

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    backgroundCopy.draw (g, background, getLocalBounds().toFloat());
}

//==============================================================================
TabButton::TabButton (const juce::String& tabName) : juce::Component (tabName), name (tabName)
{
    zelvox::ui::trackHover (*this, false);
}

TabButton::~TabButton()
{
    stopTimer();
}

void TabButton::setImages (const juce::Image& off, const juce::Image& on)
{
    if (off != offImage)
        offImage = off;

    if (on != onImage)
        onImage = on;

    repaint();
}

void TabButton::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    repaint();
}

void TabButton::setBypassed (bool shouldBeBypassed)
{
    bypassed = shouldBeBypassed;
    repaint();
}

void TabButton::mouseDown (const juce::MouseEvent& e)
{
    // A secondary press never falls through to onClick, even when no secondary handler is set.
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        if (onSecondaryClick)
            onSecondaryClick();
    }
    else if (onClick)
    {
        onClick();
    }
}

// Both presses of a double-click also reach mouseDown, so onClick has already run for each of
// them.
void TabButton::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

void TabButton::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);

    // Only the bypass flag picks the icon; being selected changes nothing in this drawing.
    if (const auto& image = bypassed ? offImage : onImage; image.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        iconCopy.draw (g, image, getLocalBounds().toFloat());
    }

    const float hover = zelvox::ui::getHoverLevel (*this, zelvox::ui::seams::isMouseOver (*this, true));

    if (hover > 0.0f && isEnabled())
    {
        g.setColour (juce::Colours::white.withAlpha (zelvox::ui::buttonpainting::alphaByte (hover * 0.15f)));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    }
}

void TabButton::timerCallback()
{
    transientFlag = 0;
    stopTimer();
}

juce::Image loadEmbeddedImage (const char* resourceName)
{
    size_t size = 0;

    if (auto* data = EmbeddedResources::getEmbeddedResource (resourceName, size))
        return juce::ImageCache::getFromMemory (data, (int) size);

    return {};
}
