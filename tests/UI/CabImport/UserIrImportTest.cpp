/*
 * Runs the real import on generated files in a temporary folder and checks which load, under which
 * counter the rest are rejected, and what message results. Most tests go through runUserIrImport,
 * which takes the chosen files or folders and walks, filters and loads them in one call. One test
 * hands loadUserIrFiles a candidate list directly, and the crafted headers also go through
 * UserIRFiles::readFile, so both readers face the same bytes. Tests that reuse the folder for
 * several imports either empty it first or count on the files left there.
 */
#include "UI/CabImport/UserIrFixtures.h"

#include "UI/CabImport/UserIrImport.h"
#include "UserIRFiles.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace vortane::irfixtures;

// Each test gets its own fixture object and so its own folder, which is deleted with its contents
// at the end. The folder member is initialised before the constructor body creates the directory.
class UserIrImportTest : public ::testing::Test
{
protected:
    UserIrImportTest() { folder.createDirectory(); }
    ~UserIrImportTest() override { folder.deleteRecursively(); }

    juce::File add (const juce::String& name, const juce::MemoryBlock& data) { return writeFile (folder, name, data); }
    juce::File addWav (const juce::String& name, WavSpec spec = {}) { return add (name, makeWav (spec)); }

    UserIrImportResult importChosen (juce::Array<juce::File> chosen, UserIrImportLimits limits = {})
    {
        UserIrImportRequest request;
        request.chosen = std::move (chosen);
        request.limits = limits;
        return runUserIrImport (request);
    }

    UserIrImportResult importFolder (UserIrImportLimits limits = {}) { return importChosen ({ folder }, limits); }

    // Keeps the order of the records, so a comparison checks sorting as well as content.
    static juce::StringArray namesOf (const UserIrImportResult& result)
    {
        juce::StringArray names;

        for (const auto& r : result.records)
            names.add (r.name);

        return names;
    }

    juce::File folder = juce::File::createTempFile ("user-ir-import");
};

// The low default rate keeps long files small: 3 s is 24000 frames or 48044 bytes, far below the
// size limit, so only the duration can reject them.
WavSpec seconds (double s, double rate = 8000.0)
{
    WavSpec spec;
    spec.rate = rate;
    spec.frames = (int) std::round (s * rate);
    return spec;
}

// The opposite of seconds: the audio stays at 10 ms and only padding grows, so duration plays no
// part in the verdict.
WavSpec sized (juce::int64 bytes)
{
    WavSpec spec;
    spec.padToBytes = bytes;
    return spec;
}

