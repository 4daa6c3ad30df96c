/*
 * Exercises the preset provider against a temporary preset folder, a real processor, a fake
 * cabinet view and a file system that can be told to refuse. Saves go from the processor's values
 * to a file, loads go back from the file to the processor, the cabinet view and the published
 * impulse-response list. Failure tests check the error message and also that files, parameters and
 * hooks stay untouched. The second fixture adds audio files on disk and rewrites the Default
 * preset to select them.
 */
#include "ParameterIds.h"
#include "Presets/PresetDocument.h"
#include "Presets/PresetLibrary.h"
#include "Presets/PresetProvider.h"
#include "Presets/PresetTestSupport.h"
#include "StateDocument.h"
#include "Support/TestProcessor.h"

#include <random>

namespace
{
using namespace zelvox::presets;
using presettest::FakeCabView;
using presettest::contentsOf;
using presettest::FreshHome;
using presettest::RefusingFileSystem;
using presettest::TempFolder;


// Raw values for exact comparison, used where an operation must leave the processor untouched.
std::vector<float> normalisedValues (VortaneAudioProcessor& p)
{
    std::vector<float> values;

    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

/** Every parameter's value as a preset file stores it: the precision that a save promises. */
std::vector<juce::String> storedValues (VortaneAudioProcessor& p)
{
    std::vector<juce::String> values;

    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back (ranged->getParameterID() + "=" + formatPresetValue (*ranged, ranged->convertFrom0to1 (ranged->getValue())));

    return values;
}

// The same seed gives the same values within a build, and two seeds give two distinct states, so a
// load that restores nothing is noticed.
void randomise (VortaneAudioProcessor& p, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);

    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (dist (rng));
}

/** A processor whose preset folder holds the shipped presets, and a provider over it. */
class PresetProviderTest : public ::testing::Test
{
protected:
    // Copies the shipped presets into the temporary root and replaces both hooks with counters;
    // the list handed over last is kept in published.
    PresetProviderTest()
    {
        presettest::installShipped (home.root());
        provider.afterLoad = [this] { ++afterLoadCalls; };
        provider.publishUserIRBank = [this] (UserImpulseResponseList&& list)
        {
            published = std::move (list);
            ++publishCalls;
        };
    }

    juce::File file (const juce::String& path) const { return home.root().getChildFile (path); }

    // Returns the value in the parameter's own units, not 0 to 1. The id must exist, since the
    // pointer is used without a check.
    float real (const char* id)
    {
        return processor.getValueTreeState().getRawParameterValue (id)->load();
    }

