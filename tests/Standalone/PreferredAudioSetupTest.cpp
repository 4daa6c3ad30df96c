/*
 * Checks how applyPreferredAudioSetup changes a device manager that runs on offline devices:
 * buffer size, the single input, the trimmed outputs, the driver type and the settings it reads
 * and writes. Most tests are tables: each row builds a fresh manager, applies the setup and reads
 * the result back from the open device, with the row's name in the failure text. Rig opens the
 * device in the state a row starts from, and FakePolicy decides whether a JACK server counts as
 * running. The rest check the helper functions for sizes and settings keys directly.
 */
#include "Standalone/OfflineAudioDevice.h"

#include "Standalone/PreferredAudioSetup.h"

#include <gtest/gtest.h>

namespace vs = juce::vortane_standalone;

namespace
{
// Gives a fixed answer without looking at the device type, so the results do not depend on a JACK
// server on the machine.
struct FakePolicy final : vs::AudioDriverPolicy
{
    explicit FakePolicy (bool running) : jackRunning (running) {}
    bool isJackServerRunning (juce::AudioIODeviceType&) const override { return jackRunning; }
    bool jackRunning;
};

const FakePolicy noJack { false };

juce::BigInteger bits (std::initializer_list<int> indices)
{
    juce::BigInteger result;

    for (auto i : indices)
        result.setBit (i);

    return result;
}

// Binary text makes a failed comparison readable as channels, the lowest on the right: bits ({ 1
// }) prints as "10" and bits ({ 0, 1 }) as "11".
std::string describe (const juce::BigInteger& b)
{
    return b.toString (2).toStdString();
}

/** A device manager on one offline device, opened with the given channels. */
struct Rig
{
    // With both channel sets empty the manager's own default channels stay. If either is given,
    // both are applied as they are, so an empty one then means no channels in that direction.
    explicit Rig (const OfflineDeviceSpec& spec, juce::BigInteger inputs = {}, juce::BigInteger outputs = {})
    {
        installOfflineDevices (manager, { spec });
        manager.initialise (spec.numInputs, spec.numOutputs, nullptr, true);

        if (! inputs.isZero() || ! outputs.isZero())
        {
            auto setup = manager.getAudioDeviceSetup();
            // While these flags are set the manager fills in its own default channels and ignores
            // the masks below.
            setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
            setup.inputChannels = inputs;
            setup.outputChannels = outputs;
            EXPECT_EQ (manager.setAudioDeviceSetup (setup, true), "");
        }
    }

    // Dereferences without a check, so the rig must have an open offline device.
    OfflineAudioIODevice& device() { return *currentOfflineDevice (manager); }

    juce::AudioDeviceManager manager;
    juce::PropertySet settings;
};

OfflineDeviceSpec device (int numInputs, int numOutputs)
{
    OfflineDeviceSpec spec;
    spec.numInputs = numInputs;
    spec.numOutputs = numOutputs;
    return spec;
}
} // namespace

