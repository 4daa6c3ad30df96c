#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace AmpCore
{
/** The user's imported cabinet impulse responses: an immutable list that is replaced as a whole.

    Thread contract: publish runs on any thread that has decoded a new list (the importer's completion
    on the message thread, a state restore on the host's thread); readers on any thread but the audio
    thread take a copy of the shared pointer and read through it. Both sides use the standard atomic
    shared_ptr operations, so a reader that holds an old list keeps it alive and consistent. The audio
    thread never reads the bank: convolvers are built from it on the message thread. */
class UserIRBank
{
public:
    /** One user impulse response, stored as decoded: one channel at its file's rate. */
    struct IR
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
        juce::String name; // display name
        juce::String path; // full path of the source file; stored in states and presets
    };

    using List = std::vector<IR>;

    /** A decoded file longer than this, at its own rate, is refused: a convolver built from it would
        take seconds to prepare and hundreds of megabytes at high host rates. */
    static constexpr double maxSeconds = 10.0;

    /** Files with more channels are refused before they are read; the decoder folds only the first
        two, so more than this is not a cabinet capture. */
    static constexpr int maxChannels = 8;

    /** The sample rates a file may have; outside them the length limit would mean nothing. */
    static constexpr double minSampleRate = 8000.0;
    static constexpr double maxSampleRate = 384000.0;

    UserIRBank();

    /** Replaces the list as a whole. */
    void publish (List&& irs);

    /** The current list, never null. Keep the pointer for as long as its elements are read. */
    std::shared_ptr<const List> getList() const;

    juce::StringArray getNames() const;
    juce::StringArray getPaths() const;

    /** The check every decoder runs on a file's header before reading it, and the slots run again
        before building: an empty text when a file with these properties is accepted, else the message
        to show the user. */
    static juce::String checkLimits (const juce::String& displayName, double sampleRate, int numChannels,
                                     juce::int64 numSamples);

    /** The part of checkLimits that does not depend on the length limit: audio present, the sample
        rate within its range and the channel count within its limit. */
    static juce::String checkFormat (const juce::String& displayName, double sampleRate, int numChannels,
                                     juce::int64 numSamples);

private:
    std::shared_ptr<const List> list;
};
} // namespace AmpCore
