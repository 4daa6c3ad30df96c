/*
 * Checks a bank of user impulse responses. Publishing swaps in a whole new list, while a reader
 * that holds the earlier one keeps it intact; names and paths follow the order of the current
 * list. The last two tests cover the size limits, first as messages from a static check, then as a
 * slot that keeps its earlier sound when the chosen response is too long.
 */
#include "DSP/Cabinet/CabIrTestHelpers.h"

#include <gtest/gtest.h>

using AmpCore::UserIRBank;

namespace
{
// Entries are 100 samples at 48 kHz, with seeds counting up from 1 in list order.
UserIRBank::List makeList (std::initializer_list<const char*> names)
{
    UserIRBank::List irs;
    unsigned seed = 1;

    for (const auto* name : names)
        irs.push_back (cabtest::makeUserIR (48000.0, 100, seed++, name));

    return irs;
}
} // namespace

TEST (UserIRBank, ListsNamesAndPathsInOrderAndStartsEmpty)
{
    UserIRBank bank;
    EXPECT_TRUE (bank.getList()->empty());
    EXPECT_TRUE (bank.getNames().isEmpty());

    bank.publish (makeList ({ "Room", "Close", "Far" }));
    EXPECT_EQ (bank.getNames(), juce::StringArray ({ "Room", "Close", "Far" }));
    EXPECT_EQ (bank.getPaths(), juce::StringArray ({ "/irs/Room.wav", "/irs/Close.wav", "/irs/Far.wav" }));

    bank.publish ({});
    EXPECT_TRUE (bank.getPaths().isEmpty());
}

TEST (UserIRBank, AReaderKeepsTheListItLoadedAcrossAPublish)
{
    UserIRBank bank;
    bank.publish (makeList ({ "Old" }));
    auto held = bank.getList();
    // A weak pointer does not keep the list alive, so once held is reset it can expire only if the
    // bank gave up its own reference in the second publish.
    const std::weak_ptr<const UserIRBank::List> watcher = held;

    bank.publish (makeList ({ "New", "Newer" }));
    ASSERT_EQ (held->size(), 1u);
    EXPECT_EQ ((*held)[0].name, "Old");
    EXPECT_EQ (held->at (0).samples.getNumSamples(), 100);
    EXPECT_EQ (bank.getNames().size(), 2);

    held.reset();
    EXPECT_TRUE (watcher.expired());
}

TEST (UserIRBank, RefusesFilesBeyondItsLimitsWithAMessage)
{
    struct Case { double rate; int channels; juce::int64 samples; const char* messagePart; };
    const Case cases[] = {
        { 48000.0, 1, 480000, nullptr },         // exactly 10 s
        { 44100.0, 8, 1000, nullptr },           // the most channels accepted
        { 8000.0, 2, 80000, nullptr },
        { 384000.0, 1, 3840000, nullptr },
        { 48000.0, 1, 480001, "10 seconds" },
        { 8000.0, 1, 80001, "10 seconds" },
        { 44100.0, 9, 1000, "9 channels" },
        { 4000.0, 1, 1000, "4000 Hz" },
        { 768000.0, 1, 1000, "768000 Hz" },
        { 48000.0, 1, 0, "no audio" },
        { 48000.0, 0, 1000, "no audio" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " ch, " + juce::String (c.samples));
        const auto message = UserIRBank::checkLimits ("Big Cab", c.rate, c.channels, c.samples);

        // A null messagePart marks a case within the limits, where the message must be empty.
        if (c.messagePart == nullptr)
        {
            EXPECT_TRUE (message.isEmpty()) << message;
        }
        else
        {
            EXPECT_TRUE (message.contains (c.messagePart)) << message;
            EXPECT_TRUE (message.startsWith ("\"Big Cab\"")) << message;
        }
    }
}

// A bank filled by a decoder that did not apply the limits must not make a slot build a convolver
// that takes seconds and hundreds of megabytes.
TEST (UserIRBank, SlotsRefuseAnImpulseResponseBeyondTheLimits)
{
    UserIRBank bank;
    UserIRBank::List irs;
    // 80001 samples at 8000 Hz last 10.000125 s, one sample over the 10 second limit.
    irs.push_back (cabtest::makeUserIR (8000.0, 80001, 1, "Too long"));
    bank.publish (std::move (irs));

    CabIrSlot slot;
    slot.setUserIRBank (&bank);
    cabtest::prepareSlot (slot, 48000.0, 64);
    slot.loadInitial (2);
    slot.selectUserIR (1);
    cabtest::settle (slot, 64);

    const auto played = cabtest::measureImpulseResponse (slot, 48000.0, 64, 6000);
    // The reference selects no user response, so a correlation above 0.999 means the refused
    // selection left the sound of loadInitial (2) in place.
    CabIrSlot reference;
    cabtest::prepareSlot (reference, 48000.0, 64);
    reference.loadInitial (2);
    EXPECT_GT (cabtest::correlation (played, cabtest::measureImpulseResponse (reference, 48000.0, 64, 6000)), 0.999);
}