TEST (PreferredAudioSetup, BufferSizeRule)
{
    // The rows go down the chain of fallbacks: an offered current size, the requested size, 128,
    // the smallest standard size, the current size, and last the requested one even if not
    // offered. The list { 1024, 64, 512 } is unsorted on purpose of the rule: 64 must be found by
    // value, not by position.
    const struct
    {
        const char* name;
        int requested, current;
        juce::Array<int> available;
        int expected;
    } cases[] = {
        { "an offered non-standard current size stays", 128, 480, { 256, 480, 512 }, 480 },
        { "current not offered: the requested standard size", 256, 300, { 64, 256, 480 }, 256 },
        { "requested non-standard but offered", 300, 333, { 100, 300, 480 }, 300 },
        { "neither usable: 128", 0, 300, { 64, 128, 480 }, 128 },
        { "neither usable, no 128: the smallest standard size", 100, 300, { 1024, 64, 512 }, 64 },
        { "no standard size offered: the current size", 0, 333, { 100, 480 }, 333 },
        { "no standard size and no current size: the requested one", 77, 0, { 100 }, 77 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vs::chooseBufferSize (c.requested, c.current, c.available), c.expected) << c.name;

    // The result is sorted and free of duplicates: 100 goes because it is not a standard size, the
    // second 128 because it repeats, and 4096 although it is a power of two.
    EXPECT_EQ (vs::getStandardBufferSizes ({ 2048, 16, 100, 128, 128, 4096 }), (juce::Array<int> { 16, 128, 2048 }));
}

TEST (PreferredAudioSetup, DeviceEndsAtTheChosenBufferSize)
{
    const struct
    {
        const char* name;
        juce::Array<int> offered;
        int runningSize;
        int expected;
    } cases[] = {
        { "480 offered and running stays", { 64, 256, 480, 512 }, 480, 480 },
        { "running at a size it does not offer goes to 128", { 64, 128, 256 }, 300, 128 },
        { "without 128 the smallest standard size", { 256, 512 }, 300, 256 },
    };

    for (const auto& c : cases)
    {
        auto spec = device (1, 2);
        spec.bufferSizes = c.offered;
        // open() falls back to this size for a request that is not offered, which is how the
        // device comes to run at 300 while offering only 64, 128 and 256.
        spec.defaultBufferSize = c.runningSize;
        Rig rig (spec);

        EXPECT_EQ (vs::applyPreferredAudioSetup (rig.manager, &rig.settings, 2, noJack), "") << c.name;
        EXPECT_EQ (rig.device().getCurrentBufferSizeSamples(), c.expected) << c.name;
    }
}

TEST (PreferredAudioSetup, PicksExactlyOneInputAndRemembersIt)
{
    // The remembered name decides only between several running inputs. In the last row "In 1" is
    // remembered but channel 1 alone is running, so it stays and "In 2" replaces the stored name.
    // Channel indices count from 0, names from 1.
    const struct
    {
        const char* name;
        juce::BigInteger running;
        juce::String remembered;
        int expected;
    } cases[] = {
        { "both running, the second remembered", bits ({ 0, 1 }), "In 2", 1 },
        { "both running, nothing remembered", bits ({ 0, 1 }), {}, 0 },
        { "both running, a name the device no longer has", bits ({ 0, 1 }), "In 7", 0 },
        { "a device running exactly one input keeps it", bits ({ 1 }), "In 1", 1 },
    };

    for (const auto& c : cases)
    {
        Rig rig (device (2, 2), c.running, bits ({ 0, 1 }));

        // The key is made from the driver type and device in use, so it can be built only after
        // the rig has opened its device.
        if (c.remembered.isNotEmpty())
            rig.settings.setValue (vs::makeLastInputKey (rig.manager, &rig.settings), c.remembered);

        EXPECT_EQ (vs::applyPreferredAudioSetup (rig.manager, &rig.settings, 2, noJack), "") << c.name;
        EXPECT_EQ (describe (rig.device().getActiveInputChannels()), describe (bits ({ c.expected }))) << c.name;
        // If the flag stayed set, the manager would put its default inputs back in place of the
        // single one at the next setup.
        EXPECT_FALSE (rig.manager.getAudioDeviceSetup().useDefaultInputChannels) << c.name;
        EXPECT_EQ (vs::loadLastInputChannel (rig.manager, &rig.settings), "In " + juce::String (c.expected + 1)) << c.name;
    }

    // Without settings the same choice is made and nothing is stored.
    Rig rig (device (2, 2), bits ({ 0, 1 }), bits ({ 0, 1 }));
    EXPECT_EQ (vs::applyPreferredAudioSetup (rig.manager, nullptr, 2, noJack), "");
    EXPECT_EQ (describe (rig.device().getActiveInputChannels()), describe (bits ({ 0 })));
    EXPECT_EQ (vs::makeLastInputKey (rig.manager, nullptr), "");
    EXPECT_EQ (vs::loadLastInputChannel (rig.manager, nullptr), "");
}

TEST (PreferredAudioSetup, TrimsTheOutputsToTheWantedCount)
{
    // Trimming keeps the lowest channels that are running, not the lowest the device has: { 1, 2,
    // 3 } becomes { 1, 2 }, and channel 0 is not switched on. Nor are channels added to reach the
    // wanted count.
    const struct
    {
        const char* name;
        int deviceOutputs;
        juce::BigInteger running;
        int wanted;
        juce::BigInteger expected;
    } cases[] = {
        { "two wanted from a one-output device", 1, bits ({ 0 }), 2, bits ({ 0 }) },
        { "two wanted, four running: the two lowest", 4, bits ({ 0, 1, 2, 3 }), 2, bits ({ 0, 1 }) },
        { "two wanted, three running: the two lowest running", 4, bits ({ 1, 2, 3 }), 2, bits ({ 1, 2 }) },
        { "fewer than wanted running stay", 4, bits ({ 2 }), 2, bits ({ 2 }) },
        { "a count below one counts as one", 4, bits ({ 0, 1, 2, 3 }), 0, bits ({ 0 }) },
    };

    for (const auto& c : cases)
    {
        Rig rig (device (1, c.deviceOutputs), bits ({ 0 }), c.running);

        EXPECT_EQ (vs::applyPreferredAudioSetup (rig.manager, &rig.settings, c.wanted, noJack), "") << c.name;
        EXPECT_EQ (describe (rig.device().getActiveOutputChannels()), describe (c.expected)) << c.name;
        EXPECT_FALSE (rig.manager.getAudioDeviceSetup().useDefaultOutputChannels) << c.name;
    }
}

TEST (PreferredAudioSetup, DriverTypeFollowsTheChoiceThenJackWhenItsServerRunsThenAlsa)
{
    // A chosen type wins if the manager has it, then JACK if the policy reports a server,
    // otherwise ALSA stays. The saved "audioSetup" is expected to go in just those rows that leave
    // ALSA for JACK.
    const struct
    {
        const char* name;
        juce::String preferred;
        bool jackRunning;
        juce::String expectedType;
        bool audioSetupRemoved;
    } cases[] = {
        { "no choice, no JACK server: ALSA stays", {}, false, "ALSA", false },
        { "no choice, a JACK server: JACK", {}, true, "JACK", true },
        { "ALSA chosen wins over a JACK server", "ALSA", true, "ALSA", false },
        { "a chosen type that is gone is ignored", "Gone", true, "JACK", true },
        { "JACK chosen is used without a server check", "JACK", false, "JACK", true },
    };

    for (const auto& c : cases)
    {
        juce::AudioDeviceManager manager;
        // ALSA is added first so that the manager starts on it. The assertion below ends the test
        // if it does not, since the expected removals count on a start from ALSA.
        installOfflineDevices (manager, { device (1, 2) }, "ALSA");
        installOfflineDevices (manager, { device (2, 2) }, "JACK");
        manager.initialise (1, 2, nullptr, true);
        ASSERT_EQ (manager.getCurrentAudioDeviceType(), "ALSA");

        juce::PropertySet settings;
        settings.setValue ("audioSetup", "<DEVICESETUP/>");

        if (c.preferred.isNotEmpty())
            vs::setPreferredDriverType (&settings, c.preferred);

        const FakePolicy policy { c.jackRunning };
        EXPECT_EQ (vs::applyPreferredAudioSetup (manager, &settings, 2, policy), "") << c.name;
        EXPECT_EQ (manager.getCurrentAudioDeviceType(), c.expectedType) << c.name;
        EXPECT_EQ (! settings.containsKey ("audioSetup"), c.audioSetupRemoved) << c.name;
        // This matters most for the "Gone" row: running on JACK as a fallback must not overwrite
        // what the user chose.
        EXPECT_EQ (vs::getPreferredDriverType (&settings), c.preferred) << c.name << ": the choice is kept";

        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr) << c.name;
        // The JACK device has two inputs, so this also shows that the choice of one input is made
        // for the device opened after the switch.
        EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 1) << c.name;
    }
}