    // Takes a value in the parameter's own units and converts it, because setValueNotifyingHost
    // expects 0 to 1.
    void set (const char* id, float value)
    {
        auto* p = processor.getValueTreeState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** The selectors follow the processor's cabinets, as the cab page's do. */
    void showFactoryCabinets()
    {
        cabView.selector (1) = { true, false, juce::roundToInt (real ("cab1Index")) };
        cabView.selector (2) = { true, false, juce::roundToInt (real ("cab2Index")) };
    }

    // The order of these members matters: the provider is built from the processor, the view and
    // the file system, so it comes after them and is destroyed before them.
    FreshHome home;
    VortaneAudioProcessor processor;
    FakeCabView cabView;
    RefusingFileSystem fileSystem;
    ProcessorPresetProvider provider { processor, &cabView, fileSystem };
    int afterLoadCalls = 0, publishCalls = 0;
    UserImpulseResponseList published;
};

TEST_F (PresetProviderTest, SaveThenReloadBringsBackEveryValueAndBothCabinets)
{
    randomise (processor, 7);
    showFactoryCabinets();
    const auto saved = storedValues (processor);
    // storedValues skips parameters that are not ranged; the count proves that none was skipped.
    ASSERT_EQ (saved.size(), (size_t) ParamIDs::count);
    const auto cab1 = juce::roundToInt (real ("cab1Index")), cab2 = juce::roundToInt (real ("cab2Index"));

    ASSERT_TRUE (provider.savePreset ("User/My Preset", false)) << provider.getLastError();
    EXPECT_TRUE (provider.getLastError().isEmpty());
    EXPECT_TRUE (file ("User/My Preset.zel").existsAsFile());
    EXPECT_EQ (processor.getCurrentPresetPath(), "User/My Preset");
    EXPECT_FALSE (processor.isPresetModified());

    // Moves every parameter to other random values and forgets earlier view calls, so what is
    // checked below comes from the load.
    randomise (processor, 8);
    cabView.calls.clear();
    ASSERT_TRUE (provider.loadPreset ("User/My Preset")) << provider.getLastError();

    EXPECT_EQ (storedValues (processor), saved);

    // Each call holds the cabinet number, whether a user file is chosen, the index, and a last
    // flag that these tests expect to be true only after a fallback.
    const std::vector<FakeCabView::Call> expectedCalls = { { 1, false, cab1, false }, { 2, false, cab2, false } };
    EXPECT_EQ (cabView.calls, expectedCalls);
    EXPECT_EQ (processor.getCurrentPresetPath(), "User/My Preset");
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (afterLoadCalls, 1);
    // The list is published once even though the preset names no user files; an empty list
    // replaces whatever was there before.
    EXPECT_EQ (publishCalls, 1);
    EXPECT_TRUE (published.empty());
}

TEST_F (PresetProviderTest, SavedFileIsTheCanonicalDocumentWithoutSessionState)
{
    ASSERT_TRUE (loadFactoryDefault (processor));
    auto& state = processor.getValueTreeState().state;
    // Session properties, and below them PARAM nodes for panel visibility, are planted in the live
    // state. The comparison with the golden file fails if any of them reaches the saved preset.
    state.setProperty ("uiLastTab", 2, nullptr);
    state.setProperty ("uiShortcutsEnabled", false, nullptr);

    for (auto* id : { "advancedPanelVisible", "pedalsPanelVisible" })
        state.appendChild (juce::ValueTree ("PARAM").setProperty ("id", id, nullptr).setProperty ("value", 1, nullptr), nullptr);

    // An id without a bank is stored in the User folder, yet the current preset path keeps the id
    // as it was given.
    ASSERT_TRUE (provider.savePreset ("Copy of Default", false)) << provider.getLastError();

    const auto saved = file ("User/Copy of Default.zel");
    const auto golden = juce::File (VORTANE_TEST_FIXTURES).getChildFile ("preset-default.zel");
    EXPECT_EQ (contentsOf (saved), contentsOf (golden));
    EXPECT_EQ (processor.getCurrentPresetPath(), "Copy of Default");

    ASSERT_TRUE (provider.savePreset ("Copy of Default", true));
    EXPECT_EQ (contentsOf (saved), contentsOf (golden)) << "saving again gives the same bytes";
}

TEST_F (PresetProviderTest, ExistingPresetIsOverwrittenOnlyWhenAsked)
{
    ASSERT_TRUE (provider.savePreset ("User/Take", false));
    const auto first = contentsOf (file ("User/Take.zel"));

    // Changes a value first, so that an overwrite would show up as different bytes.
    set ("outputGain", -7.5f);
    EXPECT_FALSE (provider.savePreset ("User/Take", false));
    EXPECT_TRUE (provider.getLastError().contains ("already exists"));
    EXPECT_EQ (contentsOf (file ("User/Take.zel")), first);
    EXPECT_TRUE (processor.isPresetModified()) << "a refused save is no clean point";

    EXPECT_TRUE (provider.savePreset ("User/Take", true));
    EXPECT_NE (contentsOf (file ("User/Take.zel")), first);
    // The file holds the value in the parameter's own units, not its 0 to 1 form.
    EXPECT_TRUE (file ("User/Take.zel").loadFileAsString().contains (R"(<PARAM id="outputGain" value="-7.5"/>)"));
    EXPECT_FALSE (processor.isPresetModified());
}

TEST_F (PresetProviderTest, FactoryPresetsCannotBeSavedOverOrDeleted)
{
    const auto original = contentsOf (file ("Factory/Default.zel"));
    // With a changed value, a save that slipped through would alter the file compared at the end.
    set ("outputGain", 5.0f);

    // Overwriting is requested and still refused. The bank has to be User itself: another letter
    // case of Factory or a longer name such as Users counts as a factory bank.
    for (auto* id : { "Factory/Default", "Vor/HEAVY 1", "factory/Default", "Users/x" })
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE (provider.isFactoryPreset (id));
        EXPECT_FALSE (provider.savePreset (id, true));
        EXPECT_FALSE (provider.getLastError().isEmpty());
        EXPECT_FALSE (provider.deletePreset (id));
        EXPECT_FALSE (provider.getLastError().isEmpty());
    }

