/*
 * Checks that the presets compiled into the program match those in the source tree, and that a
 * resource table turns into a correct preset list. Resources are picked by extension, dropped when
 * their root element doesn't fit, assigned to a bank by folder or by file name, freed of
 * duplicates and put in order. The made-up table feeds in names and contents that the real one
 * lacks. The last test loads the Default preset from such tables into a processor and looks at
 * values, preset path and modified state. Adding or removing a shipped preset means updating the
 * name lists and the counts of 35.
 */
#include "DSP/Cabinet/FactoryCabCatalogue.h"
#include "Presets/EmbeddedPresets.h"
#include "Presets/PresetApply.h"
#include "Presets/PresetDocument.h"
#include "Support/TestProcessor.h"

#include <map>

namespace
{
using namespace zelvox::presets;

// Root element type that preset data must carry to be listed.
constexpr auto stateType = "VortaneParameters";

// Compared by index, so the order matters as much as the names. These 17 and the 18 below make up
// the 35 expected files.
const char* const factoryOrder[] = {
    "00s Chorus Bass", "Bass Crunch", "Big Beautiful Reverb", "Big Lead", "Chunky Boi", "Clean Arpeggio",
    "Default", "Marshallesque", "Metal Machine", "Mid N Roll", "Midrange Goodness", "Modern Rhythm Tone",
    "Reverby Lead", "Rhythm Attack", "Rhythm Old Radio FX", "Solo", "Washy Reverb",
};

// A name that goes on after a blank sorts before the one that ends there: FAST N THRASH before
// FAST, HC RIFF 2 before HC RIFF.
const char* const vorOrder[] = {
    "BEEF 1", "BEEF 2", "BEEF 3", "CRUNCHYNUT", "DISTANT TIDE CLEAN", "FAST N THRASH", "FAST", "HC RIFF 2",
    "HC RIFF", "HEAVY 1", "HEAVY 2", "HEAVY 3", "HEAVY 4", "HIGHER PLACE CLEAN", "LEAD N KICKIN", "RIFF CITY",
    "RIFF MACHINE", "SOLO MACHINE",
};

// Each subfolder is one bank, and its name is the bank's name.
juce::File shippedPresetsFolder()
{
    return juce::File (VORTANE_TEST_FIXTURES).getParentDirectory().getParentDirectory().getChildFile ("Resources/Presets");
}

/** A resource table made up by a test. */
class FakeResources : public ResourceTable
{
public:
    // The resource name is the lookup key, while the source is the file name or path from which
    // extension, bank and preset name are taken. The two needn't agree.
    struct Resource
    {
        std::string name, source, bytes;
    };

    explicit FakeResources (std::vector<Resource> r) : resources (std::move (r)) {}

    int getNumResources() const override { return (int) resources.size(); }

    const char* getResourceName (int index) const override
    {
        return index >= 0 && index < getNumResources() ? resources[(size_t) index].name.c_str() : nullptr;
    }

    const char* getSourceFileName (const char* name) const override
    {
        const auto* r = find (name);
        return r != nullptr ? r->source.c_str() : nullptr;
    }

    // An empty resource looks just like an unknown one: a null pointer and a size of 0.
    const void* getData (const char* name, size_t& size) const override
    {
        const auto* r = find (name);
        size = r != nullptr ? r->bytes.size() : 0;
        return r != nullptr && ! r->bytes.empty() ? r->bytes.data() : nullptr;
    }

private:
    const Resource* find (const char* name) const
    {
        // The null test must come before the comparison, because comparing a std::string with a
        // null pointer is undefined.
        for (const auto& r : resources)
            if (name != nullptr && r.name == name)
                return &r;

        return nullptr;
    }