TEST (PreferredAudioSetup, ASingleDeviceDriverUsesTheOutputDeviceForInput)
{
    // The rig's type has no separate inputs and outputs, so one device serves both directions and
    // the two names must end up equal.
    Rig rig (device (1, 2));
    auto setup = rig.manager.getAudioDeviceSetup();
    setup.inputDeviceName = "Elsewhere";
    rig.manager.setAudioDeviceSetup (setup, true);

    EXPECT_EQ (vs::applyPreferredAudioSetup (rig.manager, &rig.settings, 2, noJack), "");
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputDeviceName, rig.manager.getAudioDeviceSetup().outputDeviceName);
}

TEST (PreferredAudioSetup, LastInputKeyIsThePrefixAndTheUnsignedHashInHex)
{
    // The hash multiplies by 101 and adds each character: 97, then 97 * 101 + 98 = 9895, then 9895
    // * 101 + 99 = 999494, which is f4046 in hex. Remembered inputs are found by this text, so a
    // change of hash or prefix would lose them.
    EXPECT_EQ (vs::makeLastInputKeyFromText ("abc"), "vortaneStandaloneLastInput_f4046");
    EXPECT_EQ (vs::makeLastInputKeyFromText (""), "vortaneStandaloneLastInput_0");

    // A hash with its top bit set is written as an unsigned number, 16 lowercase digits.
    const juce::String longText ("ALSA|a device name long enough to wrap the hash around 2^64 several times");
    const auto digits = vs::makeLastInputKeyFromText (longText).fromFirstOccurrenceOf ("_", false, false);
    EXPECT_EQ (digits, juce::String::toHexString ((juce::int64) longText.hashCode64()));
    // A minus sign from a signed conversion, or uppercase digits, would fail here.
    EXPECT_TRUE (digits.containsOnly ("0123456789abcdef")) << digits;

    Rig rig (device (1, 2));
    // Driver type and device name are joined by a bar, here "Offline|Offline Device", so the same
    // device name under another driver has its own remembered input.
    EXPECT_EQ (vs::makeLastInputKey (rig.manager, &rig.settings),
               vs::makeLastInputKeyFromText ("Offline|" + rig.device().getName()));
}

TEST (PreferredAudioSetup, ClearingTheRememberedInputsKeepsEveryOtherKey)
{
    juce::PropertySet settings;
    settings.setValue ("vortaneStandaloneLastInput_f4046", "In 1");
    settings.setValue ("vortaneStandaloneLastInput_0", "In 2");
    // Differs from the prefix only in its first letter and must survive, so the prefix is matched
    // with regard to case.
    settings.setValue ("VortaneStandaloneLastInput_1", "other case");
    settings.setValue ("audioSetup", "<DEVICESETUP/>");
    settings.setValue (vs::preferredDriverTypeKey, "JACK");

    vs::clearLastInputChannels (&settings);
    // Null settings must be accepted and do nothing.
    vs::clearLastInputChannels (nullptr);

    EXPECT_EQ (settings.getAllProperties().getAllKeys(),
               (juce::StringArray { "VortaneStandaloneLastInput_1", "audioSetup", vs::preferredDriverTypeKey }));
}
