#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the main editor asks of the preset browser. The editor owns one PresetBar for its
    lifetime, made by EditorParts::makePresetBar after the editor's preset provider exists. Message
    thread only; every call comes from the editor's constructor, its timer or its change listener. */
namespace zelvox::editor
{
class PresetBar
{
public:
    /** Closes an open popup and destroys the bar, its flash overlay and the lists. */
    virtual ~PresetBar() = default;

    /** The bar component. The editor adds it, places it at (272, 88, 448, 40), gives it the
        editor's PresetBarLNF and listens to presses on the bar itself (not its children). It must
        live as long as the PresetBar. */
    virtual juce::Component& getBarComponent() = 0;

    /** Rescans the preset folders (once, when "Factory/Default.zel" has appeared). */
    virtual void refreshPresetList() = 0;

    /** The processor's current preset id and modified flag, handed over only when either changed. */
    virtual void setCurrentPreset (const juce::String& id, bool isModified) = 0;

    /** Shows the current preset's display name, with " *" appended when modified; follows every
        setCurrentPreset. */
    virtual void updateDisplayedName() = 0;
};

/** What the layer under each of the preset browser's dialogs is besides a component. While one is a
    child of the editor, the keys belong to its dialog and the editor's shortcuts do nothing. */
class PresetDialogLayer
{
public:
    virtual ~PresetDialogLayer() = default;
};
} // namespace zelvox::editor