    EXPECT_EQ (contentsOf (file ("Factory/Default.zel")), original);
    EXPECT_TRUE (file ("Vor/HEAVY 1.zel").existsAsFile());
}

TEST_F (PresetProviderTest, BrokenFileChangesNothingAndSaysWhy)
{
    // A directory with a preset's name: the path exists but cannot be read as a file.
    ASSERT_TRUE (file ("User/Folder.zel").createDirectory());
    // One well-formed preset with an unknown parameter id, one text that is not XML, one document
    // with an entity declaration, and one empty file.
    const std::pair<const char*, juce::String> cases[] = {
        { "Unknown", file ("Factory/Default.zel").loadFileAsString().replace ("\"eq1k\"", "\"eq1000\"") },
        { "NotXml", "this is not a preset" },
        { "Entities", "<!DOCTYPE x [<!ENTITY a \"a\">]><VortaneParameters/>" },
        { "Empty", juce::String() },
    };

    for (const auto& [name, text] : cases)
    {
        const auto f = file ("User/" + juce::String (name) + ".zel");
        ASSERT_TRUE (f.create().wasOk());
        // The empty case keeps the file just as create made it, so only the other texts are
        // written.
        ASSERT_TRUE (text.isEmpty() || f.replaceWithText (text));
    }

    // Moves the processor away from its defaults, so that a load that resets the state before
    // failing would be caught by the comparisons below.
    set ("outputGain", 4.0f);
    processor.setLastTab (2);
    const auto before = normalisedValues (processor);
    const auto presetBefore = processor.getCurrentPresetPath();
    const auto modifiedBefore = processor.isPresetModified();

    // The last two ids have no file of their own: one is missing, and the other climbs out of the
    // User folder towards a preset that does exist and must still be refused.
    for (auto* id : { "User/Unknown", "User/NotXml", "User/Entities", "User/Empty", "User/Folder", "User/Missing",
                      "User/../Factory/Default" })
    {
        SCOPED_TRACE (id);
        EXPECT_FALSE (provider.loadPreset (id));
        EXPECT_FALSE (provider.getLastError().isEmpty());
    }

    EXPECT_EQ (normalisedValues (processor), before);
    EXPECT_EQ (processor.getCurrentPresetPath(), presetBefore);
    EXPECT_EQ (processor.isPresetModified(), modifiedBefore);
    EXPECT_EQ (processor.getLastTab(), 2);
    EXPECT_TRUE (cabView.calls.empty());
    EXPECT_EQ (afterLoadCalls, 0);
    EXPECT_EQ (publishCalls, 0);
}

TEST_F (PresetProviderTest, ReadOnlyFilesAndFoldersRefuseToBeChanged)
{
    // Both presets are saved before anything is made read-only, because the later steps need
    // existing files.
    ASSERT_TRUE (provider.savePreset ("User/Locked", false));
    ASSERT_TRUE (provider.savePreset ("User/Kept", false));
    const auto locked = contentsOf (file ("User/Locked.zel"));

    fileSystem.makeReadOnly (file ("User/Locked.zel"));
    set ("outputGain", 3.0f);
    EXPECT_FALSE (provider.savePreset ("User/Locked", true));
    EXPECT_TRUE (provider.getLastError().contains ("read-only"));
    EXPECT_EQ (contentsOf (file ("User/Locked.zel")), locked);

    // Now the folder refuses. Kept itself was not marked, so the failed deletion comes from its
    // folder.
    fileSystem.makeReadOnly (file ("User"));
    EXPECT_FALSE (provider.savePreset ("User/New", false));
    EXPECT_FALSE (file ("User/New.zel").exists());
    EXPECT_FALSE (provider.deletePreset ("User/Kept"));
    EXPECT_TRUE (file ("User/Kept.zel").existsAsFile());

    fileSystem.makeReadOnly (home.root());
    // Deletes through juce::File directly, which the marks held by fileSystem do not stop. The
    // next save would have to create the folder inside a read-only root.
    ASSERT_TRUE (file ("User").deleteRecursively());
    EXPECT_FALSE (provider.savePreset ("User/New", false)) << "the User folder cannot be made";
    EXPECT_FALSE (file ("User").exists());
}

TEST_F (PresetProviderTest, SaveMakesAMissingUserFolder)
{
    // The shipped presets bring no User folder, so the save has to create it, and here a nested
    // folder as well.
    ASSERT_FALSE (file ("User").exists());
    EXPECT_FALSE (provider.savePreset ("Sub/Deeper", false)) << "a bank other than User is a factory bank";
    EXPECT_TRUE (provider.savePreset ("User/Sets/Live", false)) << provider.getLastError();
    EXPECT_TRUE (file ("User/Sets/Live.zel").existsAsFile());
}

TEST_F (PresetProviderTest, DeleteRemovesOnlyExistingUserPresetFiles)
{
    ASSERT_TRUE (provider.savePreset ("Gone Soon", false));
    ASSERT_TRUE (file ("User/Folder.zel").createDirectory());

    // Saved without a bank and deleted with one: both ids lead to the same file.
    EXPECT_TRUE (provider.deletePreset ("User/Gone Soon")) << provider.getLastError();
    EXPECT_FALSE (file ("User/Gone Soon.zel").exists());
    EXPECT_EQ (processor.getCurrentPresetPath(), "Gone Soon") << "deleting does not touch the current preset";

    // The second deletion finds no file and must report failure instead of passing as already
    // done.
    EXPECT_FALSE (provider.deletePreset ("User/Gone Soon"));
    EXPECT_FALSE (provider.deletePreset ("User/Folder"));
    EXPECT_TRUE (file ("User/Folder.zel").isDirectory());
    EXPECT_FALSE (provider.deletePreset (""));
}

TEST_F (PresetProviderTest, WithoutApplicationDataEveryOperationFailsWithAMessage)
{
    // An empty juce::File stands for a system without an application-data folder. It is set after
    // the fixture has installed its presets, so only the calls in this test meet it.
    const ScopedApplicationDataFolder none { juce::File() };

    EXPECT_EQ (provider.getPresetRootFolder(), juce::File());
    EXPECT_EQ (provider.getPresetFile ("User/x"), juce::File());

    EXPECT_FALSE (provider.loadPreset ("Factory/Default"));
    EXPECT_TRUE (provider.getLastError().contains ("application-data"));
    EXPECT_FALSE (provider.savePreset ("User/x", true));
    EXPECT_TRUE (provider.getLastError().contains ("application-data"));
    EXPECT_FALSE (provider.deletePreset ("User/x"));
    EXPECT_TRUE (provider.getLastError().contains ("application-data"));
    EXPECT_FALSE (loadFactoryDefault (processor));
}

TEST_F (PresetProviderTest, LoadKeepsTheTabAndTheShortcutSwitchAsTheyWere)
{
    auto& tree = processor.getValueTreeState();

    processor.setLastTab (3);
    tree.state.setProperty ("uiShortcutsEnabled", false, nullptr);
    ASSERT_TRUE (provider.loadPreset ("Factory/Solo"));
    EXPECT_EQ (processor.getLastTab(), 3);
    // Checked before the value, because a missing property also converts to false and would let
    // the next line pass.
    ASSERT_TRUE (tree.state.hasProperty ("uiShortcutsEnabled"));
    EXPECT_FALSE ((bool) tree.state["uiShortcutsEnabled"]);

    // The opposite case: a property that was absent must stay absent, not come back with a
    // default.
    tree.state.removeProperty ("uiShortcutsEnabled", nullptr);
    processor.setLastTab (0);
    ASSERT_TRUE (provider.loadPreset ("Vor/HEAVY 1"));
    EXPECT_EQ (processor.getLastTab(), 0);
    EXPECT_FALSE (tree.state.hasProperty ("uiShortcutsEnabled"));
    EXPECT_EQ (processor.getCurrentPresetPath(), "Vor/HEAVY 1");
}

TEST_F (PresetProviderTest, AfterLoadHookRunsBeforeThePresetIsMarkedClean)
{
    juce::String idSeenByHook;
    // Replaces the counting hook. At this point the state is restored but the new id is not set
    // yet, so a hook cannot rely on the current preset path.
    provider.afterLoad = [&] { idSeenByHook = processor.getCurrentPresetPath(); };

    ASSERT_TRUE (provider.loadPreset ("Vor/FAST"));
    EXPECT_EQ (idSeenByHook, "Factory/Default") << "the state restore's own clean point";
    EXPECT_EQ (processor.getCurrentPresetPath(), "Vor/FAST");
}

TEST_F (PresetProviderTest, WithoutCabinetViewSaveStoresFactoryCabinets)
{
    // Built without a view. The fixture's view selects user entry 3, but this provider does not
    // know it, so the file must hold zeros.
    ProcessorPresetProvider bare (processor);
    cabView.selector (1) = { true, true, 3 };
    ASSERT_TRUE (bare.savePreset ("User/Bare", false)) << bare.getLastError();
    EXPECT_TRUE (file ("User/Bare.zel").loadFileAsString().contains (R"(cab1UseUser="0" cab2UseUser="0" cab1UserIndex="0")"));
    EXPECT_TRUE (bare.loadPreset ("User/Bare"));
}

//==============================================================================
/** Preset loads with user impulse-response files on disk. */
class UserIrLoadTest : public PresetProviderTest
{
protected:
    UserIrLoadTest()
    {
        // A plain mono file, a stereo file with an extra dot in its name, and a silent one that
        // the loader is expected to drop.
        presettest::writeWav (irs / "Mono One.wav", { { 1.0f, 0.5f, 0.25f } }, 48000.0);
        presettest::writeWav (irs / "Stereo.v2.wav", { { 1.0f, 0.0f, 0.5f }, { 0.0f, 1.0f, 0.5f } }, 44100.0);
        presettest::writeWav (irs / "Silent.wav", { { 0.0f, 0.0f, 0.0f } }, 48000.0);
    }

