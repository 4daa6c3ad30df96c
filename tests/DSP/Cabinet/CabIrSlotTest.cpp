#include "DSP/Cabinet/CabIrTestHelpers.h"
#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace cabtest;

namespace
{
constexpr double rate48k = 48000.0;
constexpr int blockSize = 64;
// Longer than every factory cabinet at 48 kHz (the longest, 16579 samples at 44.1 kHz, is 18045).
constexpr size_t irLength = 20000;

const std::vector<Signal>& factoryCabsAt48k()
{
    static const auto cabs = measureFactoryCabs (rate48k, blockSize, irLength);
    return cabs;
}

int cabPlayedBy (CabIrSlot& slot)
{
    return closestFactoryCab (measureImpulseResponse (slot, rate48k, blockSize, irLength), factoryCabsAt48k());
}

float raisedCosine (int i, int length)
{
    return 0.5f - 0.5f * std::cos ((float) i / (float) length * juce::MathConstants<float>::pi);
}

struct LoadedSlot
{
    explicit LoadedSlot (int cab, double sampleRate = rate48k, const AmpCore::UserIRBank* bank = nullptr)
    {
        slot.setUserIRBank (bank);
        prepareSlot (slot, sampleRate, blockSize);
        slot.loadInitial (cab);
        settle (slot, blockSize);
    }

    CabIrSlot slot;
};

int countThreadsOfThisProcess()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}
} // namespace

TEST (CabIrSlot, BurstOfRequestsBeyondTheRingEndsOnTheLastOne)
{
    LoadedSlot loaded (1);
    auto& slot = loaded.slot;

    // 300 changes before the message thread runs: the ring keeps 256 (ending on cabinet 17), the rest
    // are dropped and only the resync can bring the slot to the last one.
    int last = 1;

    for (int i = 1; i <= 300; ++i)
        slot.requestFactoryIndex (last = i % 24 + 1);

    settle (slot, blockSize);

    EXPECT_EQ (slot.getFactoryIndex(), last);
    EXPECT_EQ (cabPlayedBy (slot), last);
}

