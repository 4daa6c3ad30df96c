/*
 * Decides whether a left click with the shortcut chord held is a pick of a parameter, and which
 * one. While hitTest says yes, the shield gets the click instead of the control below; mouseDown
 * then stores the parameter index in lastParameterIndex, where getControlParameterIndex finds it
 * when asked about the shield. Both mouse steps ask findParameterIndexAt, which sets inLookup so
 * that the shield drops out of the search and the real controls answer.
 */
#include "UI/Kit/AaxGestureShield.h"

#include "UI/Kit/KitPalette.h"

namespace zelAaxAutomation
{
namespace
{
// Linux has no AAX host: the chord is never held.
class NeverHeld : public KeyState
{
public:
    bool isDown (Key) const override { return false; }
};

std::shared_ptr<const KeyState>& keyStateSource()
{
    static std::shared_ptr<const KeyState> source = std::make_shared<NeverHeld>();
    return source;
}
} // namespace

const KeyState& getKeyState()
{
    return *keyStateSource();
}

void setKeyState (std::shared_ptr<const KeyState> source)
{
    // Null falls back to NeverHeld, so getKeyState may dereference the pointer without a check.
    // Don't keep a reference from getKeyState across this call: the old source may be destroyed.
    keyStateSource() = source != nullptr ? std::move (source) : std::make_shared<NeverHeld>();
}

int isAutomationChordDown()
{
    using Key = KeyState::Key;
    const auto& keys = getKeyState();

    if (keys.isDown (Key::rightButton) || keys.isDown (Key::middleButton))
        return 0;

    if (keys.isDown (Key::shift))
        return 0;

    if (!keys.isDown (Key::control) || !(keys.isDown (Key::leftWin) || keys.isDown (Key::rightWin)))
        return 0;

    return keys.isDown (Key::alt) ? 2 : 1;
}

//==============================================================================
Editor::Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
{
    if (p.wrapperType != juce::AudioProcessor::wrapperType_AAX)
        return;

    gestureShield = std::make_unique<GestureShield> (*this);
    gestureShield->setInterceptsMouseClicks (true, false);
    gestureShield->setWantsKeyboardFocus (false);
    gestureShield->setMouseClickGrabsKeyboardFocus (false);
    gestureShield->setAccessible (false);
    addAndMakeVisible (*gestureShield, -1);
    gestureShield->setBounds (0, 0, getWidth(), getHeight());
    // Registered after the shield was added, so its own insertion does not call back. From here on
    // it follows the editor's size, which may still be zero now.
    addComponentListener (gestureShield.get());
}

Editor::~Editor()
{
    if (gestureShield != nullptr)
    {
        // Detach first: deleting the shield changes the editor's children, which would otherwise
        // call a half-destroyed listener.
        removeComponentListener (gestureShield.get());
        gestureShield.reset();
    }
}

int Editor::getControlParameterIndex (juce::Component& component)
{
    if (gestureShield != nullptr && &component == gestureShield.get())
        return gestureShield->lastParameterIndex;

    return -1;
}

//==============================================================================
Editor::GestureShield::GestureShield (juce::AudioProcessorEditor& o) : owner (o) {}

Editor::GestureShield::~GestureShield() = default;

bool Editor::GestureShield::hitTest (int x, int y)
{
    if (inLookup)
        return false;

    // Without a press the shield stays transparent, so hovering with the chord held still reaches
    // the controls.
    if (!getKeyState().isDown (KeyState::Key::leftButton))
        return false;

    if (isAutomationChordDown() == 0)
        return false;

    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return false;

    // The test is found, not a valid index: a control whose index is rejected still has its click
    // swallowed.
    return findParameterIndexAt (*this, {x, y}).found;
}

void Editor::GestureShield::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so a click that fails a check below cannot report the parameter of the one
    // before.
    lastParameterIndex = -1;

    if (isAutomationChordDown() == 0)
        return;

    if (!e.mods.isLeftButtonDown() || e.mods.isRightButtonDown() || e.mods.isMiddleButtonDown())
        return;

    const auto result = findParameterIndexAt (*this, e.getPosition());
    lastParameterIndex = result.found ? result.index : -1;
}

void Editor::GestureShield::componentMovedOrResized (juce::Component&, bool, bool)
{
    setBounds (0, 0, owner.getWidth(), owner.getHeight());
}

void Editor::GestureShield::componentChildrenChanged (juce::Component&)
{
    // toFront reorders the children and so can call this method again; the flag stops that
    // recursion.
    if (inToFront)
        return;

    const bool was = std::exchange (inToFront, true);
    toFront (false);
    inToFront = was;
}

//==============================================================================
Lookup findParameterIndexAt (Editor::GestureShield& shield, juce::Point<int> point)
{
    const juce::ScopedValueSetter<bool> looking (shield.inLookup, true);
    auto& owner = shield.owner;

    const auto inOwner = owner.getLocalPoint (&shield, point);
    auto* hit = owner.getComponentAt (inOwner.toFloat());

    if (hit == nullptr)
        return {};

    // A text editor anywhere between the hit and the owner rules the point out, so the click goes
    // to the text.
    for (auto* c = hit; c != nullptr && c != &owner; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return {};

    Lookup result;

    for (auto* c = hit;; c = c->getParentComponent())
    {
        if (c == nullptr || c == &owner || !c->isEnabled())
            return {};

        if (auto* area = dynamic_cast<ParameterHitTest*> (c))
        {
            // The nearest match going up wins, even when it answers -1; parents are not asked
            // after it.
            result = {true, area->getParameterIndexAt (c->getLocalPoint (&shield, point))};
            break;
        }

        if (const auto* mark = c->getProperties().getVarPointer (zelvox::ui::aaxAutomationParameterProperty()))
        {
            result = {true, (int) *mark};
            break;
        }
    }

    const auto& parameters = owner.processor.getParameters();

    // The unsigned cast lets one comparison catch both ends: -1 becomes 4294967295, above any list
    // size.
    if ((unsigned) result.index >= (unsigned) parameters.size() || !parameters[result.index]->isAutomatable())
        result.index = -1;

    return result;
}
} // namespace zelAaxAutomation
