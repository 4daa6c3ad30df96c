/*
 * Checks how a folder of preset files becomes the browser's lists and labels, without any window.
 * The tests lay out files in a temporary folder, pass them through listPresets with a TreeProvider
 * and compare the result with expected ids. The listing holds one flat navigation order and a map
 * of banks, and buildPopupRows turns it into the popup's headers, presets and action rows. The two
 * orders differ: navigation sorts by name while the popup sorts by label. The last tests cover the
 * pure text functions that make up names from ids.
 */
#include "UI/PresetBrowser/PresetBrowserTestSupport.h"

namespace
{
using namespace zelvox::presets;
using browsertest::idsOf;
using browsertest::makeTree;
using browsertest::TreeProvider;
using presettest::FreshHome;
using presettest::TempFolder;

// The bullet written as UTF-8 bytes with a blank on either side, as it stands between bank and
// name in a label.
const juce::String bullet = juce::String::fromUTF8 (" \xe2\x80\xa2 ");

juce::StringArray navigationOf (const juce::File& root)
{
    TreeProvider provider (root);
    // The empty config leaves the factory decision to the provider.
    return idsOf (listPresets (provider, {}).navigation);
}

// The shipped banks on a temporary home, with banks of the user's own around Vor.
TEST (PresetListingTest, ShippedBanksComeInTheirFixedOrder)
{
    FreshHome home;
    presettest::installShipped (home.root());
    makeTree (home.root(), {"Amber/One.zel", "Zed/One.zel", "User/Mine.zel", "Vor/HEAVY 10.zel"});

    const auto ids = navigationOf (home.root());
    // The shipped presets number 35 and four files were added. Factory takes places 0 to 16, Amber
    // 17, Vor 18 to 36 including the added HEAVY 10, Zed 37 and User 38.
    ASSERT_EQ (ids.size(), 35 + 4);
    EXPECT_EQ (ids[0], "Factory/Default");
    // Default is pinned to the front; by plain sorting this name with its leading digits would
    // come before it.
    EXPECT_EQ (ids[1], "Factory/00s Chorus Bass");

    for (int i = 1; i < 17; ++i)
        EXPECT_TRUE (ids[i].startsWith ("Factory/")) << ids[i];

    EXPECT_EQ (ids[17], "Amber/One");
    EXPECT_EQ (ids[18], "Vor/BEEF 1");
    EXPECT_EQ (ids[19], "Vor/BEEF 2");
    EXPECT_EQ (ids[20], "Vor/BEEF 3");
    // Compared as numbers 4 comes before 10, while by characters "10" would come first.
    EXPECT_LT (ids.indexOf ("Vor/HEAVY 4"), ids.indexOf ("Vor/HEAVY 10"));
    EXPECT_EQ (ids[37], "Zed/One");
    EXPECT_EQ (ids[38], "User/Mine");
}

// Paths ending in a slash are made as folders, the others as empty files, since only names matter
// to the listing.
struct TreeCase
{
    const char* why;
    std::initializer_list<const char*> files;
    std::vector<juce::String> navigation;
};

TEST (PresetListingTest, NavigationTable)
{
    // The default entry is supplied only when nothing at all is found: the trees with presets but
    // no Factory/Default do not get one. Loose files in the root, files in folders below a bank
    // and folders named like presets are left out, while the ending is matched in any case and a
    // leading dot does not hide a preset. Where spellings of one preset differ only in case, a
    // single entry stays.
    const TreeCase cases[] = {
        {"an empty root lists only the default", {}, {"Factory/Default"}},
        {"Default pinned, the rest natural",
         {"Factory/Beta.zel", "Factory/Default.zel", "Factory/alpha.zel"},
         {"Factory/Default", "Factory/alpha", "Factory/Beta"}},
        {"numbers compare by value",
         {"Vor/HEAVY 10.zel", "Vor/HEAVY 2.zel", "Vor/BEEF 3.zel", "Vor/BEEF 1.zel", "Vor/BEEF 2.zel"},
         {"Vor/BEEF 1", "Vor/BEEF 2", "Vor/BEEF 3", "Vor/HEAVY 2", "Vor/HEAVY 10"}},
        {"only preset files of bank folders",
         {"User/Clean.ZEL", "User/notes.txt", "Loose.zel", "User/Sub/Deep.zel", "User/Folder.zel/", "User/.hidden.zel"},
         {"User/.hidden", "User/Clean"}},
        {"User comes last in any case",
         {"user/b.zel", "Zed/a.zel", "Factory/Default.zel"},
         {"Factory/Default", "Zed/a", "user/b"}},
        {"case-duplicate banks are one bank",
         {"user/b.zel", "User/a.zel", "USER/c.zel", "vor/y.zel", "Vor/x.zel"},
         {"Vor/x", "vor/y", "User/a", "user/b", "USER/c"}},
        {"case-duplicate presets are one preset",
         {"User/Foo.zel", "User/foo.zel", "user/FOO.zel", "User/Bar.zel"},
         {"User/Bar", "User/Foo"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        // A new folder for every case, so that no files carry over from the one before.
        TempFolder root;
        makeTree (root.get(), c.files);

        juce::StringArray expected;

        for (const auto& id : c.navigation)
            expected.add (id);

        EXPECT_EQ (navigationOf (root.get()), expected);
    }
}

TEST (PresetListingTest, CaseDuplicateBanksMergeUnderOneName)
{
    TempFolder root;
    makeTree (root.get(),
              {"user/b.zel", "User/a.zel", "factory/x.zel", "Factory/Default.zel", "zed/1.zel", "Zed/2.zel"});
    TreeProvider provider (root.get());
    const auto listing = listPresets (provider, {});

    std::vector<juce::String> banks;

    for (const auto& [bank, entries] : listing.banks)
        banks.push_back (bank);

    // The map runs in plain alphabetical order, with User before Zed. The popup does not follow
    // it, as the headers checked further down show.
    EXPECT_EQ (banks, (std::vector<juce::String>{"Factory", "User", "Zed"}));
    // Entries keep the spelling of their own folder in the id, so "factory/x" stays as it is on
    // disk although its bank is listed as "Factory".
    EXPECT_EQ (idsOf (listing.banks.at ("Factory")), juce::StringArray ({"Factory/Default", "factory/x"}));
    EXPECT_TRUE (listing.looseEntries.empty());

    juce::StringArray headers;

    for (const auto& row : buildPopupRows (listing, "user/b", {}, false, false))
        if (row.kind == PresetPopupRow::Kind::bankHeader)
            headers.add (row.label);

    EXPECT_EQ (headers, juce::StringArray ({"FACTORY", "ZED", "USER"})) << "one header per bank, whatever its case";
}

// A save writes beside its target first; a crash between the write and the swap leaves that file.
TEST (PresetListingTest, TemporariesOfAnInterruptedSaveAreNeverListed)
{
    TempFolder root;
    makeTree (root.get(), {"User/Foo.zel", "Factory/Default.zel"});

    // Both kinds of temporary name are tried. NavigationTable lists a dot file that ends in .zel,
    // so being hidden is not what keeps these out.
    for (const bool hidden : {false, true})
    {
        const auto temporary = temporaryFileBeside (root / "User/Foo.zel", hidden);
        // Confirms that the file lies in the folder the listing reads; anywhere else its absence
        // from the list would prove nothing.
        ASSERT_TRUE (temporary.getParentDirectory() == root / "User");
        ASSERT_TRUE (temporary.replaceWithText ("half a preset"));
    }

    EXPECT_EQ (navigationOf (root.get()), juce::StringArray ({"Factory/Default", "User/Foo"}));
}

TEST (PresetListingTest, AbsentRootListsOnlyTheDefault)
{
    TempFolder home;
    // A juce::File is only a path, so file.txt can be created after this table has been filled in.
    const std::pair<const char*, juce::File> roots[] = {
        {"missing folder", home / "nowhere"},
        {"empty path", juce::File()},
        {"a file", home / "file.txt"},
    };

    (home / "file.txt").create();

    for (const auto& [why, root] : roots)
    {
        SCOPED_TRACE (why);
        TreeProvider provider (root);
        const auto listing = listPresets (provider, {});

        ASSERT_EQ (listing.navigation.size(), 1u);
        EXPECT_EQ (listing.navigation[0].id, "Factory/Default");
        EXPECT_EQ (listing.navigation[0].name, "Default");
        EXPECT_TRUE (listing.navigation[0].isFactory);
        // The default entry appears in the navigation list alone; no bank is made up for it.
        EXPECT_TRUE (listing.banks.empty());

        using Kind = PresetPopupRow::Kind;
        std::vector<Kind> kinds;

        for (const auto& row : buildPopupRows (listing, "Factory/Default", {}, false, false))
            kinds.push_back (row.kind);

        // The popup still gets a factory header with the one preset under it, then a user header
        // with nothing below, so saving and deleting stay reachable.
        EXPECT_EQ (kinds, (std::vector<Kind>{Kind::bankHeader, Kind::preset, Kind::bankHeader, Kind::separator,
                                             Kind::savePreset, Kind::deleteCurrentPreset}));
    }
}

TEST (PresetListingTest, ConfigPredicateDecidesFactoryFlags)
{
    TempFolder root;
    makeTree (root.get(), {"User/Mine.zel", "Vor/Lead.zel"});
    TreeProvider provider (root.get());

    BrowserConfig config;
    // Deliberately the reverse of the provider's own answer, so the flags show which of the two
    // was asked.
    config.isFactory = [] (const juce::String& id) { return id.startsWith ("User/"); };

    for (const auto& entry : listPresets (provider, config).navigation)
        EXPECT_EQ (entry.isFactory, entry.id.startsWith ("User/")) << entry.id;

    // Without a predicate the provider decides, and there the presets of Vor count as factory ones
    // too.
    for (const auto& entry : listPresets (provider, {}).navigation)
        EXPECT_EQ (entry.isFactory, entry.id.startsWith ("Vor/")) << entry.id;
}

// The part of a popup row that the tests compare. The stream operator lets a failed comparison
// print readable rows instead of raw bytes.
struct RowView
{
    PresetPopupRow::Kind kind;
    juce::String label;
    bool isCurrent;

    bool operator== (const RowView& o) const { return kind == o.kind && label == o.label && isCurrent == o.isCurrent; }
    friend std::ostream& operator<< (std::ostream& s, const RowView& r)
    {
        return s << (int) r.kind << " " << r.label << (r.isCurrent ? " (current)" : "");
    }
};

// Lists the tree and builds its popup rows in one go. The last two arguments ask for the extra
// rows about IRs and are off unless a test wants them.
std::vector<RowView> rowsOf (const juce::File& root, const juce::String& currentId, bool userIRs = false,
                             bool reload = false)
{
    TreeProvider provider (root);
    std::vector<RowView> rows;

    for (const auto& row : buildPopupRows (listPresets (provider, {}), currentId, {}, userIRs, reload))
        rows.push_back ({row.kind, row.label, row.isCurrent});

    return rows;
}

using Kind = PresetPopupRow::Kind;
// The action rows carry no label here and are never marked as current, so one constant for each
// serves the tests below.
const RowView separatorRow{Kind::separator, {}, false};
const RowView saveRow{Kind::savePreset, {}, false};
const RowView deleteRow{Kind::deleteCurrentPreset, {}, false};

// Duplicate names carry their bank; the popup sorts by label, so the user's Default sits among the U's.
TEST (PresetListingTest, PopupRowsLabelDuplicatesAndSortByLabel)
{
    TempFolder root;
    makeTree (root.get(), {"Factory/Default.zel", "Factory/Solo.zel", "Vor/Lead.zel", "User/Default.zel",
                           "User/Tone.zel", "User/Aardvark.zel", "User/zz.zel"});

    // "User" with its bullet and name sorts after "Tone" and before "zz", because the whole label
    // is compared. Names that occur once keep their short form.
    const std::vector<RowView> expected{
        {Kind::bankHeader, "FACTORY", false},
        {Kind::preset, "Factory" + bullet + "Default", false},
        {Kind::preset, "Solo", false},
        {Kind::bankHeader, "VOR", false},
        {Kind::preset, "Lead", false},
        {Kind::bankHeader, "USER", false},
        {Kind::preset, "Aardvark", false},
        {Kind::preset, "Tone", false},
        {Kind::preset, "User" + bullet + "Default", true},
        {Kind::preset, "zz", false},
        separatorRow,
        saveRow,
        deleteRow,
    };

    // The current id is passed in a different case from the one on disk and must still mark its
    // row.
    EXPECT_EQ (rowsOf (root.get(), "user/DEFAULT"), expected);

    TreeProvider provider (root.get());
    // Here User/Default comes before User/Tone, because the bare name "Default" is compared.
    EXPECT_EQ (idsOf (listPresets (provider, {}).navigation),
               juce::StringArray ({"Factory/Default", "Factory/Solo", "Vor/Lead", "User/Aardvark", "User/Default",
                                   "User/Tone", "User/zz"}))
        << "navigation follows names, not labels";
}

TEST (PresetListingTest, PopupSectionsAndActionRows)
{
    TempFolder root;
    makeTree (root.get(), {"Vor/Lead.zel"});

    EXPECT_EQ (rowsOf (root.get(), "User/Gone"), (std::vector<RowView>{{Kind::bankHeader, "VOR", false},
                                                                       {Kind::preset, "Lead", false},
                                                                       {Kind::bankHeader, "USER", false},
                                                                       separatorRow,
                                                                       saveRow,
                                                                       deleteRow}))
        << "no Factory header without factory presets, a User header without user presets, and no row "
           "ticked for a current preset that is not listed";

    const auto withHooks = rowsOf (root.get(), "vor/lead", true, true);
    // The six rows of the plain popup stay as they were, so the two extra ones land at 6 and 7.
    ASSERT_EQ (withHooks.size(), 8u);
    EXPECT_TRUE (withHooks[1].isCurrent);
    EXPECT_EQ (withHooks[6].kind, Kind::selectUserIRs);
    EXPECT_EQ (withHooks[7].kind, Kind::reloadDefaultIRs);
}

struct NameCase
{
    const char* id;
    std::vector<juce::String> listed;
    juce::String shown;
};

TEST (PresetListingTest, DisplayNameTable)
{
    // The bank is added only when another listed preset has the same short name in any case, as
    // with lead and LEAD; the entry itself does not count as its own duplicate. An id without a
    // bank is labelled as User when it clashes, and folders between bank and name are dropped, so
    // Vor/Sub/Lead is shown with Vor and Lead only.
    const NameCase cases[] = {
        {"Factory/Default", {"Factory/Default", "User/Default"}, "Factory" + bullet + "Default"},
        {"User/Default", {"Factory/Default", "User/Default"}, "User" + bullet + "Default"},
        {"Factory/Default", {"Factory/Default", "User/Solo"}, "Default"},
        {"User/lead", {"Vor/LEAD", "User/lead"}, "User" + bullet + "lead"},
        {"Default", {"Default", "Factory/Default"}, "User" + bullet + "Default"},
        {"Default", {"Factory/Solo"}, "Default"},
        {"Vor/Sub/Lead", {"Vor/Sub/Lead", "User/Lead"}, "Vor" + bullet + "Lead"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        std::vector<PresetEntry> list;

        // The short name is worked out by the same function the browser uses, so clashes are found
        // on real names and not on ones typed into the table.
        for (const auto& id : c.listed)
            list.push_back ({id, presetShortName (id, "/"), false});

        EXPECT_EQ (displayNameForId (c.id, list, "/"), c.shown);
    }
}

TEST (PresetListingTest, SplitTable)
{
    // The bank is the text before the first separator and the name the text after the last, so
    // "Vor/Sub/Lead" gives Vor and Lead. The split fails if either part or the separator is empty:
    // "Factory//" has a bank but nothing after its last slash. Separators may be longer than one
    // character.
    const std::tuple<const char*, const char*, bool, const char*, const char*> cases[] = {
        {"Factory/Default", "/", true, "Factory", "Default"},
        {"Vor/Sub/Lead", "/", true, "Vor", "Lead"},
        {"Default", "/", false, "", ""},
        {"/Default", "/", false, "", ""},
        {"Factory/", "/", false, "", ""},
        {"Factory//", "/", false, "", ""},
        {"Factory/Default", "", false, "", ""},
        {"Factory::Default", "::", true, "Factory", "Default"},
    };

    for (const auto& [id, separator, splits, bank, name] : cases)
    {
        SCOPED_TRACE (id);
        juce::String b, n;
        EXPECT_EQ (splitPresetId (id, separator, b, n), splits);

        // Bank and name are checked only after a successful split; what they hold after a failed
        // one is not laid down here.
        if (splits)
        {
            EXPECT_EQ (b, bank);
            EXPECT_EQ (n, name);
        }
    }
}
} // namespace
