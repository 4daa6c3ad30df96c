/*
 * Runs the install of the shipped presets in a fresh home and checks the files, the manifest and
 * the processor afterwards. An install pass puts shipped files back to their embedded bytes,
 * deletes files that the old manifest lists but the build no longer ships, and writes a new
 * manifest; a failed pass keeps the old manifest and deletes nothing. The processor starts on a
 * compiled-in Default and runs the pass on its first timer tick. The outcome goes into the shared
 * flag shippedPresetInstallFailed, which several tests first set to the opposite of what they
 * expect.
 */
#include "Presets/PresetLibrary.h"
#include "Presets/PresetTestSupport.h"
#include "Support/ProcessorProbe.h"
#include "Support/TestProcessor.h"

namespace
{
using namespace zelvox::presets;
using presettest::contentsOf;
using presettest::FreshHome;
using presettest::RefusingFileSystem;

constexpr auto stateType = "VortaneParameters";

juce::StringArray shippedManifestLines()
{
    juce::StringArray lines;

    for (const auto& entry : buildEmbeddedPresetList (stateType))
        lines.add (entry.bank + "/" + entry.fileName);

    return lines;
}

// Resource names are not file names: Vor/HEAVY 1.zel is stored as HEAVY_1_zel. The block copies
// the bytes, so it can be compared with a file read back from disk.
juce::MemoryBlock shippedBytes (const char* resourceName)
{
    size_t size = 0;
    const auto* data = embeddedResourceTable().getData (resourceName, size);
    return { data, size };
}

/** A preset folder with the shipped presets installed once. */
class PresetInstallTest : public ::testing::Test
{
protected:
    // Runs one pass, as a program start would. The fixture installs nothing by itself, so a test
    // calls this first and calls it again for the next start.
    void install (const FileSystem& fileSystem = realFileSystem()) { presettest::installShipped (root, fileSystem); }

    juce::File file (const juce::String& path) const { return root.getChildFile (path); }

    /** Puts a file below the root, making its folders. */
    bool place (const juce::String& path, const juce::String& text) const
    {
        return file (path).getParentDirectory().createDirectory().wasOk() && file (path).replaceWithText (text);
    }
    juce::File manifest() const { return file (shippedManifestFileName); }

    juce::StringArray manifestLines() const
    {
        // Without trimEnd the closing newline would give one more, empty line, and 35 presets
        // would count as 36.
        return juce::StringArray::fromLines (manifest().loadFileAsString().trimEnd());
    }

    void writeManifest (const juce::StringArray& lines)
    {
        // Asks for plain \n endings, since JUCE writes \r\n by default. A failed ASSERT here
        // leaves this helper, not the calling test.
        ASSERT_TRUE (manifest().replaceWithText (lines.joinIntoString ("\n") + "\n", false, false, "\n"));
    }