    std::vector<Resource> resources;
};

// The smallest useful preset: one parameter, set to 1 where the shipped Default has 0, so that
// loading it leaves a visible trace.
const std::string presetBytes = "<VortaneParameters><PARAM id=\"inputGain\" value=\"1\"/></VortaneParameters>";

TEST (PresetEmbeddedTest, EmbeddedFilesAreTheShippedPresetsInNaturalOrder)
{
    const auto files = listEmbeddedFiles (".zel");
    // Stops the test on a wrong count, as the fixed indices further down would otherwise reach
    // past the end.
    ASSERT_EQ (files.size(), 35u);

    juce::StringArray expected;

    for (auto* name : factoryOrder)
        expected.add (juce::String (name) + ".zel");

    for (auto* name : vorOrder)
        expected.add (juce::String (name) + ".zel");

    // Merges both banks into one sequence, since this listing knows nothing of banks: BEEF 1 lands
    // between Bass Crunch and the names from Big onwards.
    expected.sortNatural();

    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ (files[i].sourceFileName, expected[(int) i]);
        EXPECT_GT (files[i].size, 0);
    }

    EXPECT_EQ (files.front().sourceFileName, "00s Chorus Bass.zel");
    // An identifier can't begin with a digit or contain blanks and dots, hence the leading
    // underscore and the others in between.
    EXPECT_EQ (files.front().resourceName, "_00s_Chorus_Bass_zel");
    EXPECT_EQ (files[1].sourceFileName, "Bass Crunch.zel");
    EXPECT_EQ (files[2].sourceFileName, "BEEF 1.zel");
    // Letter case is ignored, and the blank puts SOLO MACHINE ahead of Solo.
    EXPECT_EQ (files[32].sourceFileName, "SOLO MACHINE.zel");
    EXPECT_EQ (files[33].sourceFileName, "Solo.zel");
    EXPECT_EQ (files[34].sourceFileName, "Washy Reverb.zel");
}

TEST (PresetEmbeddedTest, ShippedEntriesComeOutByBankInNaturalOrder)
{
    const auto entries = buildEmbeddedPresetList (stateType);
    ASSERT_EQ (entries.size(), 35u);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Indices 0 to 16 belong to the first list; from 17 on the size of that list is
        // subtracted, so entry 17 is compared with BEEF 1.
        const bool factory = i < std::size (factoryOrder);
        const juce::String name (factory ? factoryOrder[i] : vorOrder[i - std::size (factoryOrder)]);
        EXPECT_EQ (entries[i].bank, factory ? "Factory" : "Vor");
        EXPECT_EQ (entries[i].fileName, name + ".zel");
        // The path is the bare file name, without a folder, so the bank can't have come from it
        // and must follow from the name.
        EXPECT_EQ (entries[i].relativePath, name + ".zel");
    }
}

TEST (PresetEmbeddedTest, EveryPresetFileOfTheSourceTreeIsEmbeddedInItsBank)
{
    const auto files = listEmbeddedFiles (".zel");
    // Keyed by file name alone, so a name used in two banks would keep just one entry here. The
    // pointers refer into the vector above, which must stay unchanged while they are in use.
    std::map<juce::String, const EmbeddedFile*> bySource;

    for (const auto& f : files)
        bySource[f.sourceFileName] = &f;

    int found = 0;

    for (const auto& bankFolder : shippedPresetsFolder().findChildFiles (juce::File::findDirectories, false))
    {
        for (const auto& file : bankFolder.findChildFiles (juce::File::findFiles, false, "*.zel"))
        {
            SCOPED_TRACE (file.getFullPathName());
            ++found;
            EXPECT_EQ (presetBankForFile (file.getFileName()), bankFolder.getFileName())
                << "the bank follows from the file name, so the folder must agree";

            const auto it = bySource.find (file.getFileName());
            ASSERT_NE (it, bySource.end());

            juce::MemoryBlock onDisk;
            ASSERT_TRUE (file.loadFileAsData (onDisk));
            // Compares size and content, so a resource left over from an earlier state of the file
            // is noticed.
            EXPECT_EQ (juce::MemoryBlock (it->second->data, (size_t) it->second->size), onDisk);
        }
    }

    // Guards against a wrong or empty folder, with which the loops would check nothing and the
    // test would still pass.
    EXPECT_EQ (found, 35);
}