TEST_F (UserIrImportTest, LimitsTable)
{
    // The values index the counts array in the loop below, so both must keep the same order. Entry
    // 0 is a filler for none.
    enum Counter { none, tooLong, size, unreadable, limit };

    WavSpec stereo;
    stereo.channels = 2;
    stereo.level = 0.6f; // left 0.3, right 0.6: the mix is 0.45
    WavSpec four;
    four.channels = 4;
    four.level = 0.8f; // 0.2, 0.4, 0.6, 0.8: the first two mix to 0.3
    WavSpec zeros;
    zeros.level = 0.0f;
    // Frame 0 keeps the finite level 0.5 and only the later samples are NaN, so a check of the
    // first sample alone would miss it. The infinite spec copies this one to stay in float format.
    WavSpec notANumber;
    notANumber.isFloat = true;
    notANumber.fill = std::numeric_limits<float>::quiet_NaN();
    WavSpec infinite = notANumber;
    infinite.fill = std::numeric_limits<float>::infinity();

    // The duration and size rows sit on both sides of their limits: 3.0 s and 3145728 bytes load,
    // 3.5 s and one byte more do not. An empty file counts under size, not as unreadable.
    const struct
    {
        const char* name;
        juce::MemoryBlock data;
        Counter rejectedAs;
        float firstSample; // of the loaded record
    } cases[] = {
        { "three seconds", makeWav (seconds (3.0)), none, 0.5f },
        { "three and a half seconds", makeWav (seconds (3.5)), tooLong, 0 },
        { "exactly 3 MiB", makeWav (sized (3145728)), none, 0.5f },
        { "3 MiB and a byte", makeWav (sized (3145729)), size, 0 },
        { "all zero", makeWav (zeros), unreadable, 0 },
        { "NaN samples", makeWav (notANumber), unreadable, 0 },
        { "infinite samples", makeWav (infinite), unreadable, 0 },
        { "stereo", makeWav (stereo), none, 0.45f },
        { "four channels", makeWav (four), none, 0.3f },
        { "AIFF", makeAiff (1, 44100.0, 441, 0.5f), none, 0.5f },
        { "not audio", juce::MemoryBlock ("hello, not a wave file", 22), unreadable, 0 },
        { "empty", juce::MemoryBlock(), size, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        folder.createDirectory();
        add ("ir.wav", c.data);

        const auto result = importFolder();
        const int counts[] = { 0, result.tooLongCount, result.sizeCount, result.unreadableCount, result.limitCount };

        if (c.rejectedAs == none)
        {
            // An assertion that ends the test, because the lines after it index the first record.
            ASSERT_EQ (result.records.size(), 1u);
            EXPECT_EQ (result.failures(), 0);
            EXPECT_EQ (result.records[0].samples.getNumChannels(), 1);
            // The tolerance covers 16-bit rounding: 0.5 is stored as 16383, which reads back as
            // about 0.49997.
            EXPECT_NEAR (result.records[0].samples.getSample (0, 0), c.firstSample, 2.0e-4f);
        }
        else
        {
            EXPECT_TRUE (result.records.empty());
            EXPECT_EQ (counts[c.rejectedAs], 1);
            // Together with the counter above, this catches a file reported under more than one
            // reason.
            EXPECT_EQ (result.failures(), 1);
        }
    }
}

TEST_F (UserIrImportTest, CountAndTotalLimits)
{
    // One file more than the 512 that load. The surplus file is counted, and the others are still
    // kept.
    for (int i = 0; i < 513; ++i)
        addWav ("ir " + juce::String (i).paddedLeft ('0', 3) + ".wav");

    auto result = importFolder();
    EXPECT_EQ (result.records.size(), 512u);
    EXPECT_EQ (result.limitCount, 1);

    // The total is counted in 4-byte mono samples: room for two files of 480 samples, not three.
    folder.deleteRecursively();
    folder.createDirectory();

    for (auto* name : { "a.wav", "b.wav", "c.wav" })
        addWav (name);

    UserIrImportLimits tight;
    // Gives 3840 bytes. Each file takes 1920, so a third would bring the total to 5760.
    tight.maxTotalBytes = 4 * 480 * 2;
    result = importFolder (tight);
    EXPECT_EQ (result.records.size(), 2u);
    EXPECT_EQ (result.limitCount, 1);
}

TEST_F (UserIrImportTest, OrderPreferenceAndTheFolderWalk)
{
    // All of these hold WAV data, whatever their extension. c.aiff and d.aif still load, so the
    // content decides the format, while notes.txt is left out by its name alone. The hidden file
    // and the one in the subfolder must not appear either.
    addWav ("b.wav");
    const auto upperA = addWav ("A.WAV");
    addWav ("c.aiff");
    const auto chosen = addWav ("d.aif");
    addWav (".hidden.wav");
    addWav ("notes.txt");
    auto sub = folder.getChildFile ("sub");
    sub.createDirectory();
    writeFile (sub, "deep.wav", makeWav ({}));

    // One chosen file brings in its folder and becomes the selected entry, though others sort first.
    auto result = importChosen ({ chosen });
    EXPECT_EQ (namesOf (result), juce::StringArray ({ "A", "b", "c", "d" }));
    // The index counts from 1: d is the fourth name in sorted order.
    EXPECT_EQ (result.preferredIndex, 4);
    EXPECT_EQ (result.failures(), 0);
    EXPECT_EQ (result.messageFolder, folder);

    // Two chosen files: the same folder, entry 1.
    result = importChosen ({ chosen, upperA });
    // Still four records, so a folder reached through two chosen files is scanned once.
    EXPECT_EQ (result.records.size(), 4u);
    EXPECT_EQ (result.preferredIndex, 1);

    // A cap on the candidates counts files of every extension, before the extension filter.
    UserIrImportLimits capped;
    capped.maxCandidates = 1;
    result = importFolder (capped);
    // An upper bound only, since the order of a directory listing isn't fixed: the single
    // candidate may be a WAV or a file such as notes.txt that the filter then drops.
    EXPECT_LE (result.records.size(), 1u);
}

TEST_F (UserIrImportTest, MessagesAndNothingToScan)
{
    const auto product = juce::String ("VORTANE");

    // No WAV or AIFF at all.
    juce::File (folder.getChildFile ("readme.txt")).replaceWithText ("x");
    auto result = importFolder();
    EXPECT_EQ (userIrResultMessage (result, product), "No valid cabs could be loaded from " + folder.getFileName() + ".");

    // Every file rejected: the same message, from the worker.
    add ("broken.wav", juce::MemoryBlock ("RIFF", 4));
    result = importFolder();
    EXPECT_EQ (result.unreadableCount, 1);
    EXPECT_EQ (userIrResultMessage (result, product), "No valid cabs could be loaded from " + folder.getFileName() + ".");

    // Some rejected: the bank is published and the failures counted.
    addWav ("good.wav");
    addWav ("long.wav", seconds (4.0));
    result = importFolder();
    EXPECT_EQ (result.records.size(), 1u);
    // The two are broken.wav, left from the step before, and long.wav, whose 4 s exceed the
    // duration limit.
    EXPECT_EQ (userIrResultMessage (result, product), "2 cabs couldn't be loaded.");

    // A folder that was no longer a directory when the walk reached it.
    UserIrCandidates found;
    // The candidates are filled in by hand, because a folder that disappears in the middle of a
    // walk can't be staged reliably.
    found.hasFolders = true;
    found.messageFolder = folder;
    found.unreadableFolder = folder.getChildFile ("gone");
    found.files.add (folder.getChildFile ("good.wav"));
    result = loadUserIrFiles (found, {}, nullptr);
    EXPECT_EQ (result.records.size(), 1u);
    // The folder message wins even though good.wav loaded, and it stays the same below when no
    // file is left to load.
    EXPECT_EQ (userIrResultMessage (result, product), "VORTANE doesn't have permission to access gone.");
    found.files.clear();
    result = loadUserIrFiles (found, {}, nullptr);
    EXPECT_EQ (userIrResultMessage (result, product), "VORTANE doesn't have permission to access gone.");

    // Nothing chosen lies in a folder: no message at all.
    result = importChosen ({ juce::File ("/no/such/place/ir.wav") });
    EXPECT_FALSE (result.hasFolders);
    EXPECT_TRUE (userIrResultMessage (result, product).isEmpty());
}

TEST_F (UserIrImportTest, CancellationStopsBeforeTheNextFile)
{
    for (auto* name : { "a.wav", "b.wav", "c.wav" })
        addWav (name);

    UserIrImportRequest request;
    request.chosen = { folder };
    // Set before the import starts, so the outcome doesn't depend on thread timing. A cancelled
    // import yields neither records nor a message.
    request.cancelFlag->store (true);
    const auto result = runUserIrImport (request);
    EXPECT_TRUE (result.records.empty());
    EXPECT_TRUE (result.isCancelled());
    EXPECT_TRUE (userIrResultMessage (result, "VORTANE").isEmpty());
}

//==============================================================================
/** Headers whose fields lie: every reader of user files (the import and the state's paths) rejects
    them or bounds them by the file's size, and none of them costs real memory. */
TEST_F (UserIrImportTest, CraftedHeadersAreRejectedOrBounded)
{
    // Starts from a valid file of 480 mono frames and changes only what the patch touches, so a
    // rejection can be traced to that field. The parameter is auto because each lambda passed in
    // has its own type.
    const auto wav = [] (auto patch)
    {
        auto data = makeWav ({});
        patch (data);
        return data;
    };

    const auto aiff = [] (auto patch)
    {
        auto data = makeAiff (1, 48000.0, 480, 0.5f);
        patch (data);
        return data;
    };

    const auto hugeRate80 = [] (juce::MemoryBlock& d)
    {
        poke16 (d, aiffRateOffset, 0x7ffe, true); // an exponent near the top: about 1e4932 Hz
    };

    // The loading rows allow 512 samples, just above the 480 really present, so a size taken from
    // the header would fail. The 1 kHz row lasts 0.48 s, so its duration can't be the reason for
    // rejection. Rows that append a chunk patch the outer size again to match the file, leaving
    // the chunk's own size as the only lie.
    const struct
    {
        const char* name;
        juce::MemoryBlock data;
        bool loads;
        int maxSamples;
    } cases[] = {
        { "WAV, 65535 channels", wav ([] (auto& d) { poke16 (d, wavChannelsOffset, 65535); }), false, 0 },
        { "WAV, 32767 channels", wav ([] (auto& d) { poke16 (d, wavChannelsOffset, 32767); }), false, 0 },
        { "WAV, 4 GHz", wav ([] (auto& d) { poke32 (d, wavRateOffset, 0xfffffff0u); }), false, 0 },
        { "WAV, 1 kHz", wav ([] (auto& d) { poke32 (d, wavRateOffset, 1000); }), false, 0 },
        { "WAV, data claims 4 GB", wav ([] (auto& d) { poke32 (d, wavDataSizeOffset, 0xfffffff0u); }), true, 512 },
        { "WAV, smpl chunk claims 4 GB",
          wav ([] (auto& d) { appendChunk (d, "smpl", 0xfffffff0u, 16); poke32 (d, 4, (juce::uint32) d.getSize() - 8); }),
          false, 0 },
        { "WAV, bext chunk claims 2 GB",
          wav ([] (auto& d) { appendChunk (d, "bext", 0x7ffffff0u, 16); poke32 (d, 4, (juce::uint32) d.getSize() - 8); }),
          false, 0 },
        { "AIFF, 65535 channels", aiff ([] (auto& d) { poke16 (d, aiffChannelsOffset, 65535, true); }), false, 0 },
        { "AIFF, absurd rate", aiff (hugeRate80), false, 0 },
        { "AIFF, SSND claims 4 GB and 2^31 frames",
          aiff ([] (auto& d) { poke32 (d, aiffSsndSizeOffset, 0xfffffff0u, true); poke32 (d, aiffFramesOffset, 0x7fffffffu, true); }),
          true, 512 },
        { "AIFF, INST chunk claims 4 GB",
          aiff ([] (auto& d) { appendChunk (d, "INST", 0xfffffff0u, 20, true); poke32 (d, 4, (juce::uint32) d.getSize() - 8, true); }),
          false, 0 },
    };

    resetPeakMemory();
    const auto baseline = peakMemoryBytes();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        folder.createDirectory();
        // The extension follows the first word of the case name, so a new AIFF row must begin with
        // "AIFF".
        const auto extension = juce::String (c.name).startsWith ("AIFF") ? ".aiff" : ".wav";
        const auto file = add (juce::String ("crafted") + extension, c.data);

        const auto imported = importFolder();
        AmpCore::UserIRBank::IR fromState;
        juce::String message;
        // The second reader gets the same file and must agree with the import on whether it loads.
        const auto stateLoaded = UserIRFiles::readFile (file, fromState, message);

        EXPECT_EQ (imported.records.size(), c.loads ? 1u : 0u);
        EXPECT_EQ (stateLoaded, c.loads) << message;

        if (c.loads)
        {
            EXPECT_LE (imported.records[0].samples.getNumSamples(), c.maxSamples);
            EXPECT_LE (fromState.samples.getNumSamples(), c.maxSamples);
        }
        else
        {
            // Each rejected header counts as unreadable, not as too long or too large, and the
            // other reader has to explain itself with a message.
            EXPECT_EQ (imported.unreadableCount, 1);
            EXPECT_TRUE (message.isNotEmpty());
        }
    }

    // A baseline of 0 means the platform reports no figure, so there is nothing to compare. The
    // 300 MiB allowance covers all the cases together and lies well below the 2 to 4 GB that some
    // headers claim, so a reader that filled a buffer of the declared size would exceed it.
    if (baseline > 0)
    {
        EXPECT_LT (peakMemoryBytes() - baseline, (juce::int64) 300 * 1024 * 1024);
    }
}
} // namespace