    juce::String path (const char* name) const { return (irs / name).getFullPathName(); }

    /** A preset with the given user impulse-response selection, loaded through the provider. */
    bool loadWith (const juce::String& cab1, const juce::String& cab2, const juce::StringArray& paths)
    {
        // Starts from the Default preset on disk, so a test can change that file first and have
        // the change carried into the load.
        auto text = file ("Factory/Default.zel").loadFileAsString();
        juce::String element = "<zelVORTANEUserIRState schemaVersion=\"1\" " + cab1 + " " + cab2 + ">";

        for (const auto& p : paths)
            element << "<ir path=\"" << p << "\"/>";

        element << "</zelVORTANEUserIRState>";
        // Relies on the exact text of the empty element in the Default preset. If its spelling or
        // attribute order changes, nothing is replaced and the preset loads without any user
        // files.
        text = text.replace (R"(<zelVORTANEUserIRState schemaVersion="1" cab1UseUser="0" cab2UseUser="0" cab1UserIndex="0" cab2UserIndex="0" cab1UserPath="" cab2UserPath="" />)", element);
        file ("User/With IRs.zel").getParentDirectory().createDirectory();
        file ("User/With IRs.zel").replaceWithText (text);
        // Clears earlier calls, so cabView.calls holds only those of this load.
        cabView.calls.clear();
        return provider.loadPreset ("User/With IRs");
    }