TEST (PresetEmbeddedTest, ShippedFilesKeepTheShippedLayout)
{
    for (const auto& f : listEmbeddedFiles (".zel"))
    {
        SCOPED_TRACE (f.sourceFileName);
        const juce::String text (juce::CharPointer_UTF8 ((const char*) f.data), (size_t) f.size);
        // The string replacements in the preset-document tests search for pieces of this layout,
        // so a change to it must be carried over there.
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VortaneParameters presetSchemaVersion=\"2\" productVersion=\"1.5.0\">\n"));
        EXPECT_TRUE (text.endsWith ("\" />\n</VortaneParameters>\n"));
        EXPECT_FALSE (text.containsChar ('\r'));
        EXPECT_EQ (text.upToFirstOccurrenceOf ("<PARAM", false, false).length() > 0, true);
        EXPECT_GE (f.size, 4373);
        EXPECT_LE (f.size, 4489);
    }
}

TEST (PresetEmbeddedTest, DefaultPresetHoldsTheFactoryDefaultValues)
{
    // Values are kept as text, exactly as stored, so 9000.001 must not be shortened to 9000 here.
    const std::map<std::string, std::string> expected = {
        { "amp7170Bass", "5" }, { "amp7170Bloom", "5" }, { "amp7170Bright", "0" }, { "amp7170Depth", "5" },
        { "amp7170Djent", "0" }, { "amp7170Gain", "5" }, { "amp7170HPF", "1" }, { "amp7170Master", "5" },
        { "amp7170Mid", "5" }, { "amp7170Output", "0" }, { "amp7170PowerAmp6L6", "1" }, { "amp7170Presence", "5" },
        { "amp7170SagOn", "0" }, { "amp7170Treble", "5" }, { "ampKleanOutput", "0" }, { "cab1Delay", "0" },
        { "cab1Index", "1" }, { "cab1On", "1" }, { "cab1PhaseFlip", "0" }, { "cab1Vol", "0" }, { "cab2Delay", "0" },
        { "cab2Index", "7" }, { "cab2On", "1" }, { "cab2PhaseFlip", "0" }, { "cab2Vol", "0" }, { "cabBlend", "0" },
        { "cabBypass", "0" }, { "cabEqBypass", "1" }, { "cabEqHPF", "80" }, { "cabEqLPF", "9000.001" },
        { "channelSwitch", "1" }, { "chorusRackDepth", "0.25" }, { "chorusRackMix", "0.5" }, { "chorusRackOn", "0" },
        { "chorusRackPrePost", "1" }, { "chorusRackRate", "0.15" }, { "compPedalCompression", "5" },
        { "compPedalOutput", "0" }, { "delayRackDivision", "5" }, { "delayRackFeedback", "0.5" },
        { "delayRackLevel", "0" }, { "delayRackMix", "0.25" }, { "delayRackModDepth", "0.5" },
        { "delayRackModMode", "0" }, { "delayRackOn", "0" }, { "delayRackStereoMode", "0" }, { "delayRackSync", "1" },
        { "delayRackTime", "250" }, { "dynaCompMode", "0" }, { "eq1k", "0" }, { "eq2k", "0" }, { "eq4k", "0" },
        { "eq8k", "0" }, { "eq60", "0" }, { "eq125", "0" }, { "eq250", "0" }, { "eq500", "0" },
        { "gateThreshold", "0" }, { "hpfInputNew", "140" }, { "inputGain", "0" }, { "kleanBass", "5" },
        { "kleanBright", "0" }, { "kleanDepth", "5" }, { "kleanDjent", "0" }, { "kleanHPF", "1" },
        { "kleanMaster", "5" }, { "kleanMid", "5" }, { "kleanPowerAmp6L6", "1" }, { "kleanPresence", "5" },
        { "kleanSagOn", "0" }, { "kleanTreble", "5" }, { "kleanVol1", "5" }, { "kleanVol2", "5" },
        { "vorAmount", "0.5" }, { "vorDriveDb", "18" }, { "vorFreq", "1000" }, { "vorOn", "0" },
        { "monoStereoMode", "0" }, { "outputGain", "0" }, { "overdrivePedalBite", "5" },
        { "overdrivePedalDrive", "5" }, { "overdrivePedalTone", "5" }, { "overdrivePedalVintageMode", "0" },
        { "overdrivePedalVolume", "0" }, { "preampHighPassFreq", "130" }, { "preampLowPassFreq", "5500" },
        { "reverbRackDecay", "0.5" }, { "reverbRackHpf", "50" }, { "reverbRackLpf", "6000" },
        { "reverbRackMix", "0.25" }, { "reverbRackOn", "0" }, { "reverbRackPredelay", "20" },
        { "reverbRackShimmer", "0" }, { "safeMode", "0" }, { "shortRoomMix", "0" }, { "tabBypassAmp", "0" },
        { "tabBypassCab", "0" }, { "tabBypassPedals", "0" }, { "tabBypassSfx", "0" }, { "tsDriveMode", "0" },
        { "unmudOn", "0" }, { "unmudThresh", "-6" },
    };
    // A map silently drops a repeated key, so the count reveals an id entered twice in the table.
    ASSERT_EQ (expected.size(), 102u);

    size_t size = 0;
    const auto* data = embeddedResourceTable().getData ("Default_zel", size);
    ASSERT_NE (data, nullptr);
    // Read with the plain XML parser and not the preset reader, which would fill gaps with
    // defaults and clamp values and so hide differences.
    const auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) data, (int) size));
    ASSERT_NE (xml, nullptr);

    std::map<std::string, std::string> stored;

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        stored[param->getStringAttribute ("id").toStdString()] = param->getStringAttribute ("value").toStdString();

    // Comparing whole maps catches missing and surplus parameters as well as changed values.
    EXPECT_EQ (stored, expected);

    auto* userIr = xml->getChildByName ("zelVORTANEUserIRState");
    ASSERT_NE (userIr, nullptr);
    EXPECT_EQ (userIr->getNumChildElements(), 0);
    EXPECT_EQ (userIr->getStringAttribute ("cab1UseUser"), "0");
    EXPECT_EQ (userIr->getStringAttribute ("cab2UseUser"), "0");
}

