#pragma once

#include "DSP/Cabinet/UserIRBank.h"

/** Reads user impulse-response files named by outside documents (states, presets) and the importer.
    Every path is outside input: only regular files with a WAV or AIFF extension and a bounded size
    are opened, never a FIFO or a device, and the header is checked against the bank's limits before
    any sample is read, since JUCE's readers trust the header's length. */
namespace UserIRFiles
{
/** Files larger than this are not opened: ten seconds of eight 32-bit channels at 384 kHz fit. */
inline constexpr juce::int64 maxFileBytes = 128 * 1024 * 1024;

struct LoadResult
{
    AmpCore::UserIRBank::List irs;
    juce::StringArray paths;    // full path of each loaded response, in order
    juce::StringArray rejected; // one message per path that could not be used
};

/** Empty when the path may be opened, else why not. */
juce::String checkPath (const juce::File& file);

/** Decodes one file into a one-channel response; on failure returns false and sets the message. */
bool readFile (const juce::File& file, AmpCore::UserIRBank::IR& result, juce::String& message);

/** Loads every usable path in order; files that cannot be used are left out and reported. */
LoadResult loadFiles (const juce::StringArray& paths);
} // namespace UserIRFiles
