#pragma once

#include "DSP/Cabinet/UserIRBank.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Reads user impulse-response files named by outside documents (states, presets) and the importer.
    Every path is outside input: only regular files with a WAV or AIFF extension and a bounded size
    are opened, never a FIFO or a device. JUCE's readers trust the file's declared chunk sizes (a
    metadata chunk that claims gigabytes is allocated as such) and its channel count, so the container
    is walked first, the header is checked against the bank's limits, the length is bounded by the
    file's real size and at most two channels are ever read. */
namespace UserIRFiles
{
/** Files larger than this are not opened: ten seconds of eight 32-bit channels at 384 kHz fit. */
inline constexpr juce::int64 maxFileBytes = 128 * 1024 * 1024;

/** What became of one file; the importer counts its failures by these. */
enum class Outcome
{
    loaded,
    badSize,    // not a regular file, size unreadable, empty or above the limit
    unreadable, // no WAV/AIFF container, a chunk outside the file, or a header outside the bank's limits
    tooLong,    // longer than the caller's limit
    readFailed,
    notFinite,  // NaN or infinity among the samples: it would poison the convolver
    silent
};

/** A file whose container and header passed the checks, ready to decode. */
struct OpenFile
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 numSamples = 0; // the header's length, bounded by what the file can hold
    juce::String name;          // file name without extension
};

struct LoadResult
{
    AmpCore::UserIRBank::List irs;
    juce::StringArray paths;    // full path of each loaded response, in order
    juce::StringArray rejected; // one message per path that could not be used
};

/** Empty when the path may be opened, else why not. */
juce::String checkPath (const juce::File& file);

/** True when the stream holds a RIFF/WAVE or FORM/AIFF container whose chunks all lie inside it; the
    sample data chunk alone may run past the end (its length is bounded when the file is opened). The
    stream's position is left anywhere. */
bool hasSaneContainer (juce::InputStream& stream);

/** Opens a regular file of at most maxBytes: container, reader and format checks. */
Outcome open (const juce::File& file, juce::int64 maxBytes, OpenFile& result, juce::String& message);

/** Seconds of audio in an opened file, at its own rate. */
double lengthInSeconds (const OpenFile& file);

/** Decodes an opened file into one channel: mono as it is, otherwise (channel 0 + channel 1) / 2. */
Outcome decode (const juce::File& file, OpenFile& opened, AmpCore::UserIRBank::IR& result, juce::String& message);

/** Decodes one file into a one-channel response; on failure returns false and sets the message. */
bool readFile (const juce::File& file, AmpCore::UserIRBank::IR& result, juce::String& message);

/** Loads every usable path in order; files that cannot be used are left out and reported. */
LoadResult loadFiles (const juce::StringArray& paths);
} // namespace UserIRFiles
