#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in state document: its element names, the two gates every PARAM list passes, the user
    impulse-response element and the clean-snapshot normal form. All of it is pure document work on
    the caller's thread; nothing here touches the audio thread. */
namespace StateDocument
{
inline constexpr auto presetDocumentTag = "zelVORTANEPresetDocument";
inline constexpr auto userIrStateTag = "zelVORTANEUserIRState";
inline constexpr auto legacyUserIrStateTag = "zelQORUserIRState";
inline constexpr auto cleanSnapshotTag = "cleanSnapshot";

/** Strictly valid UTF-8 text without control characters other than tab, CR and LF. JUCE's XML
    parser can read past the end of malformed UTF-8, so outside text is checked before parsing. */
bool isCleanUtf8Text (const char* data, size_t numBytes) noexcept;

/** How deep outside state text may nest. A state is three levels deep; JUCE's XML reader recurses
    once per level, so a document nested thousands deep would exhaust the reading thread's stack. */
inline constexpr int maxOutsideNesting = 32;

/** Parses outside XML text that is already a string (a preset file, a snapshot held inside a state)
    when it declares no document type and no element lies more than maxDepth levels deep. */
std::unique_ptr<juce::XmlElement> parseOutsideText (const juce::String& text, int maxDepth = maxOutsideNesting);

/** Parses outside XML bytes (a host's state) only when they are clean UTF-8, then as parseOutsideText. */
std::unique_ptr<juce::XmlElement> parseOutsideXml (const char* data, size_t numBytes);

/** JUCE's binary state wrapping (AudioProcessor::copyXmlToBinary), unwrapped with the same check. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

/** The three elements that are documents inside the document, never parameters. */
juce::StringArray documentElementNames();

/** A plain decimal number ([sign] digits [. digits] [e [sign] digits]) with a finite value. */
bool isNumericText (const juce::String& text, double& value);

/** Whether a document's PARAM list may be applied: the root is the state type, every child is a
    well-formed PARAM of a known parameter (repeats only with equal values) or a skipped element. */
bool collectParamValues (const juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree,
                         const juce::StringArray& skippedChildren);

/** Completes a tree in place: one PARAM per parameter, values clamped and snapped, missing ones at
    their defaults. On false the tree is left exactly as it was. */
bool applyParamValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree);

/** Removes the session keys from the root and the document elements at every depth. */
void stripSessionState (juce::ValueTree& state);

/** Strips a tree, clamps or defaults every PARAM, adds the missing ones and sorts them by id. */
void applyPresetParameters (juce::AudioProcessorValueTreeState& tree, juce::ValueTree& state);

/** The canonical text of a clean snapshot, or empty when it is not a document of the state type. */
juce::String normaliseSnapshotText (const juce::String& text, const juce::Identifier& stateType);

/** What a user impulse-response element says. */
struct UserIRStateFields
{
    bool found = false;
    juce::StringArray paths;
    bool cab1UseUser = false, cab2UseUser = false;
    int cab1UserIndex = 0, cab2UserIndex = 0;
    juce::String cab1UserPath, cab2UserPath;
};

/** Replaces the parent's children of that name by one user impulse-response element. */
void writeUserIRState (juce::XmlElement& parent, const juce::String& name, const juce::StringArray& paths,
                       bool cab1UsesUser, int cab1Index, bool cab2UsesUser, int cab2Index);

/** Reads the first direct child whose name is one of the accepted names. */
UserIRStateFields readUserIRState (const juce::XmlElement& root, const juce::StringArray& acceptedNames);

/** "cab1=<n>\ncab2=<n>\n" then "ir=<path>\n" per path: the form in which selections are compared. */
juce::String userIRStateText (int cab1Index, int cab2Index, const juce::StringArray& paths);

/** The selection text of a document's user impulse-response element. */
juce::String readUserIRStateText (const juce::XmlElement& root);

/** 1-based position of a path in a list (full paths compared without case), or 0. */
int indexOfUserIrPath (const juce::StringArray& paths, const juce::String& path);
} // namespace StateDocument
