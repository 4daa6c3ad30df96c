#include "UserIRFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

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
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #else
    return file.existsAsFile();
   #endif
}

bool hasAudioExtension (const juce::File& file)
{
    return file.hasFileExtension (".wav;.wave;.aif;.aiff");
}
} // namespace

juce::String checkPath (const juce::File& file)
{
    const auto name = file.getFileName();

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

bool readFile (const juce::File& file, AmpCore::UserIRBank::IR& result, juce::String& message)
{
    message = checkPath (file);

    if (message.isNotEmpty())
        return false;

    const auto name = file.getFileNameWithoutExtension();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        message = "\"" + name + "\" could not be read as audio.";
        return false;
    }

    if (reader->sampleRate <= 0.0 || reader->numChannels == 0 || reader->lengthInSamples <= 0)
    {
        message = "\"" + name + "\" holds no audio.";
        return false;
    }

    message = AmpCore::UserIRBank::checkLimits (name, reader->sampleRate, (int) reader->numChannels, reader->lengthInSamples);

    if (message.isNotEmpty())
        return false;

    const auto length = (int) reader->lengthInSamples;
    const auto channelsToRead = juce::jmin (2, (int) reader->numChannels);
    juce::AudioBuffer<float> decoded (channelsToRead, length);

    if (! reader->read (&decoded, 0, length, 0, true, channelsToRead > 1))
    {
        message = "\"" + name + "\" could not be read to its end.";
        return false;
    }

    juce::AudioBuffer<float> mono (1, length);
    mono.copyFrom (0, 0, decoded, 0, 0, length);

    if (channelsToRead > 1)
    {
        mono.addFrom (0, 0, decoded, 1, 0, length);
        mono.applyGain (0.5f);
    }

    const auto* folded = mono.getReadPointer (0);

    if (! std::all_of (folded, folded + length, [] (float x) { return std::isfinite (x); }))
    {
        message = "\"" + name + "\" holds samples that are not numbers.";
        return false;
    }

    if (mono.findMinMax (0, 0, length).isEmpty() && mono.getSample (0, 0) == 0.0f)
    {
        message = "\"" + name + "\" is silent.";
        return false;
    }

    result.samples = std::move (mono);
    result.sampleRate = reader->sampleRate;
    result.name = name;
    result.path = file.getFullPathName();
    return true;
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