TEST (PresetEmbeddedTest, ShippedPresetsHoldLegalValuesAndUseEveryFactoryCabinet)
{
    // Supplies the real parameter ranges against which the stored values are judged.
    VortaneAudioProcessor processor;
    auto& tree = processor.getValueTreeState();
    std::set<int> cabinetsHeard;

    for (const auto& f : listEmbeddedFiles (".zel"))
    {
        SCOPED_TRACE (f.sourceFileName);
        juce::ValueTree document;
        ASSERT_TRUE (parsePresetDocument (tree, f.data, (size_t) f.size, document));

        const auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) f.data, f.size));

        for (auto* entry : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = entry->getStringAttribute ("id");
            const auto stored = entry->getDoubleAttribute ("value");
            const auto legal = (double) document.getChildWithProperty ("id", id)["value"];
            // The tolerance leaves room for rounding such as 9000.001 to 9000, a difference of
            // 0.001, but not for a value clamped by more than that.
            EXPECT_NEAR (legal, stored, 0.0011) << id << ": the reader had to move a stored value";
        }

        const auto blend = (double) document.getChildWithProperty ("id", "cabBlend")["value"];

        // At blend 0 only the first cabinet counts, at 1 only the second, in between both. Default
        // has blend 0 and cab1Index 1, so it contributes cabinet 1; its cab2Index of 7 doesn't
        // count although cab2On is 1.
        if (blend < 1.0 && (double) document.getChildWithProperty ("id", "cab1On")["value"] > 0.5)
            cabinetsHeard.insert (juce::roundToInt ((double) document.getChildWithProperty ("id", "cab1Index")["value"]));

        if (blend > 0.0 && (double) document.getChildWithProperty ("id", "cab2On")["value"] > 0.5)
            cabinetsHeard.insert (juce::roundToInt ((double) document.getChildWithProperty ("id", "cab2Index")["value"]));
    }

    // Cabinets are numbered from 1 while the catalogue is indexed from 0. Adding a cabinet
    // therefore requires a shipped preset that uses it.
    for (int cab = 1; cab <= (int) getFactoryCabCatalogue().size(); ++cab)
        EXPECT_EQ (cabinetsHeard.count (cab), 1u) << "no shipped preset lets cabinet " << cab << " (" << getFactoryCabCatalogue()[(size_t) cab - 1].name << ") be heard";
}