TEST (CabIrSlot, ClampsCabinetNumbersAndIgnoresRepeats)
{
    LoadedSlot loaded (3);
    auto& slot = loaded.slot;

    struct Case { int asked; int selected; bool enqueues; };
    const Case cases[] = {
        { 3, 3, false },  { 5, 5, true },     { 5, 5, false }, { 0, 1, true },  { -7, 1, false },
        { 25, 24, true }, { 1000, 24, false }, { 24, 24, false }, { 9, 9, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        slot.requestFactoryIndex (c.asked);
        EXPECT_EQ (slot.getFactoryIndex(), c.selected);
        EXPECT_EQ (slot.hasPendingWork(), c.enqueues);
        settle (slot, blockSize);
    }

    EXPECT_EQ (cabPlayedBy (slot), 9);
}

TEST (CabIrSlot, UserSelectionRemembersFactoryChangesAndGoesBackToWhatPlaysOnABadIndex)
{
    AmpCore::UserIRBank bank;
    AmpCore::UserIRBank::List irs;
    irs.push_back (makeUserIR (rate48k, 4000, 1, "A"));
    irs.push_back (makeUserIR (rate48k, 6000, 2, "B"));
    const auto userB = trimLeading (toSignal (irs[1].samples));
    bank.publish (std::move (irs));

    LoadedSlot loaded (2, rate48k, &bank);
    auto& slot = loaded.slot;

    slot.selectUserIR (2);
    settle (slot, blockSize);
    EXPECT_GT (correlation (measureImpulseResponse (slot, rate48k, blockSize, userB.size()), userB), 0.999);

    slot.requestFactoryIndex (7);
    EXPECT_EQ (slot.getFactoryIndex(), 7);
    EXPECT_FALSE (slot.hasPendingWork());

    // Beyond the bank: nothing is built, and the selection names what still plays.
    EXPECT_EQ (slot.takeFailedUserIndex(), 0);
    slot.selectUserIR (3);
    settle (slot, blockSize);
    EXPECT_EQ (slot.getUserIndex(), 2);
    EXPECT_EQ (slot.takeFailedUserIndex(), 3);
    EXPECT_EQ (slot.takeFailedUserIndex(), 0) << "a failure is reported once";
    EXPECT_GT (correlation (measureImpulseResponse (slot, rate48k, blockSize, userB.size()), userB), 0.999);

    slot.selectFactoryIR();
    settle (slot, blockSize);
    EXPECT_EQ (slot.getUserIndex(), 0);
    EXPECT_EQ (cabPlayedBy (slot), 7);
}

TEST (CabIrSlot, InitialLoadFallsBackToTheFactoryCabinetAndRetriesTheUserOne)
{
    AmpCore::UserIRBank bank; // empty: the stored user file has not been loaded yet
    CabIrSlot slot;
    slot.setUserIRBank (&bank);
    prepareSlot (slot, rate48k, blockSize);
    slot.selectUserIR (1);
    slot.loadInitial (4);

    EXPECT_EQ (slot.getUserIndex(), 1);
    EXPECT_TRUE (slot.hasPendingWork());
    EXPECT_EQ (closestFactoryCab (playImpulse (slot, rate48k, blockSize, irLength), factoryCabsAt48k()), 4);

    AmpCore::UserIRBank::List irs;
    irs.push_back (makeUserIR (rate48k, 5000, 3, "late"));
    const auto user = trimLeading (toSignal (irs[0].samples));
    bank.publish (std::move (irs));

    settle (slot, blockSize);
    EXPECT_GT (correlation (measureImpulseResponse (slot, rate48k, blockSize, user.size()), user), 0.999);
}

TEST (CabIrSlot, InitialLoadThatCannotPlayTheUserResponseEndsOnTheFactoryCabinet)
{
    AmpCore::UserIRBank bank; // stays empty: the retry fails as well
    CabIrSlot slot;
    slot.setUserIRBank (&bank);
    prepareSlot (slot, rate48k, blockSize);
    slot.selectUserIR (1);
    slot.loadInitial (4);
    settle (slot, blockSize);

    EXPECT_EQ (slot.getUserIndex(), 0);
    EXPECT_EQ (slot.takeFailedUserIndex(), 1);
    EXPECT_EQ (cabPlayedBy (slot), 4);
}

// Short user responses at the common rates: what trims to one tap plays the input times its gain
// (the normalised level, with the response's sign), two taps stay two taps, and every switch
// between them and a cabinet-like response is heard.
TEST (CabIrSlot, ShortUserResponsesPlayAndEverySwitchIsHeard)
{
    struct Expected
    {
        int entry;
        float gain; // 0: not a pure gain
    };

    const Expected pureGains[] = { { 1, 0.125f }, { 2, -0.125f } };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        AmpCore::UserIRBank bank;
        bank.publish (makeShortUserIRs (rate));
        LoadedSlot loaded (1, rate, &bank);
        auto& slot = loaded.slot;
        const auto input = noise (4096, 11);

        const auto play = [&] (int entry)
        {
            slot.selectUserIR (entry);
            settle (slot, blockSize);
            EXPECT_EQ (slot.getUserIndex(), entry);
            EXPECT_EQ (slot.takeFailedUserIndex(), 0);
            run (slot, Signal ((size_t) (0.1 * rate), 0.0f), blockSize); // the first fade-in, the last tail
            return run (slot, input, blockSize);
        };

        for (const auto& expected : pureGains)
        {
            SCOPED_TRACE (expected.entry);
            const auto output = play (expected.entry);

            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_NEAR (output[i], expected.gain * input[i], 1.0e-6f) << i;
        }

        slot.selectUserIR (3);
        const auto twoTaps = measureImpulseResponse (slot, rate, blockSize, 64);
        const auto first = twoTaps[0];
        EXPECT_GT (first, 0.01f);
        EXPECT_NEAR (twoTaps[8], 0.5f * first, 1.0e-6f);

        for (size_t i = 1; i < twoTaps.size(); ++i)
        {
            if (i != 8)
            {
                EXPECT_NEAR (twoTaps[i], 0.0f, 1.0e-6f) << i;
            }
        }

        Signal previous;

        for (const auto entry : everySwitchOfFour)
        {
            SCOPED_TRACE (entry);
            auto output = play (entry);

            if (! previous.empty())
            {
                EXPECT_GT (largestDifference (output, previous), 0.01f);
            }

            previous = std::move (output);
        }
    }
}

