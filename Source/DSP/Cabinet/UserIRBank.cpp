/*
 * Holds the imported impulse responses behind one shared pointer that publish swaps atomically,
 * and words the refusal messages for files outside the accepted limits. The limit checks are
 * static and touch no list, so they can run before anything is published.
 */
#include "DSP/Cabinet/UserIRBank.h"

namespace AmpCore
{
// Starts with an empty list rather than a null pointer, so readers can dereference before the
// first publish.
UserIRBank::UserIRBank() : list (std::make_shared<const List>())
{
}

void UserIRBank::publish (List&& irs)
{
    // The new list is complete before the pointer changes; the old one is freed by whichever
    // holder lets go last.
    std::atomic_store (&list, std::shared_ptr<const List> (std::make_shared<List> (std::move (irs))));
}

std::shared_ptr<const UserIRBank::List> UserIRBank::getList() const
{
    return std::atomic_load (&list);
}

juce::StringArray UserIRBank::getNames() const
{
    juce::StringArray names;

    for (const auto& ir : *getList())
        names.add (ir.name);

    return names;
}

juce::StringArray UserIRBank::getPaths() const
{
    juce::StringArray paths;

    for (const auto& ir : *getList())
        paths.add (ir.path);

    return paths;
}

juce::String UserIRBank::checkLimits (const juce::String& displayName, double sampleRate, int numChannels,
                                      juce::int64 numSamples)
{
    // Runs first because it guarantees a rate of at least 8000 Hz, which the division below relies
    // on. At 48000 Hz, 480000 samples pass and 480001 are refused.
    if (auto message = checkFormat (displayName, sampleRate, numChannels, numSamples); message.isNotEmpty())
        return message;

    if ((double) numSamples > maxSeconds * sampleRate)
        return "\"" + displayName + "\" is " + juce::String ((double) numSamples / sampleRate, 1)
               + " seconds long; impulse responses of up to " + juce::String (maxSeconds, 0)
               + " seconds are accepted.";

    return {};
}

juce::String UserIRBank::checkFormat (const juce::String& displayName, double sampleRate, int numChannels,
                                      juce::int64 numSamples)
{
    const auto quoted = "\"" + displayName + "\"";

    if (numChannels < 1 || numSamples < 1)
        return quoted + " contains no audio.";

    // Written as a negated range so that a NaN rate, which fails both comparisons, is refused too.
    if (! (sampleRate >= minSampleRate && sampleRate <= maxSampleRate))
        return quoted + " has a sample rate of " + juce::String (sampleRate, 0)
               + " Hz; impulse responses from " + juce::String (minSampleRate, 0) + " to "
               + juce::String (maxSampleRate, 0) + " Hz are accepted.";

    if (numChannels > maxChannels)
        return quoted + " has " + juce::String (numChannels) + " channels; impulse responses with up to "
               + juce::String (maxChannels) + " channels are accepted.";

    return {};
}
} // namespace AmpCore