TEST (PresetEmbeddedTest, RootTagTestTable)
{
    // The parsed XML is dereferenced unchecked, so the text passed in must be well formed.
    const auto binaryOf = [] (const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
        return block;
    };

    // The tag is matched here in any letter case, whereas the preset parser refuses a root in
    // small letters: passing this test doesn't mean that a document will load. The lengths given
    // leave out the terminating zero.
    const std::pair<juce::MemoryBlock, bool> cases[] = {
        { juce::MemoryBlock (presetBytes.data(), presetBytes.size()), true },
        { binaryOf (presetBytes), true },
        { juce::MemoryBlock ("<vortaneparameters/>", 20), true },
        { juce::MemoryBlock ("<OtherRoot/>", 12), false },
        { juce::MemoryBlock ("not xml", 7), false },
        { juce::MemoryBlock(), false },
    };

    for (const auto& [bytes, accepted] : cases)
        EXPECT_EQ (isPresetDataWithRootTag (bytes.getData(), (juce::int32) bytes.getSize(), stateType), accepted)
            << bytes.toString();

    // A length without data must be refused before anything is read.
    EXPECT_FALSE (isPresetDataWithRootTag (nullptr, 10, stateType));
}

TEST (PresetEmbeddedTest, BankAndPathSegmentTables)
{
    // The name is matched in any letter case but with its extension: HEAVY 1 without .zel goes to
    // Factory, as does a name that is not in the Vor list, such as HEAVY 5.zel.
    const std::pair<const char*, const char*> banks[] = {
        { "HEAVY 1.zel", "Vor" }, { "heavy 1.zel", "Vor" }, { "SOLO MACHINE.zel", "Vor" },
        { "HEAVY 1", "Factory" }, { "HEAVY 5.zel", "Factory" }, { "Solo.zel", "Factory" },
    };

    for (const auto& [file, bank] : banks)
        EXPECT_EQ (presetBankForFile (file), bank) << file;

    // Both kinds of slash separate, blanks are trimmed and empty parts skipped, so " / Bank / x"
    // gives Bank. A bare file name is returned as its own first segment, so a caller must find out
    // by other means whether there is a folder.
    const std::pair<const char*, const char*> segments[] = {
        { "Extra/Sub/Name.zel", "Extra" }, { "\\Extra\\Name.zel", "Extra" }, { " / Bank / x", "Bank" },
        { "Name.zel", "Name.zel" },        { "///", "" },                    { "", "" },
    };

    for (const auto& [path, segment] : segments)
        EXPECT_EQ (firstPathSegment (path), segment) << path;
}