TEST (CabIrSlot, WithoutAnImpulseResponseTheOutputIsSilence)
{
    struct Case { const char* name; std::function<void (CabIrSlot&)> setUp; };
    const Case cases[] = {
        { "unprepared", [] (CabIrSlot&) {} },
        { "prepared, nothing loaded", [] (CabIrSlot& s) { prepareSlot (s, rate48k, blockSize); } },
        { "stereo spec refused", [] (CabIrSlot& s) { s.prepare ({ rate48k, (juce::uint32) blockSize, 2 }); s.loadInitial (1); } },
        { "loaded, then reset", [] (CabIrSlot& s) { prepareSlot (s, rate48k, blockSize); s.loadInitial (1); s.reset(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CabIrSlot slot;
        c.setUp (slot);

        const auto out = run (slot, noise (1000, 7), blockSize);
        EXPECT_EQ (*std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }), 0.0f);
    }
}

TEST (CabIrSlot, ResetDropsEveryHandOverInFlight)
{
    LoadedSlot loaded (1);
    auto& slot = loaded.slot;

    slot.requestFactoryIndex (2);
    slot.serviceRequests();
    run (slot, noise (blockSize, 1), blockSize); // taken: the replaced convolver waits to be freed
    slot.requestFactoryIndex (3);
    slot.serviceRequests(); // published, not taken
    slot.requestFactoryIndex (4);
    ASSERT_TRUE (slot.hasPendingWork());

    slot.reset();
    EXPECT_FALSE (slot.hasPendingWork());
    EXPECT_EQ (slot.getFactoryIndex(), 1);
}

class CabIrSlotRamps : public ::testing::TestWithParam<std::tuple<double, int, int>>
{
};

// A load into an empty slot fades in linearly from 0 over 50 ms; a swap is a raised-cosine crossfade
// of 5 ms. Both are measured against slots that already play the same cabinets from silence.
TEST_P (CabIrSlotRamps, FadeInAndCrossfadeHaveTheirLengthsAndShapes)
{
    const auto [sampleRate, crossfadeLength, fadeInLength] = GetParam();
    constexpr int cabX = 2, cabY = 5;
    const Signal settleSilence ((size_t) (0.9 * sampleRate), 0.0f);

    {
        LoadedSlot reference (cabX, sampleRate);
        run (reference.slot, settleSilence, blockSize);
        CabIrSlot fading;
        prepareSlot (fading, sampleRate, blockSize);
        fading.loadInitial (cabX);

        const auto x = noise ((size_t) fadeInLength + 512, 11);
        const auto r = run (reference.slot, x, blockSize);
        const auto s = run (fading, x, blockSize);

        EXPECT_EQ (s[0], 0.0f);

        for (int i = 1; i < fadeInLength; ++i)
        {
            if (std::abs (r[(size_t) i]) > 1.0e-2f)
            {
                EXPECT_NEAR (s[(size_t) i] / r[(size_t) i], (float) i / (float) fadeInLength, 3.0e-4f) << i;
            }
        }

        EXPECT_LT (std::abs (s[(size_t) fadeInLength - 1]), std::abs (r[(size_t) fadeInLength - 1]));

        for (auto i = (size_t) fadeInLength; i < x.size(); ++i)
            ASSERT_NEAR (s[i], r[i], 1.0e-6f) << i;
    }

    LoadedSlot swapping (cabX, sampleRate), playingX (cabX, sampleRate), playingY (cabY, sampleRate);

    for (auto* slot : { &swapping.slot, &playingX.slot, &playingY.slot })
        run (*slot, settleSilence, blockSize);

    swapping.slot.requestFactoryIndex (cabY);
    swapping.slot.serviceRequests();

    const auto x = noise ((size_t) crossfadeLength + 512, 12);
    const auto s = run (swapping.slot, x, blockSize);
    const auto rx = run (playingX.slot, x, blockSize);
    const auto ry = run (playingY.slot, x, blockSize);
    int checked = 0;

    for (int i = 0; i < crossfadeLength; ++i)
    {
        const auto difference = ry[(size_t) i] - rx[(size_t) i];

        if (std::abs (difference) > 0.01f)
        {
            EXPECT_NEAR ((s[(size_t) i] - rx[(size_t) i]) / difference, raisedCosine (i, crossfadeLength), 5.0e-4f) << i;
            ++checked;
        }
    }

    EXPECT_GT (checked, crossfadeLength / 4);

    for (auto i = (size_t) crossfadeLength; i < x.size(); ++i)
        ASSERT_NEAR (s[i], ry[i], 1.0e-5f) << i;
}

INSTANTIATE_TEST_SUITE_P (Rates, CabIrSlotRamps,
                          ::testing::Values (std::make_tuple (44100.0, 221, 2205), std::make_tuple (48000.0, 240, 2400)));

// The swap published during a crossfade waits for it to end and then crossfades from where the first
// one arrived; a request after that one stays in the ring. Checked against the exact output built
// from the cabinets' measured impulse responses.
TEST (CabIrSlot, SwapDuringACrossfadeWaitsForItToFinish)
{
    constexpr int cabX = 3, cabY = 8, cabZ = 14, cabW = 20;
    constexpr int crossfadeLength = 240;
    const auto& cabs = factoryCabsAt48k();
    const auto& hX = cabs[cabX - 1];
    const auto& hY = cabs[cabY - 1];
    const auto& hZ = cabs[cabZ - 1];

    LoadedSlot loaded (cabX);
    auto& slot = loaded.slot;
    run (slot, Signal ((size_t) rate48k, 0.0f), blockSize);

    auto x = noise (1024, 5);
    auto s = x;

    slot.requestFactoryIndex (cabY);
    slot.serviceRequests();

    for (size_t start = 0; start < x.size(); start += (size_t) blockSize)
    {
        processInPlace (slot, s.data() + start, (size_t) blockSize, blockSize);

        if (start == 0)
        {
            slot.requestFactoryIndex (cabZ);
            slot.serviceRequests(); // published while the first crossfade runs
            slot.requestFactoryIndex (cabW);
            slot.serviceRequests(); // the hand-over is occupied: stays in the ring
        }
    }

    // X to Y over samples 0..239; the crossfade ends with block 3 (256 samples); Z is taken at 256
    // and crossfades over 256..495; W is never taken.
    const size_t zStart = 256;

    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto y = convolveAt (x, 0, hY, i);
        double expected;

        if (i < (size_t) crossfadeLength)
        {
            const auto t = raisedCosine ((int) i, crossfadeLength);
            expected = (1.0 - t) * convolveAt (x, 0, hX, i) + t * y;
        }
        else if (i < zStart)
        {
            expected = y;
        }
        else
        {
            const auto p = (int) (i - zStart);
            const auto t = p < crossfadeLength ? raisedCosine (p, crossfadeLength) : 1.0f;
            expected = (1.0 - t) * y + t * convolveAt (x, zStart, hZ, i);
        }

        ASSERT_NEAR (s[i], expected, 2.0e-4) << i;
    }

    EXPECT_TRUE (slot.hasPendingWork());
    settle (slot, blockSize);
    EXPECT_EQ (cabPlayedBy (slot), cabW);
}

