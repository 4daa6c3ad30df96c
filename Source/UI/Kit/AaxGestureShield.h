#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The AAX automation shortcuts: with the chord held (Ctrl and a Windows key, Alt optional; no Shift,
    no right or middle button), a left click on a parameter's control is swallowed by an invisible
    shield over the editor and its parameter index is handed to the host. Only under the AAX wrapper;
    elsewhere there is no shield and every answer is -1. Message thread only. */
namespace zelAaxAutomation
{
/** Components that stand for parameters by area implement this. */
class ParameterHitTest
{
public:
    virtual ~ParameterHitTest() = default;

    /** The parameter index at a point in the component's own space, or -1. */
    virtual int getParameterIndexAt (juce::Point<int> point) = 0;
};

/** The physical key and button state at the moment of the call. */
class KeyState
{
public:
    enum class Key
    {
        leftButton,
        rightButton,
        middleButton,
        shift,
        control,
        leftWin,
        rightWin,
        alt
    };

    virtual ~KeyState() = default;
    virtual bool isDown (Key key) const = 0;
};

/** The key state source; on Linux (no AAX host exists) nothing is ever held. */
const KeyState& getKeyState();
/** Replaces the source (null restores the platform one); for tests. */
void setKeyState (std::shared_ptr<const KeyState> source);

/** 0 without the chord; 1 with Ctrl and a Windows key; 2 with Alt as well. */
int isAutomationChordDown();

class Editor : public juce::AudioProcessorEditor
{
public:
    explicit Editor (juce::AudioProcessor& processor);
    ~Editor() override;

    int getControlParameterIndex (juce::Component& component) override;

    class GestureShield : public juce::Component, public juce::ComponentListener
    {
    public:
        explicit GestureShield (juce::AudioProcessorEditor& owner);
        ~GestureShield() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override {}
        void mouseUp (const juce::MouseEvent&) override {}
        void mouseDoubleClick (const juce::MouseEvent&) override {}
        bool hitTest (int x, int y) override;

        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentChildrenChanged (juce::Component&) override;

        int lastParameterIndex = -1;
        juce::AudioProcessorEditor& owner;
        bool inLookup = false;
        bool inToFront = false;
    };

    GestureShield* getGestureShield() const noexcept { return gestureShield.get(); }

private:
    std::unique_ptr<GestureShield> gestureShield;
};

struct Lookup
{
    bool found = false;
    int index = -1;
};

/** The parameter under a point of the shield (in its coordinates), looking through the shield. */
Lookup findParameterIndexAt (Editor::GestureShield& shield, juce::Point<int> point);
} // namespace zelAaxAutomation
