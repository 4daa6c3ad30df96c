#pragma once

#include <juce_core/juce_core.h>

namespace juce::vortane_standalone
{
/** Where the recordings go: the folder the player chose once, kept in the settings under
    "recordingsFolderPath", and whether the player was asked ("recordingsFolderPrompted"). The folder
    chooser itself belongs to the window; these are the decisions around it. Message thread; a null
    settings pointer reads as nothing stored and stores nothing. */
struct RecordingsFolder
{
    /** <Documents>/VORTANE/Recordings, the folder the chooser proposes first. */
    static juce::File getDefaultFolder();

    /** The chosen folder, or an empty file when none is stored. */
    static juce::File getFolder (juce::PropertySet* settings);

    /** A folder is stored and is an existing directory. */
    static bool hasValidFolder (juce::PropertySet* settings);

    /** At start-up the player is asked once, unless a valid folder is already stored. */
    static bool shouldPromptAtStart (juce::PropertySet* settings);

    /** The chooser's start folder: the stored one, else the default; created when missing (a failure
        is ignored, the chooser then starts where it can). */
    static juce::File prepareChooserStart (juce::PropertySet* settings);

    /** The chooser's completion, with an empty file when the player cancelled: marks the player as
        asked in every case; a chosen folder is created when missing and stored when it then is a
        directory. Returns true when a folder was stored. */
    static bool acceptChoice (juce::PropertySet* settings, const juce::File& chosen);

    static constexpr const char* pathKey = "recordingsFolderPath";
    static constexpr const char* promptedKey = "recordingsFolderPrompted";
};
} // namespace juce::vortane_standalone