    TempFolder irs;
};

TEST_F (UserIrLoadTest, CabinetsFindTheirFilesByPathAndFallBackWhenOneIsGone)
{
    // The silent file comes first on purpose: dropping it moves Mono One from place 2 to 1 and
    // Stereo.v2 from 3 to 2.
    const juce::StringArray paths { path ("Silent.wav"), path ("Mono One.wav"), path ("Stereo.v2.wav") };

    // Cabinet 1 is selected by path alone, cabinet 2 by index with an empty path.
    ASSERT_TRUE (loadWith ("cab1UseUser=\"1\" cab1UserPath=\"" + path ("Stereo.v2.wav") + "\"",
                           "cab2UseUser=\"1\" cab2UserIndex=\"2\" cab2UserPath=\"\"", paths));

    ASSERT_EQ (published.size(), 2u) << "the silent file is left out";
    EXPECT_EQ (published[0].name, "Mono One");
    EXPECT_EQ (published[1].name, "Stereo.v2") << "the display name is the file name without its extension";
    EXPECT_EQ (published[1].path, path ("Stereo.v2.wav"));
    // The file's own sample rate is kept with the samples; they are not converted to another rate
    // here.
    EXPECT_EQ (published[1].sampleRate, 44100.0);
    ASSERT_EQ (published[1].samples.getNumChannels(), 1);
    // Means per sample: (1.0 + 0.0) / 2 and (0.0 + 1.0) / 2 are both 0.5.
    EXPECT_FLOAT_EQ (published[1].samples.getSample (0, 0), 0.5f) << "a stereo file is the mean of its channels";
    EXPECT_FLOAT_EQ (published[1].samples.getSample (0, 1), 0.5f);
    EXPECT_FLOAT_EQ (published[0].samples.getSample (0, 1), 0.5f);

    // Indices count from 1 in the published list, so both cabinets land on Stereo.v2: cabinet 1
    // through its path, cabinet 2 through index 2.
    const std::vector<FakeCabView::Call> expected = { { 1, true, 2, false }, { 2, true, 2, false } };
    EXPECT_EQ (cabView.calls, expected) << "found by path, not shifted by the silent file";
}

TEST_F (UserIrLoadTest, MissingUserFileFallsBackToFactoryCabinetOne)
{
    int cab1Changes = 0;

    struct Counter : juce::AudioProcessorValueTreeState::Listener
    {
        // Refers to the test's own variable, so the count can be read without going through the
        // listener.
        int& count;
        explicit Counter (int& c) : count (c) {}
        void parameterChanged (const juce::String&, float) override { ++count; }
    } counter { cab1Changes };

    // Deleted.wav was never written, so its path leads nowhere and only Mono One can be read.
    const juce::StringArray paths { path ("Mono One.wav"), path ("Deleted.wav") };
    const auto cab1 = "cab1UseUser=\"1\" cab1UserIndex=\"2\" cab1UserPath=\"" + path ("Deleted.wav") + "\"";
    const juce::String cab2 = "cab2UseUser=\"0\"";

    // The Default preset puts cabinet 1 on factory entry 1 already; move it so that the fallback
    // has something to set.
    auto text = file ("Factory/Default.zel").loadFileAsString();
    ASSERT_TRUE (file ("Factory/Default.zel").replaceWithText (text.replace (R"(id="cab1Index" value="1")", R"(id="cab1Index" value="5")")));

    processor.getValueTreeState().addParameterListener ("cab1Index", &counter);
    ASSERT_TRUE (loadWith (cab1, cab2, paths));
    EXPECT_EQ (real ("cab1Index"), 1.0f);
    // Cabinet 1 reports factory entry 1 with the fallback flag set, while cabinet 2 keeps its
    // factory selection, entry 7, without it.
    const std::vector<FakeCabView::Call> expected = { { 1, false, 1, true }, { 2, false, 7, false } };
    EXPECT_EQ (cabView.calls, expected);

    const auto changesAfterFirstLoad = cab1Changes;
    // Puts the original preset back, where cab1Index is 1 like the processor's current value. An
    // extra notification would mean that the load passed through another value.
    file ("Factory/Default.zel").replaceWithText (text);
    ASSERT_TRUE (loadWith (cab1, cab2, paths));
    EXPECT_EQ (real ("cab1Index"), 1.0f);
    EXPECT_EQ (cab1Changes, changesAfterFirstLoad) << "cab1Index is already 1: nothing to set";
    // The counter is a local object and the processor outlives it, so it is taken off before the
    // test ends.
    processor.getValueTreeState().removeParameterListener ("cab1Index", &counter);

    // Selected by index, but only one of the two files can be read.
    ASSERT_TRUE (loadWith ("cab1UseUser=\"1\" cab1UserIndex=\"2\" cab1UserPath=\"\"", cab2, paths));
    EXPECT_EQ (cabView.calls.front(), (FakeCabView::Call { 1, false, 1, true }));
}

TEST_F (UserIrLoadTest, OnlyAbsolutePathsOfAudioFilesAreRead)
{
    // Valid audio under a wrong extension, a file whose first sample is NaN, and 88000 samples at
    // 8 kHz, which last 11 seconds.
    presettest::writeWav (irs / "Renamed.txt", { { 1.0f, 0.5f } }, 48000.0);
    presettest::writeWav (irs / "Broken.wav", { { std::numeric_limits<float>::quiet_NaN(), 1.0f } }, 48000.0);
    presettest::writeWav (irs / "Too Long.wav", { std::vector<float> (8000 * 11, 0.1f) }, 8000.0);
    ASSERT_TRUE ((irs / "Garbage.wav").replaceWithText ("RIFF but not really"));

    // Mixes relative paths, unusable files, a directory and a blank string. The one good path
    // comes last, which shows that a refused entry does not end the scan.
    const auto bank = buildUserIRBankFromPaths ({ "Mono One.wav", "../Mono One.wav", path ("Renamed.txt"),
                                                  path ("Broken.wav"), path ("Too Long.wav"), path ("Garbage.wav"),
                                                  irs.get().getFullPathName(), "   ", path ("Mono One.wav") });

    ASSERT_EQ (bank.entries.size(), 1u);
    // The accepted paths shrink along with the entries, so refused files leave no gaps in the
    // list.
    EXPECT_EQ (bank.acceptedPaths, juce::StringArray (path ("Mono One.wav")));
}
} // namespace