// The fade-in, a swap during it and the crossfade count samples, not blocks: any cutting of the
// same stream into blocks gives the same output.
TEST (CabIrSlot, OutputDoesNotDependOnHowTheStreamIsCutIntoBlocks)
{
    constexpr int maxBlock = 100;
    constexpr size_t swapAt = 1300; // a block boundary in every cutting, inside the 50 ms fade-in
    const std::vector<std::vector<int>> cuttings = { { maxBlock }, { 13 }, { 1 }, { 1, 13, 86 } };
    const auto x = noise (swapAt + 3000, 21);
    std::vector<Signal> outputs;

    for (const auto& cutting : cuttings)
    {
        CabIrSlot slot;
        prepareSlot (slot, rate48k, maxBlock);
        slot.loadInitial (6);
        auto y = x;

        for (size_t pos = 0, k = 0; pos < y.size(); ++k)
        {
            if (pos == swapAt)
            {
                slot.requestFactoryIndex (11);
                slot.serviceRequests();
            }

            const auto n = std::min ((size_t) cutting[k % cutting.size()], y.size() - pos);
            processInPlace (slot, y.data() + pos, n, (int) n);
            pos += n;
        }

        outputs.push_back (std::move (y));
    }

    for (size_t c = 1; c < outputs.size(); ++c)
    {
        SCOPED_TRACE (c);

        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (outputs[c][i], outputs[0][i], 1.0e-5f) << i;
    }
}

