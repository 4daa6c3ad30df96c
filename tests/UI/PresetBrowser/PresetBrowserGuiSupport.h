#pragma once

#include "UI/PresetBrowser/PresetBar.h"
#include "UI/PresetBrowser/PresetBrowserTestSupport.h"
#include "UI/PresetBrowser/PresetDialogs.h"
#include "UI/PresetBrowser/PresetPopup.h"
#include "UI/Support/GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A stand-in editor window on the (virtual) display, and input that goes the whole way a user's
    does: mouse events through the window's peer, so that JUCE tracks the pointer, counts double
    clicks and keeps modal call-outs modal. */
namespace browsertest
{
/** An editor-sized window of its own. */
struct EditorWindow : juce::Component
{
    EditorWindow()
    {
        setSize (992, 720);
        setOpaque (true);
        addToDesktop (0);
        setVisible (true);
    }

    /** Closes what is still open on it: call-outs go through JUCE's modal manager, dialog overlays
        go with the window. */
    ~EditorWindow() override
    {
        for (auto* child : getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                box->exitModalState (0);

        vortane::uitest::dispatchFor (20);
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF202020u)); }

    /** The dialog overlays now on the window, bottom to top. */
    std::vector<zelvox::presets::ModalOverlay*> overlays() const
    {
        std::vector<zelvox::presets::ModalOverlay*> found;

        for (auto* child : getChildren())
            if (auto* overlay = dynamic_cast<zelvox::presets::ModalOverlay*> (child))
                found.push_back (overlay);

        return found;
    }

    /** The dialog of the topmost overlay, as its type, or null. */
    template <typename Dialog>
    Dialog* topDialog() const
    {
        const auto all = overlays();
        return all.empty() ? nullptr : dynamic_cast<Dialog*> (all.back()->getContent());
    }
};

/** Presses and releases the left button at a point of a component, through the window's peer. */
inline void peerMouse (juce::Component& component, juce::Point<int> at, bool down, juce::int64 timeMs)
{
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto inPeer = peer->getComponent().getLocalPoint (&component, at).toFloat();
    const auto mods = down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys();
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            timeMs);
}

inline void peerMove (juce::Component& component, juce::Point<int> at)
{
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto inPeer = peer->getComponent().getLocalPoint (&component, at).toFloat();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
}

/** One click at the centre of a component (or at a point of it). */
inline void click (juce::Component& component, std::optional<juce::Point<int>> at = {})
{
    const auto p = at.value_or (component.getLocalBounds().getCentre());
    const auto t = juce::Time::currentTimeMillis();
    peerMove (component, p);
    peerMouse (component, p, true, t);
    peerMouse (component, p, false, t + 20);
}

/** Two clicks 60 ms apart, which JUCE counts as a double click. */
inline void doubleClick (juce::Component& component)
{
    const auto p = component.getLocalBounds().getCentre();
    const auto t = juce::Time::currentTimeMillis();
    peerMove (component, p);
    peerMouse (component, p, true, t);
    peerMouse (component, p, false, t + 20);
    peerMouse (component, p, true, t + 60);
    peerMouse (component, p, false, t + 80);
}

/** Lets posted closes, call-out dismissals and the modal manager's clean-up run. */
inline void settle()
{
    vortane::uitest::dispatchFor (40);
}

/** Runs the message loop until the condition holds, for at most two seconds; true if it came to hold. */
inline bool waitUntil (const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 2000;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        vortane::uitest::dispatchFor (5);
    }

    return true;
}

/** Writes an image as a PNG into $VORTANE_SNAPSHOT_DIR when that is set (for a person to look at). */
inline void writeSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("VORTANE_SNAPSHOT_DIR", {});

    if (dir.isEmpty())
        return;

    const auto file = juce::File (dir).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}
} // namespace browsertest
