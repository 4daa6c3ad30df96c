/*
 * Turns impulse-response files on disk into one-channel sample buffers, stopping at the first
 * check a file fails and leaving the reason in a message. For one file, readFile runs the whole
 * path: checkPath, then open, then the bank's limits, then decode. An OpenFile carries the reader
 * and the bounded sample count from open to decode, so decode may only follow an open that
 * returned loaded. loadFiles repeats this for a list of paths and carries on after a rejected one.
 * Nothing is kept between calls.
 */
#include "UserIRFiles.h"

#include "DSP/Cabinet/CabImpulseResponse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace UserIRFiles
{
namespace
{
bool isRegularFile (const juce::File& file)
{
   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info {};
    // stat reads the type without opening the file, so a FIFO cannot block here. It follows
    // symbolic links, so a link to a regular file passes.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #else
    return file.existsAsFile();
   #endif
}

bool hasAudioExtension (const juce::File& file)
{
    return file.hasFileExtension (".wav;.wave;.aif;.aiff");
}

enum class Container
{
    none,
    wav,
    aiff
};

/** Walks the chunks after the 12-byte container header. Sizes are widened to 64 bits so that a
    hostile 32-bit size can never wrap the walk back into the file. */
bool chunksFit (juce::InputStream& in, juce::int64 total, bool bigEndian, const char* sampleChunk)
{
    juce::int64 pos = 12;

    // A tail shorter than 8 bytes cannot hold a chunk header and is ignored.
    while (pos + 8 <= total)
    {
        char id[4] {};
        in.setPosition (pos);

        if (in.read (id, 4) != 4)
            return false;

        const auto raw = bigEndian ? in.readIntBigEndian() : in.readInt();
        // The step through uint32 keeps large sizes positive: 0xFFFFFFFF is read as -1 and becomes
        // 4294967295. Widened directly it would stay -1 and pull the walk backwards.
        const auto size = (juce::int64) (juce::uint32) raw;
        const auto dataStart = pos + 8;

        if (dataStart + size > total)
            return std::memcmp (id, sampleChunk, 4) == 0; // the sample data may run past the end

        // Chunks start on even offsets, so an odd size is followed by a pad byte: 5 bytes of data
        // at offset 20 put the next chunk at 26. If the last pad byte is missing, pos lands one
        // past the end and the loop simply stops.
        pos = dataStart + size + (size & 1);
    }

    return true;
}

Container findContainer (juce::InputStream& in)
{
    char header[12] {};

    if (in.read (header, 12) != 12)
        return Container::none;

    // Bytes 4 to 7, the container's own size field, are not looked at; the walk relies on the
    // stream's real length.
    if (std::memcmp (header, "RIFF", 4) == 0 && std::memcmp (header + 8, "WAVE", 4) == 0)
        return Container::wav;

    if (std::memcmp (header, "FORM", 4) == 0
        && (std::memcmp (header + 8, "AIFF", 4) == 0 || std::memcmp (header + 8, "AIFC", 4) == 0))
        return Container::aiff;

    return Container::none;
}

Container checkedContainer (juce::InputStream& in)
{
    in.setPosition (0);
    const auto container = findContainer (in);
    const auto total = in.getTotalLength();

    // RIFF stores its sizes little-endian and FORM big-endian, so the container decides how the
    // walk reads them.
    if (container == Container::wav && chunksFit (in, total, false, "data"))
        return container;

    if (container == Container::aiff && chunksFit (in, total, true, "SSND"))
        return container;

    return Container::none;
}
} // namespace

juce::String checkPath (const juce::File& file)
{
    const auto name = file.getFileName();

    // Relative paths end here too, because loadFiles turns them into an empty File.
    if (file.getFullPathName().isEmpty())
        return "An impulse response without a path was skipped.";

    if (! hasAudioExtension (file))
        return "\"" + name + "\" is not a WAV or AIFF file.";

    if (! isRegularFile (file))
        return "\"" + name + "\" could not be found.";

    if (file.getSize() > maxFileBytes)
        return "\"" + name + "\" is too large to be an impulse response.";

    return {};
}

bool hasSaneContainer (juce::InputStream& stream)
{
    return checkedContainer (stream) != Container::none;
}

Outcome open (const juce::File& file, juce::int64 maxBytes, OpenFile& result, juce::String& message)
{
    // Cleared first, so a failed open never leaves a reader from an earlier call behind.
    result = {};
    result.name = file.getFileNameWithoutExtension();
    const auto quoted = "\"" + result.name + "\"";
    // Anything but a regular file counts as size 0 and so shares the "could not be found" message
    // with an empty file.
    const auto size = isRegularFile (file) ? file.getSize() : 0;

    if (size <= 0 || size > maxBytes)
    {
        message = quoted + (size <= 0 ? " could not be found." : " is too large to be an impulse response.");
        return Outcome::badSize;
    }

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
    {
        message = quoted + " could not be opened.";
        return Outcome::unreadable;
    }

    const auto container = checkedContainer (*stream);
    // The walk leaves the stream at its last chunk, while the format reader parses from the
    // current position.
    stream->setPosition (0);

    std::unique_ptr<juce::AudioFormatReader> reader;

    // release() hands the stream to createReaderFor, which deletes it if no reader can be made.
    // With no container the stream stays here and reader remains null.
    if (container == Container::wav)
        reader.reset (juce::WavAudioFormat().createReaderFor (stream.release(), true));
    else if (container == Container::aiff)
        reader.reset (juce::AiffAudioFormat().createReaderFor (stream.release(), true));

    if (reader == nullptr)
    {
        message = quoted + " could not be read as audio.";
        return Outcome::unreadable;
    }

    // A header's channel count is a 16-bit field and its rate a free number: both are checked before
    // they size anything.
    const auto channels = (int) juce::jmin (reader->numChannels, (unsigned int) std::numeric_limits<int>::max());
    message = AmpCore::UserIRBank::checkFormat (result.name, reader->sampleRate, channels, reader->lengthInSamples);

    if (message.isNotEmpty())
        return Outcome::unreadable;

    // The declared length comes from a chunk size; the samples that can really be there are bounded
    // by the file's size.
    const auto bytesPerFrame = (juce::int64) channels * juce::jmax (1, (int) reader->bitsPerSample / 8);
    // A 600,044-byte file of 24-bit stereo has 6 bytes per frame, so at most 100,007 samples
    // count, whatever the header claims. Header bytes are included, so this is an upper bound.
    result.numSamples = juce::jmin (reader->lengthInSamples, size / bytesPerFrame);

    if (result.numSamples <= 0)
    {
        message = quoted + " contains no audio.";
        return Outcome::unreadable;
    }

    result.reader = std::move (reader);
    return Outcome::loaded;
}

double lengthInSeconds (const OpenFile& file)
{
    return file.reader == nullptr ? 0.0 : (double) file.numSamples / file.reader->sampleRate;
}

Outcome decode (const juce::File& file, OpenFile& opened, AmpCore::UserIRBank::IR& result, juce::String& message)
{
    const auto quoted = "\"" + opened.name + "\"";
    auto& reader = *opened.reader;
    const auto length = (int) juce::jmin (opened.numSamples, (juce::int64) std::numeric_limits<int>::max());
    const auto channelsToRead = juce::jmin (2, (int) reader.numChannels);
    juce::AudioBuffer<float> decoded (channelsToRead, length);

    // Both this length and the buffer's come from the bounded count, not from the header's.
    if (! reader.read (&decoded, 0, length, 0, true, channelsToRead > 1))
    {
        message = quoted + " could not be read to its end.";
        return Outcome::readFailed;
    }

    juce::AudioBuffer<float> mono (1, length);
    mono.copyFrom (0, 0, decoded, 0, 0, length);

    if (channelsToRead > 1)
    {
        mono.addFrom (0, 0, decoded, 1, 0, length);
        // Halving keeps the sum of two full-scale channels within range: 0.8 and 0.6 give 0.7.
        mono.applyGain (0.5f);
    }

    const auto* folded = mono.getReadPointer (0);

    // Checking after the fold covers both channels, since a NaN or infinity in either one survives
    // the sum.
    if (! std::all_of (folded, folded + length, [] (float x) { return std::isfinite (x); }))
    {
        message = quoted + " holds samples that are not numbers.";
        return Outcome::notFinite;
    }

    // Nothing at the level the cabinet keeps would leave no response to play.
    if (! CabImpulseResponse::isAudible (folded, length))
    {
        message = quoted + " is silent.";
        return Outcome::silent;
    }

    // The result is written only once every check has passed, so a failure leaves it untouched.
    result.samples = std::move (mono);
    result.sampleRate = reader.sampleRate;
    result.name = opened.name;
    result.path = file.getFullPathName();
    return Outcome::loaded;
}

bool readFile (const juce::File& file, AmpCore::UserIRBank::IR& result, juce::String& message)
{
    message = checkPath (file);

    if (message.isNotEmpty())
        return false;

    OpenFile opened;

    if (open (file, maxFileBytes, opened, message) != Outcome::loaded)
        return false;

    // Checked before decode, which allocates its buffers from this sample count.
    message = AmpCore::UserIRBank::checkLimits (opened.name, opened.reader->sampleRate,
                                                (int) opened.reader->numChannels, opened.numSamples);

    if (message.isNotEmpty())
        return false;

    return decode (file, opened, result, message) == Outcome::loaded;
}

LoadResult loadFiles (const juce::StringArray& paths)
{
    LoadResult result;

    for (const auto& path : paths)
    {
        const auto trimmed = path.trim();
        const juce::File file (juce::File::isAbsolutePath (trimmed) ? trimmed : juce::String());
        AmpCore::UserIRBank::IR ir;
        juce::String message;

        if (readFile (file, ir, message))
        {
            // Copied before the move below empties ir; paths and irs therefore share their
            // indices.
            result.paths.add (ir.path);
            result.irs.push_back (std::move (ir));
        }
        else
        {
            result.rejected.add (message);
        }
    }

    return result;
}
} // namespace UserIRFiles