// At the impulse response's own rate the slot plays it as recorded (JUCE trims its leading silence and
// normalises it); at any other rate it plays a band-limited resampling of it.
TEST (CabIrSlot, ImpulseReturnsTheImpulseResponseResampledToTheHostRate)
{
    struct Source { const char* name; int factoryCab; double userRate; };
    const Source sources[] = {
        { "ARAGONITE (44.1 kHz)", 1, 0.0 },    { "BRONZE I (48 kHz)", 2, 0.0 },
        { "LITHIUM I (48 kHz)", 15, 0.0 },     { "TUNGSTEN II (44.1 kHz)", 24, 0.0 },
        { "user file at 48 kHz", 0, 48000.0 }, { "user file at 96 kHz", 0, 96000.0 },
    };

    for (const auto& source : sources)
    {
        AmpCore::UserIRBank bank;
        DecodedIR decoded;

        if (source.factoryCab > 0)
        {
            decoded = decodeFactoryCab (source.factoryCab);
        }
        else
        {
            AmpCore::UserIRBank::List irs;
            irs.push_back (makeUserIR (source.userRate, (int) (0.1 * source.userRate), 9, source.name));
            decoded = { toSignal (irs[0].samples), source.userRate };
            bank.publish (std::move (irs));
        }

        const auto recorded = trimLeading (decoded.samples);

        for (const auto hostRate : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (juce::String (source.name) + " at " + juce::String (hostRate));
            CabIrSlot slot;
            slot.setUserIRBank (&bank);
            prepareSlot (slot, hostRate, 128);

            if (source.factoryCab == 0)
                slot.selectUserIR (1);

            slot.loadInitial (std::max (1, source.factoryCab));
            const auto length = (size_t) ((double) recorded.size() * hostRate / decoded.sampleRate) + 64;
            const auto played = measureImpulseResponse (slot, hostRate, 128, length);

            if (hostRate == decoded.sampleRate)
            {
                EXPECT_GT (correlation (played, recorded), 0.999);
                continue;
            }

            // JUCE's anti-aliasing filter delays a downsampled response by a fraction of a sample.
            const auto widestOffset = hostRate < decoded.sampleRate ? 1.0 : 0.0;
            double best = -1.0;

            for (double offset = -widestOffset; offset <= widestOffset; offset += 0.25)
                best = std::max (best, bestCorrelation (played, resampleReference (recorded, decoded.sampleRate, hostRate, offset), 2));

            EXPECT_GT (best, 0.99);
            EXPECT_LT (bestCorrelation (played, recorded, 2), 0.95); // not merely played at the wrong rate
        }
    }
}

TEST (CabIrSlot, AudioThreadNeverAllocatesAcrossSwaps)
{
    LoadedSlot loaded (1);
    auto& slot = loaded.slot;
    auto block = noise ((size_t) blockSize, 3);
    std::size_t allocations = 0;
    int requested = 1;

    for (int b = 0; b < 1000; ++b)
    {
        slot.serviceRequests(); // the message thread's part, outside the count

        ScopedAllocationCounter counter;

        if (b % 8 == 0)
            slot.requestFactoryIndex (requested = requested % 24 + 1);

        processInPlace (slot, block.data(), block.size(), blockSize);
        slot.hasPendingWork();
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (cabPlayedBy (slot), requested);
}

// Convolvers are built on the message thread that services the slot: no slot starts a thread.
TEST (CabIrSlot, SlotsStartNoThreads)
{
    const auto before = countThreadsOfThisProcess();
    std::vector<std::unique_ptr<LoadedSlot>> more;

    for (int cab = 1; cab <= 5; ++cab)
        more.push_back (std::make_unique<LoadedSlot> (cab));

    more[0]->slot.requestFactoryIndex (9);
    settle (more[0]->slot, blockSize);
    EXPECT_EQ (countThreadsOfThisProcess(), before);
}