TEST (PresetEmbeddedTest, EntriesFromUnusualResourceTables)
{
    // The resource generator keeps two files of one name apart by their resource names only.
    const FakeResources resources ({
        { "Solo_zel", "Solo.zel", presetBytes },
        { "Solo_zel2", "Solo.zel", presetBytes },
        { "SOLO_zel", "SOLO.zel", presetBytes },
        { "Loud_ZEL", "Loud.ZEL", presetBytes },
        { "Sub_zel", "Extra/Sub/Name.zel", presetBytes },
        { "Lead_zel", "/HEAVY 1.zel", presetBytes },
        { "Broken_zel", "Broken.zel", "<NotAPreset/>" },
        { "Empty_zel", "Empty.zel", "" },
        { "Cab_wav", "Cab.wav", presetBytes },
    });

    const auto files = listEmbeddedFiles (".zel", resources);
    EXPECT_EQ (files.size(), 7u) << "every .zel but the empty one, in any letter case";

    // Of the seven files Broken.zel drops out for its root element, leaving six. The three
    // spellings of Solo.zel count as one preset, which makes four.
    const auto entries = buildEmbeddedPresetList (stateType, resources);
    ASSERT_EQ (entries.size(), 4u);

    // The first folder gives the bank, the last part the file name, and the folder between them
    // survives only in the relative path.
    EXPECT_EQ (entries[0].bank, "Extra");
    EXPECT_EQ (entries[0].fileName, "Name.zel");
    EXPECT_EQ (entries[0].relativePath, "Extra/Sub/Name.zel");

    EXPECT_EQ (entries[1].bank, "Factory");
    EXPECT_EQ (entries[1].fileName, "Loud.ZEL");

    EXPECT_EQ (entries[2].bank, "Factory");
    // Compared without regard to case, so the test doesn't prescribe which of the three spellings
    // is kept.
    EXPECT_TRUE (entries[2].fileName.equalsIgnoreCase ("Solo.zel")) << "three resources, one preset";

    // The leading slash names no folder, so the bank follows from the file name; the relative path
    // still keeps the slash.
    EXPECT_EQ (entries[3].bank, "Vor");
    EXPECT_EQ (entries[3].fileName, "HEAVY 1.zel");
    EXPECT_EQ (entries[3].relativePath, "/HEAVY 1.zel");
}

// A new processor starts on the compiled-in Default: found under the names the install accepts for
// Factory/Default.zel, and when it is missing or broken the processor stays as it is.
TEST (PresetEmbeddedTest, CompiledInDefaultIsFoundByItsInstallNameOrChangesNothing)
{
    const std::string inputGainOne = presetBytes;

    struct Row
    {
        const char* behaviour;
        std::vector<FakeResources::Resource> resources;
        bool applied;
    };

    // Most rows use the resource name "d", which shows that the search goes by source name. A
    // folder overrides the file name: Default.zel inside Vor is not the factory default. In the
    // first row another valid preset comes first and must be passed over.
    const Row rows[] = {
        { "by file name", { { "Solo_zel", "Solo.zel", presetBytes }, { "Default_zel", "Default.zel", inputGainOne } }, true },
        { "by bank path, any case and separator", { { "d", "factory\\DEFAULT.ZEL", inputGainOne } }, true },
        { "none embedded", { { "Solo_zel", "Solo.zel", presetBytes } }, false },
        { "in another bank", { { "d", "Vor/Default.zel", inputGainOne } }, false },
        { "not a preset of this processor", { { "d", "Default.zel", "<OtherParameters/>" } }, false },
        { "not XML", { { "d", "Default.zel", "Default" } }, false },
        { "empty", { { "d", "Default.zel", "" } }, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.behaviour);
        // A new processor for each row, so a preset applied in one can't affect the next.
        VortaneAudioProcessor processor;
        auto& tree = processor.getValueTreeState();
        // Sets a known path and a clean state, so that a load which does nothing can be told from
        // one that resets them.
        processor.markPresetClean ("User/Before");

        // The temporary table lives until the end of this statement, long enough for the call.
        EXPECT_EQ (loadEmbeddedFactoryDefault (processor, FakeResources (row.resources)), row.applied);
        EXPECT_EQ (tree.getRawParameterValue ("inputGain")->load(), row.applied ? 1.0f : 0.0f);
        // The small preset doesn't mention cab2Index, so loading it brings the parameter's
        // default, 2. Without a load the 7 remains that the new processor took from the real
        // compiled-in Default.
        EXPECT_EQ (tree.getRawParameterValue ("cab2Index")->load(), row.applied ? 2.0f : 7.0f)
            << "the preset's own values, the parameters' defaults for the rest";
        // The path is made of bank and name without extension, whatever spelling or separator the
        // resource used.
        EXPECT_EQ (processor.getCurrentPresetPath(), row.applied ? "Factory/Default" : "User/Before");
        EXPECT_FALSE (processor.isPresetModified());
    }
}
} // namespace
