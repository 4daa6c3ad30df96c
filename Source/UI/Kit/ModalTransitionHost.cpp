/*
 * Drives the open and close fades from one timer callback, which turns elapsed clock time into an
 * eased factor and sets the content layer's alpha and the backdrop level from it. beginShow() and
 * dismiss() record the starting values and start the timer. They also look through the parent's
 * children for other hosts, because backdrop ownership is a flag handed between siblings together
 * with the current level. DialogHost places one content inside the fading layer and turns keys
 * into calls on it, while OverlayClickCatcher only turns a mouse press into a callback.
 */
#include "UI/Kit/ModalTransitionHost.h"

#include "UI/Kit/DialogContents.h"
#include "UI/Kit/KitSeams.h"

namespace zelvox::ui
{
namespace
{
constexpr int fadeTickMs = 16;
constexpr float backdropAlphaAtFull = 0.55f;
constexpr int defaultContentWidth = 640, defaultContentHeight = 384;
} // namespace

ModalTransitionHost::ModalTransitionHost() : contentLayer (std::make_unique<juce::Component>())
{
    addAndMakeVisible (*contentLayer);
    // Starts invisible, so nothing shows between adding the host and the first fade tick.
    contentLayer->setAlpha (0.0f);
    setOpaque (false);
    setMouseClickGrabsKeyboardFocus (false);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
}

ModalTransitionHost::~ModalTransitionHost()
{
    stopTimer();
    setLookAndFeel (nullptr);
    // A host deleted during its fade-out drops the callback without running it.
    onDismissed = nullptr;
    contentLayer.reset();
}

// Level 1 gives 0.55 x 255 = 140.25, so 140. The two early returns keep the value inside a byte
// before the cast.
juce::uint8 ModalTransitionHost::backdropAlphaFor (float level)
{
    const float a = level * backdropAlphaAtFull;

    if (a <= 0.0f)
        return 0;

    if (a >= 1.0f)
        return 255;

    return (juce::uint8) juce::roundToInt (a * 255.0f);
}

void ModalTransitionHost::paint (juce::Graphics& g)
{
    if (ownsBackdrop)
        g.fillAll (juce::Colours::black.withAlpha (backdropAlphaFor (backdropLevel)));
}

void ModalTransitionHost::beginShow()
{
    if (auto* parent = getParentComponent())
        for (auto* sibling : parent->getChildren())
            if (auto* other = dynamic_cast<ModalTransitionHost*> (sibling);
                other != nullptr && other != this && other->ownsBackdrop)
            {
                // Taking over the level as well as the flag keeps the darkness continuous: from a
                // host at 0.4, this fade passes 0.7 at its halfway point and ends at 1.
                fromLevel = other->backdropLevel;
                other->ownsBackdrop = false;
                other->repaint();
            }

    backdropLevel = fromLevel;
    fadeStartMs = seams::nowMsHiRes();
    startTimer (fadeTickMs);
}

void ModalTransitionHost::dismiss (std::function<void()> onDone)
{
    if (dismissing)
        return;

    dismissing = true;
    onDismissed = std::move (onDone);
    // Closing may begin in the middle of the fade-in, so the fade-out starts from the alpha and
    // level reached so far, not from 1.
    startAlpha = contentLayer != nullptr ? contentLayer->getAlpha() : 0.0f;
    fromLevel = backdropLevel;

    // Runs from the topmost sibling down and gives the backdrop to the first host that is not
    // closing. If there is none, this host keeps it and fades it out.
    if (ownsBackdrop)
        if (auto* parent = getParentComponent())
            for (int i = parent->getNumChildComponents(); --i >= 0;)
                if (auto* other = dynamic_cast<ModalTransitionHost*> (parent->getChildComponent (i));
                    other != nullptr && other != this && !other->dismissing)
                {
                    other->ownsBackdrop = true;
                    other->backdropLevel = backdropLevel;
                    other->fromLevel = backdropLevel;
                    ownsBackdrop = false;
                    other->repaint();
                    break;
                }

    // Disabling the layer disables the controls in it, so a fading dialog takes no more clicks.
    if (contentLayer != nullptr)
        contentLayer->setEnabled (false);

    fadeStartMs = seams::nowMsHiRes();
    startTimer (fadeTickMs);
}

void ModalTransitionHost::timerCallback()
{
    // Progress comes from the clock and not from a tick count, so late ticks do not lengthen the
    // fade.
    const float t = (float) juce::jlimit (0.0, 1.0, (seams::nowMsHiRes() - fadeStartMs) / fadeMs);
    // Smoothstep easing, slow at both ends: t = 0.25 gives 0.0625 x 2.5 = 0.156, and t = 0.5 gives
    // 0.5.
    const float s = t * t * (3.0f - 2.0f * t);

    if (dismissing)
    {
        contentLayer->setAlpha ((1.0f - s) * startAlpha);
        backdropLevel = (1.0f - s) * fromLevel;
    }
    else
    {
        contentLayer->setAlpha (s);
        backdropLevel = fromLevel + (1.0f - fromLevel) * s;
    }

    repaint();

    if (t < 1.0f)
        return;

    stopTimer();

    if (dismissing)
    {
        // The call usually deletes this host: nothing of it is touched afterwards.
        auto done = std::move (onDismissed);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly.
        onDismissed = nullptr;

        if (done)
            done();
    }
}

//==============================================================================
DialogHost::DialogHost (std::unique_ptr<juce::Component> c, std::function<void()> close) :
    requestClose (std::move (close))
{
    setOpaque (false);
    setMouseClickGrabsKeyboardFocus (false);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    setContent (std::move (c));
}

DialogHost::~DialogHost()
{
    // Cleared before the content is destroyed. The content itself goes while the base class's
    // content layer, its parent, still exists.
    requestClose = nullptr;
    content.reset();
}

// Placing the content is left to resized(), which reads its size.
void DialogHost::setContent (std::unique_ptr<juce::Component> newContent)
{
    content = std::move (newContent);

    if (content != nullptr)
    {
        content->setVisible (true);
        getContentLayer().addAndMakeVisible (*content);
    }
}

void DialogHost::resized()
{
    getContentLayer().setBounds (getLocalBounds());

    if (content == nullptr)
        return;

    // A content that already has a size keeps it; a zero side takes the default. A 640 x 384
    // content in a 1000 x 600 host lands at (180, 108).
    const int w = content->getWidth() > 0 ? content->getWidth() : defaultContentWidth;
    const int h = content->getHeight() > 0 ? content->getHeight() : defaultContentHeight;
    content->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

bool DialogHost::keyPressed (const juce::KeyPress& key)
{
    // During the fade-out each key is swallowed here, so it reaches neither the closing dialog nor
    // the editor.
    if (isDismissing())
        return true;

    auto* modal = dynamic_cast<ZelVorModalContent*> (content.get());

    if (modal == nullptr)
        return false;

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        modal->cancel();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // Ctrl+Return confirms even when the content does not accept a plain Return, which is then
        // passed on.
        if (modal->returnKeyConfirms() || key.getModifiers().isCtrlDown())
        {
            modal->confirm();
            return true;
        }

        return false;
    }

    return false;
}

//==============================================================================
OverlayClickCatcher::OverlayClickCatcher (std::function<void()> callback) : onClick (std::move (callback))
{
    setOpaque (false);
    setMouseClickGrabsKeyboardFocus (false);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (false);
}

// Acts on the press, without waiting for the release.
void OverlayClickCatcher::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}
} // namespace zelvox::ui
