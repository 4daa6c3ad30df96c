#pragma once

#include <juce_core/juce_core.h>

namespace zelvox::presets
{
/** The longest preset name, in characters and in UTF-8 bytes. 64 characters of a script outside
    ASCII can take 256 bytes, more than a Linux file name may hold once ".zel" and the temporary
    file's suffix are added; 200 bytes leave room for both. */
inline constexpr int maxPresetNameCharacters = 64;
inline constexpr int maxPresetNameBytes = 200;

/** Turns what the user typed into a preset name that every supported file system accepts: trimmed,
    one ".zel" dropped, each run of control characters, blanks and the characters / \ : * ? " < > |
    made one blank, trailing dots and blanks dropped, then cut to 64 characters and 200 bytes. An
    empty result means the name cannot be used: nothing usable was typed, or it is "." or "..", or
    it is a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9) in any case, alone or before a
    dot. */
juce::String sanitisePresetName (const juce::String& typed);
} // namespace zelvox::presets
