/*
 * Dims the window behind the card it owns and leads Escape, a click beside the card and the card's
 * own close callback into close(). That only calls the owner's callback, which may remove this
 * object, so no code here touches a member after close() returns.
 */
#include "Standalone/StandaloneSettingsHost.h"

namespace juce::vortane_standalone
{
StandaloneSettingsHost::StandaloneSettingsHost (std::unique_ptr<StandaloneSettingsComponent> card,
                                                std::function<void()> closeAction)
    : settingsCard (std::move (card)), onClose (std::move (closeAction))
{
    jassert (settingsCard != nullptr);

    setOpaque (false);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (*settingsCard);
    settingsCard->onClose = [this] { close(); };
}

StandaloneSettingsHost::~StandaloneSettingsHost()
{
    // The callback captures this, so it is cleared before the host goes away.
    settingsCard->onClose = nullptr;
}

void StandaloneSettingsHost::close()
{
    if (onClose != nullptr)
        onClose();
}

void StandaloneSettingsHost::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x80000000));
}

void StandaloneSettingsHost::resized()
{
    const auto w = settingsCard->getWidth() > 0 ? settingsCard->getWidth() : fallbackCardWidth;
    const auto h = settingsCard->getHeight() > 0 ? settingsCard->getHeight() : fallbackCardHeight;
    // The card keeps its size and only moves: a 644 x 608 card in an 800 x 700 window lands at
    // (78, 46).
    settingsCard->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

bool StandaloneSettingsHost::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    close();
    return true;
}

void StandaloneSettingsHost::mouseUp (const juce::MouseEvent& event)
{
    if (! settingsCard->getBounds().contains (event.getEventRelativeTo (this).getPosition()))
        close();
}
} // namespace juce::vortane_standalone