    FreshHome home;
    // Uses home in its initialiser, so home has to be declared above it.
    juce::File root = home.root();
};

/** The Default preset's values where they differ from the parameters' own defaults. */
void expectTheDefaultPreset (VortaneAudioProcessor& processor)
{
    auto& tree = processor.getValueTreeState();
    EXPECT_EQ (tree.getRawParameterValue ("cab2Index")->load(), 7.0f);
    EXPECT_EQ (tree.getRawParameterValue ("reverbRackPredelay")->load(), 20.0f);
    EXPECT_EQ (tree.getRawParameterValue ("preampLowPassFreq")->load(), 5500.0f);
    EXPECT_EQ (tree.getRawParameterValue ("delayRackSync")->load(), 1.0f);
    EXPECT_EQ (processor.getCurrentPresetPath(), "Factory/Default");
    EXPECT_FALSE (processor.isPresetModified());
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 range that the host
// interface uses. The id must name an existing parameter.
void setReal (VortaneAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.getValueTreeState().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

TEST_F (PresetInstallTest, FreshInstanceStartsOnTheDefaultAndItsFirstTickInstalls)
{
    VortaneAudioProcessor processor;
    auto& tree = processor.getValueTreeState();
    // Starts as failed, so that false further down proves that the tick wrote it.
    shippedPresetInstallFailed.store (true);

    ASSERT_NE (root, juce::File());
    ASSERT_FALSE (home.applicationData.exists());

    {
        SCOPED_TRACE ("before the first tick");
        expectTheDefaultPreset (processor);
    }

    processor.timerCallback();

    {
        SCOPED_TRACE ("after the first tick");
        expectTheDefaultPreset (processor);
    }

    EXPECT_EQ (root, home.applicationData.getChildFile ("zelvox/VORTANE/Presets"));
    EXPECT_EQ (file ("Factory").findChildFiles (juce::File::findFiles, false, "*.zel").size(), 17);
    EXPECT_EQ (file ("Vor").findChildFiles (juce::File::findFiles, false, "*.zel").size(), 18);
    // Factory, Vor and the manifest: an install makes no User folder.
    EXPECT_EQ (root.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 3);
    EXPECT_EQ (contentsOf (file ("Factory/Default.zel")), shippedBytes ("Default_zel"));
    EXPECT_EQ (contentsOf (file ("Vor/HEAVY 1.zel")), shippedBytes ("HEAVY_1_zel"));

    const auto expectedManifest = shippedManifestLines().joinIntoString ("\n") + "\n";
    EXPECT_EQ (manifest().loadFileAsString(), expectedManifest);
    // 17 Factory and 18 Vor presets make 35 lines; indices 16 and 17 are the two sides of the bank
    // boundary.
    EXPECT_EQ (manifestLines().size(), 35);
    EXPECT_EQ (manifestLines()[0], "Factory/00s Chorus Bass.zel");
    EXPECT_EQ (manifestLines()[16], "Factory/Washy Reverb.zel");
    EXPECT_EQ (manifestLines()[17], "Vor/BEEF 1.zel");
    EXPECT_EQ (manifestLines()[34], "Vor/SOLO MACHINE.zel");

    EXPECT_FALSE (shippedPresetInstallFailed.load());
    EXPECT_FALSE (processor.shippedPresetInstallFailed.load());

    // Later ticks neither install nor load anything.
    setReal (processor, "cab2Index", 3.0f);
    // Had a later tick installed again, this file would be back, and a reload of the Default would
    // have turned 3 into 7.
    file ("Factory/Default.zel").deleteFile();
    processor.timerCallback();
    EXPECT_EQ (tree.getRawParameterValue ("cab2Index")->load(), 3.0f);
    EXPECT_FALSE (file ("Factory/Default.zel").exists());
}

// A host that reloads a session by parameter values, or renders with automation from the first
// block, sets values at once: they are edits of the Default preset, whenever the tick comes.
TEST_F (PresetInstallTest, ValuesSetBeforeOrAfterTheFirstTickAreEditsOfTheDefault)
{
    // Both passes share one home, so the second finds the presets already installed by the first.
    for (const bool beforeTheTick : { true, false })
    {
        SCOPED_TRACE (beforeTheTick ? "set before the first tick" : "set after the first tick");
        VortaneAudioProcessor processor;
        auto& tree = processor.getValueTreeState();

        if (! beforeTheTick)
            processor.timerCallback();

        setReal (processor, "cab2Index", 12.0f);
        setReal (processor, "tabBypassCab", 1.0f);

        if (beforeTheTick)
            processor.timerCallback();

        EXPECT_EQ (tree.getRawParameterValue ("cab2Index")->load(), 12.0f);
        EXPECT_EQ (tree.getRawParameterValue ("tabBypassCab")->load(), 1.0f);
        EXPECT_EQ (tree.getRawParameterValue ("reverbRackPredelay")->load(), 20.0f) << "the rest is the Default's";
        EXPECT_EQ (processor.getCurrentPresetPath(), "Factory/Default");
        EXPECT_TRUE (processor.isPresetModified());

        // Being modified is a matter of values, not of a flag that stays set: with 7 and 0 back in
        // place the preset counts as unmodified again.
        setReal (processor, "cab2Index", 7.0f);
        setReal (processor, "tabBypassCab", 0.0f);
        EXPECT_FALSE (processor.isPresetModified()) << "back on the Default's values";
    }
}

TEST_F (PresetInstallTest, StateRestoredBeforeOrAfterTheFirstTickIsNeverReplacedByTheDefault)
{
    juce::MemoryBlock state;

    {
        VortaneAudioProcessor source;
        setReal (source, "cab2Index", 12.0f);
        // Marking comes after the change, so 12 belongs to the clean state of HEAVY 2. The saved
        // state must bring back the value, the path and the unmodified mark together.
        source.markPresetClean ("Vor/HEAVY 2");
        source.getStateInformation (state);
    }

    for (const bool beforeTheTick : { true, false })
    {
        SCOPED_TRACE (beforeTheTick ? "restored before the first tick" : "restored after the first tick");
        VortaneAudioProcessor processor;

        if (! beforeTheTick)
            processor.timerCallback();

        processor.setStateInformation (state.getData(), (int) state.getSize());
        processor.timerCallback();

        EXPECT_TRUE (file ("Factory/Default.zel").existsAsFile()) << "the install still runs";
        EXPECT_EQ (processor.getValueTreeState().getRawParameterValue ("cab2Index")->load(), 12.0f);
        EXPECT_EQ (processor.getCurrentPresetPath(), "Vor/HEAVY 2");
        EXPECT_FALSE (processor.isPresetModified());
    }
}

// The plug-in wrapper listens from the moment the processor exists: whatever it hears, the host
// records as the user's automation.
TEST_F (PresetInstallTest, TheHostHearsOfNoParameterChangeItDidNotMake)
{
    // Collects the index of each parameter reported as changed. The second callback is pure
    // virtual in JUCE and has to be there, though nothing is recorded from it.
    struct Changes final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indices.add (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        juce::Array<int> indices;
    } changes;

    VortaneAudioProcessor processor;
    processor.addListener (&changes);
    processor.timerCallback();
    // Runs deferred work at once, so a change that would be reported later from the message loop
    // is caught too.
    processor.handleAsyncUpdate();
    processor.removeListener (&changes);

    EXPECT_TRUE (changes.indices.isEmpty()) << changes.indices.size() << " changes, the first of parameter "
                                            << changes.indices[0];
}

TEST_F (PresetInstallTest, SecondStartChangesNothing)
{
    install();
    ASSERT_TRUE (place ("User/Mine.zel", "mine"));
    const auto firstManifest = contentsOf (manifest());
    const auto solo = contentsOf (file ("Factory/Solo.zel"));

    shippedPresetInstallFailed.store (true);
    install();

    EXPECT_FALSE (shippedPresetInstallFailed.load());
    EXPECT_EQ (contentsOf (manifest()), firstManifest);
    EXPECT_EQ (contentsOf (file ("Factory/Solo.zel")), solo);
    EXPECT_EQ (file ("User/Mine.zel").loadFileAsString(), "mine");
    EXPECT_EQ (file ("Factory").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 17)
        << "no temporary file is left behind";
}

// One edit per shipped bank. What counts is the content, not whether the file exists, so even a
// single space in FAST.zel is replaced.
TEST_F (PresetInstallTest, HandEditedShippedFileIsRestored)
{
    install();
    ASSERT_TRUE (place ("Factory/Solo.zel", "my own edit"));
    ASSERT_TRUE (place ("Vor/FAST.zel", " "));

    install();

    EXPECT_EQ (contentsOf (file ("Factory/Solo.zel")), shippedBytes ("Solo_zel"));
    EXPECT_EQ (contentsOf (file ("Vor/FAST.zel")), shippedBytes ("FAST_zel"));
    EXPECT_FALSE (shippedPresetInstallFailed.load());
}

// No install runs first, so the strays meet both outcomes. HEAVY 1 and BEEF 2 have no file in Vor
// yet and are moved with their text; Solo already has one in Factory, so the stray in Vor is
// deleted. User and a bank that is not shipped keep their files, even under shipped names.
TEST_F (PresetInstallTest, StrayCopiesAreRelocatedFromTheRootAndShippedBanksOnly)
{
    const auto entries = buildEmbeddedPresetList (stateType);
    ASSERT_TRUE (place ("Factory/HEAVY 1.zel", "stray in Factory"));
    ASSERT_TRUE (place ("BEEF 2.zel", "stray in the root"));
    ASSERT_TRUE (place ("Vor/Solo.zel", "stray in Vor"));
    ASSERT_TRUE (place ("Factory/Solo.zel", "already in place"));
    ASSERT_TRUE (place ("User/HEAVY 1.zel", "the user's copy"));
    ASSERT_TRUE (place ("My Bank/HEAVY 2.zel", "the user's own bank"));

    relocateFactoryPresetFiles (root, entries);

    EXPECT_FALSE (file ("Factory/HEAVY 1.zel").exists());
    EXPECT_EQ (file ("Vor/HEAVY 1.zel").loadFileAsString(), "stray in Factory") << "moved, not rewritten";
    EXPECT_FALSE (file ("BEEF 2.zel").exists());
    EXPECT_EQ (file ("Vor/BEEF 2.zel").loadFileAsString(), "stray in the root");
    EXPECT_FALSE (file ("Vor/Solo.zel").exists()) << "the target exists, so the stray copy goes";
    EXPECT_EQ (file ("Factory/Solo.zel").loadFileAsString(), "already in place");
    EXPECT_EQ (file ("User/HEAVY 1.zel").loadFileAsString(), "the user's copy");
    EXPECT_EQ (file ("My Bank/HEAVY 2.zel").loadFileAsString(), "the user's own bank");

    // Relocation keeps the text it moves; the install that follows replaces it with the shipped
    // bytes.
    install();
    EXPECT_EQ (contentsOf (file ("Vor/HEAVY 1.zel")), shippedBytes ("HEAVY_1_zel"));
    EXPECT_EQ (file ("User/HEAVY 1.zel").loadFileAsString(), "the user's copy");
    EXPECT_EQ (file ("My Bank/HEAVY 2.zel").loadFileAsString(), "the user's own bank");
}

TEST_F (PresetInstallTest, PresetNoLongerShippedIsDeleted)
{
    install();
    ASSERT_TRUE (place ("Factory/Old Preset.zel", "from an older build"));
    // The extra manifest line marks the file as one the installer put there in an earlier run. No
    // shipped entry matches that line, so the next pass deletes the file.
    auto lines = manifestLines();
    lines.add ("Factory/Old Preset.zel");
    writeManifest (lines);

    install();

    EXPECT_FALSE (file ("Factory/Old Preset.zel").exists());
    EXPECT_EQ (manifestLines(), shippedManifestLines());
    EXPECT_FALSE (shippedPresetInstallFailed.load());
}

// A pass that fails to write one file must keep the manifest line for Old Preset. If the new
// manifest replaced it while the file stayed, no later pass would know the file as stale.
TEST_F (PresetInstallTest, FailedWriteKeepsTheOldManifestAndTheStaleFiles)
{
    install();
    ASSERT_TRUE (place ("Factory/Old Preset.zel", "from an older build"));
    ASSERT_TRUE (place ("Factory/Solo.zel", "my own edit"));
    auto lines = manifestLines();
    lines.add ("Factory/Old Preset.zel");
    writeManifest (lines);
    const auto oldManifest = contentsOf (manifest());

    RefusingFileSystem fileSystem;
    // Solo was edited above so that the refused write shows: its text stays as it was. The later
    // pass uses the real file system and completes both the restore and the deletion.
    fileSystem.failWritesTo (file ("Factory/Solo.zel"));
    install (fileSystem);

    EXPECT_TRUE (shippedPresetInstallFailed.load());
    EXPECT_EQ (contentsOf (manifest()), oldManifest);
    EXPECT_TRUE (file ("Factory/Old Preset.zel").existsAsFile()) << "deletion waits for a clean run";
    EXPECT_EQ (file ("Factory/Solo.zel").loadFileAsString(), "my own edit");

    install();
    EXPECT_FALSE (shippedPresetInstallFailed.load());
    EXPECT_FALSE (file ("Factory/Old Preset.zel").exists());
}

TEST_F (PresetInstallTest, BadManifestLinesAreIgnored)
{
    install();

    for (auto* path : { "User/x.zel", "x.zel", "Factory/Old.zel", "Factory/solo.zel" })
        ASSERT_TRUE (place (path, path));

    auto lines = manifestLines();
    // Of these lines one alone leads to a deletion: \Factory\Old.zel, once its backslashes are
    // read as slashes. Factory/../x.zel would otherwise reach x.zel in the root. Factory/solo.zel
    // differs from a shipped preset in letter case alone, and where file names ignore case,
    // deleting it would delete Solo.zel itself.
    lines.addArray ({ "User/x.zel", "Factory/../x.zel", "C:/x.zel", "\\Factory\\Old.zel", "", "   ", "x.zel",
                      "Factory/solo.zel" });
    // Joined with \r\n, and nullptr tells JUCE to leave the endings as they are, so the manifest
    // reader has to cope with carriage returns and with a last line that has no newline.
    ASSERT_TRUE (manifest().replaceWithText (lines.joinIntoString ("\r\n"), false, false, nullptr));

    install();

    EXPECT_TRUE (file ("User/x.zel").existsAsFile()) << "the User bank is never the installer's";
    EXPECT_TRUE (file ("x.zel").existsAsFile());
    EXPECT_FALSE (file ("Factory/Old.zel").exists()) << "a backslash line is read with slashes";
    EXPECT_TRUE (file ("Factory/solo.zel").existsAsFile())
        << "a line naming a shipped preset in other letter case is never stale";
    EXPECT_TRUE (file ("Factory/Solo.zel").existsAsFile());
    EXPECT_EQ (manifestLines(), shippedManifestLines());
}

TEST_F (PresetInstallTest, ReadOnlyRootFailsWithoutEffect)
{
    install();
    ASSERT_TRUE (place ("Factory/Solo.zel", "my own edit"));
    const auto oldManifest = contentsOf (manifest());

    RefusingFileSystem fileSystem;

    // The empty name is the root itself, where the manifest lives.
    for (auto* folder : { "", "Factory", "Vor", "User" })
        fileSystem.makeReadOnly (file (folder));

    install (fileSystem);
    EXPECT_TRUE (shippedPresetInstallFailed.load());
    EXPECT_EQ (file ("Factory/Solo.zel").loadFileAsString(), "my own edit");
    EXPECT_EQ (contentsOf (manifest()), oldManifest);

    // Calls the lower step with a single item to see the counts behind the flag: Solo has its
    // resource but cannot be written, which gives one write failure, no missing resource and no
    // manifest.
    juce::Array<ShippedPresetFile> items;
    items.add ({ "Solo_zel", "Factory/Solo.zel" });
    const auto result = installShippedPresets (root, items, 0, fileSystem);
    EXPECT_EQ (result.writeFailures, 1);
    EXPECT_EQ (result.missingResources, 0);
    EXPECT_FALSE (result.manifestWritten);
}

/** A resource table with some of the shipped presets, or with files that are not presets. */
class PartialResources : public ResourceTable
{
public:
    PartialResources (juce::StringArray keep, bool corrupt) : kept (std::move (keep)), corruptAll (corrupt) {}

    // The count and the names still come from the full table, so a dropped preset is listed but
    // gives nullptr when looked up.
    int getNumResources() const override { return embeddedResourceTable().getNumResources(); }
    const char* getResourceName (int i) const override { return embeddedResourceTable().getResourceName (i); }
    const char* getSourceFileName (const char* name) const override
    {
        return kept.contains (name) ? embeddedResourceTable().getSourceFileName (name) : nullptr;
    }

    const void* getData (const char* name, size_t& size) const override
    {
        size = 0;

        if (! kept.contains (name))
            return nullptr;

        if (corruptAll)
        {
            // One for <, nine for NotPreset and two for />, without the closing zero.
            size = 12;
            return "<NotPreset/>";
        }

        return embeddedResourceTable().getData (name, size);
    }

private:
    juce::StringArray kept;
    bool corruptAll;
};

// An empty shipped list would make all 35 manifest lines look stale, and deleting by it would
// empty both banks. So missing or rejected resources, and a list with no entries, count as
// failure: the flag goes up, and the manifest and the 17 and 18 files stay.
TEST_F (PresetInstallTest, EmptyOrShortInstallListDeletesNothing)
{
    install();
    const auto oldManifest = contentsOf (manifest());
    juce::StringArray allPresets;

    for (const auto& f : listEmbeddedFiles (".zel"))
        allPresets.add (f.resourceName);

    auto withoutSolo = allPresets;
    withoutSolo.removeString ("Solo_zel");

    // The processor builds the entries from the table it was built with; the install looks the
    // files up again, and a file it cannot find or accept is a fault of the build.
    const auto shippedEntries = buildEmbeddedPresetList (stateType);
    // The first table keeps no name, the second keeps them all but answers with text that is no
    // preset, and the third loses Solo. They are declared before the cases, which hold references
    // to them.
    const PartialResources none ({}, false), corrupt (allPresets, true), noSolo (withoutSolo, false);

    struct Case
    {
        const char* name;
        std::vector<ShippedPresetEntry> entries;
        const ResourceTable& resources;
    } cases[] = {
        { "presets missing from the build", shippedEntries, none },
        { "one preset missing from the build", shippedEntries, noSolo },
        { "every preset fails the root-tag check", buildEmbeddedPresetList (stateType, corrupt), corrupt },
        { "nothing shipped at all", {}, none },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared for each case, so true below comes from this case's sync and not from an earlier
        // one.
        shippedPresetInstallFailed.store (false);
        syncEmbeddedPresets (root, stateType, c.entries, realFileSystem(), c.resources);

        EXPECT_TRUE (shippedPresetInstallFailed.load());
        EXPECT_EQ (contentsOf (manifest()), oldManifest);
        EXPECT_EQ (file ("Factory").findChildFiles (juce::File::findFiles, false, "*.zel").size(), 17);
        EXPECT_EQ (file ("Vor").findChildFiles (juce::File::findFiles, false, "*.zel").size(), 18);
    }

    const auto result = installShippedPresets (root, {}, 0);
    EXPECT_EQ (result.missingResources, 1);
    EXPECT_EQ (contentsOf (manifest()), oldManifest);
}

TEST_F (PresetInstallTest, NoApplicationDataFolderInstallsNothingAnywhere)
{
    // Overrides the fixture's home, so the processor made below finds no preset root.
    const ScopedApplicationDataFolder none { juce::File() };
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    // A path built on an empty folder could end up in the working folder or at the top of the file
    // system. The working folder may already hold a zelvox, so the test looks for a change there.
    const bool hadZelvox = workingFolder.getChildFile ("zelvox").exists();

    VortaneAudioProcessor processor;
    shippedPresetInstallFailed.store (false);
    processor.timerCallback();

    EXPECT_TRUE (shippedPresetInstallFailed.load());
    EXPECT_TRUE (processor.shippedPresetInstallFailed.load());
    EXPECT_EQ (workingFolder.getChildFile ("zelvox").exists(), hadZelvox);
    EXPECT_FALSE (juce::File ("/zelvox").exists());
    EXPECT_EQ (processor.getValueTreeState().getRawParameterValue ("cab2Index")->load(), 7.0f)
        << "the compiled-in default needs no preset folder";
    EXPECT_EQ (processor.getCurrentPresetPath(), "Factory/Default");
    EXPECT_FALSE (processor.isPresetModified());
}
} // namespace
